#pragma once

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopControllerService.h"
#include "desktop/controller/DesktopEngineSync.h"
#include "desktop/controller/DesktopExternalAudioDrag.h"
#include "desktop/controller/DesktopFloatingWindows.h"
#include "desktop/controller/DesktopMidiInputHandOver.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopPlayerFlows.h"
#include "desktop/diagnostics/SlowTickLog.h"
#include "desktop/mcp/DesktopMcpModal.h"
#include "desktop/mixer/DesktopInsertEffectChooserModal.h"
#include "desktop/overlays/DesktopProblemOverlay.h"
#include "desktop/overlays/DesktopProjectDecisionOverlay.h"
#include "desktop/overlays/DesktopProjectNameOverlay.h"
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/DesktopInstrumentPluginChooserModal.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/DesktopUndoHistoryModal.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/workspace/DesktopWorkspaceWindowFlow.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/ProjectSession.h"
#include "runtime/stems/LalalAiStemSeparationService.h"
#include "ui/pads/PadContextModalComponent.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace qo::desktop
{

/**
    The player controller: owns and wires everything the desktop application does while the
    main window lives. It conducts; each concern is a flow of its own in its folder, reached
    through an accessor here (DEVELOPERS.md).

    Built in member order, torn down in the reverse order after its outside connections are cut
    (tool service, worker threads, timer, pending engine synchronisation, MIDI, audio and
    device registrations). Everything it posts checks its alive flag. Chrome slots hold
    components a test may replace: the layout places whatever they hold.

    Message thread only, except `handleIncomingMidiMessage` and `handleMidiInput`.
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
    /** A timer tick longer than this is logged with its parts' times. */
    static constexpr double slowTimerTickMilliseconds = 200.0;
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
    // What it owns, for the flows' wiring, the menu, the tool service and tests.
    ui::ThemeSettings& getTheme() noexcept { return theme; }
    runtime::ProjectSession& getSession() noexcept { return session; }
    DesktopUndoHistory& getUndoHistory() noexcept { return undoHistory; }
    audio::PadAuditionEngine& getEngine() noexcept { return engine; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return *deviceManager; }
    audio::SafeAudioDeviceCoordinator& getDeviceCoordinator() noexcept { return deviceCoordinator; }
    /** The given MIDI ports (tests give fakes), else the system's. */
    audio::MidiDevicePorts& midiPortsInUse() { return deviceCoordinator.getStore().getMidiPorts(); }
    DesktopEngineSync& getEngineSync() noexcept { return engineSync; }
    DesktopEditTransactions& getEditTransactions() noexcept { return editTransactions; }
    DesktopLowerWorkspaceHost& getLowerWorkspaceHost() noexcept { return lowerWorkspaceHost; }
    DesktopUndoHistoryModal& getUndoHistoryModal() noexcept { return undoHistoryModal; }
    ui::DropdownMenuOverlay& getDropdownOverlay() noexcept { return dropdownOverlay; }
    DesktopWorkspaceWindowFlow& getWorkspaceWindow() noexcept { return *workspaceWindow; }
    const DesktopWorkspaceWindowFlow& getWorkspaceWindow() const noexcept { return *workspaceWindow; }
    DesktopProjectFlows& getProjectFlows() noexcept { return *projectFlows; }
    DesktopProjectDecisionOverlay& getProjectDecisionOverlay() noexcept { return projectDecisionOverlay; }
    DesktopProjectNameOverlay& getProjectNameOverlay() noexcept { return projectNameOverlay; }
    DesktopProblemOverlay& getProblemOverlay() noexcept { return problemOverlay; }
    DesktopMcpModal& getMcpModal() noexcept { return mcpModal; }
    ui::PadContextModalComponent& getPadContextModal() noexcept { return padContextModal; }
    DesktopPadAudition& getPadAudition() noexcept { return *padAudition; }
    DesktopTransportRecording& getTransportRecording() noexcept { return *transportRecording; }
    DesktopTransportFooter& getTransportFooter() noexcept { return *transportFooterView; }
    DesktopHeader& getHeader() noexcept { return *findHeader(); }
    DesktopTempoSignatureChanges& getTempoSignatureChanges() noexcept { return *tempoSignatureChanges; }
    DesktopWorkspaceModeBar& getModeBar() noexcept { return *findModeBar(); }
    DesktopUndoSteps& getUndoSteps() noexcept { return *undoSteps; }
    DesktopDiagnosticsFlows& getDiagnosticsFlows() noexcept { return *diagnosticsFlows; }
    DesktopSettingsModalFlow& getSettingsModalFlow() noexcept { return *settingsModalFlow; }
    SettingsModal* getSettingsModal() const noexcept; // null before it is built
    DesktopSettingChanges& getSettingChanges() noexcept { return *settingChanges; }
    const DesktopSettingChanges& getSettingChanges() const noexcept { return *settingChanges; }
    DesktopMetronomeWindowFlow& getMetronomeWindow() noexcept { return *metronomeWindow; }
    DesktopKeyboardWindowFlow& getKeyboardWindow() noexcept { return *keyboardWindow; }
    DesktopShortcuts& getShortcuts() noexcept { return *shortcuts; }
    DesktopTimelineCommands& getTimelineCommands() noexcept { return *timelineCommands; }
    DesktopAudioDevices& getAudioDevices() noexcept { return *audioDevices; }
    audio::SystemAudioCapture& getSystemAudioCapture() noexcept { return *systemAudioCapture; }
    DesktopMidiInputRouting& getMidiInputRouting() noexcept { return *midiInputRouting; }
    DesktopMidiMonitorSwitch& getMidiMonitor() noexcept { return *midiMonitor; }
    DesktopMidiMappingFlow& getMidiMapping() noexcept { return *midiMapping; }
    DesktopLiveMidiBounce& getLiveMidiBounceFlow() noexcept { return *liveMidiBounce; }
    DesktopMidiClipEditorFlow& getMidiClipEditorFlow() noexcept { return *midiClipEditor; }
    DesktopTimelineListen& getTimelineListen() noexcept { return *timelineListen; }
    DesktopTimelineRecordingFlow& getTimelineRecording() noexcept { return *timelineRecording; }
    DesktopTimelineInputRecorder& getTimelineInputRecorder() noexcept { return *timelineInputRecorder; }
    DesktopMcpServerSwitch& getMcpServerSwitch() noexcept { return *mcpServerSwitch; }
    DesktopMcpService* getMcpService() const noexcept; // null once gone or replaced
    DesktopExternalPluginHost& getPluginHost() noexcept { return pluginHost; }
    DesktopPluginScanFlow& getPluginScanFlow() noexcept { return *pluginScanFlow; }
    DesktopInsertEffectChooserModal& getInsertEffectChooser() noexcept { return insertEffectChooser; }
    DesktopInstrumentPluginChooserModal& getInstrumentPluginChooser() noexcept { return instrumentPluginChooser; }
    DesktopInsertEffectEditorModal& getInsertEffectEditorModal() noexcept { return *insertEffectEditorModal; }
    DesktopInsertFlows& getInsertFlows() noexcept { return *insertFlows; }
    DesktopInstrumentFlows& getInstrumentFlows() noexcept { return *instrumentFlows; }
    StemSeparations& getStemSeparations() noexcept { return *stemSeparations; }
    StemServiceKeyFlow* getStemServiceKeyFlow() const noexcept { return stemServiceKeyFlow.get(); }
    std::atomic<bool>& getRenderInProgress() noexcept { return renderInProgress; }
    float getSplitRatio() const noexcept { return splitRatio; }
    DesktopFloatingWindows& getFloatingWindows() noexcept { return *floatingWindows; }
    DesktopExternalAudioDragExports& getDragExports() noexcept { return *dragExports; }
    const std::optional<project::ProjectAssetRoots>& getAudioAssetRoots() const noexcept { return assetRoots; }

    /** The page in the timeline slot and its command target; null for another component. */
    DesktopTimelineWorkspace* findTimelineWorkspace() const;
    DesktopTimelineCommandTarget* findTimelineCommands() const;

    //==============================================================================
    // Requests the flows' wiring answers here (message thread).
    /** A problem over the whole window; "Audio import failed" for a pad sample import. */
    void showProblemOverlay (const juce::String& title, const juce::String& heading, const juce::String& message);
    void showAudioImportFailed (const juce::String& message);
    /** The trimmed name or "NEW PROJECT", " *" for a saved project with changes. */
    void updateProjectTitle();
    DesktopRenderSetup buildRenderSetup() const;
    /** A browser audio file dragged out of the window becomes the system's file drag. */
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    /** A lower workspace host's wiring, and the record through which its pages reach us. */
    void wireLowerWorkspaceHost (DesktopLowerWorkspaceHost& host, ui::DropdownMenuOverlay& overlay);
    DesktopWorkspaceHostCallbacks makeWorkspaceHostCallbacks();
    /** The page shown (detached: in the top pane), the sequencer baseline reset, a snapshot. */
    void handleModeBarPageChoice (Page page);
    /** One step "Change MIDI input to ..."; false for no instrument track, no change, a refusal. */
    bool setInstrumentTrackMidiInputSourceWithUndo (std::uint64_t trackId, const juce::String& sourceId);

    //==============================================================================
    // Engine synchronisation, pages and commands, layout (message thread)
    void requestAudioEngineSync() { engineSync.requestSync(); }
    void syncAudioEngineNow (bool refreshPlugins, bool prepareInstruments);
    void publishTimelineAudioClipsToAuditionEngine();
    void rebuildAudioAssetRoots();
    bool showWorkspacePage (Page page);
    bool canShowWorkspacePage (Page page) const;
    /** No project operation and no render runs. */
    bool canRunProjectCommands() const;
    /** The splitter was dragged to `y` (controller coordinates). */
    void handleSplitterDrag (int y);

    //==============================================================================
    // Threads
    /** Work on a worker slot; `stopping` turns true at close, which joins. False while busy. */
    bool startWorkerThread (WorkerSlot slot, std::function<void (const std::atomic<bool>& stopping)> work);
    /** Any thread: `call` runs on the message thread while the controller lives. */
    void postToMessageThread (std::function<void()> call) const;
    /** Takes the service the controller destroys first when it closes. */
    void setToolService (std::unique_ptr<DesktopControllerService> service);
    /** Any MIDI input thread: queued for the MIDI input routing on the message thread. */
    void handleMidiInput (const juce::String& sourceIdentifier, const juce::MidiMessage& message);
    std::function<std::vector<ui::PadMidiOutputChoice>()> midiOutputChoicesProvider();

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
    /** A chrome component, added as a visible child below the modals. */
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

    // What the menu, the keys and the windows call, set by the wiring.

    // The shortcuts (true when used), the space bar's PLAY, TAB's and View > Metronome's
    // toggles, the settings and render settings (unset: commands do nothing).
    std::function<bool (const juce::KeyPress&)> handleShortcutKey;
    std::function<void()> runPlayAction, toggleKeyboardWindow, toggleMetronomeWindow;
    std::function<void()> openSettingsModal, openRenderSettings;

private:
    // Construction steps, in the order the constructor takes them (DesktopPlayerComponent*.cpp).
    void createSettingChanges();
    void connectPluginHost();
    void connectEngine();
    void createPadAudition();
    void addChildrenInOrder();
    void createProjectFlows();
    void createTransport();
    void createMidiInputRouting();
    void connectEffectEditors();
    void createHeader();
    void createTimelineWorkspace();
    void createMidiClipEditor();
    void createTimelineInputRecorder();
    void installWorkspacePages (DesktopLowerWorkspaceHost& host);
    void installMidiOutputChoices (DesktopLowerWorkspaceHost& host);
    void createModeBar();
    void createMidiFooterMonitor();
    void createSettingsModal();
    void createSongRender (SettingsModal& modal);
    void installStemSeparations();
    StemServiceKeyContext makeStemServiceKeyContext();
    void createMidiMappedControl();
    void createInsertAndInstrumentFlows();
    void installShortcuts();
    void createFloatingWindows();
    void createWorkspaceWindowControls();
    DesktopWorkspaceWindowFlow::Context makeWorkspaceWindowContext();
    void createMcpService();
    DesktopMcpHostHooks makeMcpHostHooks();

    // The SONG page's wiring (DesktopPlayerComponentTimeline.cpp).
    DesktopTimelineSettingsLink makeTimelineSettingsLink();
    void wireTimelineTrackMenus (DesktopTimelineWorkspace& page);
    void wireTimelineDrops (DesktopTimelineWorkspace& page);
    void wireTimelineListen (DesktopTimelineWorkspace& page);
    void wireLiveMidiBounce (DesktopTimelineWorkspace& page);
    void wireTransportFooter (DesktopTransportFooter& footer);

    // Layout and the event loop's helpers.
    void placeModeBar (const ui::MainWindowLayout& window);
    void placeTimelineWorkspace (const ui::MainWindowLayout& window);
    void refreshViewsAfterUndoRedo();
    DesktopHeader* findHeader() const;
    DesktopWorkspaceModeBar* findModeBar() const;
    double nowMilliseconds() const;
    void notifyCommandStateChanged();
    void refreshWorkspaces();
    void joinWorkerThreads();
    Page currentLowerPage() const;

    //==============================================================================
    // Members in construction order.
    // First made, last gone: the tool service's switch, emptied in the destructor.
    std::unique_ptr<DesktopMcpServerSwitch> mcpServerSwitch;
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
    // Set while an insert is added or replaced: the resync then prepares no instruments.
    bool insertChangeInProgress = false;
    DesktopEditTransactions editTransactions;
    std::unique_ptr<DesktopUndoSteps> undoSteps;
    std::unique_ptr<DesktopMidiOutputs> midiOutputs;
    std::unique_ptr<DesktopPadAudition> padAudition;
    std::unique_ptr<DesktopTransportRecording> transportRecording;
    DesktopTransportFooter* transportFooterView = nullptr;
    std::unique_ptr<DesktopTempoSignatureChanges> tempoSignatureChanges;
    DesktopMidiInputHandOver midiHandOver;
    // Made in the initialiser list: the layout asks them from the first resize on.
    std::unique_ptr<DesktopWorkspaceWindowFlow> workspaceWindow;
    std::unique_ptr<DesktopMidiMonitorSwitch> midiMonitor;
    float splitRatio = 0.5f;
    bool settingsLoading = false;
    double lastTabToggleMs = 0.0;
    SlowTickLog timerTicks{"QO Studio controller: slow timer tick", slowTimerTickMilliseconds,
                           [this] { return nowMilliseconds(); }};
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
    std::unique_ptr<StemServiceKeyFlow> stemServiceKeyFlow;
    // Abandoned at shutdown: a request stalled in flight ends at once.
    runtime::LalalAiStemSeparationService stemService;
    std::unique_ptr<StemSeparations> stemSeparations;
    std::unique_ptr<DesktopSettingChanges> settingChanges;
    std::unique_ptr<DesktopSettingTools> settingTools;
    std::unique_ptr<DesktopMetronomeWindowFlow> metronomeWindow;
    std::unique_ptr<DesktopTimelineCommands> timelineCommands;
    std::unique_ptr<DesktopShortcuts> shortcuts;
    std::unique_ptr<DesktopKeyboardWindowFlow> keyboardWindow;
    std::unique_ptr<DesktopMidiInputRouting> midiInputRouting;
    std::unique_ptr<DesktopMidiMappingFlow> midiMapping;
    std::unique_ptr<audio::SystemAudioCapture> systemAudioCapture;
    // After the setting changes and the diagnostics it reports to.
    std::unique_ptr<DesktopAudioDevices> audioDevices;
    std::unique_ptr<DesktopLiveMidiBounce> liveMidiBounce;
    std::unique_ptr<TimelineBounces> timelineBounces;
    std::unique_ptr<DesktopInsertEffectEditorModal> insertEffectEditorModal;
    std::unique_ptr<DesktopInsertFlows> insertFlows;
    std::unique_ptr<DesktopInstrumentFlows> instrumentFlows;
    std::unique_ptr<DesktopMidiClipEditorFlow> midiClipEditor;
    std::unique_ptr<DesktopTimelineListen> timelineListen;
    // After the engine and the system audio capture it reads: destroyed before them.
    std::unique_ptr<DesktopTimelineInputRecorder> timelineInputRecorder;
    std::unique_ptr<DesktopTimelineRecordingFlow> timelineRecording;

    JUCE_DECLARE_NON_COPYABLE (Impl)
};

} // namespace qo::desktop
