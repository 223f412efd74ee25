/*
 * Connects the controller to the AI tool service, the song render and the stem separations, mostly
 * by filling context structs with callbacks that capture the controller. A tool call enters
 * through a hook and is passed on to the flow, transport or edit transaction that does the work,
 * whose answer goes back to the tool. Objects that may be missing, such as the settings modal or a
 * pads page, are looked up when a callback runs instead of being captured. Creation order matters:
 * several functions dereference flows that must have been built before them.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "audio/devices/SystemAudioCapture.h"
#include "desktop/browser/DesktopBrowserPageInstall.h"
#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/controller/DesktopProjectLibrary.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/mcp/DesktopMcpHostHooks.h"
#include "desktop/mcp/DesktopMcpServerSwitch.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/MidiInstrumentIoJson.h"
#include "desktop/metronome/MetronomeToolAnswers.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/plugins/DesktopInstrumentFlows.h"
#include "desktop/plugins/DesktopPluginScanFlow.h"
#include "desktop/render/RenderDialogInstall.h"
#include "desktop/render/SongRenderFlow.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/settings/DesktopSettingTools.h"
#include "desktop/settings/DesktopSettingsModalFlow.h"
#include "desktop/settings/SettingChangeStepNames.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/stems/StemSeparations.h"
#include "desktop/stems/StemServiceKeyFlow.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "desktop/timeline/tooldispatch/TimelineToolDispatcher.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "mcp/ToolArguments.h"
#include "project/ProjectFolders.h"
#include "runtime/stems/LalalAiStemSeparationService.h"

namespace qo::desktop
{

// The controller's services: the AI tool service and its host hooks, the song render and the
// stem separations with the stem service's key.

//==============================================================================
// The controller's side of the AI tool service: the service built last in the construction
// (and destroyed first) and handed to its switch, and the host hooks through which the tools
// reach the footer's transport, the undo steps, the project load and the workspace window.
// Message thread.

namespace
{
    /** Owns the service in the controller's slot for the service it destroys first. */
    struct McpServiceHolder final : DesktopControllerService
    {
        explicit McpServiceHolder (std::unique_ptr<DesktopMcpService> serviceToOwn)
            : service (std::move (serviceToOwn))
        {
        }

        // The holder is the sole owner, so the service ends with the holder; everyone else works
        // with a plain pointer.
        std::unique_ptr<DesktopMcpService> service;
    };
} // namespace

// Null before the switch exists as well as while the switch has no service, so callers have to
// check the result.
DesktopMcpService* DesktopPlayerComponent::Impl::getMcpService() const noexcept
{
    return mcpServerSwitch != nullptr ? mcpServerSwitch->getService() : nullptr;
}

// Builds the service, gives it to the controller's slot, and only then tells the switch about it.
// The start comes last, once the hooks, the MIDI device list and the diagnostics sources are all
// in place.
void DesktopPlayerComponent::Impl::createMcpService()
{
    // Without a settings file the service is given an empty `juce::File` as its folder.
    auto* settings = applicationProperties.getUserSettings();
    const auto settingsFolder = settings != nullptr ? settings->getFile().getParentDirectory() : juce::File();
    auto service = std::make_unique<DesktopMcpService> (session, engine, makeMcpHostHooks(), settingsFolder);
    // Taken before the move: the holder receives the ownership, but the service itself stays at
    // the same address, so this pointer remains good for the calls below.
    auto* created = service.get();
    setToolService (std::make_unique<McpServiceHolder> (std::move (service)));
    // `getMcpService` reads through the switch, so the diagnostics sources set below find the
    // service only after this call.
    mcpServerSwitch->setService (created);
    created->setMidiInputDevices ([this] { return midiPortsInUse().availableInputs(); });

    // Support bundles carry the tool-call history and must never carry the token.
    diagnosticsFlows->sources.toolCallHistory = [this]
    {
        // Asked for at each call instead of capturing `created`, so the source answers with an
        // empty value once the switch has no service.
        auto* current = getMcpService();
        return current != nullptr ? current->toolCallHistoryToJson() : juce::var();
    };
    diagnosticsFlows->sources.toolServerPort = [this]
    {
        auto* current = getMcpService();
        // Port 0 covers both cases without a reachable server: no service at all, and a service
        // whose server is not running.
        return current != nullptr && current->isServerRunning() ? current->getServerPort() : 0;
    };
    diagnosticsFlows->sources.toolServerToken = [this]
    {
        auto* current = getMcpService();
        return current != nullptr ? current->getToken() : juce::String();
    };

    // Kept last, so that a server started here finds the sources and device list above already
    // set.
    mcpServerSwitch->startAtLaunch();
}

//==============================================================================
DesktopMcpHostHooks DesktopPlayerComponent::Impl::makeMcpHostHooks()
{
    // The hooks are returned by value, but nearly every one captures the controller or one of its
    // objects. The plug-in scan flow and the setting tools fill their own share, so both must
    // exist before this runs; the other flows are dereferenced only when a hook is called.
    DesktopMcpHostHooks hooks;
    pluginScanFlow->fillToolHooks (hooks);
    hooks.openPadInstrumentEditor = [this] (domain::PadTrackId pad)
    { return instrumentFlows->openPadInstrumentEditor (pad); };
    hooks.openInstrumentTrackEditor = [this] (std::uint64_t trackId)
    { return instrumentFlows->openInstrumentTrackEditor (trackId); };
    hooks.getMidiInstrumentIo = [this]
    {
        // The first pair of brackets fetches the provider and the second runs it, so the output
        // choices, like the input names of the current device, are read afresh for each call.
        return makeMidiInstrumentIoJson (midiOutputChoicesProvider()(),
                                         inputChannelNamesOf (deviceManager->getCurrentAudioDevice()));
    };
    settingTools->fillHooks (hooks);

    hooks.transportPlay = [this]
    {
        // The footer's button toggles; "play" while already running changes nothing.
        using State = runtime::ProjectSession::TransportState;
        // Recording counts as running too. From `playing` or `recording` the hook does nothing;
        // from any other state the toggle is used to start playback.
        const auto state = session.getTransportState();

        if (state != State::playing && state != State::recording)
            transportRecording->togglePlayback();
    };
    hooks.transportPause = [this] { transportRecording->pausePlayback(); };
    hooks.transportStop = [this] { transportRecording->handleStopButton(); };
    hooks.transportRecordArm = [this] { transportRecording->handleRecordButton(); };
    // Goes straight to the session with the engine, not through the transport object that the
    // other transport hooks use.
    hooks.transportPanic = [this] { session.hardStopTransport (&engine); };

    hooks.loadProject = [this] (const juce::File& file, bool allowDiscardUnsaved)
    { return projectFlows->loadProjectForTool (file, allowDiscardUnsaved); };
    hooks.runBrowserTool = [this] (const juce::String& command, const juce::var& arguments)
    { return runBrowserToolOn (lowerWorkspaceHost, command, arguments); };

    // Refuses when a sequencer edit is already open, so a tool cannot take over an edit it did not
    // begin and later commit it. The second check reports whether the edit really opened, since
    // `beginSequencerEdit` gives no result here.
    hooks.beginSequencerEdit = [this] (const juce::String& name)
    {
        if (editTransactions.isSequencerEditOpen())
            return false;

        editTransactions.beginSequencerEdit (name);
        return editTransactions.isSequencerEditOpen();
    };
    hooks.commitSequencerEdit = [this] { editTransactions.commitSequencerEdit(); };
    // Same rule as for the sequencer edit, but tested against the project edit alone: an open
    // sequencer edit is not looked at here.
    hooks.beginProjectEdit = [this] (const juce::String& name)
    {
        if (editTransactions.isProjectEditOpen())
            return false;

        editTransactions.beginProjectEdit (name);
        return editTransactions.isProjectEditOpen();
    };
    hooks.commitProjectEdit = [this] { editTransactions.commitProjectEdit(); };
    hooks.cancelProjectEdit = [this] { editTransactions.cancelProjectEdit(); };
    // The views are brought up to date only when something was reverted, with the same refresh
    // that follows an undo or redo.
    hooks.revertProjectEdit = [this]
    {
        if (editTransactions.revertProjectEdit())
            undoSteps->refreshAfterUndoRedo();
    };

    // Shared by the two hooks below, which each hold a copy of the pointer, so the object lives
    // until the last of them is gone. Whether the metronome is active is asked of the transport
    // when needed, not stored.
    const auto metronome = std::make_shared<MetronomeToolAnswers> (
        *settingChanges, session, [this] { return transportRecording->isMetronomeActiveForTransport(); });
    hooks.getMetronomeState = [metronome] { return metronome->stateJson(); };
    hooks.setMetronomeSettings = [metronome] (const juce::var& arguments) { return metronome->apply (arguments); };

    hooks.getWorkspaceWindowState = [this] { return workspaceWindow->workspaceWindowStateJson(); };
    // Like the detach and split hooks below, it answers with the window state read after the
    // change, so the tool sees the result and not merely its own request.
    hooks.toggleWorkspace = [this]
    {
        workspaceWindow->toggleWorkspaceVisibility();
        return workspaceWindow->workspaceWindowStateJson();
    };
    hooks.setWorkspaceDetached = [this] (bool detached)
    {
        if (detached)
            workspaceWindow->detachWorkspaceWindow();
        else
            workspaceWindow->attachWorkspaceWindow();

        return workspaceWindow->workspaceWindowStateJson();
    };
    hooks.setWorkspacePanePage = [this] (const juce::String& pane, const juce::String& page)
    { return workspaceWindow->setWorkspacePanePageForTool (pane, page); };
    hooks.setWorkspaceSplitRatio = [this] (float ratio)
    {
        workspaceWindow->setDetachedWorkspaceSplit (ratio);
        return workspaceWindow->workspaceWindowStateJson();
    };

    hooks.getDiagnosticsStatus = [this] { return diagnosticsFlows->getDiagnosticsStatusJson(); };
    hooks.exportSupportBundle = [this] { return diagnosticsFlows->exportSupportBundleJson(); };
    hooks.requestSafeMode = [this] { return diagnosticsFlows->requestSafeModeJson(); };
    hooks.listDiagnosticSessions = [this] { return diagnosticsFlows->listDiagnosticSessionsJson(); };
    hooks.getLastCrashSummary = [this] { return diagnosticsFlows->getLastCrashSummaryJson(); };
    hooks.clearOldDiagnostics = [this] { return diagnosticsFlows->clearOldDiagnosticsJson(); };
    // The SONG stem separation's tool entry and its job; their answers pass through unchanged.
    hooks.requestStemSeparation = [this] (const juce::String& stemId,
                                          const runtime::TimelineBounceRenderRequest& request, bool importBackTrack,
                                          int expectedGeneration) {
        return stemSeparations->getTimeline().separateTimelineStem (stemId, request, importBackTrack,
                                                                    expectedGeneration);
    };
    hooks.getStemSeparationJob = [this] (const juce::String& jobId)
    { return stemSeparations->getTimeline().jobToJson (jobId); };
    hooks.cancelStemSeparationJob = [this] (const juce::String& jobId)
    { return stemSeparations->getTimeline().cancelJob (jobId); };
    // The song page's side of the tools, made at the first call: by then the devices, the
    // recorder and the live bounce exist. The hooks own it; it dies with the tool service.
    auto timelineTools = std::make_shared<std::unique_ptr<TimelineToolDispatcher>>();
    // The outer shared pointer makes the lambda copyable, which `std::function` requires, and lets
    // both hooks below share one slot. Whichever hook runs first fills it and later calls reuse
    // the same dispatcher, so state kept between a tool's start and its cancel is not split over
    // two objects.
    const auto dispatcher = [this, timelineTools]() -> TimelineToolDispatcher&
    {
        // The live bounce and the input recorder are dereferenced here, so no hook using the
        // dispatcher may run before they exist. The system audio capture goes in as a plain
        // pointer instead, and the timeline workspace as a lookup.
        if (*timelineTools == nullptr)
            *timelineTools = std::make_unique<TimelineToolDispatcher> (TimelineToolDispatcher::Context{
                session, engine, *settingChanges, *audioDevices, deviceCoordinator.getStore(), *liveMidiBounce,
                *timelineInputRecorder, systemAudioCapture.get(), [this] { return findTimelineWorkspace(); }});

        return **timelineTools;
    };
    hooks.runTimelineTool = [dispatcher] (const juce::String& command, const juce::var& arguments)
    { return dispatcher().handleTimelineTool (command, arguments); };
    hooks.cancelAudioMidiExtraction = [dispatcher] { return dispatcher().cancelAudioMidiExtraction(); };

    return hooks;
}

//==============================================================================
// The song render's wiring: the RENDER dialog and its progress card in the settings modal,
// the flow that renders what it asks for, and File > Render opening it. Message thread.

void DesktopPlayerComponent::Impl::createSongRender (SettingsModal& modal)
{
    // The context is filled by position, so the order here must follow the struct's fields. The
    // neighbouring callbacks without arguments could be swapped without a compile error, and the
    // render would then dismiss, close or publish at the wrong moment.
    songRenderFlow = std::make_unique<SongRenderFlow> (
        SongRenderFlow::Context{session,
                                engine,
                                renderInProgress,
                                [] { return project::projectLibraryDirectory(); },
                                [this] (const juce::String& message)
                                { showProblemOverlay (DesktopProjectFlows::problemTitle, "Render failed", message); },
                                [this] (const juce::File& folder) { diagnosticsFlows->revealToUser (folder); },
                                [this] (bool enabled)
                                {
                                    // Looked up when the render locks or unlocks the project
                                    // controls, because the modal may not be there at that time.
                                    if (auto* settings = getSettingsModal())
                                        settings->setProjectControlsEnabled (enabled);
                                },
                                [this] { dropdownOverlay.dismiss(); },
                                [this] { settingsModalFlow->close(); },
                                [this] { diagnosticsFlows->publishDiagnosticsSnapshot(); },
                                {}});

    // The dialog gets a reference to the render flow, so the flow has to be created first. The
    // callback for choosing a destination is moved into the chooser's own callback, as the answer
    // may come after this one has returned.
    installRenderDialog (modal, theme, dropdownOverlay, *songRenderFlow,
                         [this] (SettingsRenderModal::DestinationCallback chosen)
                         {
                             fileChoosers->chooseFolder ("Choose render destination",
                                                         project::projectLibraryDirectory(),
                                                         [chosen = std::move (chosen)] (juce::File folder)
                                                         {
                                                             // A result that is not an existing folder leaves
                                                             // `chosen` uncalled, so the dialog hears nothing of
                                                             // it.
                                                             if (folder.isDirectory())
                                                                 chosen (folder, folder.getFullPathName(), {});
                                                         });
                         });

    // The render dialog lives inside the settings modal, so the preferences are opened first and
    // the modal is fetched only afterwards; if there is still none, the call ends there.
    openRenderSettings = [this]
    {
        settingsModalFlow->openPreferences();

        if (auto* settings = getSettingsModal())
            settings->openRenderModal();
    };
}

//==============================================================================
// The stem separations: built once the STEMS page's key flow exists (the flows share its busy
// flag), their card a child over the whole player; the key flow's context. Message thread.
void DesktopPlayerComponent::Impl::installStemSeparations()
{
    // The key flow is dereferenced at once and must exist. Its key loader, status line, control
    // switch and message-thread poster are reused, so both flows report in the same place; the
    // worker and hold callbacks are set by name below.
    const auto& keyContext = stemServiceKeyFlow->getContext();
    StemSeparationContext context{session,
                                  engine,
                                  editTransactions,
                                  stemService,
                                  keyContext.apiBaseUrl,
                                  keyContext.loadKey,
                                  {},
                                  {},
                                  keyContext.showStatus,
                                  keyContext.setControlsEnabled,
                                  {},
                                  {},
                                  keyContext.postToMessageThread};
    // Without a key flow the service cannot be held, so the answer is false and the release below
    // does nothing. Each successful hold needs its release, or the shared busy flag stays set.
    context.holdService = [this] { return stemServiceKeyFlow != nullptr && stemServiceKeyFlow->tryHoldService(); };
    context.releaseService = [this]
    {
        if (stemServiceKeyFlow != nullptr)
            stemServiceKeyFlow->releaseService();
    };
    // The worker slot is the one the key flow uses as well. The flag that `startWorkerThread`
    // passes is dropped because `work` takes no arguments, so the work cannot learn of a stop
    // through it.
    context.startWorker = [this] (std::function<void()> work)
    { return startWorkerThread (WorkerSlot::stemSeparation, [work] (const std::atomic<bool>&) { work(); }); };
    // Has a slot of its own, so deleting a source does not compete with a separation for the same
    // worker.
    context.startDeletionWorker = [this] (std::function<void()> work)
    { return startWorkerThread (WorkerSlot::stemSourceDeletion, [work] (const std::atomic<bool>&) { work(); }); };

    PadStemSeparationFlow::PadStatus padStatus;
    // Finds the page again at each call and yields null when the main workspace has no pads page
    // or holds another type under that key.
    const auto padsPage = [this] { return dynamic_cast<DesktopPadsPage*> (lowerWorkspaceHost.getPage (Page::pads)); };
    padStatus.begin = [padsPage] (const domain::PadTrackId& pad) -> std::optional<std::uint64_t>
    {
        auto* page = padsPage();
        // An empty token means that no overlay was begun; `finish` receives it later and then
        // shows the status in a different way.
        return page != nullptr ? page->getPads().beginStemSeparationOverlay (pad) : std::nullopt;
    };
    // A token comes from the main workspace's pads page, so the overlay is finished there, and
    // nothing is shown if that page has gone. Without a token the status is broadcast: one host is
    // tried when the workspace is docked, three when it is detached (main, top and bottom),
    // skipping those without a pads page.
    padStatus.finish = [this, padsPage] (const domain::PadTrackId& pad, std::optional<std::uint64_t> token, int state,
                                         const juce::String& text)
    {
        // Without an overlay of its own the status goes to the pads pages of every host.
        if (! token.has_value())
        {
            std::vector<DesktopLowerWorkspaceHost*> hosts{&lowerWorkspaceHost};

            if (auto* detached = workspaceWindow->getDetachedWorkspaceWindow())
            {
                hosts.push_back (&detached->getContent().getTopHost());
                hosts.push_back (&detached->getContent().getBottomHost());
            }

            for (auto* host : hosts)
                if (auto* page = dynamic_cast<DesktopPadsPage*> (host->getPage (Page::pads)))
                    page->getPads().showStemSeparationStatus (pad, state, text);
        }
        else if (auto* page = padsPage())
            page->getPads().finishStemSeparationOverlay (pad, *token, state, text);
    };
    padStatus.refreshPlaybackSource = [this] (const domain::PadTrackId& pad)
    { engineSync.refreshPadPlaybackSource (pad.toGlobalPadIndex(), pad); };

    stemSeparations = std::make_unique<StemSeparations> (context, theme, std::move (padStatus));
    // `addChildComponent` adds the overlay without making it visible. Its bounds are set right
    // away, so it covers the player when first shown even if no resize has happened since.
    addChildComponent (stemSeparations->getOverlay());
    stemSeparations->getOverlay().setBounds (getLocalBounds());
}

StemServiceKeyContext DesktopPlayerComponent::Impl::makeStemServiceKeyContext()
{
    StemServiceKeyContext context;
    context.loadKey = [this] { return settingChanges->getAiStemsLicenseKey(); };
    context.storeKey = [this] (const juce::String& key) { settingChanges->storeAiStemsLicenseKey (key); };
    context.showKey = [this] (const juce::String& key)
    {
        if (auto& views = settingChanges->getSettingViewsLink(); views.showStemServiceKey != nullptr)
            views.showStemServiceKey (key);
    };
    context.showStatus = [this] (const juce::String& text, bool isError)
    {
        if (auto* modal = getSettingsModal())
            modal->setStemsStatus (text, isError);
    };
    context.setControlsEnabled = [this] (bool enabled)
    {
        if (auto* modal = getSettingsModal())
            modal->setAiStemsControlsEnabled (enabled);
    };
    // The step is moved, so the undo history takes over its ownership.
    context.performStep = [this] (std::unique_ptr<juce::UndoableAction> step, const juce::String& name)
    { undoHistory.perform (std::move (step), name, true); };
    context.startWorker = [this] (std::function<void()> work)
    { return startWorkerThread (WorkerSlot::stemSeparation, [work] (const std::atomic<bool>&) { work(); }); };
    context.postToMessageThread = [this] (std::function<void()> call) { postToMessageThread (std::move (call)); };

    // The service's address; a start-up override (tests, a staging service) only when permitted.
    juce::String ignored;
    context.service = &stemService;
    // The environment value is empty when the variable is not set. Text that the call leaves in
    // `ignored` goes to the log, so a start-up value that had no effect leaves a trace.
    context.apiBaseUrl = runtime::LalalAiStemSeparationService::chooseApiBaseUrl (
        juce::SystemStats::getEnvironmentVariable (runtime::LalalAiStemSeparationService::apiBaseUrlVariable, {}),
        ignored);

    if (ignored.isNotEmpty())
        juce::Logger::writeToLog ("QO Studio stems: " + ignored);

    return context;
}

} // namespace qo::desktop
