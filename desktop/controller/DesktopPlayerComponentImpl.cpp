/*
 * Brings the controller up, takes it down and holds the small services its other parts lean on.
 * Construction builds the flows, adds the child components and connects the devices and the timer
 * last, so that no outside call meets a half-built controller; the destructor cuts those
 * connections first. Between the two, chrome components live in named slots, background jobs run
 * in one thread per slot, and workspace pages are routed to the embedded host or the detached
 * window. Engine synchronisation, asset roots and the publishing of audio clips are shared by
 * construction and the session's notifications.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "audio/devices/JackAudioDeviceType.h"
#include "audio/devices/RecordingInputSources.h"
#include "audio/devices/SystemAudioCapture.h"
#include "desktop/chrome/DesktopHeader.h"
#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/DesktopMidiMonitorSwitch.h"
#include "desktop/chrome/DesktopTempoSignatureChanges.h"
#include "desktop/chrome/DesktopTransportFooter.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/controller/DesktopRenderSetup.h"
#include "desktop/controller/DesktopTimelineCommandTarget.h"
#include "desktop/controller/DesktopTimelineListen.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/keyboard/DesktopKeyboardWindowFlow.h"
#include "desktop/keyboard/DesktopShortcuts.h"
#include "desktop/mcp/DesktopMcpHostHooks.h"
#include "desktop/mcp/DesktopMcpServerSwitch.h"
#include "desktop/metronome/DesktopMetronomeWindowFlow.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/midi/DesktopMidiInputRouting.h"
#include "desktop/midimapping/DesktopMidiMappingFlow.h"
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/mixer/DesktopInsertFlows.h"
#include "desktop/plugins/DesktopInstrumentFlows.h"
#include "desktop/plugins/DesktopPluginScanFlow.h"
#include "desktop/render/SongRenderFlow.h"
#include "desktop/render/TimelineBounces.h"
#include "desktop/sequencer/DesktopMidiClipEditorFlow.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/settings/DesktopSettingTools.h"
#include "desktop/settings/DesktopSettingsModalFlow.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/DesktopTimelineSettingsLink.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/stems/StemSeparations.h"
#include "desktop/stems/StemServiceKeyFlow.h"
#include "desktop/timeline/DesktopTimelineCommands.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "desktop/timeline/recording/DesktopTimelineRecordingFlow.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "domain/ProjectFactory.h"
#include "runtime/SessionJobPool.h"
#include "ui/layout/UiLayout.h"

namespace qo::desktop
{

// Construction and teardown. The member order of the header is the construction order; the
// constructor then wires, loads and connects in the order below, the destructor cuts the
// outside connections before the members go in reverse order.

DesktopPlayerComponent::Impl::Impl (juce::ApplicationProperties& propertiesToUse,
                                    runtime::PerformanceStatusProvider& provider,
                                    DesktopDiagnosticsService& diagnosticsToUse, DesktopPlayerServices servicesToUse)
    : applicationProperties (propertiesToUse)
    , statusProvider (provider)
    , diagnostics (diagnosticsToUse)
    , services (std::move (servicesToUse))
    , pluginHost (applicationProperties, theme, services.pluginHost)
    , session (domain::makeNewProjectWithEightGroups())
    , engine (audio::PadAuditionEngineOptions{audio::PadAuditionEngine::deviceEngineMode, 0})
    , deviceManager (services.makeDeviceManager != nullptr ? services.makeDeviceManager()
                                                           : std::make_unique<audio::PlatformAudioDeviceManager>())
    , deviceCoordinator (applicationProperties, *deviceManager,
                         audio::AudioDeviceStoreOptions{[] (juce::ApplicationProperties& stored)
                                                        { DesktopSettingsStore::saveIfNeeded (stored); },
                                                        services.midiPorts})
    , engineSync (session, engine)
    , editTransactions (session, engine, undoHistory, snapshotRegistry)
    , midiHandOver (alive)
    , workspaceWindow (std::make_unique<DesktopWorkspaceWindowFlow> (makeWorkspaceWindowContext()))
    , midiMonitor (std::make_unique<DesktopMidiMonitorSwitch> (DesktopMidiMonitorSwitch::Context{
          [this] { return findModeBar(); },
          [this] { return dynamic_cast<DesktopMidiFooterMonitor*> (midiFooterMonitor.get()); }, [this] { resized(); }}))
    , lowerWorkspaceHost (theme, session)
    , undoHistoryModal (theme)
    , projectDecisionOverlay (theme)
    , projectNameOverlay (theme)
    , mcpModal (theme)
    , problemOverlay (theme)
    , insertEffectChooser (theme, session)
    , instrumentPluginChooser (theme)
    , padContextModal (theme)
    , dropdownOverlay (theme)
{
    // First in the body because others dereference it: the audio devices take it in their context,
    // and session notifications publish through it without a null test.
    diagnosticsFlows = std::make_unique<DesktopDiagnosticsFlows> (DesktopDiagnosticsFlows::Context{
        applicationProperties, statusProvider, diagnostics, session, undoHistory, engine, *deviceManager,
        deviceCoordinator, theme, *this, renderInProgress, [this] { return static_cast<int> (currentLowerPage()); }});
    // Must come before the audio devices, whose context dereferences settingChanges.
    createSettingChanges();
    connectPluginHost();
    // Only the object is made here; its baselines follow in createBaselines, once the edit
    // transactions have their hooks.
    undoSteps = std::make_unique<DesktopUndoSteps> (
        DesktopUndoSteps::Context{session, engine, undoHistory, undoHistoryModal, editTransactions, snapshotRegistry,
                                  [this] { return getLocalBounds(); }, [this] { refreshViewsAfterUndoRedo(); },
                                  [this] { notifyCommandStateChanged(); }});

    // From here on a theme or session change calls back into this object, and several of those
    // handlers use undoSteps without a test.
    theme.addListener (this);
    session.addListener (this);

    // Loading the palette must not save it back nor record a step.
    settingsLoading = true;

    // Without a user settings file the theme keeps the palette it was constructed with.
    if (auto* settings = applicationProperties.getUserSettings())
        theme.loadFromProperties (*settings);

    settingsLoading = false;

    // Has to precede the first publication of audio clips below, which discards the timeline audio
    // state while there are no roots.
    rebuildAudioAssetRoots();

    // Assets a kept undo snapshot names stay on disk while the snapshot lives.
    session.setAssetStillNeededQuery ([registry = snapshotRegistry] (const domain::AudioAssetReference& asset)
                                      { return registry->namesAsset (asset); });

    // The services may supply their own capture, otherwise the platform's is made. It is owned
    // here and passed on as a plain pointer, so it must outlive the audio devices' use of it.
    systemAudioCapture = services.makeSystemAudioCapture != nullptr ? services.makeSystemAudioCapture()
                                                                    : audio::makeSystemAudioCapture();
    // The input recorder and the transport are reached through functions because both are created
    // further down; the lookup happens at the call.
    audioDevices = std::make_unique<DesktopAudioDevices> (DesktopAudioDevices::Context{
        session, engine, engineSync, *deviceManager, deviceCoordinator, *diagnosticsFlows, *settingChanges,
        systemAudioCapture.get(), [this] { return timelineInputRecorder.get(); },
        [this] (bool refreshPlugins, bool prepareInstruments)
        { syncAudioEngineNow (refreshPlugins, prepareInstruments); },
        [this] { transportRecording->updateMetronomeForTransport(); }, [this] { return nowMilliseconds(); }});
    createPadAudition();
    // Assigns the playhead hook outright, while connectEffectEditors later wraps whatever it finds
    // there. In the opposite order the editor windows would no longer follow the playhead.
    connectEngine();
    // The first sync runs after connectEngine so that the routing hook already takes part in it.
    syncAudioEngineNow (false, true);
    publishTimelineAudioClipsToAuditionEngine();

    // Has to come before the first setChromeComponent call, which uses the position of
    // undoHistoryModal to place the chrome.
    addChildrenInOrder();
    createProjectFlows();
    createTransport();
    createMidiInputRouting();
    connectEffectEditors();
    createHeader();
    createTimelineWorkspace();
    createMidiClipEditor();
    createTimelineInputRecorder();

    editTransactions.currentPage = [this] { return currentLowerPage(); };
    editTransactions.currentEventVerb = [this] { return padAudition->getSequencerEditVerb(); };
    undoSteps->createBaselines();
    // Moves the baselines up to the committed state, so that the next captured change is measured
    // from there and does not contain this edit again.
    editTransactions.onEditCommitted = [this]
    {
        undoSteps->rebuildPadBaselines();
        undoSteps->resetSequencerUndoBaseline();
    };
    installWorkspacePages (lowerWorkspaceHost);
    wireLowerWorkspaceHost (lowerWorkspaceHost, dropdownOverlay);
    createModeBar();
    createMidiFooterMonitor();
    createSettingsModal();
    installStemSeparations();
    createMidiMappedControl();
    pluginScanFlow->connectSettingsModal();
    createInsertAndInstrumentFlows();
    // The header was made earlier but looks the switch up only when its button is used, so
    // creating it this late is enough.
    mcpServerSwitch =
        std::make_unique<DesktopMcpServerSwitch> (applicationProperties, mcpModal, [this] { return getLocalBounds(); });
    // Set before the MIDI inputs are connected below, so the first message handed over already
    // finds its receiver.
    midiHandOver.onMessage = [this] (const DesktopMidiInputHandOver::Message& message)
    { midiInputRouting->deliver (message); };

    installShortcuts();
    createFloatingWindows();

    setWantsKeyboardFocus (true);
    setOpaque (true);
    // Setting the size makes JUCE call resized, so this comes when the children and chrome that
    // the layout places exist.
    setSize (DesktopPlayerComponent::initialWidth, DesktopPlayerComponent::initialHeight);

    deviceCoordinator.onChanged = [this] { audioDevices->onAudioDeviceChanged(); };

    createWorkspaceWindowControls();
    refreshWorkspaces();
    // Runs after createTransport and the audio devices, because the hooks in createSettingChanges
    // dereference both.
    settingChanges->initialise();

    // The device is initialised first: the armed tracks' inputs and the block size for the
    // engine's render-ahead are then taken from the setup that is really in use.
    audioDevices->initialiseAudio();
    audioDevices->updateTimelineHardwareInputs();
    engine.setRenderAheadBlockSize (deviceCoordinator.getEffectiveProcessBlockSize());

    // The empty identifier subscribes to every enabled MIDI input. JUCE calls this off the message
    // thread, which is why the routing and hand-over are complete by now.
    deviceManager->addMidiInputDeviceCallback ({}, this);
    // JACK's MIDI inputs come through the ports themselves, not the device manager.
    deviceCoordinator.getStore().getMidiPorts().setMessageReceiver (
        [this] (const juce::String& identifier, const juce::MidiMessage& message)
        { handleMidiInput (identifier, message); });
    // A JACK MIDI event is placed where the device played its frame, by the engine's own pairs.
    deviceCoordinator.getStore().getMidiPorts().setFrameClock ([this] (std::uint32_t frame)
                                                               { return engine.deviceFrameHeardAt (frame); });
    // From this line the audio thread may call the engine, so the engine's initial state is set
    // above it.
    deviceManager->addAudioCallback (&engine);
    deviceManager->addChangeListener (this);
    // The timer callback dereferences the transport, the drag exports and the audio devices, so it
    // starts only after they are built.
    startTimerHz (timerHz);

    createMcpService();
    // Last: the first snapshot sees the finished controller, and the crash prompt lies above
    // every other child.
    diagnosticsFlows->install();
}

DesktopPlayerComponent::Impl::~Impl()
{
    // The MIDI hand-over and calls posted with callAsyncWhileAlive hold this flag. It is cleared
    // first so that work still queued does not run against members that are going away.
    alive->store (false);

    // The switch lets go of the service before the service is destroyed, in the same order as in
    // setToolService.
    mcpServerSwitch->setService (nullptr);
    toolService.reset();
    diagnosticsFlows->remove();

    // Refuses new workers and tells running ones to stop. It has to be set before the join, which
    // otherwise waits until each job has run to its end.
    stemJobsStopping.store (true);
    // A separation or key check waiting at the service ends at once instead of timing out.
    stemService.abandon();
    // Workers use members of this object, and destroying a std::thread that is still joinable
    // terminates the process, so all of them end here.
    joinWorkerThreads();
    songRenderFlow.reset();
    stopTimer();

    // A sync that was requested but has not run yet must not reach the engine during teardown.
    engineSync.cancelPendingSync();

    // Undoes the connections made at the end of the constructor. The MIDI removal needs the same
    // empty identifier and the same callback it was added with, and the engine must be off the
    // device before it is destroyed.
    deviceManager->removeChangeListener (this);
    deviceManager->removeMidiInputDeviceCallback ({}, this);
    deviceCoordinator.getStore().getMidiPorts().setMessageReceiver ({});
    deviceCoordinator.getStore().getMidiPorts().setFrameClock ({});
    deviceManager->removeAudioCallback (&engine);
    deviceCoordinator.onChanged = nullptr;

    // Nothing posts MIDI-instrument notes any more: the sender sends what is queued and ends.
    midiOutputs->stopSender();
    engine.setMidiInstrumentEventCallback ({});

    // The session and the theme are members and outlive this body, so their listener is removed
    // while it is still whole.
    session.removeListener (this);
    theme.removeListener (this);
    session.setAssetStillNeededQuery ({});

    // The pages in the detached window use the controller's members, so the window closes while
    // those are alive.
    workspaceWindow->closeDetachedWorkspaceWindow();

    // The menu layer goes before the lower workspace host: its pages must not reach it after.
    dropdownOverlay.dismiss();
    lowerWorkspaceHost.setDropdownMenuOverlay (nullptr);

    DesktopSettingsStore::saveIfNeeded (applicationProperties);
}

// Creates the object through which settings take effect, then the tools on top of it. The hooks
// are only stored here; they reach members that are built later, so they must not run before those
// exist.
void DesktopPlayerComponent::Impl::createSettingChanges()
{
    // The five empty entries are the hooks assigned by name below; a new hook in the context needs
    // an entry here as well.
    DesktopSettingChanges::Context context{
        applicationProperties, session, engine, undoHistory, theme, deviceCoordinator,
        *deviceManager,        {},      {},     {},          {},    {}};
    // Visits the embedded host and, while the workspace is detached, both panes of the window. A
    // setting applied through it therefore reaches pads in either place.
    context.forEachPadsHost = [this] (const std::function<void (juce::Component&)>& use)
    {
        use (lowerWorkspaceHost);

        if (auto* detached = workspaceWindow->getDetachedWorkspaceWindow())
        {
            use (detached->getContent().getTopHost());
            use (detached->getContent().getBottomHost());
        }
    };
    // Count-in and type are set before the update, so the metronome is updated with the new values
    // and not the previous ones.
    context.applyMetronomeToTransport = [this] (const DesktopMetronomeSettings& settings)
    {
        transportRecording->setMetronomeCountIn (settings.countIn);
        transportRecording->setMetronomeType (settings.type);
        transportRecording->updateMetronomeForTransport();
    };
    // Inputs are brought up to date before the sync, whose routing hook asks the audio devices for
    // them. Neither plug-ins nor instruments are touched.
    context.onInputsChanged = [this]
    {
        audioDevices->updateTimelineHardwareInputs();
        syncAudioEngineNow (false, false);
    };
    context.onDeviceInputChannelsChanged = [this]
    {
        if (timelineWorkspace != nullptr)
            timelineWorkspace->repaint();
    };
    // settingChanges exists before the audio devices do, so a question asked in between gets an
    // empty list.
    context.recordingInputSourceChoices = [this]
    {
        return audioDevices != nullptr ? audioDevices->recordingInputSourceChoices()
                                       : std::vector<audio::RecordingInputSourceChoice>{};
    };
    settingChanges = std::make_unique<DesktopSettingChanges> (std::move (context));
    // Dereferences settingChanges, so it has to follow the line above.
    settingTools = std::make_unique<DesktopSettingTools> (
        DesktopSettingTools::Context{*settingChanges, deviceCoordinator, *deviceManager, theme, engine});
}

void DesktopPlayerComponent::Impl::connectEngine()
{
    // Called with the mix state of a sync. Device inputs are filled in first and the live MIDI
    // bounce works on the same state afterwards; either is skipped while its object does not
    // exist.
    engineSync.fillTrackInputRouting = [this] (audio::EngineMixState& mixState)
    {
        if (audioDevices != nullptr)
            audioDevices->fillTrackInputRouting (mixState);

        if (liveMidiBounce != nullptr)
            liveMidiBounce->fillLiveMidiBounceRouting (mixState);
    };
    // Passes the tick on as it is, including an empty one, to the embedded host and to the
    // detached window if there is one. The window is looked up each time because it can open and
    // close.
    engineSync.onPlayheadChanged = [this] (std::optional<std::int64_t> tick)
    {
        lowerWorkspaceHost.setAutomationPreviewTick (tick);

        if (auto* detached = workspaceWindow->getDetachedWorkspaceWindow())
            detached->getContent().setAutomationPreviewTick (tick);
    };
}

void DesktopPlayerComponent::Impl::addChildrenInOrder()
{
    // Later children lie above earlier ones; the chrome slots go in below the lower workspace
    // host when they are set.
    addChildComponent (undoHistoryModal);
    // The only child made visible here; the overlays are added hidden and wait until something
    // shows them.
    addAndMakeVisible (lowerWorkspaceHost);
    addChildComponent (projectDecisionOverlay);
    addChildComponent (projectNameOverlay);
    addChildComponent (mcpModal);
    addChildComponent (insertEffectChooser);
    addChildComponent (instrumentPluginChooser);
    addChildComponent (problemOverlay);
    addChildComponent (padContextModal);
    // Added last so that menus open above the overlays added before it.
    addChildComponent (dropdownOverlay);
}

// Replaces whatever the slot holds and lays the player out again. Passing null empties the slot.
void DesktopPlayerComponent::Impl::setChromeComponent (ChromeSlot slot, std::unique_ptr<juce::Component> component)
{
    // The lambda runs at once and yields a reference to the owning pointer itself, so the code
    // below can replace the component for any slot.
    auto& holder = [this, slot]() -> std::unique_ptr<juce::Component>&
    {
        switch (slot)
        {
        case ChromeSlot::header:
            return header;
        case ChromeSlot::timelineWorkspace:
            return timelineWorkspace;
        case ChromeSlot::splitter:
            return splitter;
        case ChromeSlot::modeBar:
            return modeBar;
        case ChromeSlot::midiFooterMonitor:
            return midiFooterMonitor;
        case ChromeSlot::transportFooter:
        default:
            return transportFooter;
        }
    }();

    if (holder != nullptr)
        removeChildComponent (holder.get());

    // This destroys the previous component, so a plain pointer kept to it is invalid from here on.
    holder = std::move (component);

    // Inserting at the modal's own index pushes the modal up by one. The first component goes to 0
    // and the modal to 1, the next goes to 1 and the modal to 2, so chrome stays below the modal
    // and the workspace host.
    if (holder != nullptr)
        addAndMakeVisible (*holder, getIndexOfChildComponent (&undoHistoryModal));

    resized();
}

// Has the same mapping as the switch in setChromeComponent; a new slot must be added to both or it
// falls through to the footer. An empty slot gives null.
juce::Component* DesktopPlayerComponent::Impl::getChromeComponent (ChromeSlot slot) const noexcept
{
    switch (slot)
    {
    case ChromeSlot::header:
        return header.get();
    case ChromeSlot::timelineWorkspace:
        return timelineWorkspace.get();
    case ChromeSlot::splitter:
        return splitter.get();
    case ChromeSlot::modeBar:
        return modeBar.get();
    case ChromeSlot::midiFooterMonitor:
        return midiFooterMonitor.get();
    case ChromeSlot::transportFooter:
    default:
        return transportFooter.get();
    }
}

// Takes ownership of the service. The switch is detached first because the assignment destroys the
// old service it may still refer to.
void DesktopPlayerComponent::Impl::setToolService (std::unique_ptr<DesktopControllerService> service)
{
    if (mcpServerSwitch != nullptr)
        mcpServerSwitch->setService (nullptr);

    toolService = std::move (service);
}

//==============================================================================
bool DesktopPlayerComponent::Impl::startWorkerThread (WorkerSlot slot,
                                                      std::function<void (const std::atomic<bool>& stopping)> work)
{
    const auto index = static_cast<std::size_t> (slot);

    // One job per slot: the call is refused while the slot's job runs or once teardown has begun.
    // Callers must look at the result, since refused work is dropped and not queued.
    if (workerRunning[index].load() || stemJobsStopping.load())
        return false;

    // A finished job leaves its thread joinable, and assigning over a joinable std::thread
    // terminates the process. The flag is already false, so this join waits only for the thread's
    // last steps.
    if (workerThreads[index].joinable())
        workerThreads[index].join();

    // Set before the thread starts, so a second request sees the slot as busy even if the new
    // thread has not run yet.
    workerRunning[index].store (true);
    workerThreads[index] = std::thread (
        [this, index, work = std::move (work)]
        {
            // The job gets the stop flag by reference and has to check it itself; nothing
            // interrupts it from outside. An exception leaving the job would terminate the
            // process.
            if (work != nullptr)
                work (stemJobsStopping);

            // Cleared as the last step, which opens the slot to the next job.
            workerRunning[index].store (false);
        });
    return true;
}

// Blocks until every worker has returned. Set stemJobsStopping first, or a long job holds up the
// caller.
void DesktopPlayerComponent::Impl::joinWorkerThreads()
{
    for (auto& thread : workerThreads)
        if (thread.joinable())
            thread.join();
}

// Lets a worker hand its result to the message thread. The call is tied to the alive flag, so it
// must not be relied on for work that has to happen during shutdown.
void DesktopPlayerComponent::Impl::postToMessageThread (std::function<void()> call) const
{
    runtime::callAsyncWhileAlive (alive, std::move (call));
}

//==============================================================================
bool DesktopPlayerComponent::Impl::showWorkspacePage (Page page)
{
    // While the workspace is detached the page goes to the window's top pane, and the mode bar,
    // the undo baseline and the remembered embedded page stay as they are.
    if (workspaceWindow->getWorkspaceWindowState().detached)
    {
        if (! canShowWorkspacePage (page))
            return false;

        workspaceWindow->setDetachedWorkspacePanePage (DesktopWorkspacePane::top, page);
        return true;
    }

    // A page the host cannot show ends here, before the mode bar or the baselines have changed.
    if (! lowerWorkspaceHost.showPage (page))
        return false;

    if (auto* bar = findModeBar())
        bar->setActivePage (page, false);

    // What changed while another page showed is no step of the page shown now.
    undoSteps->resetSequencerUndoBaseline();
    workspaceWindow->noteEmbeddedPageChosen (page);
    diagnosticsFlows->publishDiagnosticsSnapshot();
    return true;
}

bool DesktopPlayerComponent::Impl::canShowWorkspacePage (Page page) const
{
    // Asks the embedded host, also on behalf of the detached window.
    return lowerWorkspaceHost.hasPage (page);
}

bool DesktopPlayerComponent::Impl::canRunProjectCommands() const
{
    // Both conditions must be clear: a project operation in the session and a render each block
    // the commands on their own.
    return ! session.isProjectOperationInProgress() && ! renderInProgress.load();
}

Page DesktopPlayerComponent::Impl::currentLowerPage() const
{
    // This is the embedded host's page, also while the workspace is detached; edit transactions
    // and diagnostics both read it.
    return lowerWorkspaceHost.getCurrentPage();
}

void DesktopPlayerComponent::Impl::refreshWorkspaces()
{
    // JUCE only marks the area for painting, so several notifications in a row do not paint
    // several times.
    lowerWorkspaceHost.repaint();
}

void DesktopPlayerComponent::Impl::notifyCommandStateChanged()
{
    // The callback is optional; without one the change is simply not announced.
    if (onCommandStateChanged != nullptr)
        onCommandStateChanged();
}

//==============================================================================
// What the controller adds to the engine synchronisation: the asset roots the timeline audio
// resolves against and the publication of the song's audio clips.

void DesktopPlayerComponent::Impl::syncAudioEngineNow (bool refreshPlugins, bool prepareInstruments)
{
    // Callers choose the cost of the sync: construction skips the plug-ins but prepares
    // instruments, a project change does both, and a change of inputs does neither.
    engineSync.syncNow (refreshPlugins, prepareInstruments);
}

void DesktopPlayerComponent::Impl::rebuildAudioAssetRoots()
{
    // The roots are built from both directories as they are now, so this has to run again when the
    // session directory or the project location changes.
    assetRoots.emplace (session.getSessionDirectory(), session.getProjectLocation());
}

void DesktopPlayerComponent::Impl::publishTimelineAudioClipsToAuditionEngine()
{
    // Without roots no asset can be resolved to a file, so the pending timeline audio is discarded
    // instead of published.
    if (! assetRoots.has_value())
    {
        engine.discardPendingTimelineAudioState();
        return;
    }

    // The resolver carries its own copy of the roots, so a later rebuild does not change or
    // invalidate the one the engine was given.
    engine.publishTimelineAudioClips ([roots = *assetRoots] (const domain::AudioAssetReference& asset)
                                      { return roots.resolveAssetFile (asset); });
}

} // namespace qo::desktop
