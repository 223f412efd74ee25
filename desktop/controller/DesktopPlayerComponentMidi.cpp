#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/MidiMonitorText.h"
#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/mcp/MidiInstrumentIoJson.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/midimapping/DesktopMidiMappingFlow.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/platform/InputEventTime.h"

namespace qo::desktop
{

// The controller's MIDI: input routing and the footer monitor, MIDI learn and mapped control,
// notes recorded into the armed instrument track, the live MIDI bounce and pad audition.

//==============================================================================
// MIDI input as the controller takes it: every input's messages cross to the message thread in
// the hand-over's batches (bounded: a flood is dropped and counted, never queued without end),
// then each shows in the footer monitor, feeds mapped control and plays as a note.

namespace
{
    void forEachPadsPage (juce::Component& component, const std::function<void (ui::PadsWorkspaceComponent&)>& use)
    {
        if (auto* pads = dynamic_cast<ui::PadsWorkspaceComponent*> (&component))
        {
            use (*pads);
            return;
        }

        for (auto* child : component.getChildren())
            forEachPadsPage (*child, use);
    }
} // namespace

void DesktopPlayerComponent::Impl::createMidiNoteRouter()
{
    midiNoteRouter = std::make_unique<DesktopMidiNoteRouter> (
        session, *padAudition, [this]() -> DesktopLowerWorkspaceHost& { return lowerWorkspaceHostInUse(); });
    midiNoteRouter->midiArmedTrack = [this]
    {
        return settingChanges->getTimelineSettingsLink().midiArmedTrack != nullptr
                   ? settingChanges->getTimelineSettingsLink().midiArmedTrack()
                   : std::optional<std::uint64_t>{};
    };
    midiNoteRouter->routeToRecordingTrack =
        [this] (int note, int velocity, bool isNoteOn, const juce::String& source, std::optional<double> played)
    { return routeMidiNoteToRecordingTrack (note, velocity, isNoteOn, source, played); };
}

void DesktopPlayerComponent::Impl::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    handleMidiInput (source != nullptr ? source->getIdentifier() : juce::String(), message);
}

void DesktopPlayerComponent::Impl::handleMidiInput (const juce::String& sourceIdentifier,
                                                    const juce::MidiMessage& message)
{
    midiHandOver.push (message, sourceIdentifier);
}

void DesktopPlayerComponent::Impl::deliverMidiMessage (const DesktopMidiInputHandOver::Message& delivered)
{
    const auto& message = delivered.message;
    const auto control = makeMidiControlMessage (message);

    // A learn waiting for a message reports its own result for a mappable one.
    if (isMidiLearnPending != nullptr && isMidiLearnPending())
    {
        if (! control.has_value())
            showMidiInputActivity ("MAP MIDI: UNSUPPORTED " + formatMidiMonitorLine (message));
    }
    else
    {
        showMidiInputActivity (formatMidiMonitorLine (message));
    }

    if (control.has_value() && onMidiControlMessage != nullptr)
        onMidiControlMessage (*control);

    const auto played = ui::midiMessageEngineSeconds (message.getTimeStamp());

    if (message.isNoteOn())
        midiNoteRouter->handleMidiNoteMessage (message.getNoteNumber(), message.getVelocity(), true,
                                               delivered.sourceIdentifier, played);
    else if (message.isNoteOff (true))
        midiNoteRouter->handleMidiNoteMessage (message.getNoteNumber(), 127, false, delivered.sourceIdentifier, played);

    if (onMidiMessage != nullptr)
        onMidiMessage (delivered);
}

void DesktopPlayerComponent::Impl::handleMidiNoteMessage (int note, int velocity, bool isNoteOn,
                                                          const juce::String& sourceIdentifier)
{
    midiNoteRouter->handleMidiNoteMessage (note, velocity, isNoteOn, sourceIdentifier);
}

void DesktopPlayerComponent::Impl::handleComputerKeyboardNote (int note, unsigned int padIndex, bool isNoteOn)
{
    midiNoteRouter->handleComputerKeyboardNote (note, padIndex, isNoteOn);
}

bool DesktopPlayerComponent::Impl::armedTrackUsesInternalKeyboard() const
{
    return midiNoteRouter->armedTrackUsesInternalKeyboard();
}

bool DesktopPlayerComponent::Impl::routeMidiNoteToRecordingTrack (int note, int velocity, bool isNoteOn,
                                                                  const juce::String& sourceIdentifier,
                                                                  std::optional<double> playedAtSeconds)
{
    if (note < 0 || note > 127 || settingChanges->getTimelineSettingsLink().routeMidiNoteToRecordingTrack == nullptr)
        return false;

    return settingChanges->getTimelineSettingsLink().routeMidiNoteToRecordingTrack (note, velocity, isNoteOn,
                                                                                    sourceIdentifier, playedAtSeconds);
}

void DesktopPlayerComponent::Impl::releaseMidiPadNote (int note)
{
    padAudition->releaseMidiPadNote (note);
}

DesktopLowerWorkspaceHost& DesktopPlayerComponent::Impl::lowerWorkspaceHostInUse()
{
    auto* detached = workspaceWindow->getDetachedWorkspaceWindow();

    if (detached == nullptr)
        return lowerWorkspaceHost;

    auto& content = detached->getContent();

    if (content.getTopHost().findPadsPageOnScreen() == nullptr &&
        content.getBottomHost().findPadsPageOnScreen() != nullptr)
        return content.getBottomHost();

    return content.getTopHost();
}

std::function<std::vector<ui::PadMidiOutputChoice>()> DesktopPlayerComponent::Impl::midiOutputChoicesProvider()
{
    return [this]
    {
        std::vector<ui::PadMidiOutputChoice> choices;

        for (const auto& output : deviceCoordinator.getStore().getMidiOutputChoices())
            choices.push_back ({output.identifier, output.name});

        return choices;
    };
}

void DesktopPlayerComponent::Impl::installMidiOutputChoices (DesktopLowerWorkspaceHost& host)
{
    forEachPadsPage (
        host,
        [this] (ui::PadsWorkspaceComponent& pads)
        {
            pads.setSourceChoiceProviders (
                midiOutputChoicesProvider(), [this]
                { return audioInputPairChoices (inputChannelNamesOf (deviceManager->getCurrentAudioDevice())); });
        });
}

//==============================================================================
// MIDI learn, mapped control and presets run in their flow (desktop/midimapping); the controller
// builds it after the footer monitor and the settings modal and hands it the control messages.
// Message thread only.

void DesktopPlayerComponent::Impl::createMidiMappedControl()
{
    DesktopMidiMappedControl::Hooks hooks;
    hooks.beginProjectEdit = [this] (const juce::String& name) { beginProjectEdit (name); };
    hooks.commitProjectEdit = [this] (const juce::String& name) { commitProjectEdit (name); };
    hooks.cancelProjectEdit = [this] { cancelProjectEdit(); };
    hooks.isProjectEditOpen = [this] { return editTransactions.isProjectEditOpen(); };
    hooks.isPerformingUndoRedo = [this] { return undoHistory.isPerformingUndoRedo(); };
    hooks.nowMilliseconds = [this] { return nowMilliseconds(); };
    hooks.showMidiInputActivity = [this] (const juce::String& text) { showMidiInputActivity (text); };
    hooks.setMonitorText = [this] (const juce::String& text)
    {
        if (auto* monitor = findMidiFooterMonitor())
            monitor->setMessageText (text);
    };

    midiMapping = std::make_unique<DesktopMidiMappingFlow> (DesktopMidiMappingFlow::Context{
        applicationProperties, session, *fileChoosers, getSettingsModal(), alive, std::move (hooks),
        [this] (const juce::String& text) { showMidiInputActivity (text); },
        [this] (const juce::String& name) { beginProjectEdit (name); },
        [this] (const juce::String& name) { commitProjectEdit (name); }});

    isMidiLearnPending = [this] { return midiMapping->getMidiMappedControl().isLearnPending(); };
    onMidiControlMessage = [this] (const MidiControlMessage& message)
    { midiMapping->getMidiMappedControl().handleMidiControlMessage (message); };
}

//==============================================================================
// Notes played into the song timeline's armed instrument track: the note router hands every
// note to `recordArmedTrackNoteOn` while an instrument track is armed; it plays the note on the
// track's instrument and, while the song records, the transport recording writes it into the
// track's clip. Message thread.

void DesktopPlayerComponent::Impl::wireMidiRecording (DesktopTimelineSettingsLink& link)
{
    link.midiArmedTrack = [this]() -> std::optional<std::uint64_t>
    {
        if (auto* page = findTimelineWorkspace())
            if (const auto armed = page->getTrackArea().getArmedInstrumentTrack(); armed != 0)
                return armed;

        return std::nullopt;
    };
    link.routeMidiNoteToRecordingTrack =
        [this] (int note, int velocity, bool isNoteOn, const juce::String& source, std::optional<double> played)
    { return recordArmedTrackNoteOn (note, velocity, isNoteOn, source, played); };
    link.liveMidiBounceInProgress = [this]
    { return liveMidiBounce != nullptr && liveMidiBounce->isLiveMidiBounceActive(); };

    // What the transport recording asks of the page: its arming (a live bounce puts it back)
    // and the track whose MIDI input holds notes.
    auto& transport = transportRecording->timeline;
    transport.repaint = [this]
    {
        if (auto* page = findTimelineWorkspace())
            page->getTrackArea().repaint();
    };
    transport.armedTrackIds = [this]
    {
        if (auto* page = findTimelineWorkspace())
            return page->getTrackArea().getArmedAudioTracks();

        return std::set<std::uint64_t>{};
    };
    transport.setTrackArmed = [this] (std::uint64_t trackId, bool armed)
    {
        auto* page = findTimelineWorkspace();
        const auto* track = session.findAudioTrack (trackId);

        if (page == nullptr || track == nullptr || track->isInstrument())
            return false;

        page->getTrackArea().setAudioTrackArmed (trackId, armed);
        return page->getTrackArea().getArmedAudioTracks().count (trackId) == (armed ? 1u : 0u);
    };
    transport.clearMidiInputTrack = [this]
    {
        if (auto* page = findTimelineWorkspace())
            if (const auto armed = page->getTrackArea().getArmedInstrumentTrack(); armed != 0)
                page->getTrackArea().setInstrumentTrackArmed (armed, false);
    };
    transport.currentMidiInputTrack = [this]() -> std::optional<std::pair<std::uint64_t, std::string>>
    {
        const auto armed = settingChanges->getTimelineSettingsLink().midiArmedTrack != nullptr
                               ? settingChanges->getTimelineSettingsLink().midiArmedTrack()
                               : std::nullopt;
        const auto* track = armed.has_value() ? session.findAudioTrack (*armed) : nullptr;

        if (track == nullptr)
            return std::nullopt;

        return std::make_pair (*armed, track->instrumentMidiInputSourceId());
    };
}

bool DesktopPlayerComponent::Impl::recordArmedTrackNoteOn (int note, int velocity, bool noteOn,
                                                           const juce::String& sourceIdentifier,
                                                           std::optional<double> playedAtSeconds)
{
    const auto armed = settingChanges->getTimelineSettingsLink().midiArmedTrack != nullptr
                           ? settingChanges->getTimelineSettingsLink().midiArmedTrack()
                           : std::nullopt;

    if (note < 0 || note > 127 || ! armed.has_value())
        return false;

    const auto source = sourceIdentifier.toStdString();
    const auto* track = session.findAudioTrack (*armed);
    const auto instrument = track != nullptr ? track->instrumentPlugin() : std::nullopt;

    if (track == nullptr || ! track->isInstrument() || ! instrument.has_value() || ! instrument->isValid() || ! noteOn)
    {
        transportRecording->releaseMidiInstrumentNote (note, source, playedAtSeconds);
        return true;
    }

    // A track listening to one input ignores the others' notes.
    if (const auto& wanted = track->instrumentMidiInputSourceId(); ! wanted.empty() && wanted != source)
        return true;

    releaseMidiPadNote (note);

    DesktopTransportRecording::ArmedTrackNoteOn played;
    played.trackId = *armed;
    const auto name = juce::String::fromUTF8 (track->name().c_str()).trim();
    played.trackLabel = name.isNotEmpty() ? name.toUpperCase() : juce::String (*armed);
    played.slotKey = makeInstrumentTrackPluginSlotKey (*armed, *instrument);
    played.instrument = *instrument;
    played.note = note;
    played.velocity = velocity;
    played.sourceIdentifier = source;
    played.playedAtSeconds = playedAtSeconds;
    transportRecording->recordArmedTrackNoteOn (played);
    return true;
}

//==============================================================================
std::optional<audio::PadPlaybackSource>
DesktopPlayerComponent::Impl::buildPadTriggerRequest (const domain::PadTrackId& pad, int velocity, int noteOffset,
                                                      int extraValue) const
{
    return padAudition != nullptr ? padAudition->buildPadTriggerRequest (pad, velocity, noteOffset, extraValue)
                                  : std::nullopt;
}

// The controller's side of pad audition: the MIDI outputs with their sender thread, the
// engine's MIDI-instrument note callback, the instrument triggers of the engine's stored pad
// settings and the pad's "Choose audio file".

void DesktopPlayerComponent::Impl::createPadAudition()
{
    midiOutputs = std::make_unique<DesktopMidiOutputs> (
        services.openMidiOutput != nullptr ? MidiOutputOpener (services.openMidiOutput) : makeSystemMidiOutputOpener());
    midiOutputs->startSender();

    padAudition = std::make_unique<DesktopPadAudition> (session, engine, editTransactions, undoHistory, *midiOutputs,
                                                        assetRoots, [this] { return currentLowerPage(); });

    engine.setMidiInstrumentEventCallback ([audition = padAudition.get()] (const audio::MidiInstrumentEvent& event)
                                           { audition->handleMidiInstrumentEvent (event); });

    engineSync.buildPadPlaybackSource = [audition = padAudition.get()] (const domain::PadTrackId& pad)
    { return audition->buildPadTriggerRequest (pad, 127, 0, 0); };
}

void DesktopPlayerComponent::Impl::launchFileChooser (const domain::PadTrackId& pad)
{
    fileChoosers->chooseAudioFile (
        [this, pad] (juce::File chosen)
        {
            if (chosen == juce::File())
                return;

            // The import selects the pad; the engine's stored settings of the pad are rebuilt.
            const auto result = session.loadAudioFileIntoPad (pad, chosen, &engine, {}, false);

            if (result.ok)
                engineSync.refreshPadPlaybackSource (pad.toGlobalPadIndex(), pad);
            else
                showAudioImportFailed (result.message);
        });
}

} // namespace qo::desktop
