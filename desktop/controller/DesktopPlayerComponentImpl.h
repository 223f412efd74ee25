#pragma once

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopEngineSync.h"
#include "desktop/controller/DesktopMidiInputHandOver.h"
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/controller/DesktopTimelineCommandTarget.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/overlays/DesktopProblemOverlay.h"
#include "desktop/overlays/DesktopProjectDecisionOverlay.h"
#include "desktop/overlays/DesktopProjectNameOverlay.h"
#include "desktop/settings/ShortcutCommands.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/DesktopUndoHistoryModal.h"
#include "desktop/undo/PadUndoRecorder.h"
#include "desktop/undo/SequencerUndoBaseline.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "desktop/workspace/DesktopDetachedWorkspaceComponent.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/workspace/DesktopWorkspaceWindowState.h"
#include "project/ProjectAssetRoots.h"
#include "runtime/ProjectSession.h"
#include "ui/layout/UiLayout.h"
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

class DesktopDetachedWorkspaceWindow;
class DesktopHeader;
class DesktopTempoSignatureChanges;
class DesktopTransportFooter;
class DesktopWorkspaceModeBar;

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

    Its files follow its concerns: construction and teardown (this header's
    .cpp), host callbacks, event loop, layout, engine synchronisation and undo.
    Components of the chrome that are not part of it yet (header, mode bar,
    transport footer, timeline, monitor, splitter) are empty slots: the layout
    places them once they exist.

    Message thread only, except `handleIncomingMidiMessage` (MIDI thread).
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
    const DesktopWorkspaceWindowState& getWorkspaceWindowState() const noexcept { return workspaceWindowState; }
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
    /** The header's title follows the project's name and unsaved state. */
    void refreshHeaderProjectText();

    /** A problem over the whole window: a title, a heading and the failing operation's message. */
    void showProblemOverlay (const juce::String& title, const juce::String& heading, const juce::String& message);
    /** A pad sample import failed: "Audio import failed" with the import's message. */
    void showAudioImportFailed (const juce::String& message);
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

    /** Set while an insert is added or replaced: the mixer-changed resync then prepares no
        instruments. */
    void setInsertChangeInProgress (bool inProgress) noexcept { insertChangeInProgress = inProgress; }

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
    // Workspace window (DesktopPlayerComponentWorkspaceWindow.cpp)

    /** Reads the stored layout into the record; unreadable values keep what it held. */
    void loadWorkspaceLayout();
    /** Writes the record to the settings file and saves it. */
    void saveWorkspaceLayout();
    /** Makes `state` (its ratio clamped) the record and brings the main window, the mode bar
        and the detached window in line with it; saves the layout when asked. Always true (the
        undo steps apply through it). */
    bool applyWorkspaceWindowState (const DesktopWorkspaceWindowState& state, bool save);
    /** Each one undo step, saved; detaching while detached and attaching while attached do
        nothing. */
    void detachWorkspaceWindow();
    void attachWorkspaceWindow();
    void toggleWorkspaceVisibility();
    void setDetachedWorkspacePanePage (DesktopWorkspacePane pane, Page page);
    /** The detached splitter's drag from one ratio to another: one step, saved. */
    void changeDetachedWorkspaceSplit (float startRatio, float endRatio);
    /** One step from `before` to `after` under the name, unless the two are the same. */
    void recordWorkspaceWindowStateChange (const DesktopWorkspaceWindowState& before,
                                           const DesktopWorkspaceWindowState& after, const juce::String& stepName);
    /** The detached window while the record asks for one shown; else null. */
    DesktopDetachedWorkspaceWindow* getDetachedWorkspaceWindow() const noexcept { return detachedWindow.get(); }
    bool isLowerWorkspaceHidden() const noexcept { return lowerWorkspaceHidden; }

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
    // Audio devices (message thread; DesktopPlayerComponentAudioDevices.cpp)

    static constexpr double watchdogIntervalMilliseconds = 2000.0;
    static constexpr double watchdogRecoveryPauseMilliseconds = 5000.0;

    /** The coordinator's `onChanged`: a change landed with an output running, or a recovery
        brought one back. */
    void onAudioDeviceChanged();
    /** The device manager's change message. */
    void handleAudioDeviceChange();
    /** The timer's check, every 2 s: audio that should run but whose callbacks stall or whose
        output is gone is recovered, at most once per 5 s. */
    void checkAudioDeviceWatchdog();
    /** The coordinator's recovery, guarded against the device manager's change messages it
        causes itself. */
    juce::String recoverAudioDevice (const juce::String& reason);
    void logAudioDeviceStatus (const juce::String& reason);

private:
    void initialiseAudio();
    void resyncEngineImmediately();
    void resetWatchdogCounters();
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
    void closeDetachedWorkspaceWindow();
    void ensureDetachedWorkspaceWindow();
    void storeDetachedWindowBounds (juce::Rectangle<int> bounds);
    /** Copies the record, lets `change` edit the copy (false: no change at all), applies it
        with saving and records the step. */
    void changeWorkspaceWindowState (const std::function<bool (DesktopWorkspaceWindowState&)>& change,
                                     const juce::String& stepName);
    /** A page chosen for the main window's lower workspace while attached. */
    void noteEmbeddedPageChosen (Page page);
    Page currentLowerPage() const;

    juce::ApplicationProperties& applicationProperties;
    runtime::PerformanceStatusProvider& statusProvider;
    DesktopDiagnosticsService& diagnostics;
    const DesktopPlayerServices services;
    const std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    ui::ThemeSettings theme;
    runtime::ProjectSession session;
    const std::shared_ptr<UndoSnapshotRegistry> snapshotRegistry = std::make_shared<UndoSnapshotRegistry>();
    DesktopUndoHistory undoHistory;
    audio::PadAuditionEngine engine;
    std::atomic<bool> stemJobsStopping{false};
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    audio::SafeAudioDeviceCoordinator deviceCoordinator;
    bool audioDeviceChangeInProgress = false;
    std::uint64_t watchdogLastCallbackBlocks = 0;
    int watchdogStalledChecks = 0;
    double watchdogLastRecoveryMs = 0.0;
    double lastWatchdogCheckMs = 0.0;
    std::optional<project::ProjectAssetRoots> assetRoots;
    DesktopEngineSync engineSync;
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
    DesktopWorkspaceWindowState workspaceWindowState;
    bool lowerWorkspaceHidden = false;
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
    DesktopProblemOverlay problemOverlay;
    ui::PadContextModalComponent padContextModal;
    std::unique_ptr<DesktopFileChoosers> fileChoosers;
    std::unique_ptr<DesktopProjectFlows> projectFlows;
    ui::DropdownMenuOverlay dropdownOverlay;
    juce::TooltipWindow tooltipWindow{this, 700};

    std::array<std::thread, 3> workerThreads;
    std::array<std::atomic<bool>, 3> workerRunning{};
    std::atomic<bool> renderInProgress{false};
    std::unique_ptr<DesktopControllerService> toolService;
    std::unique_ptr<DesktopDetachedWorkspaceWindow> detachedWindow;

    //==============================================================================
    // >>> Keyboard shortcuts and timeline commands (DesktopPlayerComponentShortcuts.cpp)
public:
    /** Reads the 28 shortcut texts of the user settings into the dispatch array and makes
        `handleShortcutKey` dispatch through it. */
    void installShortcuts();
    /** Fills the dispatch array from the user settings (defaults for absent keys). */
    void loadShortcutTexts();
    const ShortcutTexts& getShortcutTexts() const noexcept { return shortcutTexts; }
    /** A confirmed change of one command's shortcut: dispatch uses it at once, the menu bar
        shows it after the command-state callback. */
    void setShortcutText (SettingsShortcutAction action, const juce::String& text);
    /** Runs command 0..27 of the shortcut table; false outside that range and when the
        command did nothing (or its target does not exist yet). While the keyboard window
        shows, the eight page commands are used without switching pages. */
    bool runShortcutCommand (int commandIndex);

    /** Makes tool 0..5 (select, cut, erase, listen, bend, draw) the timeline's edit tool;
        nothing when it already is. */
    void selectTimelineTool (int tool);
    /** Reverses the bend target when the bend tool is active and it is selected, else the
        lowest selected clip id; the timeline's result. */
    bool reverseSelectedTimelineAudioClip();
    /** MUTE or SOLO off on every timeline track in one step; the number of tracks changed. */
    int clearTimelineTrackMutes();
    int clearTimelineTrackSolos();
    /** The body of the pages' `focusAutomation`: requests without a target or parameter are
        ignored. */
    void focusAutomationLane (const DesktopAutomationFocusRequest& request);
    /** Moves the song grid through NO, BAR, 1/2 .. 1/32 by `delta` (clamped) as the step
        "Change SONG GRID to <name>"; false when nothing changed. */
    bool shiftSongGrid (int delta);
    bool duplicateTimelineSelection();

    /** The computer keyboard window: a hidden child of the controller while it lives. */
    void setKeyboardModal (std::unique_ptr<juce::Component> modal);
    juce::Component* getKeyboardModal() const noexcept { return keyboardModal.get(); }
    bool isKeyboardModalVisible() const noexcept { return keyboardModal != nullptr && keyboardModal->isVisible(); }

    /** Opens the settings modal; the render settings, refused while a project operation or a
        render runs. Unset: the commands do nothing and their keys stay unused. */
    std::function<void()> openSettingsModal;
    std::function<void()> openRenderSettings;

private:
    bool dispatchShortcutKey (const juce::KeyPress& key);
    DesktopTimelineCommandTarget* findTimelineCommands() const;
    int clearTimelineTrackFlags (int kind);

    ShortcutTexts shortcutTexts;
    std::unique_ptr<juce::Component> keyboardModal;
    // <<< Keyboard shortcuts and timeline commands

    JUCE_DECLARE_NON_COPYABLE (Impl)
};

} // namespace qo::desktop
