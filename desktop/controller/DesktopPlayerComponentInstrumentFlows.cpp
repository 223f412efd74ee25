/*
 * Puts instrument plug-ins on pads and instrument tracks and opens their windows. A choice from
 * the instrument chooser is loaded as a project edit step, and its editor opens if the load
 * succeeded. An open request for a pad or track without a valid plug-in leads back to the chooser,
 * with the target stored in it first. Track changes also release plug-in slots the project no
 * longer names and sync the audio engine, while a pad change refreshes just that pad's playback
 * source.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/controller/InsertLoadNames.h"
#include "desktop/mcp/MidiInstrumentIoJson.h"
#include "desktop/undo/ProjectEditStep.h"
#include "desktop/undo/UndoStepNames.h"
#include "domain/InsertEffectState.h"
#include "project/Utf8Text.h"

#include <algorithm>

// The controller's instrument flows: an instrument plug-in loaded onto a pad or an instrument
// track (one undo step each), a track switched to another shared instance, and the instrument
// windows opened, or the instrument chooser where there is no plug-in yet. Message thread.
namespace qo::desktop
{

namespace
{
    constexpr const char* assignFailedText = "Instrument plugin could not be assigned.";
    constexpr const char* openFailedText = "Instrument plugin could not be opened.";

    // Null means either that no track has this id or that the track is not an instrument track, so
    // callers need one check for both. The pointer is into the project and should not be kept
    // across an edit.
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
        if (! state.sharedInstanceId.empty())
            return state.sharedInstanceId;

        // Returns a reference to a string inside `state`, so the key is valid as long as that
        // state is.
        return state.identifier.empty() ? state.fileOrIdentifier : state.identifier;
    }
} // namespace

// Brings a chosen state into the form the project stores, before it is named and loaded. Both load
// methods pass through here.
domain::ExternalPluginInsertState
DesktopPlayerComponent::Impl::prepareInstrumentState (domain::ExternalPluginInsertState state)
{
    // A state that already has a shared id keeps it and so goes on naming the same instance; one
    // without gets an id of its own.
    if (state.sharedInstanceId.empty())
        state.sharedInstanceId = domain::makeInsertEffectId();

    // Keeps the pad's note within 36 to 96, both included: 20 becomes 36, 60 stays and 100 becomes
    // 96.
    state.padNoteMidi = std::clamp (state.padNoteMidi, 36, 96);
    return state;
}

// Connects the chooser's two outcomes. The editor is opened after a successful load, because it
// looks the plug-in up in the project again. The assign message covers a failed load; a window
// that fails to open reports its own problem in showInstrumentEditor.
void DesktopPlayerComponent::Impl::wireInstrumentFlows()
{
    instrumentPluginChooser.onPadInstrumentChosen =
        [this] (domain::PadTrackId pad, domain::ExternalPluginInsertState state)
    {
        if (loadInstrumentToPad (pad, std::move (state)))
            openPadInstrumentEditor (pad);
        else
            showInstrumentPluginProblem (assignFailedText);
    };
    instrumentPluginChooser.onTrackInstrumentChosen =
        [this] (std::uint64_t trackId, domain::ExternalPluginInsertState state)
    {
        if (loadInstrumentToTrack (trackId, std::move (state)))
            openInstrumentTrackEditor (trackId);
        else
            showInstrumentPluginProblem (assignFailedText);
    };
}

// Here setting a pad's instrument just loads it and returns whether that worked; opening the
// editor is a separate callback, unlike in the chooser's flow.
void DesktopPlayerComponent::Impl::fillInstrumentFlowCallbacks (DesktopWorkspaceHostCallbacks& callbacks)
{
    callbacks.setPadInstrumentPlugin = [this] (domain::PadTrackId pad, domain::ExternalPluginInsertState state)
    { return loadInstrumentToPad (pad, std::move (state)); };
    callbacks.onOpenPadInstrumentEditor = [this] (domain::PadTrackId pad) { openPadInstrumentEditor (pad); };
}

void DesktopPlayerComponent::Impl::fillInstrumentEditorHooks (DesktopMcpHostHooks& hooks)
{
    hooks.openPadInstrumentEditor = [this] (domain::PadTrackId pad) { return openPadInstrumentEditor (pad); };
    hooks.openInstrumentTrackEditor = [this] (std::uint64_t trackId) { return openInstrumentTrackEditor (trackId); };
    hooks.getMidiInstrumentIo = [this]
    {
        // Output choices and input channels are read when the hook is called, so the answer
        // follows a change of audio device.
        return makeMidiInstrumentIoJson (midiOutputChoicesProvider()(),
                                         inputChannelNamesOf (deviceManager->getCurrentAudioDevice()));
    };
}

// Loads a plug-in onto an instrument track as one step. An unknown track, a track of another kind
// or an invalid state returns false before a step is begun.
bool DesktopPlayerComponent::Impl::loadInstrumentToTrack (std::uint64_t trackId,
                                                          domain::ExternalPluginInsertState state)
{
    if (findInstrumentTrack (session, trackId) == nullptr || ! state.isValid())
        return false;

    state = prepareInstrumentState (std::move (state));
    // The name reads `state`, which the edit below moves away, so it has to be made first.
    const auto stepName =
        "Load instrument " + pluginStepName (state) + " to " + describeInstrumentTrackForLog (session, trackId);
    return runProjectEditStep (
        editTransactions, stepName, [&] { return session.setAudioTrackInstrumentPlugin (trackId, std::move (state)); },
        [this]
        {
            // The track's previous instrument is no longer named by the project: its slot goes.
            pluginHost.releaseUnusedInserts (collectExternalPluginInserts (session));
            syncAudioEngineNow (true, true);
        });
}

// Loads a plug-in onto a pad as one step. The pad itself is not looked up here: the session's
// answer decides whether the assignment holds.
bool DesktopPlayerComponent::Impl::loadInstrumentToPad (const domain::PadTrackId& pad,
                                                        domain::ExternalPluginInsertState state)
{
    if (! state.isValid())
        return false;

    state = prepareInstrumentState (std::move (state));
    const auto stepName = "Load instrument " + pluginStepName (state) + " to " + describePad (session, pad);
    // The replaced instrument stays loaded until the next release of unused slots.
    return runProjectEditStep (
        editTransactions, stepName, [&] { return session.setPadInstrumentPlugin (pad, std::move (state)); },
        [&] { engineSync.refreshPadPlaybackSource (pad.toGlobalPadIndex(), pad); });
}

// Points a track at an instance the project already has, without loading a new plug-in state. The
// loop over the instances serves the step's name alone.
bool DesktopPlayerComponent::Impl::changeInputInstrument (std::uint64_t trackId, const std::string& sharedInstanceId)
{
    if (findInstrumentTrack (session, trackId) == nullptr || sharedInstanceId.empty())
        return false;

    // The fallback for a key that matches no instance, which would give a step named "Change INPUT
    // INSTRUMENT to INSTRUMENT for ...".
    juce::String name ("INSTRUMENT");

    for (const auto& instance : session.getSharedInstrumentInstances())
    {
        if (instanceKey (instance) == sharedInstanceId)
        {
            name = pluginStepName (instance);
            break;
        }
    }

    const auto stepName =
        "Change INPUT INSTRUMENT to " + name + " for " + describeInstrumentTrackForLog (session, trackId);
    // The session decides whether the key names an instance.
    return runProjectEditStep (
        editTransactions, stepName, [&] { return session.setAudioTrackSharedInstrument (trackId, sharedInstanceId); },
        [this]
        {
            // After the switch the track's former instance may be named by nothing else, so the
            // host gets the project's present plug-ins and lets unused slots go.
            pluginHost.releaseUnusedInserts (collectExternalPluginInserts (session));
            syncAudioEngineNow (true, true);
        });
}

// Opens the window for the plug-in in the given slot and returns whether it loaded. On failure the
// user sees the host's message, or the general text when the host gave none.
bool DesktopPlayerComponent::Impl::showInstrumentEditor (const std::string& slotKey,
                                                         const domain::ExternalPluginInsertState& plugin)
{
    const auto result =
        pluginHost.showEditorForInstrument (slotKey, plugin, [this] { return transportRecording->togglePlayback(); });

    if (result.loaded)
        return true;

    showInstrumentPluginProblem (result.message.empty() ? juce::String (openFailedText)
                                                        : project::toJuceString (result.message));
    return false;
}

// True means that something was opened, either the plug-in's window or the chooser. False means
// that the pad has no track or that the window failed to open.
bool DesktopPlayerComponent::Impl::openPadInstrumentEditor (const domain::PadTrackId& pad)
{
    const auto* track = session.findPadTrack (pad);

    if (track == nullptr)
        return false;

    if (const auto plugin = track->instrumentPlugin(); plugin.has_value() && plugin->isValid())
        return showInstrumentEditor (makePadInstrumentSlotKey (*plugin, pad), *plugin);

    instrumentPluginChooser.setBounds (getLocalBounds());
    // The target is written in full before the chooser is shown, with kind 0 for a pad. The track
    // id is reset so that a track from an earlier opening does not remain.
    instrumentPluginChooser.targetKind = 0;
    instrumentPluginChooser.targetPad = pad;
    instrumentPluginChooser.targetTrackId = 0;
    instrumentPluginChooser.show ("SELECT INSTRUMENT");
    return true;
}

// The track's counterpart of the pad method, with the same meaning of true and false. The slot key
// is made from the track id and the plug-in together.
bool DesktopPlayerComponent::Impl::openInstrumentTrackEditor (std::uint64_t trackId)
{
    const auto* track = findInstrumentTrack (session, trackId);

    if (track == nullptr)
        return false;

    if (const auto plugin = track->instrumentPlugin(); plugin.has_value() && plugin->isValid())
        return showInstrumentEditor (makeInstrumentTrackPluginSlotKey (trackId, *plugin), *plugin);

    openInstrumentChooserForTrack (trackId);
    return true;
}

// Checks the track again because it can also be called directly, without the check in
// openInstrumentTrackEditor. Kind 1 marks a track target, and the pad field is overwritten so that
// an earlier pad does not remain.
void DesktopPlayerComponent::Impl::openInstrumentChooserForTrack (std::uint64_t trackId)
{
    if (findInstrumentTrack (session, trackId) == nullptr)
        return;

    instrumentPluginChooser.setBounds (getLocalBounds());
    instrumentPluginChooser.targetKind = 1;
    instrumentPluginChooser.targetPad = domain::PadTrackId (std::string());
    instrumentPluginChooser.targetTrackId = trackId;
    instrumentPluginChooser.show ("SELECT INSTRUMENT");
}

} // namespace qo::desktop
