#include "runtime/ProjectSession.h"

#include "domain/InsertEffectState.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <optional>

/*
    What a pad plays and how it is named: its source, its instrument note and MIDI
    instrument, clearing it, its name and colour, the pitch nudge of the selected pad
    and the copy of one pad onto another. Message thread.

    Every operation that replaces or empties a source drops the pad's kept sample
    first: the one-step sample undo would otherwise put a sample back onto a pad that
    no longer plays one.
*/
namespace qo::runtime
{

namespace
{
    constexpr std::int32_t minNudgedPitch = -24;
    constexpr std::int32_t maxNudgedPitch = 24;
    constexpr std::int32_t maxLatencyCompensationMs = 100;

    void clampMidiInstrument (domain::MidiInstrumentSource& midiInstrument) noexcept
    {
        midiInstrument.rootNoteMidi = std::clamp (midiInstrument.rootNoteMidi, domain::minMidiInstrumentRootNote,
                                                  domain::maxMidiInstrumentRootNote);
        midiInstrument.latencyCompensationMs =
            std::clamp (midiInstrument.latencyCompensationMs, 0, maxLatencyCompensationMs);
    }

    /** Automation lanes and MIDI mappings name inserts by id, so a copied insert must never
        keep its original's id; a copied plug-in also runs in its own instance. */
    domain::InsertChain copyWithNewIds (const domain::InsertChain& chain)
    {
        auto copy = chain;

        for (auto& insert : copy)
        {
            insert.id = domain::makeInsertEffectId();

            if (insert.isExternalPlugin())
                insert.plugin.sharedInstanceId = domain::makeInsertEffectId();
        }

        return copy;
    }

    bool hasUsableSampleAsset (const domain::PadTrackSource& source) noexcept
    {
        return source.audioSample.has_value() && ! source.audioSample->asset.assetId.empty() &&
               ! source.audioSample->asset.packageRelativeAssetPath.empty();
    }
} // namespace

bool ProjectSession::setPadInstrumentNote (const domain::PadTrackId& padTrackId,
                                           domain::ExternalPluginInsertState state)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || pad->sourceKind() != domain::PadTrackSourceKind::instrumentPlugin || ! state.isValid())
        return false;

    if (state.sharedInstanceId.empty())
        state.sharedInstanceId = domain::makeInsertEffectId();

    state.padNoteMidi =
        std::clamp (state.padNoteMidi, domain::minMidiInstrumentRootNote, domain::maxMidiInstrumentRootNote);
    pad->setInstrumentPlugin (std::move (state));
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadMidiInstrument (const domain::PadTrackId& padTrackId,
                                           domain::MidiInstrumentSource midiInstrument)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr || pad->sourceKind() != domain::PadTrackSourceKind::midiInstrument)
        return false;

    clampMidiInstrument (midiInstrument);
    pad->setMidiInstrumentSource (std::move (midiInstrument));
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadSource (const domain::PadTrackId& padTrackId, domain::PadTrackSource source)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (findPadTrack (padTrackId) == nullptr)
        return false;

    if (source.midiInstrument.has_value())
        clampMidiInstrument (*source.midiInstrument);

    discardPadSampleUndo (padTrackId);
    findPadTrack (padTrackId)->setSource (std::move (source));
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::clearPadSource (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (findPadTrack (padTrackId) == nullptr)
        return false;

    discardPadSampleUndo (padTrackId);
    findPadTrack (padTrackId)->clearSource();
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::clearPad (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (findPadTrack (padTrackId) == nullptr)
        return false;

    discardPadSampleUndo (padTrackId);
    auto* pad = findPadTrack (padTrackId);
    pad->clearSource();
    pad->setMix (domain::PadTrackMixState{});
    pad->setInsertChain ({});
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::renamePad (const domain::PadTrackId& padTrackId, const juce::String& name)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);
    const auto trimmed = name.trim().toStdString();

    if (pad == nullptr || trimmed.empty())
        return false;

    if (trimmed == pad->name())
        return true;

    pad->setCustomName (trimmed);
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::setPadTrackColour (const domain::PadTrackId& padTrackId, const domain::TrackColour& colour)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findPadTrack (padTrackId);

    // Unlike the other setters an unchanged colour is refused: the colour menus read false
    // as "nothing to undo".
    if (pad == nullptr || pad->trackColour() == colour)
        return false;

    pad->setTrackColour (colour);
    markPadTrackChanged (padTrackId);
    return true;
}

bool ProjectSession::nudgeSelectedPadPitch (std::int32_t semitoneDelta)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pad = findSelectedPadTrack();

    if (pad == nullptr)
        return false;

    // Summed in 64 bits: a mapped controller may send any delta.
    const auto current = pad->pitchSemitones();
    const auto nudged = static_cast<std::int32_t> (
        std::clamp<std::int64_t> (static_cast<std::int64_t> (current) + semitoneDelta, minNudgedPitch, maxNudgedPitch));

    if (nudged == current)
        return true;

    pad->setPitchSemitones (nudged);
    markPadTrackChanged (pad->id());
    return true;
}

bool ProjectSession::copyPadSource (const domain::PadTrackId& sourcePadTrackId,
                                    const domain::PadTrackId& targetPadTrackId, std::int32_t expectedSourceGeneration,
                                    std::int32_t expectedTargetGeneration)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (sourcePadTrackId == targetPadTrackId || expectedSourceGeneration != modelGeneration ||
        expectedTargetGeneration != modelGeneration)
        return false;

    auto* sourcePad = findPadTrack (sourcePadTrackId);
    auto* targetPad = findPadTrack (targetPadTrackId);

    if (sourcePad == nullptr || targetPad == nullptr)
        return false;

    const auto& source = sourcePad->source();

    if (source.kind == domain::PadTrackSourceKind::empty ||
        (source.kind == domain::PadTrackSourceKind::audioSample && ! hasUsableSampleAsset (source)))
        return false;

    auto chain = copyWithNewIds (sourcePad->insertChain());

    if (! domain::isValidInsertChain (chain) ||
        ! domain::fitsActiveInsertLimit (project.countActiveInserts(), targetPad->insertChain(), chain))
        return false;

    if (source == targetPad->source() && sourcePad->insertChain().empty() && targetPad->insertChain().empty())
        return selectPadTrack (targetPadTrackId);

    // The whole copy is built on a copy of the target, so a refusal at any step below
    // leaves the project, the kept sample and the counters as they were.
    auto copied = *targetPad;
    std::optional<domain::PadTrackSource> sourceWithSharedInstance;
    bool replacesSample = false;

    switch (source.kind)
    {
    case domain::PadTrackSourceKind::audioSample:
        copied.setAudioSampleSource (*source.audioSample);
        replacesSample = true;
        break;

    case domain::PadTrackSourceKind::instrumentPlugin:
        if (auto state = sourcePad->instrumentPlugin())
        {
            // Both pads must play through one plug-in instance, which needs an id both carry.
            if (state->sharedInstanceId.empty())
            {
                state->sharedInstanceId = domain::makeInsertEffectId();
                sourceWithSharedInstance = source;
                sourceWithSharedInstance->plugin = *state;
            }

            copied.setInstrumentPlugin (std::move (*state));
        }
        else
        {
            copied.clearSource();
            domain::PadTrackSource withoutState;
            withoutState.kind = domain::PadTrackSourceKind::instrumentPlugin;
            copied.setSource (withoutState);
        }
        break;

    case domain::PadTrackSourceKind::midiInstrument:
        copied.setMidiInstrumentSource (source.midiInstrument.value_or (domain::MidiInstrumentSource{}));
        break;

    case domain::PadTrackSourceKind::empty:
    default:
        return false;
    }

    if (! copied.setInsertChain (std::move (chain)))
        return false;

    discardPadSampleUndo (targetPadTrackId);

    // Looked up again: nothing above may keep a pointer into the project across a call out.
    *findPadTrack (targetPadTrackId) = std::move (copied);

    const auto sourceTakesSharedInstance = sourceWithSharedInstance.has_value();

    if (sourceTakesSharedInstance)
        findPadTrack (sourcePadTrackId)->setSource (std::move (*sourceWithSharedInstance));

    if (replacesSample)
        ++sampleGeneration;

    if (sourceTakesSharedInstance)
        markPadTrackChanged (sourcePadTrackId);

    markPadTrackChanged (targetPadTrackId);
    callListeners ([] (Listener& l, ProjectSession& s) { l.mixerChanged (s); });
    selectPadTrack (targetPadTrackId);
    return true;
}

} // namespace qo::runtime
