/*
 * Forwards calls on hosted plug-ins to the Impl, which holds the slots, the locks and the editor
 * windows. Two decisions are made here: which route a preparation takes, by the calling thread and
 * by whether private instances are in use, and whether a release touches the live slots or only
 * private ones. Inserts and instruments share those routes as a Preparation, told apart by its
 * instrument flag. Notes are brought into MIDI range before they are queued, since the processing
 * call picks them up later.
 */
#include "desktop/plugins/DesktopExternalPluginHost.h"

#include "audio/effects/PrivatePluginInstances.h"
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"

#include <algorithm>

namespace qo::desktop
{

DesktopExternalPluginHost::DesktopExternalPluginHost (juce::ApplicationProperties& properties, ui::ThemeSettings& theme,
                                                      DesktopExternalPluginHostOptions options)
    : impl (std::make_unique<Impl> (properties, theme, std::move (options)))
{
}

// Defined here and not in the header, because destroying the unique_ptr needs the complete Impl
// type, which the header only declares.
DesktopExternalPluginHost::~DesktopExternalPluginHost() = default;

bool DesktopExternalPluginHost::prepareInsert (int runtimeIndex, int globalInsertIndex, std::string_view insertId,
                                               const domain::ExternalPluginInsertState& plugin,
                                               std::uint64_t identityKey, double sampleRate, int maximumBlockSize,
                                               int channelCount)
{
    // The string view is copied into an owned string, so the Preparation does not depend on the
    // caller's text staying alive. The instrument flag is left at its default, which is what marks
    // this as an insert.
    Impl::Preparation preparation;
    preparation.chainIndex = runtimeIndex;
    preparation.insertPosition = globalInsertIndex;
    preparation.effectId = std::string (insertId);
    preparation.plugin = plugin;
    preparation.engineTag = identityKey;
    preparation.sampleRate = sampleRate;
    preparation.blockSize = maximumBlockSize;
    preparation.channels = channelCount;

    // The thread test has to come first: a caller on another thread must not reach the two
    // message-thread routes below. It waits here while its private instance is made on the message
    // thread.
    if (! Impl::isMessageThread())
        return impl->prepareForOtherThread (preparation).loaded;

    // A render that runs on the message thread itself also gets private instances, so its sample
    // rate and block size do not disturb the live slot of the same id.
    if (audio::usesPrivatePluginInstances())
        return impl->prepareForMessageThreadRender (preparation).loaded;

    // Only live preparation on the message thread arrives here and changes the slot that playback
    // uses.
    return impl->loadAndPrepare (preparation).loaded;
}

void DesktopExternalPluginHost::releaseUnusedInserts (const std::vector<std::string>& insertIdsInUse)
{
    impl->releaseUnusedInserts (insertIdsInUse);
}

void DesktopExternalPluginHost::processInsert (int runtimeIndex, int globalInsertIndex, std::string_view insertId,
                                               juce::AudioBuffer<float>& buffer)
{
    impl->processInsert (runtimeIndex, globalInsertIndex, insertId, buffer);
}

int DesktopExternalPluginHost::getInsertLatencySamples (int runtimeIndex, int globalInsertIndex,
                                                        std::string_view insertId)
{
    return impl->getInsertLatencySamples (runtimeIndex, globalInsertIndex, insertId);
}

std::uint64_t DesktopExternalPluginHost::getLatencyGeneration() const noexcept
{
    return impl->getLatencyGeneration();
}

audio::ExternalPluginProcessStats DesktopExternalPluginHost::getProcessStats()
{
    return impl->getProcessStats();
}

void DesktopExternalPluginHost::resetProcessStats()
{
    impl->resetProcessStats();
}

domain::ExternalPluginInsertState DesktopExternalPluginHost::captureInsertState (std::string_view insertId)
{
    return impl->captureInsertState (std::string (insertId));
}

void DesktopExternalPluginHost::prepareInstrument (std::string_view instrumentKey,
                                                   const domain::ExternalPluginInsertState& plugin, double sampleRate,
                                                   int maximumBlockSize, int channelCount)
{
    // An instrument has no place in a mixer chain, so the chain index, the insert position and the
    // engine tag keep the defaults of Preparation. The instrument key takes the field that holds
    // the effect id of an insert, so both kinds are looked up by the same id.
    Impl::Preparation preparation;
    preparation.effectId = std::string (instrumentKey);
    preparation.plugin = plugin;
    preparation.sampleRate = sampleRate;
    preparation.blockSize = maximumBlockSize;
    preparation.channels = channelCount;
    preparation.instrument = true;

    // The same three-way choice as in prepareInsert, in the same order. The results are dropped
    // because the interface returns nothing; getStatus is where a caller can look for the outcome.
    if (! Impl::isMessageThread())
        impl->prepareForOtherThread (preparation);
    else if (audio::usesPrivatePluginInstances())
        impl->prepareForMessageThreadRender (preparation);
    else
        impl->loadAndPrepare (preparation);
}

void DesktopExternalPluginHost::instrumentNoteOn (std::string_view instrumentKey, int note, int velocity, int)
{
    // Velocity is held to at least 1 because MIDI reads a note-on with velocity 0 as a note-off.
    // For example, note 130 with velocity 0 is queued as note 127 with velocity 1. The voice key
    // is not used: the plug-in sees only channel 1 and the note number.
    impl->queueNote (instrumentKey, juce::MidiMessage::noteOn (1, std::clamp (note, 0, 127),
                                                               (juce::uint8)std::clamp (velocity, 1, 127)));
}

void DesktopExternalPluginHost::instrumentNoteOff (std::string_view instrumentKey, int note, int)
{
    // The note is clamped just as in instrumentNoteOn, so the pair still matches: a note 130 that
    // started as 127 is also ended as 127.
    impl->queueNote (instrumentKey, juce::MidiMessage::noteOff (1, std::clamp (note, 0, 127), (juce::uint8)0));
}

void DesktopExternalPluginHost::processInstrument (std::string_view instrumentKey, juce::AudioBuffer<float>& output,
                                                   int startSample, int numSamples)
{
    impl->processInstrument (instrumentKey, output, startSample, numSamples);
}

void DesktopExternalPluginHost::releaseAll()
{
    // An offline engine releasing its plug-ins frees its own instances, never the live ones.
    if (audio::usesPrivatePluginInstances())
    {
        // Must return before the full release below, which would take the live plug-ins away from
        // playback when an offline render ends.
        impl->releasePrivateSlotsOfThisThread();
        return;
    }

    impl->releaseAll();
}

ExternalPluginLoadResult DesktopExternalPluginHost::primeInsert (const std::string& effectId,
                                                                 const domain::ExternalPluginInsertState& plugin)
{
    return impl->primeInsert (effectId, plugin);
}

ExternalPluginLoadResult DesktopExternalPluginHost::reprepareAfterEditorInit (const std::string& effectId)
{
    return impl->reprepareAfterEditorInit (effectId);
}

std::optional<ExternalPluginLoadResult> DesktopExternalPluginHost::getStatus (const std::string& effectId) const
{
    return impl->getStatus (effectId);
}

void DesktopExternalPluginHost::setOnPluginProblem (
    std::function<void (std::string effectId, ExternalPluginLoadResult result)> callback)
{
    // Replaces the former callback; an empty function removes it.
    impl->onPluginProblem = std::move (callback);
}

ExternalPluginLoadResult DesktopExternalPluginHost::showEditorForInsert (
    const std::string& effectId, const domain::ExternalPluginInsertState& plugin, bool bypassed,
    std::function<bool (bool)> onBypassChanged, std::function<bool()> onSpace)
{
    return impl->showEditorForEffectId (effectId, plugin, bypassed, std::move (onBypassChanged), std::move (onSpace),
                                        false);
}

ExternalPluginLoadResult DesktopExternalPluginHost::showEditorForInstrument (
    const std::string& instrumentKey, const domain::ExternalPluginInsertState& plugin, std::function<bool()> onSpace)
{
    // An instrument has no bypass, so the state is false and the bypass callback is empty. The
    // last argument makes a load started by this call prepare an instrument slot.
    return impl->showEditorForEffectId (instrumentKey, plugin, false, {}, std::move (onSpace), true);
}

double DesktopExternalPluginHost::raiseEditorWindowsTemporarily()
{
    return impl->raiseEditorWindowsTemporarily();
}

void DesktopExternalPluginHost::setEditorBypassState (const std::string& effectId, bool bypassed)
{
    impl->setEditorBypassState (effectId, bypassed);
}

void DesktopExternalPluginHost::setOnKeyPressed (std::function<bool (const juce::KeyPress&)> handler)
{
    // showEditorForEffectId copies this handler into a window when it makes one. A window that is
    // already open keeps the handler it was given, so set it before editors are shown. The undo
    // recorder and the drag handlers below follow the same rule.
    impl->onKeyPressed = std::move (handler);
}

void DesktopExternalPluginHost::setParameterUndoRecorder (
    std::function<void (std::unique_ptr<juce::UndoableAction>, juce::String)> recorder)
{
    impl->recordParameterUndo = std::move (recorder);
}

void DesktopExternalPluginHost::setEditorDragHandlers (
    std::function<bool (const juce::var&)> isInterested,
    std::function<bool (const juce::var&, juce::Component&)> startNativeDrag)
{
    impl->isInterestedInDrag = std::move (isInterested);
    impl->startNativeDrag = std::move (startNativeDrag);
}

} // namespace qo::desktop
