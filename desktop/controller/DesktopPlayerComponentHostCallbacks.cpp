/*
 * Connects the workspace pages, the insert editors and the instruments to the controller without
 * any of them knowing it. Pages get a record of functions that forward to the session, the undo
 * and edit machinery or the flows; the flows in turn get their context from the controller. Most
 * of these functions look up a controller member only when they run, so the record can be made
 * before the flows exist, but calling a member that dereferences a flow needs that flow to be
 * there. The pages themselves are installed into a given host at the end.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/midimapping/DesktopMidiMappingFlow.h"
#include "desktop/mixer/DesktopInsertFlows.h"
#include "desktop/plugins/DesktopInstrumentFlows.h"
#include "desktop/timeline/DesktopTimelineCommands.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/browser/DesktopBrowserPageInstall.h"
#include "desktop/controller/DesktopMixerPageInstall.h"
#include "desktop/pages/DesktopLivePage.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/pages/DesktopPianoPage.h"
#include "desktop/pages/DesktopPoolPage.h"
#include "desktop/pages/DesktopSequencePage.h"
#include "desktop/pages/DesktopStepsPage.h"
#include "desktop/render/DraggedAudioRenders.h"
#include "desktop/undo/UndoStepNames.h"
#include "desktop/workspace/DesktopPadsMixerStrips.h"

namespace qo::desktop
{

// The record through which the lower workspace pages reach the controller. Every function
// captures only the controller, which outlives every page holding a copy. Requests whose
// targets are not part of the controller yet (stem separation) stay unset: pages call a
// member only when it is set. Automation focus goes to whatever timeline the controller holds.

DesktopWorkspaceHostCallbacks DesktopPlayerComponent::Impl::makeWorkspaceHostCallbacks()
{
    DesktopWorkspaceHostCallbacks callbacks;

    callbacks.onPadContextRequest = [this] (const ui::PadContextRequest& request) { showPadContext (request); };
    callbacks.onPadAuditionRequest = [this] (const ui::PadAuditionRequest& request)
    { padAudition->handlePadAuditionRequest (request); };
    callbacks.onPadChopSliceTrigger = [this] (const ui::PadChopSliceTriggerRequest& request)
    { padAudition->handlePadChopSliceTrigger (request); };
    callbacks.onLoadPadSampleRequest = [this] (domain::PadTrackId pad)
    {
        // The pad is looked up again because the identifier may no longer name one; the file
        // chooser then stays closed.
        if (session.findPadTrack (pad) != nullptr)
            launchFileChooser (pad);
    };
    callbacks.onAudioImportFailed = [this] (juce::String message) { showAudioImportFailed (message); };
    callbacks.onPadStemSeparationRequest = [this] (domain::PadTrackId pad, ui::StemSeparationTarget target)
    {
        // Without a separations object the request is dropped silently.
        if (stemSeparations != nullptr)
            stemSeparations->getPads().request (pad, target);
    };

    // The page gets the session's own result back, so it can tell a load that failed from one that
    // worked.
    callbacks.replacePadSample = [this] (domain::PadTrackId pad, const juce::File& file, juce::String name)
    { return session.loadAudioFileIntoPad (pad, file, &engine, name, false); };
    // Unlike the lambdas around it, this renderer is made at once and is bound to the session when
    // the record is built.
    callbacks.padTimelineDrops = makePadTimelineDropRenderer (session);

    callbacks.onPadWaveformEditBegin = [this]
    {
        // The selected pad is read as the gesture begins, so the description belongs to the pad
        // selected then. With no pad selected the gesture starts with an empty one.
        const auto* pad = session.findSelectedPadTrack();
        editTransactions.beginWaveformGesture (pad != nullptr ? describePad (session, pad->id()) : juce::String());
    };
    callbacks.onPadWaveformEditEnd = [this] { editTransactions.endWaveformGesture(); };

    // The plain and the named begin open the same kind of edit and share commitSequencerEdit; each
    // begin needs its commit.
    callbacks.beginSequencerEdit = [this] { beginSequencerEdit ({}); };
    callbacks.beginNamedSequencerEdit = [this] (juce::String name) { beginSequencerEdit (name); };
    callbacks.commitSequencerEdit = [this] { commitSequencerEdit(); };

    callbacks.beginProjectEdit = [this] (juce::String name) { beginProjectEdit (name); };
    // The name is given at the begin; the commit passes an empty value in its place. An edit that
    // was begun ends with either this call or the cancel below.
    callbacks.commitProjectEdit = [this] { commitProjectEdit ({}); };
    callbacks.cancelProjectEdit = [this] { cancelProjectEdit(); };

    // Ownership of the action passes to the history, so a page must not keep a pointer to it after
    // the call.
    callbacks.performUndoableAction = [this] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
    { undoHistory.perform (std::move (action), name, true); };

    callbacks.focusAutomation = [this] (DesktopAutomationFocusRequest request)
    { timelineCommands->focusAutomationLane (request); };
    callbacks.beginMidiLearn = [this] (domain::MidiMappedParameter parameter)
    { midiMapping->beginMidiLearn (parameter, false); };

    // The chooser, the insert editors and the instruments.
    callbacks.showInsertEffectChooser = [this] (runtime::MixerInsertTarget target, juce::String title)
    { showInsertEffectChooser (target, title); };
    callbacks.showReplaceInsertEffectChooser =
        [this] (runtime::MixerInsertTarget target, juce::String title, std::string insertId)
    { showReplaceInsertEffectChooser (target, title, insertId); };
    callbacks.openInsertEffectEditor =
        [this] (runtime::MixerInsertTarget target, juce::String label, std::string effectId)
    { insertFlows->openInsertEffectEditor (target, label, effectId); };
    // The state is moved on into the flow and the flow's result goes back to the page.
    callbacks.setPadInstrumentPlugin = [this] (domain::PadTrackId pad, domain::ExternalPluginInsertState state)
    { return instrumentFlows->loadInstrumentToPad (pad, std::move (state)); };
    callbacks.onOpenPadInstrumentEditor = [this] (domain::PadTrackId pad)
    { instrumentFlows->openPadInstrumentEditor (pad); };

    return callbacks;
}

// Runs after connectEffectEditors, which creates the editor modal the insert flows ask for. Both
// flows share the edit transactions and the plug-in host, so their changes end up in the same undo
// history as those of the pages.
void DesktopPlayerComponent::Impl::createInsertAndInstrumentFlows()
{
    // A function instead of a rectangle: the flows get the size the player has when they ask, not
    // the one it had during construction.
    const auto playerBounds = [this] { return getLocalBounds(); };
    const auto togglePlayback = [this] { return transportRecording->togglePlayback(); };
    // The modal is fetched through a function that dereferences the pointer at the call, so it
    // must exist whenever an insert editor opens.
    insertFlows = std::make_unique<DesktopInsertFlows> (DesktopInsertFlows::Context{
        session, editTransactions, pluginHost, insertEffectChooser, insertChangeInProgress,
        [this]() -> DesktopInsertEffectEditorModal& { return *insertEffectEditorModal; }, playerBounds,
        [this] (const domain::InsertEffectState& insert, const ExternalPluginLoadResult& result)
        { showPluginLoadProblem (insert, result); },
        togglePlayback});
    instrumentFlows = std::make_unique<DesktopInstrumentFlows> (DesktopInstrumentFlows::Context{
        session, editTransactions, pluginHost, engineSync, instrumentPluginChooser, playerBounds,
        [this] (bool refreshPlugins, bool prepareInstruments)
        { syncAudioEngineNow (refreshPlugins, prepareInstruments); },
        togglePlayback, [this] (const juce::String& message) { showInstrumentPluginProblem (message); }});
}

// Shows the modal for one pad with its number, its group and whether it holds a source. A pad that
// is unknown or belongs to no group shows nothing, and the modal keeps what it had.
void DesktopPlayerComponent::Impl::showPadContext (const ui::PadContextRequest& request)
{
    const auto* pad = session.findPadTrack (request.padTrackId);
    const auto* group = session.findGroupOfPadTrack (request.padTrackId);

    if (pad == nullptr || group == nullptr)
        return;

    // The modal covers the whole player and takes its size at each opening, so it fits after the
    // window was resized.
    padContextModal.setBounds (getLocalBounds());
    // The number has at least two digits: index 7 shows as 07 and index 12 as 12.
    padContextModal.showPad (juce::String (static_cast<int> (pad->index())).paddedLeft ('0', 2),
                             juce::String (group->name()),
                             pad->sourceKind() != domain::PadTrackSourceKind::empty ? "LOADED" : "EMPTY");
}

// Takes the host as an argument and fills it with newly made pages, so no page is shared between
// hosts. Needs settingChanges, which the constructor creates long before this.
void DesktopPlayerComponent::Impl::installWorkspacePages (DesktopLowerWorkspaceHost& host)
{
    auto page = std::make_unique<DesktopPadsPage> (theme, session);
    // The strips must be connected while this function still holds the page, because the next line
    // moves it into the host and leaves the pointer null.
    host.getPadsMixerStrips().connectPadsPage (page->getPads());
    host.installPage (Page::pads, std::move (page));
    host.installPage (Page::steps, std::make_unique<DesktopStepsPage> (theme, session));
    host.installPage (Page::piano, std::make_unique<DesktopPianoPage> (theme, session));
    host.installPage (Page::sequence, std::make_unique<DesktopSequencePage> (theme, session));
    host.installPage (Page::pool, std::make_unique<DesktopPoolPage> (theme, session));
    installMixerPage (host, theme, session);
    host.installPage (Page::live, std::make_unique<DesktopLivePage> (theme));
    installBrowserPage (host, theme, session, applicationProperties, instrumentPluginChoicesProvider());
    // Comes after the pages are in, so the stored pad orientation meets pads that exist.
    settingChanges->applyInvertPadsTo (host);
    installMidiOutputChoices (host);
}

} // namespace qo::desktop
