/*
 * Gathers the state of the session, engine, audio device, MIDI ports and settings, and hands it to
 * the diagnostics service as running snapshots and as the contents of support bundles. The same
 * builders serve JSON answers, the settings page and the overlay shown after an unclean exit. Two
 * stored switches decide whether project paths and the tool call history go into a bundle, and a
 * change to either is recorded as an undo step. Installation must come before the overlay is used,
 * and removal must happen while the controller still lives, because the status provider holds a
 * callback into it.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "audio/devices/MidiDevicePorts.h"
#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/undo/DesktopSettingUndoAction.h"
#include "runtime/PerformanceStatusProvider.h"

namespace qo::desktop
{
namespace
{
    // The two switches read differently when nothing is stored: project paths count as off, the
    // MCP history as on. Changing a key's text makes a stored choice fall back to that default.
    const char* const includeProjectPathsKey = "desktop.diagnostics.includeProjectPaths";
    const char* const includeMcpHistoryKey = "desktop.diagnostics.includeMcpHistory";
    /** The stem-separation service's key, which no bundle may show. */
    const char* const stemServiceKeyKey = "desktop.aiStems.lalalLicenseKey";
    // The names arrive newest first, so the cap cuts off the oldest steps: of 250 names the first
    // 100 are kept.
    constexpr int maximumUndoNamesInBundle = 100;

    /** Stores a switch and saves the settings file; without one, nothing is stored. */
    void storeSwitch (juce::ApplicationProperties& properties, const char* key, bool include)
    {
        if (auto* settings = properties.getUserSettings())
        {
            // The bool is stored as the text "1" or "0"; isMcpHistoryIncluded compares against
            // that "0", so the two must stay in step.
            settings->setValue (key, include);
            DesktopSettingsStore::saveIfNeeded (properties);
        }
    }

    /** Applies a switch's new value and records it as one step ("Enable diagnostic <subject> in
        support bundle", or "Disable ..."); an unchanged value does nothing. */
    void recordSwitchChange (DesktopUndoHistory& history, bool before, bool include,
                             const std::function<bool (bool)>& apply, const char* subject)
    {
        if (include == before)
            return;

        // The new value takes effect before the step reaches the history. The step gets the same
        // function with both values, so apply must stay callable for as long as the history holds
        // the step; the callers' functions capture the controller.
        apply (include);
        history.perform (
            std::make_unique<DesktopBooleanSettingUndoAction> (apply, before, include),
            juce::String (include ? "Enable" : "Disable") + " diagnostic " + subject + " in support bundle", true);
    }
} // namespace

// The controller's side of diagnostics. Everything here runs on the message thread; the
// status provider's builder runs on its reader's thread, which is the message thread too
// (the main window's status display).

void DesktopPlayerComponent::Impl::installDiagnostics()
{
    // The overlay starts as a hidden child; showCrashRecoveryOverlayIfNeeded at the end shows it
    // if the previous session ended uncleanly. It has to exist by then, as that method returns at
    // once without one.
    crashRecoveryOverlay = std::make_unique<DesktopCrashRecoveryOverlay> (theme);
    addChildComponent (*crashRecoveryOverlay);
    crashRecoveryOverlay->setBounds (getLocalBounds());

    // The callback captures this controller, while the provider outlives it, so removeDiagnostics
    // has to take it out again.
    statusProvider.setSnapshotProvider ([this] { return buildPerformanceStatusSnapshot(); });
    refreshDiagnosticsSettings();
    // The port lists are filled before the first snapshot is published, since publishing copies
    // the cached lists and does not ask for the ports itself.
    refreshDiagnosticsMidiPorts();
    publishDiagnosticsSnapshot();
    showCrashRecoveryOverlayIfNeeded();
}

void DesktopPlayerComponent::Impl::removeDiagnostics()
{
    // An empty function replaces the callback into this controller, so the provider cannot call
    // into a destroyed object.
    statusProvider.setSnapshotProvider ({});

    // The null check lets this run without an installed overlay, or a second time. Afterwards
    // openLogsFolder still works, because it checks the pointer too.
    if (crashRecoveryOverlay != nullptr)
        removeChildComponent (crashRecoveryOverlay.get());

    crashRecoveryOverlay.reset();
}

// Names the previous session, not the running one, since a report is about the session that ended.
// An empty id becomes "unknown", so the JSON answers, the overlay and the clipboard all show the
// same text.
juce::String DesktopPlayerComponent::Impl::reportId() const
{
    const auto& id = diagnostics.getPreviousSessionId();
    return id.isNotEmpty() ? id : juce::String ("unknown");
}

juce::String DesktopPlayerComponent::Impl::describeAudioDevice()
{
    // The namespace is spelled out because this member has the same name as the free function and
    // would hide it. The device pointer is null when no device is open, so the free function is
    // also given the coordinator's status.
    return qo::desktop::describeAudioDevice (deviceManager->getCurrentAudioDevice(), deviceCoordinator.getStatus());
}

void DesktopPlayerComponent::Impl::refreshDiagnosticsMidiPorts()
{
    // Listing the ports asks the platform's MIDI system each time: too much for a snapshot
    // taken every 2 s, so the snapshots reuse this list.
    auto& ports = midiPortsInUse();
    // A port that appears later reaches the snapshots with the next call of this method, which the
    // watchdog makes every watchdogChecksPerMidiListing checks.
    diagnosticsMidiInputs = describeMidiPorts (ports.availableInputs());
    diagnosticsMidiOutputs = describeMidiPorts (ports.availableOutputs());
}

// Called with every watchdog check and after device changes, so it should stay cheap: it reads
// figures already at hand and reuses the cached port lists.
void DesktopPlayerComponent::Impl::publishDiagnosticsSnapshot()
{
    DesktopDiagnosticsSnapshot snapshot;
    snapshot.device = describeAudioDevice();
    snapshot.midiInputs = diagnosticsMidiInputs;
    snapshot.midiOutputs = diagnosticsMidiOutputs;

    const auto name = juce::String::fromUTF8 (session.getProjectName().c_str()).trim();
    snapshot.lastProjectName = name.isNotEmpty() ? name : juce::String ("unknown");
    // The location goes in as a fingerprint made with the service's hash key, not as a path; this
    // does not depend on the project path switch.
    snapshot.lastProjectFingerprint = projectFingerprint (session.getProjectLocation(), diagnostics.getPathHashKey());
    snapshot.workspaceMode = workspaceModeName (static_cast<int> (currentLowerPage()));

    snapshot.renderActive = renderInProgress.load();
    // Rendering and exporting share one flag here, so the two figures are equal in every snapshot.
    snapshot.exportActive = snapshot.renderActive;
    snapshot.recordingActive = session.getTransportState() == runtime::ProjectSession::TransportState::recording;

    copyEngineFiguresIntoSnapshot (engine.getPerformanceStats(), snapshot);
    diagnostics.updateStatusSnapshot (std::move (snapshot));
}

// Runs when the status provider asks for figures. It reads the coordinator, device and engine
// afresh instead of reusing the last published snapshot.
runtime::PerformanceStatusSnapshot DesktopPlayerComponent::Impl::buildPerformanceStatusSnapshot()
{
    return makePerformanceStatusSnapshot (deviceCoordinator.getStatus(), deviceManager->getCurrentAudioDevice(),
                                          engine.getPerformanceStats());
}

juce::var DesktopPlayerComponent::Impl::buildDiagnosticSummaryJson()
{
    // The instance is null when no JUCE application object exists; the summary then carries a
    // fixed name and an empty version.
    auto* application = juce::JUCEApplicationBase::getInstance();
    // Without a port source the port is 0, which the summary reports as a server that is not
    // running; a port of 8000 would give mcpServerRunning true and mcpPort 8000.
    const auto port = diagnosticsSources.toolServerPort != nullptr ? diagnosticsSources.toolServerPort() : 0;
    const auto includePaths = isProjectPathsIncluded();

    // The object is reference counted: the var returned at the end takes it over and frees it with
    // its last copy, so nothing here deletes it.
    auto* summary = new juce::DynamicObject();
    summary->setProperty ("schemaVersion", 1);
    summary->setProperty ("generatedAt", juce::Time::getCurrentTime().toISO8601 (true));
    summary->setProperty ("applicationName",
                          application != nullptr ? application->getApplicationName() : juce::String ("QO Studio"));
    summary->setProperty ("applicationVersion",
                          application != nullptr ? application->getApplicationVersion() : juce::String());
    summary->setProperty ("desktopHeaderBuildVersion", diagnostics.getDesktopHeaderBuildVersion());
    summary->setProperty ("buildConfiguration", "Release");
    summary->setProperty ("os", juce::SystemStats::getOperatingSystemName());
    summary->setProperty ("juceVersion", juce::SystemStats::getJUCEVersion());
    summary->setProperty ("reportId", reportId());
    summary->setProperty ("previousSessionDidNotExitCleanly", diagnostics.didPreviousSessionExitUncleanly());
    summary->setProperty ("safeModeRequested", diagnostics.isSafeModeRequested());
    summary->setProperty ("workspaceMode", workspaceModeName (static_cast<int> (currentLowerPage())));
    // The cast picks one var constructor. On platforms where std::int64_t is long and juce::int64
    // is long long, the call would be ambiguous without it.
    summary->setProperty ("modelGeneration", (juce::int64)session.getModelGeneration());
    summary->setProperty ("projectName", juce::String::fromUTF8 (session.getProjectName().c_str()).trim());
    summary->setProperty ("projectFingerprint",
                          projectFingerprint (session.getProjectLocation(), diagnostics.getPathHashKey()));
    summary->setProperty ("projectPathIncluded", includePaths);

    // The full path is added only with the switch on. With it off the property is absent, and
    // projectPathIncluded tells a reader why.
    if (includePaths)
        summary->setProperty ("projectPath", session.getProjectLocation().getFullPathName());

    summary->setProperty ("renderActive", renderInProgress.load());
    summary->setProperty ("recordingActive",
                          session.getTransportState() == runtime::ProjectSession::TransportState::recording);
    summary->setProperty ("mcpServerRunning", port > 0);
    summary->setProperty ("mcpPort", port);
    summary->setProperty ("mcpHistoryIncluded", isMcpHistoryIncluded());
    summary->setProperty ("privacyPolicy", makeSupportBundlePrivacyPolicyJson());
    return juce::var (summary);
}

juce::var DesktopPlayerComponent::Impl::buildAudioMidiStatusJson()
{
    const auto status = deviceCoordinator.getStatus();

    auto* coordinator = new juce::DynamicObject();
    coordinator->setProperty ("state", status.state);
    coordinator->setProperty ("reason", status.reason);
    coordinator->setProperty ("error", status.error);

    // Unlike the snapshots, this lists the ports afresh, so a port plugged in a moment ago is
    // included.
    auto& ports = midiPortsInUse();

    auto* document = new juce::DynamicObject();
    document->setProperty ("schemaVersion", 1);
    document->setProperty ("audioDevice", describeAudioDevice());
    document->setProperty ("safeAudioDeviceCoordinator", juce::var (coordinator));
    document->setProperty ("audioPerformance", audioPerformanceToJson (engine.getPerformanceStats()));
    document->setProperty ("midiInputs", toVarArray (describeMidiPorts (ports.availableInputs())));
    document->setProperty ("midiOutputs", toVarArray (describeMidiPorts (ports.availableOutputs())));
    return juce::var (document);
}

juce::var DesktopPlayerComponent::Impl::buildUndoHistoryJson() const
{
    juce::Array<juce::var> names;

    for (const auto& name : undoHistory.getUndoStepNamesNewestFirst())
        if (names.size() < maximumUndoNamesInBundle)
            names.add (name);

    auto* document = new juce::DynamicObject();
    document->setProperty ("schemaVersion", 1);
    document->setProperty ("entriesNewestFirst", names);
    return juce::var (document);
}

// The source is optional; without one the report is default-constructed, so callers need no null
// check of their own.
PluginScanReport DesktopPlayerComponent::Impl::pluginScanReport()
{
    return diagnosticsSources.pluginScanReport != nullptr ? diagnosticsSources.pluginScanReport() : PluginScanReport{};
}

juce::var DesktopPlayerComponent::Impl::buildVstScanSummaryJson()
{
    return qo::desktop::buildVstScanSummaryJson (pluginScanReport(), diagnostics.getPathHashKey());
}

DesktopSupportBundleContents DesktopPlayerComponent::Impl::buildSupportBundleContents()
{
    DesktopSupportBundleContents contents;
    contents.diagnosticSummary = buildDiagnosticSummaryJson();
    contents.audioMidiStatus = buildAudioMidiStatusJson();
    contents.undoHistory = buildUndoHistoryJson();

    // With the switch off the history is not even asked for. An answer that is not an object is
    // replaced by a placeholder, which is told the switch's state so that "left out" and "not
    // available" can be told apart.
    const auto history = isMcpHistoryIncluded() && diagnosticsSources.toolCallHistory != nullptr
                             ? diagnosticsSources.toolCallHistory()
                             : juce::var();
    contents.mcpToolCalls = history.isObject() ? history : makeMcpHistoryPlaceholderJson (isMcpHistoryIncluded());

    // The report is fetched once, so the summary and the log file below come from the same scan;
    // calling the member buildVstScanSummaryJson would fetch a second one.
    const auto scan = pluginScanReport();
    contents.vstScanSummary = qo::desktop::buildVstScanSummaryJson (scan, diagnostics.getPathHashKey());
    contents.extraFiles.emplace_back (scan.scanLogFile, "vst/plugin-scan.log");

    contents.homeFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // The service key and the tool server's token are collected as texts no bundle may show. A new
    // secret that could turn up in a log or report has to be added to this list as well.
    if (auto* settings = applicationProperties.getUserSettings())
        contents.secretTexts.add (settings->getValue (stemServiceKeyKey).trim());

    if (diagnosticsSources.toolServerToken != nullptr)
        contents.secretTexts.add (diagnosticsSources.toolServerToken());

    // A key that was never stored comes in as an empty text; it is dropped so that the list holds
    // real secrets alone.
    contents.secretTexts.removeEmptyStrings();
    return contents;
}

juce::var DesktopPlayerComponent::Impl::exportSupportBundleJson()
{
    const auto bundle = diagnostics.exportSupportBundle (buildSupportBundleContents());
    // Success is judged by the file being there, and "error" is added only on failure. Unlike the
    // export from the settings page, this one does not open a file browser.
    const auto exported = bundle.existsAsFile();

    auto* answer = new juce::DynamicObject();
    answer->setProperty ("ok", exported);
    answer->setProperty ("reportId", reportId());
    answer->setProperty ("bundle", describeFileJson (bundle));

    if (! exported)
        answer->setProperty ("error", "Support bundle export failed");

    return juce::var (answer);
}

juce::var DesktopPlayerComponent::Impl::getDiagnosticsStatusJson()
{
    auto* status = new juce::DynamicObject();
    status->setProperty ("ok", true);
    status->setProperty ("previousSessionDidNotExitCleanly", diagnostics.didPreviousSessionExitUncleanly());
    status->setProperty ("reportId", reportId());
    status->setProperty ("safeModeRequested", diagnostics.isSafeModeRequested());
    status->setProperty ("includeProjectPaths", isProjectPathsIncluded());
    status->setProperty ("includeMcpHistory", isMcpHistoryIncluded());
    status->setProperty ("logsDirectory", diagnostics.getLogsDirectory().getFullPathName());
    status->setProperty ("supportDirectory", diagnostics.getSupportDirectory().getFullPathName());
    status->setProperty ("currentLog", describeFileJson (diagnostics.getCurrentLog()));
    status->setProperty ("previousLog", describeFileJson (diagnostics.getPreviousLog()));
    status->setProperty ("sessionArchiveLog", describeFileJson (diagnostics.getSessionArchiveLog()));
    status->setProperty ("currentSessionMarker", describeFileJson (diagnostics.getCurrentSessionMarker()));
    status->setProperty ("previousUncleanSessionMarker",
                         describeFileJson (diagnostics.getPreviousUncleanSessionMarker()));
    status->setProperty ("diagnosticSessionCount", diagnostics.listSessionMarkers().size());
    status->setProperty ("supportBundleCount", diagnostics.listSupportBundles().size());
    return juce::var (status);
}

juce::var DesktopPlayerComponent::Impl::listDiagnosticSessionsJson()
{
    const auto describeAll = [] (const juce::Array<juce::File>& files)
    {
        juce::Array<juce::var> described;

        for (const auto& file : files)
            described.add (describeFileJson (file));

        return described;
    };

    auto* lists = new juce::DynamicObject();
    lists->setProperty ("ok", true);
    lists->setProperty ("sessions", describeAll (diagnostics.listSessionMarkers()));
    lists->setProperty ("supportBundles", describeAll (diagnostics.listSupportBundles()));
    return juce::var (lists);
}

juce::var DesktopPlayerComponent::Impl::requestSafeModeJson()
{
    diagnostics.requestSafeMode();

    auto* answer = new juce::DynamicObject();
    answer->setProperty ("ok", true);
    answer->setProperty ("reportId", reportId());
    // Read back after the request, so the answer shows the state the service now holds.
    answer->setProperty ("safeModeRequested", diagnostics.isSafeModeRequested());
    return juce::var (answer);
}

juce::var DesktopPlayerComponent::Impl::getLastCrashSummaryJson()
{
    auto summary = describeSessionMarkerJson (diagnostics.getPreviousUncleanSessionMarker());
    // The var shares its object, so the property added here is part of the returned summary. This
    // relies on describeSessionMarkerJson returning an object, as getDynamicObject gives null for
    // any other kind of var.
    summary.getDynamicObject()->setProperty ("ok", true);
    return summary;
}

juce::var DesktopPlayerComponent::Impl::clearOldDiagnosticsJson()
{
    const auto removed = diagnostics.clearOldDiagnostics();
    refreshDiagnosticsSettings();

    return makeJsonObject ({{"ok", true}, {"removedFileCount", removed}});
}

//==============================================================================
bool DesktopPlayerComponent::Impl::isProjectPathsIncluded() const
{
    auto* settings = applicationProperties.getUserSettings();
    return settings != nullptr && settings->getBoolValue (includeProjectPathsKey, false);
}

bool DesktopPlayerComponent::Impl::isMcpHistoryIncluded() const
{
    auto* settings = applicationProperties.getUserSettings();
    // Anything but a stored "0" counts as on, including a missing value or missing settings.
    return settings == nullptr || settings->getValue (includeMcpHistoryKey, "1") != "0";
}

// The bool result is there to fit the function type the undo step takes. Undo steps should come
// through here too, so that the file and the settings page change together.
bool DesktopPlayerComponent::Impl::applyDiagnosticProjectPaths (bool include)
{
    storeSwitch (applicationProperties, includeProjectPathsKey, include);
    refreshDiagnosticsSettings();
    return true;
}

bool DesktopPlayerComponent::Impl::applyDiagnosticMcpHistory (bool include)
{
    storeSwitch (applicationProperties, includeMcpHistoryKey, include);
    refreshDiagnosticsSettings();
    return true;
}

// The old value is read before anything is applied; choosing the value already in force therefore
// records no step.
void DesktopPlayerComponent::Impl::recordDiagnosticProjectPathsChange (bool include)
{
    recordSwitchChange (
        undoHistory, isProjectPathsIncluded(), include,
        [this] (bool value) { return applyDiagnosticProjectPaths (value); }, "project paths");
}

void DesktopPlayerComponent::Impl::recordDiagnosticMcpHistoryChange (bool include)
{
    recordSwitchChange (
        undoHistory, isMcpHistoryIncluded(), include, [this] (bool value) { return applyDiagnosticMcpHistory (value); },
        "MCP history");
}

void DesktopPlayerComponent::Impl::refreshDiagnosticsSettings()
{
    diagnosticsPage.includeProjectPaths = isProjectPathsIncluded();
    diagnosticsPage.includeMcpHistory = isMcpHistoryIncluded();
    // This replaces whatever the status line said, such as an export result. A caller that wants
    // its own message to stay must set it after this call.
    diagnosticsPage.statusText = "Logs: " + diagnostics.getLogsDirectory().getFullPathName() +
                                 "\nSupport: " + diagnostics.getSupportDirectory().getFullPathName();

    if (onDiagnosticsPageChanged != nullptr)
        onDiagnosticsPageChanged();
}

void DesktopPlayerComponent::Impl::exportSupportBundleFromSettings()
{
    const auto bundle = diagnostics.exportSupportBundle (buildSupportBundleContents());

    if (bundle.existsAsFile())
    {
        // The text is set before the callback, so a page that reads it during the call finds the
        // new message.
        diagnosticsPage.statusText = "Support bundle exported: " + bundle.getFileName();

        if (onDiagnosticsPageChanged != nullptr)
            onDiagnosticsPageChanged();

        revealToUser (bundle);
        return;
    }

    diagnosticsPage.statusText = "Support bundle export failed.";

    if (onDiagnosticsPageChanged != nullptr)
        onDiagnosticsPageChanged();
}

void DesktopPlayerComponent::Impl::clearOldDiagnosticsFromSettings()
{
    const auto removed = diagnostics.clearOldDiagnostics();
    // The page is notified directly, because refreshDiagnosticsSettings would overwrite the count
    // with the folder paths.
    diagnosticsPage.statusText = "Old diagnostics cleared: " + juce::String (removed) + " files removed.";

    if (onDiagnosticsPageChanged != nullptr)
        onDiagnosticsPageChanged();
}

// The optional source takes the place of the system's file browser, for surroundings where none
// should open; otherwise JUCE's own File method is called, not this one again.
void DesktopPlayerComponent::Impl::revealToUser (const juce::File& file)
{
    if (diagnosticsSources.revealToUser != nullptr)
        diagnosticsSources.revealToUser (file);
    else
        file.revealToUser();
}

void DesktopPlayerComponent::Impl::openLogsFolder()
{
    revealToUser (diagnostics.getLogsDirectory());

    if (crashRecoveryOverlay != nullptr)
        crashRecoveryOverlay->setStatusText ("LOGS FOLDER OPENED");
}

void DesktopPlayerComponent::Impl::showCrashRecoveryOverlayIfNeeded()
{
    if (! diagnostics.didPreviousSessionExitUncleanly() || crashRecoveryOverlay == nullptr)
        return;

    // The window may have been laid out since installation, so the overlay is fitted again before
    // it shows.
    crashRecoveryOverlay->setBounds (getLocalBounds());
    crashRecoveryOverlay->show (
        reportId(), diagnostics.getPreviousUncleanSessionMarker().getFullPathName(),
        [this]
        {
            // The contents are built when the button is used, not when the overlay appears, so the
            // bundle holds the state of that moment. A failure leaves the overlay open with a
            // message, and the user can try again.
            const auto bundle = diagnostics.exportSupportBundle (buildSupportBundleContents());

            if (! bundle.existsAsFile())
            {
                crashRecoveryOverlay->setStatusText ("SUPPORT BUNDLE EXPORT FAILED");
                return;
            }

            crashRecoveryOverlay->setStatusText ("SUPPORT BUNDLE EXPORTED: " + bundle.getFileName());
            revealToUser (bundle);
        },
        [this] { openLogsFolder(); },
        [this]
        {
            juce::SystemClipboard::copyTextToClipboard (reportId());
            crashRecoveryOverlay->setStatusText ("REPORT ID COPIED");
        },
        [this]
        {
            // This is the one choice here that dismisses the overlay; the other three leave it
            // open and report in its status text.
            diagnostics.requestSafeMode();
            crashRecoveryOverlay->dismiss();
        });
}

} // namespace qo::desktop
