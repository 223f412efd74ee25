#pragma once

#include "audio/devices/RecordingInputSources.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/devices/SystemAudioCapture.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopEngineSync.h"
#include "desktop/controller/DesktopExternalAudioDrag.h"
#include "desktop/controller/DesktopFloatingWindows.h"
#include "desktop/controller/DesktopMidiInputHandOver.h"
#include "desktop/controller/DesktopMidiNoteRouter.h"
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/controller/DesktopRenderSetup.h"
#include "desktop/controller/DesktopTimelineCommandTarget.h"
#include "desktop/controller/DesktopTimelineListen.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/controller/MidiControlMessage.h"
#include "desktop/diagnostics/DesktopDiagnosticsReport.h"
#include "desktop/diagnostics/DesktopSupportBundle.h"
#include "desktop/mcp/DesktopMcpHostHooks.h"
#include "desktop/mcp/DesktopMcpModal.h"
#include "desktop/mcp/McpServerState.h"
#include "desktop/midimapping/DesktopMidiMappedControl.h"
#include "desktop/mixer/DesktopInsertEffectChooserModal.h"
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/overlays/DesktopCrashRecoveryOverlay.h"
#include "desktop/overlays/DesktopProblemOverlay.h"
#include "desktop/overlays/DesktopProjectDecisionOverlay.h"
#include "desktop/overlays/DesktopProjectNameOverlay.h"
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/DesktopInstrumentPluginChooserModal.h"
#include "desktop/sequencer/DesktopMidiClipEditor.h"
#include "desktop/settings/DesktopSettingTools.h"
#include "desktop/settings/DesktopTimelineSettingsLink.h"
#include "desktop/settings/ShortcutCommands.h"
#include "desktop/stems/StemSeparations.h"
#include "desktop/stems/StemServiceKeyFlow.h"
#include "desktop/timeline/drags/TimelineBounceSelection.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "desktop/timeline/recording/TimelineRecordingRecords.h"
#include "desktop/timeline/trackarea/TimelineListenRequest.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/DesktopUndoHistoryModal.h"
#include "desktop/undo/PadUndoRecorder.h"
#include "desktop/undo/SequencerUndoBaseline.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "desktop/workspace/DesktopDetachedWorkspaceComponent.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/workspace/DesktopWorkspaceWindowFlow.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/ProjectSession.h"
#include "ui/layout/UiLayout.h"
#include "ui/pads/PadContextModalComponent.h"
#include "ui/pads/details/PadInstrumentSteppers.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace qo::desktop
{

class DesktopAudioDevices;
class DesktopDiagnosticsFlows;
class DesktopSettingChanges;
class DesktopSettingsModalFlow;
class DesktopShortcuts;
class DesktopTimelineCommands;
class DesktopHeader;
class DesktopInsertFlows;
class DesktopInstrumentFlows;
class DesktopKeyboardWindowFlow;
class DesktopLiveMidiBounce;
class DesktopMcpServerSwitch;
class DesktopMcpService;
class DesktopMidiMappingFlow;
class DesktopPluginScanFlow;
class DesktopMetronomeWindowFlow;
class DesktopMidiFooterMonitor;
class DesktopTempoSignatureChanges;
class DesktopTimelineRecordingFlow;
class DesktopTimelineWorkspace;
class DesktopTransportFooter;
class DesktopWorkspaceModeBar;
class SettingsModal;
class SongRenderFlow;
class TimelineBounces;

/** A service the controller owns and destroys before anything else (the AI tool service,
    whose destructor stops its jobs and its server). */
class DesktopControllerService
{
public:
    virtual ~DesktopControllerService() = default;
};

/**
    The player controller: owns and wires everything the desktop application
    does while the main window lives, and turns page, menu and tool requests
    into session operations, engine synchronisation and undo steps.

    Built in a fixed order (theme, session, undo history, engine, devices,
    workspace chrome, modals), torn down in the reverse order after its
    outside connections are cut: the tool service first, then its worker
    threads joined, its timer and pending engine synchronisation stopped, and
    its MIDI, audio and device-change registrations removed, all before the
    engine and the device manager go. Everything it posts to the message
    thread checks its alive flag, so nothing posted reaches a destroyed
    controller.

    Its files follow its concerns: construction, teardown and engine
    synchronisation (this header's .cpp), layout and chrome, the event loop with
    transport and undo, MIDI, the lower workspace's wiring, the SONG page, and
    the services (tool service, render, stems); each flow they wire is a class
    of its own in its concern's folder.
    Components of the chrome that are not part of it yet (header, mode bar,
    transport footer, timeline, monitor, splitter) are empty slots: the layout
    places them once they exist.

    Message thread only, except `handleIncomingMidiMessage` and `handleMidiInput` (MIDI input
    threads).
*/
class DesktopPlayerComponent::Impl final : public juce::Component,
                                           public juce::DragAndDropContainer,
                                           public ui::ThemeListener,
                                           public runtime::ProjectSessionListener,
                                           public juce::MidiInputCallback,
                                           public juce::ChangeListener,
                                           public juce::Timer
{
public:
    static constexpr int timerHz = 30;
    static constexpr double tabDebounceMilliseconds = 450.0;

    enum class WorkerSlot
    {
        stemSeparation = 0,
        stemSourceDeletion = 1,
        render = 2,
    };

    Impl (juce::ApplicationProperties& properties, runtime::PerformanceStatusProvider& statusProvider,
          DesktopDiagnosticsService& diagnostics, DesktopPlayerServices services);
    ~Impl() override;

    /** Called after anything that changes which menu commands are available. */
    std::function<void()> onCommandStateChanged;

    //==============================================================================
    ui::ThemeSettings& getTheme() noexcept { return theme; }
    runtime::ProjectSession& getSession() noexcept { return session; }
    DesktopUndoHistory& getUndoHistory() noexcept { return undoHistory; }
    audio::PadAuditionEngine& getEngine() noexcept { return engine; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return *deviceManager; }
    audio::SafeAudioDeviceCoordinator& getDeviceCoordinator() noexcept { return deviceCoordinator; }
    DesktopEngineSync& getEngineSync() noexcept { return engineSync; }
    DesktopEditTransactions& getEditTransactions() noexcept { return editTransactions; }
    DesktopMidiInputHandOver& getMidiHandOver() noexcept { return midiHandOver; }
    DesktopLowerWorkspaceHost& getLowerWorkspaceHost() noexcept { return lowerWorkspaceHost; }
    DesktopUndoHistoryModal& getUndoHistoryModal() noexcept { return undoHistoryModal; }
    ui::DropdownMenuOverlay& getDropdownOverlay() noexcept { return dropdownOverlay; }
    /** Where the lower workspace lives: embedded or detached, hidden or shown
        (desktop/workspace/DesktopWorkspaceWindowFlow.h). */
    DesktopWorkspaceWindowFlow& getWorkspaceWindow() noexcept { return *workspaceWindow; }
    const DesktopWorkspaceWindowFlow& getWorkspaceWindow() const noexcept { return *workspaceWindow; }
    DesktopProjectFlows& getProjectFlows() noexcept { return *projectFlows; }
    DesktopProjectDecisionOverlay& getProjectDecisionOverlay() noexcept { return projectDecisionOverlay; }
    DesktopProjectNameOverlay& getProjectNameOverlay() noexcept { return projectNameOverlay; }
    DesktopProblemOverlay& getProblemOverlay() noexcept { return problemOverlay; }
    DesktopPadAudition& getPadAudition() noexcept { return *padAudition; }
    DesktopMidiOutputs& getMidiOutputs() noexcept { return *midiOutputs; }
    DesktopTransportRecording& getTransportRecording() noexcept { return *transportRecording; }
    /** The transport footer of the main window. */
    DesktopTransportFooter& getTransportFooter() noexcept { return *transportFooterView; }
    /** The header of the main window and the operations behind its TEMPO and SIG. */
    DesktopHeader& getHeader() noexcept { return *findHeader(); }
    DesktopTempoSignatureChanges& getTempoSignatureChanges() noexcept { return *tempoSignatureChanges; }
    /** The bar of page buttons and workspace toggles above the transport row. */
    DesktopWorkspaceModeBar& getModeBar() noexcept { return *findModeBar(); }
    //==============================================================================
    // Overlays, status texts and drag export (DesktopPlayerComponentLayout.cpp); lower
    // workspace wiring and indicators (DesktopPlayerComponentWiring.cpp). Message thread.

    /** A problem over the whole window: a title, a heading and the failing operation's message. */
    void showProblemOverlay (const juce::String& title, const juce::String& heading, const juce::String& message);
    /** A pad sample import failed: "Audio import failed" with the import's message. */
    void showAudioImportFailed (const juce::String& message);
    /** The header's title: the trimmed name or "NEW PROJECT", " *" for a saved project with
        changes; repainted only when it changed. */
    void updateProjectTitle();

    /** The settings modal the controller owns, its opening and closing
        (desktop/settings/DesktopSettingsModalFlow.h). */
    DesktopSettingsModalFlow& getSettingsModalFlow() noexcept { return *settingsModalFlow; }
    /** The owned modal; null before it is built. */
    SettingsModal* getSettingsModal() const noexcept;

    /** A window floating over the player (keyboard, metronome), kept inside it. */
    void addFloatingWindow (juce::Component& window, juce::Point<int> firstSize);
    void removeFloatingWindow (juce::Component& window);
    void keepFloatingWindowInside();

    DesktopRenderSetup buildRenderSetup() const;
    /** Forwards a pad's stem-separation state and text to the pads pages. */
    void updatePadStemSeparationStatus (const domain::PadTrackId& pad, int state, const juce::String& text);
    /** Whether a pad parameter is offered for automation and MIDI mapping. */
    static bool isAutomatablePadParameter (const juce::String& parameterId);

    /** Renders the dragged item into a file to drag out of the program. */
    DesktopExternalAudioDrag prepareExternalAudioDrag (const juce::var& description);

    /** A drag inside the window that leaves it: the browser's audio file becomes the system's
        own file drag. */
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    /** The lower workspace host's wiring to the controller, in one step. */
    void wireLowerWorkspaceHost (DesktopLowerWorkspaceHost& host, ui::DropdownMenuOverlay& overlay);
    /** The mode bar's page choice: the page shown (detached: in the top pane), the sequencer
        baseline reset for STEPS, PIANO and SEQUENCE, a diagnostics snapshot published. */
    void handleModeBarPageChoice (Page page);
    /** The mode bar's MIDI toggle is the one record of whether the footer monitor shows:
        these switch it (its callback then shows or hides the monitor); without a mode bar
        nothing shows. */
    void setMidiMonitorShown (bool shown);
    void toggleMidiMonitor();
    bool isMidiMonitorShown() const;
    /** The MIDI toggle's callback: the footer monitor shown or hidden, the layout redone. */
    void handleMidiToggle (bool on);
    /** An incoming MIDI message's text: the first lights the MIDI toggle, every one goes to
        the footer monitor. */
    void showMidiInputActivity (const juce::String& text);
    /** The footer monitor while the chrome slot holds it. */
    DesktopMidiFooterMonitor* findMidiFooterMonitor() const;

    /** "Choose audio file" for a pad; the chosen file is imported onto it. */
    void launchFileChooser (const domain::PadTrackId& pad);
    /** The pad context modal for a pads page's request: number, group name, LOADED or EMPTY. */
    void showPadContext (const ui::PadContextRequest& request);
    ui::PadContextModalComponent& getPadContextModal() noexcept { return padContextModal; }
    PadUndoRecorder& getPadUndoRecorder() noexcept { return *padUndoRecorder; }
    SequencerUndoBaseline& getSequencerUndoBaseline() noexcept { return *sequencerUndoBaseline; }

    //==============================================================================
    // Undo history (message thread)

    /** One step back or forward, then the refresh after undo and redo; handled in every case. */
    bool undo();
    bool redo();
    /** A named history entry that changes nothing; an empty name adds none. */
    void addHistoryMarker (const juce::String& name);
    /** The history modal's GO TO STEP: undoes down to that row, then refreshes. */
    void goToHistoryStep (int index);
    /** Brings the workspaces and the engine in line with a project an undo or redo put back. */
    void refreshAfterUndoRedo();
    /** The pad baselines from every pad as the session holds it now. */
    void rebuildPadBaselines()
    {
        if (padUndoRecorder != nullptr)
            padUndoRecorder->rebuildPadBaselines();
    }
    /** The sequencer baseline from the engine's state now: later changes outside an edit are
        named and recorded against it. */
    void resetSequencerUndoBaseline()
    {
        if (sequencerUndoBaseline != nullptr)
            sequencerUndoBaseline->resetSequencerUndoBaseline();
    }
    void showUndoHistory();

    //==============================================================================
    // Edit transactions (message thread)

    void beginProjectEdit (const juce::String& name) { editTransactions.beginProjectEdit (name); }
    void commitProjectEdit (const juce::String& name = {}) { editTransactions.commitProjectEdit (name); }
    void cancelProjectEdit() { editTransactions.cancelProjectEdit(); }
    void beginSequencerEdit (const juce::String& name) { editTransactions.beginSequencerEdit (name); }
    void commitSequencerEdit() { editTransactions.commitSequencerEdit(); }

    /** The record through which the lower workspace pages reach the controller. */
    DesktopWorkspaceHostCallbacks makeWorkspaceHostCallbacks();

    //==============================================================================
    // Engine synchronisation (message thread)

    void requestAudioEngineSync() { engineSync.requestSync(); }
    void syncAudioEngineNow (bool refreshPlugins, bool prepareInstruments);
    void publishTimelineAudioClipsToAuditionEngine();
    void rebuildAudioAssetRoots();
    const std::optional<project::ProjectAssetRoots>& getAudioAssetRoots() const noexcept { return assetRoots; }

    //==============================================================================
    // Pages and commands

    bool showWorkspacePage (Page page);
    bool canShowWorkspacePage (Page page) const;
    /** No project operation and no render runs. */
    bool canRunProjectCommands() const;
    std::atomic<bool>& getRenderInProgress() noexcept { return renderInProgress; }

    //==============================================================================
    // Layout

    /** The splitter was dragged to `y` (controller coordinates). */
    void handleSplitterDrag (int y);
    float getSplitRatio() const noexcept { return splitRatio; }

    //==============================================================================
    // Threads

    /** Runs work on one of the controller's worker threads; `stopping` turns true when the
        controller closes, which then waits for the thread. False while that slot's thread
        still runs. */
    bool startWorkerThread (WorkerSlot slot, std::function<void (const std::atomic<bool>& stopping)> work);

    /** Any thread: posts `call` to the message thread; it runs only while the controller
        lives. */
    void postToMessageThread (std::function<void()> call) const;

    /** Takes the service the controller destroys first when it closes. */
    void setToolService (std::unique_ptr<DesktopControllerService> service);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    void themeChanged() override;
    void padTrackChanged (runtime::ProjectSession&, domain::PadTrackId pad) override;
    void playbackTargetChanged (runtime::ProjectSession&) override;
    void transportStateChanged (runtime::ProjectSession&) override;
    void projectChanged (runtime::ProjectSession&) override;
    void sequencerStateChanged (runtime::ProjectSession&) override;
    void mixerChanged (runtime::ProjectSession&) override;
    void mixStateChanged (runtime::ProjectSession&) override;
    void insertParameterChanged (runtime::ProjectSession&, runtime::MixerInsertTarget, const std::string&,
                                 int) override;
    void insertChainChanged (runtime::ProjectSession&) override;
    void projectOperationStateChanged (runtime::ProjectSession&) override;

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    //==============================================================================
    // Slots of the chrome still to be built: components placed by the layout once set.

    /** Sets a chrome component, adding it as a visible child below the modals. */
    enum class ChromeSlot
    {
        header,
        timelineWorkspace,
        splitter,
        modeBar,
        midiFooterMonitor,
        transportFooter,
    };
    void setChromeComponent (ChromeSlot slot, std::unique_ptr<juce::Component> component);
    juce::Component* getChromeComponent (ChromeSlot slot) const noexcept;

    /** The shortcut handling of the 28 assignable commands; true when it used the key. */
    std::function<bool (const juce::KeyPress&)> handleShortcutKey;
    /** The PLAY action the space bar runs. */
    std::function<void()> runPlayAction;
    /** Flips the keyboard window's toggle (TAB). */
    std::function<void()> toggleKeyboardWindow;
    /** Receives each MIDI message on the message thread. */
    std::function<void (const DesktopMidiInputHandOver::Message&)> onMidiMessage;

    //==============================================================================
    /** Status snapshots, reports, support bundles, the privacy switches and the crash prompt. */
    DesktopDiagnosticsFlows& getDiagnosticsFlows() noexcept { return *diagnosticsFlows; }
    /** The MIDI ports the device settings use: those the application was given (tests give
        fakes), else the system's, whose JACK inputs stay connected between listings. */
    audio::MidiDevicePorts& midiPortsInUse() { return deviceCoordinator.getStore().getMidiPorts(); }

public:
    //==============================================================================
    /** The audio device's start-up, changes and watchdog, and the song timeline's device
        inputs (desktop/devices/DesktopAudioDevices.h). */
    DesktopAudioDevices& getAudioDevices() noexcept { return *audioDevices; }
    /** The one capture of what the computer plays; the timeline's recorder starts and stops it. */
    audio::SystemAudioCapture& getSystemAudioCapture() noexcept { return *systemAudioCapture; }

    //==============================================================================
    // AI tool service: its switch (desktop/mcp/DesktopMcpServerSwitch.h), the service built
    // last and destroyed first, and the host hooks through which the tools reach the controller
    // (DesktopPlayerComponentServices.cpp).

    DesktopMcpServerSwitch& getMcpServerSwitch() noexcept { return *mcpServerSwitch; }
    /** Null once the service has gone (or when a test replaced it). */
    DesktopMcpService* getMcpService() const noexcept;
    DesktopMcpModal& getMcpModal() noexcept { return mcpModal; }

    /** The project load of the tool service: the load refusals as {"ok": false, "error"}, or
        the loaded project's name, location and generation. It ends as a load from the menu
        does: a history of its own (empty), or the problem overlay. */
    juce::var loadProjectForTool (const juce::File& file, bool allowDiscardUnsaved);
    /** The metronome's settings as texts and levels, whether it sounds in the current
        transport state, and the model generation. */
    juce::var metronomeStateJson() const;
    /** The metronome tool's arguments applied over the current settings as one step "Change
        METRONOME settings" (none when nothing changed); a refused choice answers {"ok": false,
        "error", "modelGeneration"} and applies nothing. */
    juce::var setMetronomeForTool (const juce::var& arguments);

private:
    /** Creates the service over the session and the engine and starts its server when the
        setting is on: the last step of the construction. */
    void createMcpService();
    DesktopMcpHostHooks makeMcpHostHooks();

    std::unique_ptr<DesktopMcpServerSwitch> mcpServerSwitch;

    // AI tool service -- end

    // >>> Hosted plug-ins (DesktopPlayerComponentWiring.cpp)
public:
    DesktopExternalPluginHost& getPluginHost() noexcept { return pluginHost; }
    /** Writes the current state of every hosted plug-in (inserts of every chain, pad and
        track instruments) into the project through the session, before a save. */
    void capturePluginStatesIntoProject();

    /** Scanning, the plug-in page, the choosers' lists and plug-in problems
        (desktop/plugins/DesktopPluginScanFlow.h). */
    DesktopPluginScanFlow& getPluginScanFlow() noexcept { return *pluginScanFlow; }
    DesktopInsertEffectChooserModal& getInsertEffectChooser() noexcept { return insertEffectChooser; }
    DesktopInstrumentPluginChooserModal& getInstrumentPluginChooser() noexcept { return instrumentPluginChooser; }

private:
    /** Hands the host to the engine (before anything else reaches the engine) and lets engine
        synchronisation free the slots the project no longer uses; the scan flow over the host,
        the choosers and the settings modal, and the diagnostics' scan report. */
    void connectPluginHost();
    // <<< Hosted plug-ins

private:
    double nowMilliseconds() const;
    void connectEngine();
    void addChildrenInOrder();
    void wireUndoHistory();
    void notifyCommandStateChanged();
    void refreshWorkspaces();
    void joinWorkerThreads();
    void createProjectFlows();
    void createPadAudition();
    void createTransport();
    void createHeader();
    void createModeBar();
    void createMidiFooterMonitor();
    /** Built hidden once the workspaces exist, after the project flows. */
    void createSettingsModal();
    /** The RENDER dialog, its progress card and File > Render (DesktopPlayerComponentServices.cpp). */
    void createSongRender (SettingsModal& modal);
    void placeModeBar (const ui::MainWindowLayout& window);
    /** The chrome slots' components when they are the header and the mode bar (a test may
        put others there). */
    DesktopHeader* findHeader() const;
    DesktopWorkspaceModeBar* findModeBar() const;
    void installWorkspacePages (DesktopLowerWorkspaceHost& host);
    /** STOP, PLAY, REC and the clock of a transport footer, the main window's or another. */
    void wireTransportFooter (DesktopTransportFooter& footer);
    /** The main splitter and the mode bar's workspace toggles, then the stored layout applied. */
    void createWorkspaceWindowControls();
    DesktopWorkspaceWindowFlow::Context makeWorkspaceWindowContext();
    Page currentLowerPage() const;

    juce::ApplicationProperties& applicationProperties;
    runtime::PerformanceStatusProvider& statusProvider;
    DesktopDiagnosticsService& diagnostics;
    const DesktopPlayerServices services;
    const std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    ui::ThemeSettings theme;
    // Before the session and the engine: it outlives everything that calls it (the engine's
    // rendering, the session's renders).
    DesktopExternalPluginHost pluginHost;
    runtime::ProjectSession session;
    const std::shared_ptr<UndoSnapshotRegistry> snapshotRegistry = std::make_shared<UndoSnapshotRegistry>();
    DesktopUndoHistory undoHistory;
    audio::PadAuditionEngine engine;
    std::atomic<bool> stemJobsStopping{false};
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    audio::SafeAudioDeviceCoordinator deviceCoordinator;
    std::optional<project::ProjectAssetRoots> assetRoots;
    DesktopEngineSync engineSync;
    /** Set while a plug-in insert is added or replaced: the mixer-changed resync then prepares
        no instruments. */
    bool insertChangeInProgress = false;
    DesktopEditTransactions editTransactions;
    std::unique_ptr<PadUndoRecorder> padUndoRecorder;
    std::unique_ptr<SequencerUndoBaseline> sequencerUndoBaseline;
    std::unique_ptr<DesktopMidiOutputs> midiOutputs;
    std::unique_ptr<DesktopPadAudition> padAudition;
    std::unique_ptr<DesktopTransportRecording> transportRecording;
    DesktopTransportFooter* transportFooterView = nullptr;
    std::unique_ptr<DesktopTempoSignatureChanges> tempoSignatureChanges;
    DesktopMidiInputHandOver midiHandOver;
    // Made in the initialiser list: the layout asks it from the first resize on.
    std::unique_ptr<DesktopWorkspaceWindowFlow> workspaceWindow;
    float splitRatio = 0.5f;
    bool settingsLoading = false;
    double lastTabToggleMs = 0.0;

    std::unique_ptr<juce::Component> header;
    std::unique_ptr<juce::Component> timelineWorkspace;
    DesktopLowerWorkspaceHost lowerWorkspaceHost;
    std::unique_ptr<juce::Component> modeBar;
    std::unique_ptr<juce::Component> midiFooterMonitor;
    DesktopUndoHistoryModal undoHistoryModal;
    std::unique_ptr<juce::Component> splitter;
    std::unique_ptr<juce::Component> transportFooter;
    DesktopProjectDecisionOverlay projectDecisionOverlay;
    DesktopProjectNameOverlay projectNameOverlay;
    DesktopMcpModal mcpModal;
    DesktopProblemOverlay problemOverlay;
    DesktopInsertEffectChooserModal insertEffectChooser;
    DesktopInstrumentPluginChooserModal instrumentPluginChooser;
    ui::PadContextModalComponent padContextModal;
    std::unique_ptr<DesktopFileChoosers> fileChoosers;
    // Declared before the project flows: they detach from its modal (their projects page) as
    // they go.
    std::unique_ptr<DesktopSettingsModalFlow> settingsModalFlow;
    std::unique_ptr<DesktopProjectFlows> projectFlows;
    ui::DropdownMenuOverlay dropdownOverlay;
    juce::TooltipWindow tooltipWindow{this, 700};

    std::array<std::thread, 3> workerThreads;
    std::array<std::atomic<bool>, 3> workerRunning{};
    std::atomic<bool> renderInProgress{false};
    std::unique_ptr<SongRenderFlow> songRenderFlow;
    // Overlays, drag export and indicators (DesktopPlayerComponentLayout.cpp, ...Wiring.cpp).
    const std::unique_ptr<DesktopFloatingWindows> floatingWindows = std::make_unique<DesktopFloatingWindows> (*this);
    const std::unique_ptr<DesktopExternalAudioDragExports> dragExports =
        std::make_unique<DesktopExternalAudioDragExports> (DesktopExternalAudioDragExports::defaultFolder(),
                                                           [this] { return nowMilliseconds(); });

    std::unique_ptr<DesktopControllerService> toolService;
    // Made first in the constructor's body (after every member it reads), installed last.
    std::unique_ptr<DesktopDiagnosticsFlows> diagnosticsFlows;
    // After the host and the choosers it reaches.
    std::unique_ptr<DesktopPluginScanFlow> pluginScanFlow;

    //==============================================================================
    // Setting changes with undo (desktop/settings/DesktopSettingChanges.h) and the metronome
    // window over them (desktop/metronome/DesktopMetronomeWindowFlow.h).
public:
    DesktopSettingChanges& getSettingChanges() noexcept { return *settingChanges; }
    const DesktopSettingChanges& getSettingChanges() const noexcept { return *settingChanges; }

    /** The metronome window (desktop/metronome/DesktopMetronomeWindowFlow.h). */
    DesktopMetronomeWindowFlow& getMetronomeWindow() noexcept { return *metronomeWindow; }
    /** Flips the metronome window's toggle (View > Metronome). */
    std::function<void()> toggleMetronomeWindow;

    /** SAVE KEY, TEST KEY and MINUTES LEFT on the STEMS page; holds the stem service for a check. */
    std::unique_ptr<StemServiceKeyFlow> stemServiceKeyFlow;
    StemServiceKeyContext makeStemServiceKeyContext();
    /** The stem client every check and separation runs on; abandoned at shutdown, which ends a
        request stalled in flight (DesktopPlayerComponentServices.cpp). */
    runtime::LalalAiStemSeparationService stemService;
    std::unique_ptr<StemSeparations> stemSeparations;
    void installStemSeparations();
    /** Pad and SONG stem separations, their job and their card. */
    StemSeparations& getStemSeparations() noexcept { return *stemSeparations; }

private:
    /** Made first in the constructor's body, after every member its context reads. */
    void createSettingChanges();
    /** The keyboard and metronome windows, hidden, after the note router and the setting
        changes they use. */
    void createFloatingWindows();

    std::unique_ptr<DesktopSettingChanges> settingChanges;
    /** The AI settings tools' bodies over the setting changes. */
    std::unique_ptr<DesktopSettingTools> settingTools;
    std::unique_ptr<DesktopMetronomeWindowFlow> metronomeWindow;
    //==============================================================================
    // >>> The SONG page (DesktopPlayerComponentTimeline.cpp)
public:
    /** The page in the timeline slot; null while the slot holds something else. */
    DesktopTimelineWorkspace* findTimelineWorkspace() const;

    /** An instrument track's MIDI input as one project step "Change MIDI input to ..."; false for
        a missing or audio track, an unchanged source or a refusal. */
    bool setInstrumentTrackMidiInputSourceWithUndo (std::uint64_t trackId, const juce::String& sourceId);

private:
    void createTimelineWorkspace();
    /** The link reaching the page's track area: its waveform detail switches, its map of track
        inputs and its armed tracks (the stand-in's while the slot holds another component). */
    DesktopTimelineSettingsLink makeTimelineSettingsLink();
    /** The track area's requests for inputs, instruments and arming, answered here. */
    void wireTimelineTrackMenus (DesktopTimelineWorkspace& page);
    /** What the track area's drops need of the controller: the revert of a refused multi-file
        drop (DesktopPlayerComponentTimeline.cpp). */
    void wireTimelineDrops (DesktopTimelineWorkspace& page);
    /** The track area on the upper pane's body, the track list as wide as its left column. */
    void placeTimelineWorkspace (const ui::MainWindowLayout& window);
    void refreshTimelineAfterUndoRedo();
    // <<< The SONG page
    //==============================================================================
    // >>> Keyboard shortcuts (desktop/keyboard/DesktopShortcuts.h), the timeline commands they
    // share with the menu and the tools (desktop/timeline/DesktopTimelineCommands.h) and the
    // computer keyboard window (desktop/keyboard/DesktopKeyboardWindowFlow.h)
public:
    DesktopShortcuts& getShortcuts() noexcept { return *shortcuts; }
    DesktopTimelineCommands& getTimelineCommands() noexcept { return *timelineCommands; }

    /** The computer keyboard window: a hidden child of the controller while it lives. */
    DesktopKeyboardWindowFlow& getKeyboardWindow() noexcept { return *keyboardWindow; }

    /** Opens the settings modal; the render settings, refused while a project operation or a
        render runs. Unset: the commands do nothing and their keys stay unused. */
    std::function<void()> openSettingsModal;
    std::function<void()> openRenderSettings;

    /** What the timeline commands reach in the timeline slot; null while it holds none. */
    DesktopTimelineCommandTarget* findTimelineCommands() const;

private:
    /** The timeline commands and the shortcuts over them; `handleShortcutKey` dispatches. */
    void installShortcuts();

    std::unique_ptr<DesktopTimelineCommands> timelineCommands;
    std::unique_ptr<DesktopShortcuts> shortcuts;
    std::unique_ptr<DesktopKeyboardWindowFlow> keyboardWindow;
    // <<< Keyboard shortcuts, timeline commands and the keyboard window

    //==============================================================================
    // >>> MIDI input routing and monitor (DesktopPlayerComponentMidi.cpp)
    //
    // Every MIDI input reaches `handleMidiInput` on its own thread (JUCE's inputs through the
    // device manager's callback, JACK's through the MIDI ports' receiver), which only hands the
    // message over; on the message thread each message then shows in the footer monitor, feeds
    // mapped control and, as a note, plays what the note router says.
public:
    using MidiControlMessage = qo::desktop::MidiControlMessage;

    /** Any MIDI input thread: queues the message for the message thread. */
    void handleMidiInput (const juce::String& sourceIdentifier, const juce::MidiMessage& message);
    /** Message thread: the monitor line, the control message, the note, in that order. */
    void deliverMidiMessage (const DesktopMidiInputHandOver::Message& message);
    void handleMidiNoteMessage (int note, int velocity, bool isNoteOn, const juce::String& sourceIdentifier);
    /** The computer keyboard's notes ("__internal_keyboard"). */
    void handleComputerKeyboardNote (int note, unsigned int padIndex, bool isNoteOn);
    bool armedTrackUsesInternalKeyboard() const;
    /** The instrument track armed for MIDI recording takes the note; false when none is. */
    bool routeMidiNoteToRecordingTrack (int note, int velocity, bool isNoteOn, const juce::String& sourceIdentifier,
                                        std::optional<double> playedAtSeconds);
    /** Ends the pad press the note holds, if any. */
    void releaseMidiPadNote (int note);
    /** The pads' MIDI-out choices: the outputs the platform offers at each call. */
    std::function<std::vector<ui::PadMidiOutputChoice>()> midiOutputChoicesProvider();
    /** The host whose pads page is on screen: the detached window's (its top pane, or its
        bottom pane when only that shows a pads page) while it exists, else the main window's. */
    DesktopLowerWorkspaceHost& lowerWorkspaceHostInUse();

    /** MIDI learn and mapped control (their own part) plug in here: a learn waiting for a
        message, and what a control message does. Empty: no learn, control messages unused. */
    std::function<bool()> isMidiLearnPending;
    std::function<void (const MidiControlMessage&)> onMidiControlMessage;

private:
    /** The note router over the pad audition, reaching the timeline through its link. */
    void createMidiNoteRouter();
    /** The MIDI outputs provider on every pads page of a host. */
    void installMidiOutputChoices (DesktopLowerWorkspaceHost& host);

    std::unique_ptr<DesktopMidiNoteRouter> midiNoteRouter;
    // <<< MIDI input routing and monitor
    //==============================================================================
    // >>> MIDI learn, mapped control and mapping presets (desktop/midimapping/DesktopMidiMappingFlow.h)
public:
    DesktopMidiMappingFlow& getMidiMapping() noexcept { return *midiMapping; }

private:
    /** After the footer monitor and the settings modal exist. */
    void createMidiMappedControl();

    std::unique_ptr<DesktopMidiMappingFlow> midiMapping;
    // <<< MIDI learn, mapped control and mapping presets
private:
    std::unique_ptr<audio::SystemAudioCapture> systemAudioCapture;
    // After the setting changes and the diagnostics it reports to.
    std::unique_ptr<DesktopAudioDevices> audioDevices;

    //==============================================================================
    // >>> MIDI recording into the armed instrument track and the live MIDI bounce
    // (DesktopPlayerComponentMidi.cpp; the bounce: desktop/midi/DesktopLiveMidiBounce.h)
    //
    // Notes played while an instrument track is armed sound on its instrument and, while the
    // song records, become its MIDI clip. A live MIDI bounce plays a pad's external MIDI
    // instrument over a song range and records its returning audio into a new audio track, in
    // one step that stays open until the recording hands its take over or the bounce is
    // cancelled. Message thread.
public:
    /** A note for the armed instrument track: false when none is armed or the note is above 127;
        otherwise played (and recorded while the song records) or released, true. */
    bool recordArmedTrackNoteOn (int note, int velocity, bool noteOn, const juce::String& sourceIdentifier,
                                 std::optional<double> playedAtSeconds = std::nullopt);

    DesktopLiveMidiBounce& getLiveMidiBounceFlow() noexcept { return *liveMidiBounce; }

private:
    /** The link's armed instrument track and note routing, and the transport recording's view
        of the page's arming. */
    void wireMidiRecording (DesktopTimelineSettingsLink& link);
    /** The offline bounces and the live MIDI bounce behind the track area's clip menu. */
    void wireLiveMidiBounce (DesktopTimelineWorkspace& page);

    std::unique_ptr<DesktopLiveMidiBounce> liveMidiBounce;
    /** The offline bounces of the song page's selection (desktop/render). */
    std::unique_ptr<TimelineBounces> timelineBounces;
    // <<< MIDI recording into the armed instrument track and the live MIDI bounce

    //==============================================================================
    // >>> Effect and plug-in editor windows (DesktopPlayerComponentWiring.cpp)
public:
    DesktopInsertEffectEditorModal& getInsertEffectEditorModal() noexcept { return *insertEffectEditorModal; }

private:
    /** The modal's eight callbacks and the host's key, undo and drag callbacks. */
    void connectEffectEditors();
    /** Every open editor window after an undo, redo or history jump. */
    void refreshEffectEditorsAfterUndoRedo();

    std::unique_ptr<DesktopInsertEffectEditorModal> insertEffectEditorModal;
    // <<< Effect and plug-in editor windows

    //==============================================================================
    // >>> Insert and instrument flows (desktop/mixer/DesktopInsertFlows.h,
    // desktop/plugins/DesktopInstrumentFlows.h); their callbacks into the pages and the tools
    // (DesktopPlayerComponentWiring.cpp).
public:
    DesktopInsertFlows& getInsertFlows() noexcept { return *insertFlows; }
    DesktopInstrumentFlows& getInstrumentFlows() noexcept { return *instrumentFlows; }
    /** What the engine plays for the pad at a velocity (1..127), a note offset and an extra value
        (the trigger key); none for a missing pad or a source that cannot play. */
    std::optional<audio::PadPlaybackSource> buildPadTriggerRequest (const domain::PadTrackId& pad, int velocity,
                                                                    int noteOffset, int extraValue) const;

private:
    /** After the effect editors are connected. */
    void createInsertAndInstrumentFlows();

    std::unique_ptr<DesktopInsertFlows> insertFlows;
    std::unique_ptr<DesktopInstrumentFlows> instrumentFlows;
    // <<< Insert and instrument flows

public:
    //==============================================================================
    // The song's MIDI clip editor in the lower pane, and the LISTEN tool with the recorded
    // notes' preview (DesktopPlayerComponentTimeline.cpp)

    /** The timeline's request: the editor shows that clip in place of the lower workspace (the
        lower pane shown again first, without a step); false, and nothing, for a clip the
        arrangement lacks. */
    bool openMidiClipEditor (std::uint64_t midiClipId);
    /** Only while a clip is open and the editor visible: the clip forgotten, the editor hidden,
        the lower workspace back; the timeline takes the keyboard focus when asked. */
    void closeMidiClipEditor (bool giveFocus);
    bool isMidiClipEditorOpen() const noexcept;
    DesktopMidiClipEditor& getMidiClipEditor() noexcept { return *midiClipEditor; }

    /** LISTEN pressed on an item: the engine plays it alone from the request's tick. */
    void startTimelineListen (const TimelineListenRequest& request);
    /** LISTEN released: the engine stops and gets the song back (nothing while none plays). */
    void stopTimelineListen();
    bool isTimelineListening() const noexcept;
    /** The notes held on the armed instrument track while the song records. */
    std::vector<TimelineMidiNotePreview> getMidiNotePreviews() const;

private:
    void createMidiClipEditor();
    /** The editor on the lower pane; whether it shows there (the host is hidden then). */
    bool placeMidiClipEditor (juce::Rectangle<int> lowerPane, bool lowerPaneVisible);
    void refreshMidiClipEditorAfterUndoRedo();
    void wireTimelineListen (DesktopTimelineWorkspace& page);

    std::unique_ptr<DesktopMidiClipEditor> midiClipEditor;
    std::unique_ptr<DesktopTimelineListen> timelineListen;

public:
    //==============================================================================
    // >>> The song's input recording (desktop/timeline/recording/DesktopTimelineRecordingFlow.h)
    //
    // The transport starts the recorder when it records on the song with armed audio tracks and
    // stops it when it leaves the recording state; the takes become audio clips where they were
    // played, as one "Record audio" step. Message thread.

    DesktopTimelineRecordingFlow& getTimelineRecording() noexcept { return *timelineRecording; }
    DesktopTimelineInputRecorder& getTimelineInputRecorder() noexcept { return *timelineInputRecorder; }

private:
    /** At construction, after the timeline page: the recorder, and its takes' view for the lanes. */
    void createTimelineInputRecorder();

    // After the engine and the system audio capture it reads: destroyed before them.
    std::unique_ptr<DesktopTimelineInputRecorder> timelineInputRecorder;
    std::unique_ptr<DesktopTimelineRecordingFlow> timelineRecording;
    // <<< The song's input recording

    JUCE_DECLARE_NON_COPYABLE (Impl)
};

} // namespace qo::desktop
