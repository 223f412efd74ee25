/*
 * Puts a pad back to one of two snapshots through the session's setters. Undo and redo both go
 * through one apply step, which sets the source by its kind, then the insert chain, then the mix.
 * The constructor also works out the step's size from both snapshots, and steps recorded one after
 * another on the same pad can merge into one.
 */
#include "desktop/undo/PadTrackSnapshotUndoAction.h"

#include "desktop/undo/UndoSnapshotSize.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

PadTrackSnapshotUndoAction::PadTrackSnapshotUndoAction (runtime::ProjectSession& sessionToUse, domain::PadTrackId padId,
                                                        PadTrackSnapshot beforeSnapshot, PadTrackSnapshot afterSnapshot,
                                                        std::shared_ptr<UndoSnapshotRegistry> registryToUse)
    : session (sessionToUse)
    , pad (std::move (padId))
    , before (std::move (beforeSnapshot))
    , after (std::move (afterSnapshot))
    , registry (std::move (registryToUse))
    , beforeRegistration (registry, nullptr, nullptr, &before.source)
    , afterRegistration (registry, nullptr, nullptr, &after.source)
{
    // Source and insert chain sizes are added for both sides; the plug-in state texts are added
    // below through `charge`. Without a registry a state held by both snapshots is added twice, by
    // its capacity.
    auto bytes = estimatePadTrackSourceBytes (before.source) + estimateInsertChainBytes (before.insertChain) +
                 estimatePadTrackSourceBytes (after.source) + estimateInsertChainBytes (after.insertChain);

    // Saved plug-in states are shared with the project and other steps: each counts once.
    const auto charge = [this, &bytes] (const domain::SharedText& state)
    { bytes += registry != nullptr ? registry->chargeText (state.shared()) : state.str().capacity(); };
    visitPluginStates (before.source, before.insertChain, charge);
    visitPluginStates (after.source, after.insertChain, charge);

    sizeInUnits = undoUnitsForBytes (bytes, 8);
}

bool PadTrackSnapshotUndoAction::perform()
{
    // The flag is cleared on the first call, so a later call, which is a redo, goes on to apply
    // `after`.
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }

    return apply (after);
}

bool PadTrackSnapshotUndoAction::undo()
{
    return apply (before);
}

juce::UndoableAction* PadTrackSnapshotUndoAction::createCoalescedAction (juce::UndoableAction* nextAction)
{
    auto* next = dynamic_cast<PadTrackSnapshotUndoAction*> (nextAction);

    // Null leaves the two steps separate: another type of action, another session object or a pad
    // with another id text does not merge.
    if (next == nullptr || &next->session != &session || next->pad.text() != pad.text())
        return nullptr;

    // Steps A to B and B to C become A to C. JUCE puts the merged action in place of the two
    // without performing it, so its first perform is a redo and must not be skipped.
    auto* merged = new PadTrackSnapshotUndoAction (session, pad, before, next->after, registry);
    merged->skipFirstPerform = false;
    return merged;
}

bool PadTrackSnapshotUndoAction::apply (const PadTrackSnapshot& snapshot)
{
    if (session.findPadTrack (pad) == nullptr)
        return false;

    bool changed = false;
    const auto& source = snapshot.source;

    switch (source.kind)
    {
    case domain::PadTrackSourceKind::audioSample:
        changed = source.audioSample.has_value() ? session.setPadAudioSampleSource (pad, *source.audioSample)
                                                 : session.clearPadSource (pad);
        break;

    case domain::PadTrackSourceKind::instrumentPlugin:
        // With no plug-in stored, an empty instrument plug-in source is set, so the pad keeps its
        // kind instead of being cleared.
        changed = source.plugin.has_value()
                      ? session.setPadInstrumentPlugin (pad, *source.plugin)
                      : session.setPadSource (pad, domain::PadTrackSource::fromInstrumentPlugin ({}));
        break;

    case domain::PadTrackSourceKind::midiInstrument:
        changed = session.setPadSource (pad, domain::PadTrackSource::fromMidiInstrument (
                                                 source.midiInstrument.value_or (domain::MidiInstrumentSource{})));
        break;

    case domain::PadTrackSourceKind::empty:
    default:
        changed = session.clearPadSource (pad);
        break;
    }

    // The setters stand left of `||` so that they run even when `changed` is already true; the
    // other way round, short-circuiting would skip them.
    changed = session.setPadTrackInsertChain (pad, snapshot.insertChain) || changed;
    changed = session.setPadTrackMix (pad, snapshot.mix) || changed;

    // A pad that already matched the snapshot still counts as a success, as long as it exists.
    return changed || session.findPadTrack (pad) != nullptr;
}

} // namespace qo::desktop
