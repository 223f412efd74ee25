/*
 * Connects the lower workspace and its pages, the plug-in host and the effect editors to the
 * controller's session, engine, undo history and flows. A request raised on a page goes through a
 * record of callbacks to the flow that carries it out, with edits passing through editTransactions
 * or undoHistory. The callbacks hold the controller and look its flows up when they run, so a flow
 * may be created after a callback that names it, but before the first request that needs it.
 * Installing pages is stricter: it calls pluginScanFlow and settingChanges at once, so both must
 * exist by then.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/browser/DesktopBrowserPageInstall.h"
#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/controller/DesktopMixerPageInstall.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/controller/EditorAudioDragCallbacks.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/midimapping/DesktopMidiMappingFlow.h"
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/mixer/DesktopInsertFlows.h"
#include "desktop/pages/DesktopLivePage.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/pages/DesktopPianoPage.h"
#include "desktop/pages/DesktopPoolPage.h"
#include "desktop/pages/DesktopSequencePage.h"
#include "desktop/pages/DesktopStepsPage.h"
#include "desktop/plugins/DesktopInstrumentFlows.h"
#include "desktop/plugins/DesktopPluginScanFlow.h"
#include "desktop/plugins/LivePluginStates.h"
#include "desktop/render/DraggedAudioRenders.h"
#include "desktop/sequencer/DesktopMidiClipEditorFlow.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/stems/StemSeparations.h"
#include "desktop/timeline/DesktopTimelineCommands.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "desktop/undo/SequencerChangeNames.h"
#include "desktop/undo/UndoStepNames.h"
#include "desktop/workspace/DesktopPadsMixerStrips.h"
#include "desktop/workspace/HorizontalWorkspaceSplitter.h"

namespace qo::desktop
{

// The controller's wiring of the lower workspace: its host's callbacks, the pages installed
// on it, the hosted plug-ins and the effect and plug-in editor windows.

//==============================================================================
// The lower workspace host's wiring to the controller, the mode bar's page choice, and the
// MIDI indicators: the mode bar's MIDI toggle and the footer monitor. Message thread.

void DesktopPlayerComponent::Impl::wireLowerWorkspaceHost (DesktopLowerWorkspaceHost& host,
                                                           ui::DropdownMenuOverlay& overlay)
{
    // The same builder supplies the hosts set up through makeWorkspaceWindowContext, so a page's
    // requests reach the same flows wherever it is shown. padAudition and settingChanges are used
    // directly below and must exist before this runs.
    host.setHostCallbacks (makeWorkspaceHostCallbacks());
    host.setAuditionEngine (&engine);
    host.setDropdownMenuOverlay (&overlay);
    // The pages show the files the engine plays: one resolution, against the controller's roots.
    host.setAudioAssetResolver (padAudition->audioAssetResolver());
    // No pages are installed in this function. installWorkspacePages applies the same setting
    // after adding its own, so pages that arrive later still get it.
    settingChanges->applyInvertPadsTo (host);
}

// Bundles what the workspace window flow needs from the controller. The mode bar and the current
// page are passed as functions rather than values, so the flow sees the state at the time it asks.
DesktopWorkspaceWindowFlow::Context DesktopPlayerComponent::Impl::makeWorkspaceWindowContext()
{
    // The values are matched to the context's members by position, so a new member needs its value
    // at the same place here. The resize and the editor-closing callbacks both take and return
    // nothing, so swapping them could go unnoticed by the compiler.
    return {theme,
            session,
            engine,
            undoHistory,
            applicationProperties,
            lowerWorkspaceHost,
            alive,
            [this] { return findModeBar(); },
            [this] { resized(); },
            [this]
            {
                // The flow can ask for this whether or not an editor has been created; without one
                // there is nothing to close.
                if (midiClipEditor != nullptr)
                    midiClipEditor->closeMidiClipEditor (false);
            },
            [this] { return currentLowerPage(); },
            [this] (DesktopLowerWorkspaceHost& host)
            {
                // Prepares a further host the way the embedded one is prepared. The pad inversion
                // and the MIDI output choices need no call here because installWorkspacePages ends
                // with both.
                host.setHostCallbacks (makeWorkspaceHostCallbacks());
                installWorkspacePages (host);
                host.setAudioAssetResolver (padAudition->audioAssetResolver());
            },
            [this] (DesktopTransportFooter& footer) { wireTransportFooter (footer); }};
}

// Puts the splitter in its chrome slot and then starts the workspace window flow, which has to be
// created beforehand.
void DesktopPlayerComponent::Impl::createWorkspaceWindowControls()
{
    auto divider = std::make_unique<HorizontalWorkspaceSplitter> (theme);
    // Set before the divider is moved into its slot, since the local pointer is null afterwards.
    divider->onDrag = [this] (int proposedTop) { handleSplitterDrag (proposedTop); };
    setChromeComponent (ChromeSlot::splitter, std::move (divider));
    workspaceWindow->start();
}

// Runs when a page is picked on the mode bar. The clip editor is closed before the page changes,
// and the sequencer baseline is reset only after the new page shows. Choosing a page that is no
// sequencer editor leaves the baseline as it was.
void DesktopPlayerComponent::Impl::handleModeBarPageChoice (Page page)
{
    midiClipEditor->closeMidiClipEditor (false);
    showWorkspacePage (page);

    // What changed while another page showed is no step of the editor shown now.
    if (isSequencerEditorPage (page))
        undoSteps->resetSequencerUndoBaseline();

    // Published last, so the snapshot is requested with the chosen page already showing.
    diagnosticsFlows->publishDiagnosticsSnapshot();
}

//==============================================================================
void DesktopPlayerComponent::Impl::createMidiFooterMonitor()
{
    setChromeComponent (ChromeSlot::midiFooterMonitor, std::make_unique<DesktopMidiFooterMonitor> (theme));
}
//==============================================================================
// The record through which the lower workspace pages reach the controller. Every function
// captures only the controller, which outlives every page holding a copy. Requests whose
// targets are not part of the controller yet (stem separation) stay unset: pages call a
// member only when it is set. Automation focus goes to whatever timeline the controller holds.

DesktopWorkspaceHostCallbacks DesktopPlayerComponent::Impl::makeWorkspaceHostCallbacks()
{
    // Each call builds a fresh record, and a host keeps no link to another host's record. Apart
    // from stem separation, the members that go through a flow use its pointer untested, so those
    // flows must exist before a page can send a request.
    DesktopWorkspaceHostCallbacks callbacks;

    callbacks.onPadContextRequest = [this] (const ui::PadContextRequest& request)
    {
        // The pad context modal: number, group name, LOADED or EMPTY.
        const auto* pad = session.findPadTrack (request.padTrackId);
        const auto* group = session.findGroupOfPadTrack (request.padTrackId);

        // The modal shows the group's name as well as the pad's number, so a pad that is gone or
        // belongs to no group opens nothing.
        if (pad == nullptr || group == nullptr)
            return;

        padContextModal.setBounds (getLocalBounds());
        // The number is padded to at least two digits: index 7 shows as 07 and index 12 stays 12.
        padContextModal.showPad (juce::String (static_cast<int> (pad->index())).paddedLeft ('0', 2),
                                 juce::String (group->name()),
                                 pad->sourceKind() != domain::PadTrackSourceKind::empty ? "LOADED" : "EMPTY");
    };
    callbacks.onPadAuditionRequest = [this] (const ui::PadAuditionRequest& request)
    { padAudition->handlePadAuditionRequest (request); };
    callbacks.onPadChopSliceTrigger = [this] (const ui::PadChopSliceTriggerRequest& request)
    { padAudition->handlePadChopSliceTrigger (request); };
    callbacks.onLoadPadSampleRequest = [this] (domain::PadTrackId pad)
    {
        // Tested before the chooser opens, so an unknown pad never leads the user through a file
        // choice that has no target.
        if (session.findPadTrack (pad) == nullptr)
            return;

        // "Choose audio file": the import selects the pad; the engine's stored settings of the
        // pad are rebuilt.
        fileChoosers->chooseAudioFile (
            [this, pad] (juce::File chosen)
            {
                // An empty File means that nothing was chosen; the pad and the engine stay
                // untouched and no message appears.
                if (chosen == juce::File())
                    return;

                // The callback carries the pad's id, not a pointer to the pad, so nothing dangles
                // if the session changes while the chooser is open. Only a successful import
                // refreshes the engine's playback source; a failed one shows its message instead.
                const auto result = session.loadAudioFileIntoPad (pad, chosen, &engine, {}, false);

                if (result.ok)
                    engineSync.refreshPadPlaybackSource (pad.toGlobalPadIndex(), pad);
                else
                    showAudioImportFailed (result.message);
            });
    };
    callbacks.onAudioImportFailed = [this] (juce::String message) { showAudioImportFailed (message); };
    // This member is set on every record, and the test for the service comes at the time of the
    // request. Without stemSeparations the request is dropped silently, so a page cannot tell from
    // the member alone whether separation is available.
    callbacks.onPadStemSeparationRequest = [this] (domain::PadTrackId pad, ui::StemSeparationTarget target)
    {
        if (stemSeparations != nullptr)
            stemSeparations->getPads().request (pad, target);
    };

    // Unlike the chooser above, this hands the import's result back to the caller and shows no
    // message itself; onAudioImportFailed is there for reporting one.
    callbacks.replacePadSample = [this] (domain::PadTrackId pad, const juce::File& file, juce::String name)
    { return session.loadAudioFileIntoPad (pad, file, &engine, name, false); };
    // Built at once from the session, not looked up on request like the flows.
    callbacks.padTimelineDrops = makePadTimelineDropRenderer (session);

    // Begin and end bracket one waveform gesture. The step is described by the pad selected at the
    // start; with no pad selected the description is an empty string.
    callbacks.onPadWaveformEditBegin = [this]
    {
        const auto* pad = session.findSelectedPadTrack();
        editTransactions.beginWaveformGesture (pad != nullptr ? describePad (session, pad->id()) : juce::String());
    };
    callbacks.onPadWaveformEditEnd = [this] { editTransactions.endWaveformGesture(); };

    // The unnamed form passes an empty name. Both forms of begin are closed by the same
    // commitSequencerEdit.
    callbacks.beginSequencerEdit = [this] { editTransactions.beginSequencerEdit ({}); };
    callbacks.beginNamedSequencerEdit = [this] (juce::String name) { editTransactions.beginSequencerEdit (name); };
    callbacks.commitSequencerEdit = [this] { editTransactions.commitSequencerEdit(); };

    // A project edit is opened with its name and then closed by either commit or cancel. The
    // commit passes an empty name, so the name given at the start is the one a page supplies.
    callbacks.beginProjectEdit = [this] (juce::String name) { editTransactions.beginProjectEdit (name); };
    callbacks.commitProjectEdit = [this] { editTransactions.commitProjectEdit ({}); };
    callbacks.cancelProjectEdit = [this] { editTransactions.cancelProjectEdit(); };

    // Ownership of the action moves into the undo history, so the page must not keep a pointer to
    // it for later use.
    callbacks.performUndoableAction = [this] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
    { undoHistory.perform (std::move (action), name, true); };

    callbacks.focusAutomation = [this] (DesktopAutomationFocusRequest request)
    { timelineCommands->focusAutomationLane (request); };
    callbacks.beginMidiLearn = [this] (domain::MidiMappedParameter parameter)
    { midiMapping->beginMidiLearn (parameter, false); };

    // The chooser, the insert editors and the instruments.
    callbacks.showInsertEffectChooser = [this] (runtime::MixerInsertTarget target, juce::String title)
    { pluginScanFlow->showInsertEffectChooser (target, title); };
    callbacks.showReplaceInsertEffectChooser =
        [this] (runtime::MixerInsertTarget target, juce::String title, std::string insertId)
    { pluginScanFlow->showReplaceInsertEffectChooser (target, title, insertId); };
    callbacks.openInsertEffectEditor =
        [this] (runtime::MixerInsertTarget target, juce::String label, std::string effectId)
    { insertFlows->openInsertEffectEditor (target, label, effectId); };
    // The only one of these plug-in requests that returns a result: the caller learns from it how
    // the load went. The state is moved on to the flow, not copied again.
    callbacks.setPadInstrumentPlugin = [this] (domain::PadTrackId pad, domain::ExternalPluginInsertState state)
    { return instrumentFlows->loadInstrumentToPad (pad, std::move (state)); };
    callbacks.onOpenPadInstrumentEditor = [this] (domain::PadTrackId pad)
    { instrumentFlows->openPadInstrumentEditor (pad); };

    return callbacks;
}

// Builds the flows for inserts and instruments. The scan flow and the effect editor modal are
// reached through functions, so this may run before connectPluginHost and connectEffectEditors.
// The modal is dereferenced without a test, so connectEffectEditors must have run before the
// insert flow first asks for it.
void DesktopPlayerComponent::Impl::createInsertAndInstrumentFlows()
{
    const auto playerBounds = [this] { return getLocalBounds(); };
    const auto togglePlayback = [this] { return transportRecording->togglePlayback(); };
    insertFlows = std::make_unique<DesktopInsertFlows> (DesktopInsertFlows::Context{
        session, editTransactions, pluginHost, insertEffectChooser, insertChangeInProgress,
        [this]() -> DesktopInsertEffectEditorModal& { return *insertEffectEditorModal; }, playerBounds,
        [this] (const domain::InsertEffectState& insert, const ExternalPluginLoadResult& result)
        { pluginScanFlow->showPluginLoadProblem (insert, result); },
        togglePlayback});
    instrumentFlows = std::make_unique<DesktopInstrumentFlows> (DesktopInstrumentFlows::Context{
        session, editTransactions, pluginHost, engineSync, instrumentPluginChooser, playerBounds,
        [this] (bool refreshPlugins, bool prepareInstruments)
        { syncAudioEngineNow (refreshPlugins, prepareInstruments); },
        togglePlayback,
        [this] (const juce::String& message) { pluginScanFlow->showInstrumentPluginProblem (message); }});
}

// Fills a host with its own new set of pages; no page object is shared between hosts.
// connectPluginHost must have run, because the browser page takes its instrument choices from
// pluginScanFlow straight away.
void DesktopPlayerComponent::Impl::installWorkspacePages (DesktopLowerWorkspaceHost& host)
{
    auto page = std::make_unique<DesktopPadsPage> (theme, session);
    // The mixer strips are tied to the page's pads while the local pointer still owns the page;
    // the next line moves it into the host and leaves the pointer null.
    host.getPadsMixerStrips().connectPadsPage (page->getPads());
    host.installPage (Page::pads, std::move (page));
    host.installPage (Page::steps, std::make_unique<DesktopStepsPage> (theme, session));
    host.installPage (Page::piano, std::make_unique<DesktopPianoPage> (theme, session));
    host.installPage (Page::sequence, std::make_unique<DesktopSequencePage> (theme, session));
    host.installPage (Page::pool, std::make_unique<DesktopPoolPage> (theme, session));
    installMixerPage (host, theme, session);
    host.installPage (Page::live, std::make_unique<DesktopLivePage> (theme));
    installBrowserPage (host, theme, session, applicationProperties, pluginScanFlow->instrumentPluginChoicesProvider());
    // Comes after the pages are installed, so the setting is applied to a host that already has
    // its pads page.
    settingChanges->applyInvertPadsTo (host);
    installMidiOutputChoices (host);
}

//==============================================================================
// The controller's side of the plug-in host: the engine's processor, the freeing of slots the
// project no longer names, the plug-in states written into the project before a save and
// around each undo step, and the scan flow with what it reaches of the player.

void DesktopPlayerComponent::Impl::connectPluginHost()
{
    engine.setExternalPluginProcessor (&pluginHost);
    // The plug-ins the session names are collected anew on each refresh, and the host releases the
    // inserts outside that set. An insert must therefore be in the session before a refresh, or
    // its plug-in is let go.
    engineSync.refreshPluginSlots = [this]
    { pluginHost.releaseUnusedInserts (collectExternalPluginInserts (session)); };
    editTransactions.writeLiveState = [this] { return writeLivePluginStates (session, pluginHost); };

    // The settings modal and the file choosers are fetched when the scan flow asks for them, so
    // they need not exist yet.
    pluginScanFlow = std::make_unique<DesktopPluginScanFlow> (DesktopPluginScanFlow::Context{
        pluginHost, session, insertEffectChooser, instrumentPluginChooser, [this] { return getLocalBounds(); },
        [this] { return getSettingsModal(); }, [this] { return fileChoosers.get(); },
        [this] (const juce::String& title, const juce::String& heading, const juce::String& message)
        { showProblemOverlay (title, heading, message); },
        alive});
    // diagnosticsFlows is written to here and must already exist; the report itself is made only
    // when diagnostics ask for it.
    diagnosticsFlows->sources.pluginScanReport = [this] { return pluginScanFlow->makeScanReport(); };
}

//==============================================================================
// The controller's side of the editor windows: the internal effect windows' modal it owns and
// the plug-in host's editor windows (the insert flows open them). Message thread only.

void DesktopPlayerComponent::Impl::connectEffectEditors()
{
    // Created before the playhead callback below is installed and kept by the controller; the
    // insert flows reach it through the function given to them in createInsertAndInstrumentFlows.
    insertEffectEditorModal = std::make_unique<DesktopInsertEffectEditorModal> (theme, session);
    auto& modal = *insertEffectEditorModal;
    modal.togglePlayback = [this] { return transportRecording->togglePlayback(); };
    modal.beginProjectEdit = [this] (juce::String name) { editTransactions.beginProjectEdit (name); };
    modal.commitProjectEdit = [this] { editTransactions.commitProjectEdit ({}); };
    modal.cancelProjectEdit = [this] { editTransactions.cancelProjectEdit(); };
    modal.performUndoableAction = [this] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
    { undoHistory.perform (std::move (action), name, true); };
    // Keys pressed in the effect editor go to the player's shortcuts. While no shortcut handler is
    // set the answer is false, meaning the key was not used.
    modal.handleKeyPress = [this] (const juce::KeyPress& key)
    { return handleShortcutKey != nullptr && handleShortcutKey (key); };
    modal.focusAutomation = [this] (DesktopAutomationFocusRequest request)
    { timelineCommands->focusAutomationLane (request); };
    // MAP MIDI is offered only where the controller can learn, as on the strips.
    if (makeWorkspaceHostCallbacks().beginMidiLearn != nullptr)
        modal.beginMidiLearn = [this] (domain::MidiMappedParameter parameter)
        {
            // The learn function is taken from a fresh record at each request, so it is the same
            // route the pages use and the modal stores no copy of it.
            if (auto learn = makeWorkspaceHostCallbacks().beginMidiLearn; learn != nullptr)
                learn (std::move (parameter));
        };
    // Added as a child without being made visible; it stays hidden until something shows it.
    addChildComponent (modal);

    pluginHost.setOnKeyPressed ([this] (const juce::KeyPress& key)
                                { return handleShortcutKey != nullptr && handleShortcutKey (key); });
    // Parameter changes recorded by the plug-in host enter the same undo history as the player's
    // own edits.
    pluginHost.setParameterUndoRecorder ([this] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
                                         { undoHistory.perform (std::move (action), name, true); });
    // Song audio clips, song bounces and pads dropped on an editor become rendered WAV files.
    pluginHost.setEditorDragHandlers (
        isExternalAudioDragDescription,
        makeEditorAudioDragStart (
            {.prepareFile = [this] (const juce::var& description) { return dragExports->prepare (description); },
             .holdEditorWindows = [this] { pluginHost.raiseEditorWindowsTemporarily(); },
             .performFileDrag = {}}));

    // The callback already installed is captured before this one replaces it, and it runs first,
    // so earlier listeners keep getting the playhead. Tick 960, for example, goes to the previous
    // callback and then to the modal, and an empty tick is passed on the same way. Calling
    // connectEffectEditors twice would chain the modal's update twice.
    engineSync.onPlayheadChanged = [this, previous = engineSync.onPlayheadChanged] (std::optional<std::int64_t> tick)
    {
        if (previous != nullptr)
            previous (tick);

        if (insertEffectEditorModal != nullptr)
            insertEffectEditorModal->setAutomationPreviewTick (tick);
    };
}

} // namespace qo::desktop
