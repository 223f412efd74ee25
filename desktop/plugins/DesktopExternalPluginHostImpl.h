#pragma once

#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/plugins/ExternalPluginRenderingReports.h"
#include "desktop/plugins/ExternalPluginSlot.h"
#include "desktop/plugins/PluginEditorWindow.h"
#include "desktop/plugins/scanning/PluginScanLog.h"
#include "desktop/plugins/scanning/PluginScanRun.h"
#include "desktop/plugins/scanning/PluginScanSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

/*
    The plug-in host's implementation: the slot table, the routing table that
    finds an insert's slot in one step, the probe cache, the status records
    and the hand-over of the rendering threads' reports.

    Its files follow its concerns: slots, release, status and logging here
    (DesktopExternalPluginHostImpl.cpp), loading and preparation
    (...Preparation.cpp), instance creation (...Creation.cpp), the rendering
    threads' calls and their reports (...Processing.cpp) and the private
    instances of other threads (...PrivateSlots.cpp).

    Lock order on the message thread: the table lock, then one slot's lock;
    the status, probe-cache, known-list and format locks are leaves. The
    rendering threads take none.
*/
namespace qo::desktop
{

class DesktopExternalPluginHost::Impl final : private juce::Timer
{
public:
    static constexpr int slotCount = 32;
    static constexpr int privateSlotCount = 8;
    static constexpr int routingRows = 3;
    static constexpr int routingColumns = 32;
    static constexpr double privateSlotIdleMilliseconds = 2000.0;
    static constexpr int timerHz = 30;

    /** What one preparation asks for, before clamping. */
    struct Preparation
    {
        int chainIndex = -1;
        int insertPosition = -1;
        std::string effectId;
        domain::ExternalPluginInsertState plugin;
        std::uint64_t engineTag = 0;
        double sampleRate = 44100.0;
        int blockSize = 512;
        int channels = 2;
        bool instrument = false;
    };

    Impl (juce::ApplicationProperties& properties, ui::ThemeSettings& theme, DesktopExternalPluginHostOptions options);
    ~Impl() override;

    //==============================================================================
    // Message thread (preparations from other threads go to their private slots).
    ExternalPluginLoadResult loadAndPrepare (const Preparation& preparation);
    ExternalPluginLoadResult primeInsert (const std::string& effectId, const domain::ExternalPluginInsertState& plugin);
    ExternalPluginLoadResult reprepareAfterEditorInit (const std::string& effectId);
    void releaseUnusedInserts (const std::vector<std::string>& liveEffectIds);
    void releaseAll();
    domain::ExternalPluginInsertState captureInsertState (const std::string& effectId);
    audio::ExternalPluginProcessStats getProcessStats();
    std::optional<ExternalPluginLoadResult> getStatus (const std::string& effectId) const;

    /** Pauses or resumes the rendering threads' use of the slot while its editor is made or
        shown; true when the slot exists (and, with `onlyIfValid`, its description is complete). */
    bool setEditorLifecyclePause (const std::string& effectId, bool paused, const juce::String& reason,
                                  bool onlyIfValid);
    /** The next 6 rendering calls of the slot log "process begin" and "process done". */
    void scheduleProcessLogging (const std::string& effectId);

    /** Turns every queued rendering report into its log line, status and problem notice. */
    void drainRenderingReports();
    /** Frees private slots unused for two seconds. */
    void freeIdlePrivateSlots();

    std::function<void (std::string, ExternalPluginLoadResult)> onPluginProblem;

    //==============================================================================
    // Scanning (DesktopExternalPluginHostScanning.cpp).
    PluginScanSettings& getScanSettings() noexcept { return scanSettings; }
    const PluginScanLog& getScanLog() const noexcept { return scanLog; }
    PluginScanRun& getScanRun() noexcept { return *scanRun; }
    /** A copy of the known descriptions, taken under the known-list lock (held only for the
        copy: a scan never holds it). */
    juce::Array<juce::PluginDescription> copyKnownTypes() const;

    //==============================================================================
    // Editor windows (DesktopExternalPluginHostEditors.cpp), message thread.
    static constexpr double editorHoldMilliseconds = 8000.0;

    /** Reuses the effect's window or loads the plug-in and opens one; "PLUGIN WINDOW READY". */
    ExternalPluginLoadResult showEditorForEffectId (const std::string& effectId,
                                                    const domain::ExternalPluginInsertState& plugin, bool bypassed,
                                                    std::function<bool (bool)> onBypassChanged,
                                                    std::function<bool()> onSpace, bool instrument);
    /** Keeps the visible unpinned windows on top for 8 s; opening an editor closes none meanwhile. */
    double raiseEditorWindowsTemporarily();
    void setEditorBypassState (const std::string& effectId, bool bypassed);
    void requestEditorClose (const std::string& effectId);
    bool pauseProcessingForEditorClose (const std::string& effectId);
    void finishPendingEditorCloses();
    void closeEditorsForEffect (const std::string& effectId);
    void closeUnpinnedEditorsExcept (const std::string& effectId);
    void destroyAllEditorWindows();
    PluginEditorWindow* findEditorWindow (const std::string& effectId) const;
    int getEditorWindowCount() const noexcept { return static_cast<int> (editorWindows.size()); }

    std::function<bool (const juce::KeyPress&)> onKeyPressed;
    std::function<bool (const juce::var&)> isInterestedInDrag;
    std::function<bool (const juce::var&, juce::Component&)> startNativeDrag;

    //==============================================================================
    // Parameter and preset undo (DesktopExternalPluginHostParameterUndo.cpp), message thread.
    static constexpr int quietFlushTicksBeforeRecording = 6;

    /** One host tick: settled plug-in parameter changes, grouped per plug-in into undo steps once
        six ticks in a row brought none. Nothing while no recorder is set. */
    void flushParameterUndo();
    /** Sets one parameter back (undo) or forward (redo) on its plug-in; false when it is gone. */
    bool applyParameterValue (const std::string& effectId, const juce::String& parameterId, int parameterIndex,
                              float value);
    void attachParameterMonitor (ExternalPluginSlot& slot, const std::string& effectId);

    std::function<void (std::unique_ptr<juce::UndoableAction>, juce::String)> recordParameterUndo;

    /** What the 30 Hz timer does, for tests that tick by hand. */
    void runTimerTick();

    //==============================================================================
    // Rendering threads: no lock, no allocation.
    void processInsert (int chainIndex, int insertPosition, std::string_view effectId,
                        juce::AudioBuffer<float>& buffer) noexcept;
    int getInsertLatencySamples (int chainIndex, int insertPosition, std::string_view effectId) noexcept;
    std::uint64_t getLatencyGeneration() const noexcept { return latencyGeneration.load(); }
    std::uint64_t getPluginChoicesRevision() const noexcept { return pluginChoicesRevision.load(); }
    void pluginChoicesChanged() noexcept { ++pluginChoicesRevision; }
    void resetProcessStats() noexcept;
    void queueNote (std::string_view key, const juce::MidiMessage& message) noexcept;
    void processInstrument (std::string_view key, juce::AudioBuffer<float>& output, int startSample,
                            int numSamples) noexcept;

    //==============================================================================
    // Any thread except a rendering one: a preparation for the calling thread's private slot.
    ExternalPluginLoadResult prepareForOtherThread (const Preparation& preparation);
    /** Message thread, rendering offline: a private slot of the message thread's own, made here. */
    ExternalPluginLoadResult prepareForMessageThreadRender (const Preparation& preparation);
    /** Any thread except a rendering one: frees the calling thread's private slots, at once on the
        message thread, else there at its next turn. The live slots stay. */
    void releasePrivateSlotsOfThisThread();

    /** "message" on the message thread, a named thread's name, else "unknown". */
    static juce::String threadWord();
    static bool isMessageThread() noexcept;
    /** "QO Studio VST runtime: " and the text, as one log line. */
    static void writeRuntimeLog (const juce::String& text);

private:
    struct PrivateRequest;
    struct Settings
    {
        double sampleRate = 44100.0;
        int blockSize = 512;
        int inputs = 2;
        int outputs = 2;
    };

    void timerCallback() override;
    std::unique_ptr<PluginScanRun> makeScanRun();
    /** Scan thread: the run's list in place of the known list, then stored; the count. */
    int publishScannedList (const juce::KnownPluginList& scanned);

    // Slots (message thread unless marked).
    ExternalPluginSlot* findSlotByEffectId (const std::string& effectId);
    ExternalPluginSlot* findFreeSlot();
    /** Rendering side: the routing cell when its slot serves the id, else the hash search. */
    ExternalPluginSlot* findSlotForAudio (int chainIndex, int insertPosition, std::string_view effectId) noexcept;
    /** Rendering side: the calling thread's private slot of the key, else the published slot. */
    ExternalPluginSlot* findSlotByKey (std::string_view key) noexcept;
    ExternalPluginSlot* findPrivateSlot (std::uint64_t hash) noexcept;
    void publishSlot (ExternalPluginSlot& slot) noexcept;
    void unpublishSlot (ExternalPluginSlot& slot) noexcept;
    /** Waits while any rendering call is inside the host; never gives up early. */
    void waitForAudioThread();
    void releaseSlot (ExternalPluginSlot& slot);
    void destroySlotInstance (ExternalPluginSlot& slot);
    int slotIndexOf (const ExternalPluginSlot& slot) const noexcept;
    ExternalPluginSlot* slotAtIndex (int index) noexcept;

    // Preparation.
    Settings clampSettings (const Preparation& preparation);
    ExternalPluginLoadResult probeBeforeLoad (const domain::ExternalPluginInsertState& plugin,
                                              const PluginProbeSettings& settings);
    ExternalPluginLoadResult runPluginProbe (const domain::ExternalPluginInsertState& plugin,
                                             const PluginProbeSettings& settings);
    /** The id's slot holds an instance of this plug-in prepared with these settings. */
    bool isAlreadyPreparedAs (const Preparation& preparation, const Settings& settings);
    static bool isPreparedWith (const ExternalPluginSlot& slot, const Settings& settings, bool instrument) noexcept;
    /** Steps 6..11 of a preparation on a found slot, both locks held. */
    ExternalPluginLoadResult prepareFoundSlot (ExternalPluginSlot& slot, const Preparation& preparation,
                                               const Settings& settings, bool routed);
    ExternalPluginLoadResult configureAndPrepare (ExternalPluginSlot& slot, const std::string& effectId,
                                                  const Settings& settings, bool instrument, bool afterEditor);
    bool checkBusLayout (juce::AudioPluginInstance& instance, int inputs, int outputs, bool instrument,
                         juce::String& message, const char* context);
    /** Message thread; the rendering side updates without logging (`log` false). */
    void updateLatency (ExternalPluginSlot& slot, std::string_view effectId, bool log) noexcept;
    void recordStatus (const std::string& effectId, const ExternalPluginLoadResult& result);
    void notifyPluginProblemAsync (const std::string& effectId, const ExternalPluginLoadResult& result);

    // Creation.
    std::unique_ptr<juce::AudioPluginInstance> createPluginInstance (const domain::ExternalPluginInsertState& plugin,
                                                                     double sampleRate, int blockSize,
                                                                     juce::String& error);
    juce::PluginDescription findDescriptionFor (const domain::ExternalPluginInsertState& plugin);
    static bool slotDiffersFrom (const ExternalPluginSlot& slot, const std::string& effectId,
                                 const domain::ExternalPluginInsertState& plugin);

    // Private slots.
    ExternalPluginLoadResult preparePrivateSlot (const Preparation& preparation, std::thread::id thread);
    /** The refusal of an invalid plug-in or a failed probe, or nothing; the caller's thread. */
    std::optional<ExternalPluginLoadResult> refusePrivatePreparation (const Preparation& preparation);
    void releasePrivateSlotsOf (std::thread::id thread);
    ExternalPluginSlot* findPrivateSlotOf (std::thread::id thread, const std::string& effectId);
    double nowMilliseconds() const;

    // Reports.
    void postReport (ExternalPluginRenderingReport::Kind kind, const ExternalPluginSlot& slot,
                     std::string_view effectId, std::array<int, 4> numbers = {}, const char* text = nullptr,
                     bool hasText = false) noexcept;
    void handleReport (const ExternalPluginRenderingReport& report);
    void disableFromRenderingThread (ExternalPluginSlot& slot) noexcept;

    juce::ApplicationProperties& properties;
    ui::ThemeSettings& theme;
    const DesktopExternalPluginHostOptions options;

    juce::AudioPluginFormatManager formatManager;
    juce::CriticalSection formatLock;
    juce::KnownPluginList knownList;
    juce::CriticalSection knownListLock;
    PluginScanSettings scanSettings;
    PluginScanLog scanLog;

    std::array<ExternalPluginSlot, slotCount> slots;
    std::array<ExternalPluginSlot, privateSlotCount> privateSlots;
    std::array<std::array<std::atomic<ExternalPluginSlot*>, routingColumns>, routingRows> routing{};
    juce::CriticalSection tableLock;

    std::mutex probeCacheLock;
    std::unordered_map<std::string, ExternalPluginLoadResult> probeCache;

    mutable juce::CriticalSection statusLock;
    std::map<std::string, ExternalPluginLoadResult, std::less<>> statuses;

    ExternalPluginRenderingReports reports;

    std::atomic<std::uint64_t> latencyGeneration{0};
    /** Counts swaps of the known list and switches of a plug-in, for the choosers' lists. */
    std::atomic<std::uint64_t> pluginChoicesRevision{0};
    std::atomic<std::int32_t> inFlight{0};
    std::atomic<int> privateSlotsInUse{0};
    Settings lastSettings;

    /** Set when destruction begins: waiting callers of other threads give up. */
    std::atomic<bool> closing{false};
    std::atomic<int> otherThreadCallers{0};
    const std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    // Editor windows and parameter undo (message thread).
    class EditorLifecyclePauseGuard;
    class ParameterUndoAction;
    void destroyEditorWindow (std::size_t index, const juce::String& reason);
    void endEditorHoldWhenDue();
    std::vector<std::unique_ptr<PluginEditorWindow>> editorWindows;
    std::vector<std::string> pendingEditorCloseIds;
    double editorHoldUntilMs = 0.0;
    std::atomic<bool> applyingParameter{false};
    std::vector<ParameterChange> pendingParameterChanges;
    int idleParameterTicks = 0;

    /** Last: made when everything it uses exists, and stopped (its child killed, its thread
        joined) first thing in the destructor. */
    std::unique_ptr<PluginScanRun> scanRun;

    friend class DesktopExternalPluginHost;
};

} // namespace qo::desktop
