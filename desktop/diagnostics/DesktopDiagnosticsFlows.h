#pragma once

#include "desktop/diagnostics/DesktopDiagnosticsReport.h"
#include "desktop/diagnostics/DesktopSupportBundle.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce
{
class ApplicationProperties;
class AudioDeviceManager;
class Component;
} // namespace juce

namespace qo::audio
{
class PadAuditionEngine;
class SafeAudioDeviceCoordinator;
} // namespace qo::audio

namespace qo::runtime
{
class PerformanceStatusProvider;
class ProjectSession;
struct PerformanceStatusSnapshot;
} // namespace qo::runtime

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

class DesktopCrashRecoveryOverlay;
class DesktopDiagnosticsService;
class DesktopUndoHistory;

/**
    The controller's side of diagnostics: the status snapshots it publishes, the report
    documents and support bundles it builds from the session, the engine and the devices, the
    diagnostics page's two privacy switches (each change one undo step) and the crash recovery
    prompt after an unclean previous run.

    Built by the controller once everything it reads exists; `install` puts the prompt over the
    player and hands the status provider its builder, the destructor takes both back. Message
    thread only (the status provider's reader is the message thread too).
*/
class DesktopDiagnosticsFlows final
{
public:
    /** What the flows read and where the prompt goes; everything outlives the flows. */
    struct Context
    {
        juce::ApplicationProperties& properties;
        runtime::PerformanceStatusProvider& statusProvider;
        DesktopDiagnosticsService& service;
        runtime::ProjectSession& session;
        DesktopUndoHistory& undoHistory;
        audio::PadAuditionEngine& engine;
        juce::AudioDeviceManager& deviceManager;
        audio::SafeAudioDeviceCoordinator& deviceCoordinator;
        ui::ThemeSettings& theme;
        /** The component the crash recovery prompt covers whole. */
        juce::Component& player;
        /** Set while a render or an export runs. */
        const std::atomic<bool>& renderInProgress;
        /** The lower workspace page shown now (its number), for the mode name of reports. */
        std::function<int()> currentPage;
    };

    /** What diagnostics read from services the controller does not own yet. An empty function
        reads as the service being absent. */
    struct Sources
    {
        /** The AI tool service's tool-call history; a void value when it has none to give. */
        std::function<juce::var()> toolCallHistory;
        /** The tool server's port while it runs, else 0 (no service: 0). */
        std::function<int()> toolServerPort;
        /** The tool server's bearer token, so no bundle ever holds it. */
        std::function<juce::String()> toolServerToken;
        /** What the plug-in host knows of its scans; without one, a host that never scanned. */
        std::function<PluginScanReport()> pluginScanReport;
        /** Shows a file or folder in the system's file browser (JUCE's reveal by default: on
            Linux it opens the folder, selecting nothing). */
        std::function<void (const juce::File&)> revealToUser;
    };

    /** The diagnostics page of the settings modal as the controller keeps it: its two switches
        and its status text. The modal shows this record; `onPageChanged` repaints it. */
    struct PageState
    {
        bool includeProjectPaths = false;
        bool includeMcpHistory = true;
        juce::String statusText;
    };

    explicit DesktopDiagnosticsFlows (Context context);
    ~DesktopDiagnosticsFlows();

    /** Once, the last step of the controller's construction: the prompt over every other child
        of the player, the status provider's builder, the page and the MIDI port lists read, the
        first snapshot and, after an unclean previous run, the prompt shown. */
    void install();
    /** The status provider's builder and the prompt taken back (the destructor does it too):
        early in the controller's teardown, before the engine and the devices go. */
    void remove();
    /** The player's new size: the prompt covers it whole again. */
    void playerResized();

    Sources sources;
    std::function<void()> onPageChanged;
    const PageState& getPageState() const noexcept { return page; }

    void publishDiagnosticsSnapshot();
    /** Lists the MIDI ports the snapshots name again: at start and on device changes only. */
    void refreshDiagnosticsMidiPorts();
    runtime::PerformanceStatusSnapshot buildPerformanceStatusSnapshot();
    juce::var buildDiagnosticSummaryJson();
    juce::var buildAudioMidiStatusJson();
    juce::var buildUndoHistoryJson() const;
    juce::var buildVstScanSummaryJson();
    juce::var getDiagnosticsStatusJson();
    juce::var listDiagnosticSessionsJson();
    juce::var requestSafeModeJson();
    /** The kept marker of the unclean previous run summarised, then "ok" true. */
    juce::var getLastCrashSummaryJson();
    /** Clears old diagnostics for the tool service: {"ok": true, "removedFileCount"}; the
        diagnostics page shows its switches and folders again. */
    juce::var clearOldDiagnosticsJson();
    juce::String describeAudioDevice();
    DesktopSupportBundleContents buildSupportBundleContents();
    juce::var exportSupportBundleJson();
    bool isMcpHistoryIncluded() const;
    bool isProjectPathsIncluded() const;
    bool applyDiagnosticProjectPaths (bool include);
    bool applyDiagnosticMcpHistory (bool include);
    void recordDiagnosticProjectPathsChange (bool include);
    void recordDiagnosticMcpHistoryChange (bool include);
    void refreshDiagnosticsSettings();
    /** The diagnostics page's buttons: EXPORT SUPPORT BUNDLE and CLEAR OLD LOGS. */
    void exportSupportBundleFromSettings();
    void clearOldDiagnosticsFromSettings();
    void openLogsFolder();
    /** The prompt after an unclean previous run (`install` shows it when needed). */
    void showCrashRecoveryOverlayIfNeeded();
    DesktopCrashRecoveryOverlay& getCrashRecoveryOverlay() noexcept { return *crashRecoveryOverlay; }

    /** Shows a file or folder in the file manager (tests install a recorder in its place). */
    void revealToUser (const juce::File& file);

private:
    PluginScanReport pluginScanReport();
    juce::String reportId() const;
    void notifyPageChanged();

    Context context;
    PageState page;
    juce::StringArray midiInputs, midiOutputs;
    std::unique_ptr<DesktopCrashRecoveryOverlay> crashRecoveryOverlay;

    JUCE_DECLARE_NON_COPYABLE (DesktopDiagnosticsFlows)
};

} // namespace qo::desktop
