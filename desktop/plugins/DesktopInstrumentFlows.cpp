/*
 * Carries out the user's choice of an instrument plug-in for a pad or an instrument track. The
 * chooser calls back with a target and a plug-in state, the state is completed and stored in the
 * session as one named edit step, and the engine or the pad's playback source is refreshed. Then
 * the plug-in's editor opens. Asking for the editor of a target that has no valid plug-in opens
 * the chooser instead, which leads back into the same path.
 */
#include "desktop/plugins/DesktopInstrumentFlows.h"

#include "desktop/controller/DesktopEngineSync.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/controller/InsertLoadNames.h"
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/DesktopInstrumentPluginChooserModal.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/ProjectEditStep.h"
#include "desktop/undo/UndoStepNames.h"
#include "domain/InsertEffectState.h"
#include "project/Utf8Text.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    constexpr const char* assignFailedText = "Instrument plugin could not be assigned.";
    constexpr const char* openFailedText = "Instrument plugin could not be opened.";

    // Null means either that no track has this id or that the track is not an instrument track;
    // callers treat both as a refusal. The pointer leads into the project's own tracks, so do not
    // keep it across an edit.
    const domain::AudioTrack* findInstrumentTrack (const runtime::ProjectSession& session, std::uint64_t trackId)
    {
        for (const auto& track : session.getProject().audioTracks())
            if (track.id() == trackId)
                return track.isInstrument() ? &track : nullptr;

        return nullptr;
    }

    /** A shared instance's key: its shared id, else its identifier, else its file. */
    const std::string& instanceKey (const domain::ExternalPluginInsertState& state)
    {
        // The result refers to a string inside `state`, so it must not be asked of a temporary.
        if (! state.sharedInstanceId.empty())
            return state.sharedInstanceId;

        return state.identifier.empty() ? state.fileOrIdentifier : state.identifier;
    }
} // namespace

// A state that already carries a shared id keeps it, which lets several targets name the same
// instance; otherwise a new id is made. The pad note is forced into 36 to 96: 20 becomes 36, 60
// stays, 100 becomes 96.
domain::ExternalPluginInsertState
DesktopInstrumentFlows::prepareInstrumentState (domain::ExternalPluginInsertState state)
{
    if (state.sharedInstanceId.empty())
        state.sharedInstanceId = domain::makeInsertEffectId();

    state.padNoteMidi = std::clamp (state.padNoteMidi, 36, 96);
    return state;
}

// Both callbacks capture `this`, so the chooser must not call them after this object is destroyed.
DesktopInstrumentFlows::DesktopInstrumentFlows (Context contextToUse)
    : context (std::move (contextToUse))
{
    context.chooser.onPadInstrumentChosen = [this] (domain::PadTrackId pad, domain::ExternalPluginInsertState state)
    {
        // Loading comes first: the editor is opened from what the project then names, and without
        // a stored plug-in openPadInstrumentEditor would bring up the chooser again.
        if (loadInstrumentToPad (pad, std::move (state)))
            openPadInstrumentEditor (pad);
        else
            context.showInstrumentPluginProblem (assignFailedText);
    };
    context.chooser.onTrackInstrumentChosen = [this] (std::uint64_t trackId, domain::ExternalPluginInsertState state)
    {
        if (loadInstrumentToTrack (trackId, std::move (state)))
            openInstrumentTrackEditor (trackId);
        else
            context.showInstrumentPluginProblem (assignFailedText);
    };
}

// Refuses an unknown track, a track of another kind or an invalid state before an edit step is
// started.
bool DesktopInstrumentFlows::loadInstrumentToTrack (std::uint64_t trackId, domain::ExternalPluginInsertState state)
{
    if (findInstrumentTrack (context.session, trackId) == nullptr || ! state.isValid())
        return false;

    state = prepareInstrumentState (std::move (state));
    // The step name has to be built here, because the edit lambda below moves `state` away.
    const auto stepName =
        "Load instrument " + pluginStepName (state) + " to " + describeInstrumentTrackForLog (context.session, trackId);
    return runProjectEditStep (
        context.editTransactions, stepName,
        [&] { return context.session.setAudioTrackInstrumentPlugin (trackId, std::move (state)); },
        [this]
        {
            // The track's previous instrument is no longer named by the project: its slot goes.
            context.pluginHost.releaseUnusedInserts (collectExternalPluginInserts (context.session));
            context.syncEngineNow (true, true);
        });
}

// Unlike the track version this refreshes only the one pad's playback source and does not sync the
// whole engine.
bool DesktopInstrumentFlows::loadInstrumentToPad (const domain::PadTrackId& pad,
                                                  domain::ExternalPluginInsertState state)
{
    if (! state.isValid())
        return false;

    state = prepareInstrumentState (std::move (state));
    const auto stepName = "Load instrument " + pluginStepName (state) + " to " + describePad (context.session, pad);
    // The replaced instrument stays loaded until the next release of unused slots.
    return runProjectEditStep (
        context.editTransactions, stepName,
        [&] { return context.session.setPadInstrumentPlugin (pad, std::move (state)); },
        [&] { context.engineSync.refreshPadPlaybackSource (pad.toGlobalPadIndex(), pad); });
}

// Points the track at an instance that already exists in the session instead of loading a new one.
bool DesktopInstrumentFlows::changeInputInstrument (std::uint64_t trackId, const std::string& sharedInstanceId)
{
    if (findInstrumentTrack (context.session, trackId) == nullptr || sharedInstanceId.empty())
        return false;

    // Stands in the step name when no instance matches the key; the edit is still attempted.
    juce::String name ("INSTRUMENT");

    for (const auto& instance : context.session.getSharedInstrumentInstances())
    {
        // Compared through instanceKey, so an instance without a shared id can still be found by
        // its identifier or, failing that, its file.
        if (instanceKey (instance) == sharedInstanceId)
        {
            name = pluginStepName (instance);
            break;
        }
    }

    const auto stepName =
        "Change INPUT INSTRUMENT to " + name + " for " + describeInstrumentTrackForLog (context.session, trackId);
    // The session decides whether the key names an instance.
    return runProjectEditStep (
        context.editTransactions, stepName,
        [&] { return context.session.setAudioTrackSharedInstrument (trackId, sharedInstanceId); },
        [this]
        {
            // Must follow the edit: the inserts are collected from the changed project, so an
            // instrument that another track or pad still names keeps its slot.
            context.pluginHost.releaseUnusedInserts (collectExternalPluginInserts (context.session));
            context.syncEngineNow (true, true);
        });
}

// True when the host reports the plug-in as loaded. Otherwise the host's message is shown, or the
// general text when that message is empty.
bool DesktopInstrumentFlows::showInstrumentEditor (const std::string& slotKey,
                                                   const domain::ExternalPluginInsertState& plugin)
{
    const auto result = context.pluginHost.showEditorForInstrument (slotKey, plugin, context.togglePlayback);

    if (result.loaded)
        return true;

    context.showInstrumentPluginProblem (result.message.empty() ? juce::String (openFailedText)
                                                                : project::toJuceString (result.message));
    return false;
}

// True means that something was opened, either the editor or the chooser; false means an unknown
// pad or an editor that failed.
bool DesktopInstrumentFlows::openPadInstrumentEditor (const domain::PadTrackId& pad)
{
    const auto* track = context.session.findPadTrack (pad);

    if (track == nullptr)
        return false;

    // The slot key and the state passed on come from the same copy of the plug-in, so they cannot
    // disagree.
    if (const auto plugin = track->instrumentPlugin(); plugin.has_value() && plugin->isValid())
        return showInstrumentEditor (makePadInstrumentSlotKey (*plugin, pad), *plugin);

    context.chooser.setBounds (context.playerBounds());
    // Kind 0 aims the chooser at a pad and 1 at a track. The target not in use is reset as well,
    // so nothing remains from an earlier choice, and all of it is set before the chooser is shown.
    context.chooser.targetKind = 0;
    context.chooser.targetPad = pad;
    context.chooser.targetTrackId = 0;
    context.chooser.show ("SELECT INSTRUMENT");
    return true;
}

// The track counterpart of openPadInstrumentEditor, with the same meaning of the result.
bool DesktopInstrumentFlows::openInstrumentTrackEditor (std::uint64_t trackId)
{
    const auto* track = findInstrumentTrack (context.session, trackId);

    if (track == nullptr)
        return false;

    if (const auto plugin = track->instrumentPlugin(); plugin.has_value() && plugin->isValid())
        return showInstrumentEditor (makeInstrumentTrackPluginSlotKey (trackId, *plugin), *plugin);

    openInstrumentChooserForTrack (trackId);
    return true;
}

void DesktopInstrumentFlows::openInstrumentChooserForTrack (std::uint64_t trackId)
{
    // Checked here as well because this method can be called directly; an unsuitable track leaves
    // the chooser closed without a message.
    if (findInstrumentTrack (context.session, trackId) == nullptr)
        return;

    context.chooser.setBounds (context.playerBounds());
    context.chooser.targetKind = 1;
    // An empty pad id marks the pad target as unused while the chooser is aimed at a track.
    context.chooser.targetPad = domain::PadTrackId (std::string());
    context.chooser.targetTrackId = trackId;
    context.chooser.show ("SELECT INSTRUMENT");
}

} // namespace qo::desktop
