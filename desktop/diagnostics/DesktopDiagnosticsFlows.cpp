/*
 * Gathers state from the session, the engine, the devices and the settings file and turns it into
 * status snapshots, JSON documents and support bundle contents, which go to the diagnostics
 * service or back to the caller. Most figures are read afresh at each call; the data kept between
 * calls is the MIDI port lists and the page record. The two privacy switches live in the settings
 * file, and the page record is refilled from there. The crash prompt exists only between install
 * and remove, and remove must run while the player and the status provider still exist, since both
 * are given references into this object.
 */
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"

#include "audio/devices/MidiDevicePorts.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/overlays/DesktopCrashRecoveryOverlay.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/undo/DesktopSettingUndoAction.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "runtime/PerformanceStatusProvider.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{
namespace
{
    // These keys name values in the user's settings file. Renaming one loses the stored choice,
    // and the switch falls back to its default: paths left out, tool-call history included.
    const char* const includeProjectPathsKey = "desktop.diagnostics.includeProjectPaths";
    const char* const includeMcpHistoryKey = "desktop.diagnostics.includeMcpHistory";
    /** The stem-separation service's key, which no bundle may show. */
    const char* const stemServiceKeyKey = "desktop.aiStems.lalalLicenseKey";
    constexpr int maximumUndoNamesInBundle = 100;

    /** Stores a switch and saves the settings file; without one, nothing is stored. */
    void storeSwitch (juce::ApplicationProperties& properties, const char* key, bool include)
    {
        if (auto* settings = properties.getUserSettings())
        {
            // JUCE stores a bool as the text "1" or "0"; isMcpHistoryIncluded compares against
            // that "0".
            settings->setValue (key, include);
            DesktopSettingsStore::saveIfNeeded (properties);
        }
    }

    /** Applies a switch's new value and records it as one step ("Enable diagnostic <subject> in
        support bundle", or "Disable ..."); an unchanged value does nothing. */
    void recordSwitchChange (DesktopUndoHistory& history, bool before, bool include,
                             const std::function<bool (bool)>& apply, const char* subject)
    {
        // The caller reads `before` ahead of this call, so the undo step knows the value to go
        // back to. With before false and include true the step is named "Enable diagnostic project
        // paths in support bundle"; a second call with true stops here and adds no empty step.
        if (include == before)
            return;

        apply (include);
        // The step keeps its own copy of `apply`, which captures the flows object, so it may be
        // undone or redone only while that object lives.
        history.perform (
            std::make_unique<DesktopBooleanSettingUndoAction> (apply, before, include),
            juce::String (include ? "Enable" : "Disable") + " diagnostic " + subject + " in support bundle", true);
    }
} // namespace

// The controller's side of context.service. Everything here runs on the message thread; the
// status provider's builder runs on its reader's thread, which is the message thread too
// (the main window's status display).

DesktopDiagnosticsFlows::DesktopDiagnosticsFlows (Context contextToUse)
    : context (std::move (contextToUse))
{
}

DesktopDiagnosticsFlows::~DesktopDiagnosticsFlows()
{
    // Harmless after an earlier call to remove: the provider is cleared again and the overlay is
    // already null.
    remove();
}

void DesktopDiagnosticsFlows::install()
{
    // The overlay comes first because the last step below shows it. addChildComponent leaves it
    // invisible, so after a clean previous run it stays hidden.
    crashRecoveryOverlay = std::make_unique<DesktopCrashRecoveryOverlay> (context.theme);
    context.player.addChildComponent (*crashRecoveryOverlay);
    crashRecoveryOverlay->setBounds (context.player.getLocalBounds());

    context.statusProvider.setSnapshotProvider ([this] { return buildPerformanceStatusSnapshot(); });
    refreshDiagnosticsSettings();
    // The port lists must be read before the first snapshot is published, which copies them;
    // otherwise that snapshot would name no MIDI ports.
    refreshDiagnosticsMidiPorts();
    publishDiagnosticsSnapshot();
    showCrashRecoveryOverlayIfNeeded();
}

void DesktopDiagnosticsFlows::remove()
{
    // The builder captures `this` and reads the engine and the devices, so it goes first, while
    // all of them are still there to be read.
    context.statusProvider.setSnapshotProvider ({});

    if (crashRecoveryOverlay != nullptr)
        context.player.removeChildComponent (crashRecoveryOverlay.get());

    crashRecoveryOverlay.reset();
}

void DesktopDiagnosticsFlows::playerResized()
{
    // The overlay is null before install and after remove, and the player may be resized at either
    // time.
    if (crashRecoveryOverlay != nullptr)
        crashRecoveryOverlay->setBounds (context.player.getLocalBounds());
}

void DesktopDiagnosticsFlows::notifyPageChanged()
{
    // The callback is optional. Callers change the page record first and notify last, so a
    // listener that reads getPageState sees the new values.
    if (onPageChanged != nullptr)
        onPageChanged();
}

juce::String DesktopDiagnosticsFlows::reportId() const
{
    // The id belongs to the previous run, not to this one, because reports are about the session
    // that ended. A run with no known predecessor gives "unknown", so the field is never blank.
    const auto& id = context.service.getPreviousSessionId();
    return id.isNotEmpty() ? id : juce::String ("unknown");
}

juce::String DesktopDiagnosticsFlows::describeAudioDevice()
{
    // The qualified name is needed: inside the class the member of the same name hides the free
    // function. The device pointer is null while no device is open.
    return qo::desktop::describeAudioDevice (context.deviceManager.getCurrentAudioDevice(),
                                             context.deviceCoordinator.getStatus());
}

void DesktopDiagnosticsFlows::refreshDiagnosticsMidiPorts()
{
    // Listing the ports asks the platform's MIDI system each time: too much for a snapshot
    // taken every 2 s, so the snapshots reuse this list.
    auto& ports = context.deviceCoordinator.getStore().getMidiPorts();
    // Both lists are replaced whole, so ports that have gone away drop out.
    midiInputs = describeMidiPorts (ports.availableInputs());
    midiOutputs = describeMidiPorts (ports.availableOutputs());
}

void DesktopDiagnosticsFlows::publishDiagnosticsSnapshot()
{
    DesktopDiagnosticsSnapshot snapshot;
    snapshot.device = describeAudioDevice();
    snapshot.midiInputs = midiInputs;
    snapshot.midiOutputs = midiOutputs;

    // Trimming first makes a name of only spaces count as missing, so it is published as
    // "unknown".
    const auto name = juce::String::fromUTF8 (context.session.getProjectName().c_str()).trim();
    snapshot.lastProjectName = name.isNotEmpty() ? name : juce::String ("unknown");
    snapshot.lastProjectFingerprint =
        projectFingerprint (context.session.getProjectLocation(), context.service.getPathHashKey());
    snapshot.workspaceMode = workspaceModeName (context.currentPage());

    // One flag covers renders and exports. It is loaded once and copied, so the two fields cannot
    // disagree even if it changes in between.
    snapshot.renderActive = context.renderInProgress.load();
    snapshot.exportActive = snapshot.renderActive;
    snapshot.recordingActive =
        context.session.getTransportState() == runtime::ProjectSession::TransportState::recording;

    copyEngineFiguresIntoSnapshot (context.engine.getPerformanceStats(), snapshot);
    // The snapshot is complete here and is moved away, so any new field has to be filled above
    // this line.
    context.service.updateStatusSnapshot (std::move (snapshot));
}

runtime::PerformanceStatusSnapshot DesktopDiagnosticsFlows::buildPerformanceStatusSnapshot()
{
    // Reads the live figures at each call instead of the published snapshot. The status provider
    // calls this through the lambda set in install, until remove clears it.
    return makePerformanceStatusSnapshot (context.deviceCoordinator.getStatus(),
                                          context.deviceManager.getCurrentAudioDevice(),
                                          context.engine.getPerformanceStats());
}

juce::var DesktopDiagnosticsFlows::buildDiagnosticSummaryJson()
{
    auto* application = juce::JUCEApplicationBase::getInstance();
    // A missing source and a stopped server both read as 0, and mcpServerRunning below is derived
    // from that: port 0 gives false, port 5000 gives true.
    const auto port = sources.toolServerPort != nullptr ? sources.toolServerPort() : 0;
    const auto includePaths = isProjectPathsIncluded();

    // The returned var takes ownership of this reference-counted object. Until then nothing owns
    // it, so an early return added in between would leak it.
    auto* summary = new juce::DynamicObject();
    summary->setProperty ("schemaVersion", 1);
    summary->setProperty ("generatedAt", juce::Time::getCurrentTime().toISO8601 (true));
    // getInstance is null when no JUCE application object runs, as in a console test program,
    // hence the fallbacks here and for the version.
    summary->setProperty ("applicationName",
                          application != nullptr ? application->getApplicationName() : juce::String ("QO Studio"));
    summary->setProperty ("applicationVersion",
                          application != nullptr ? application->getApplicationVersion() : juce::String());
    summary->setProperty ("desktopHeaderBuildVersion", context.service.getDesktopHeaderBuildVersion());
    summary->setProperty ("buildConfiguration", "Release");
    summary->setProperty ("os", juce::SystemStats::getOperatingSystemName());
    summary->setProperty ("juceVersion", juce::SystemStats::getJUCEVersion());
    summary->setProperty ("reportId", reportId());
    summary->setProperty ("previousSessionDidNotExitCleanly", context.service.didPreviousSessionExitUncleanly());
    summary->setProperty ("safeModeRequested", context.service.isSafeModeRequested());
    summary->setProperty ("workspaceMode", workspaceModeName (context.currentPage()));
    summary->setProperty ("modelGeneration", (juce::int64)context.session.getModelGeneration());
    summary->setProperty ("projectName", juce::String::fromUTF8 (context.session.getProjectName().c_str()).trim());
    summary->setProperty ("projectFingerprint",
                          projectFingerprint (context.session.getProjectLocation(), context.service.getPathHashKey()));
    // Only the full path depends on the switch; the project's name and fingerprint are written
    // either way. This flag tells a reader why projectPath may be absent.
    summary->setProperty ("projectPathIncluded", includePaths);

    if (includePaths)
        summary->setProperty ("projectPath", context.session.getProjectLocation().getFullPathName());

    summary->setProperty ("renderActive", context.renderInProgress.load());
    summary->setProperty ("recordingActive",
                          context.session.getTransportState() == runtime::ProjectSession::TransportState::recording);
    summary->setProperty ("mcpServerRunning", port > 0);
    summary->setProperty ("mcpPort", port);
    summary->setProperty ("mcpHistoryIncluded", isMcpHistoryIncluded());
    summary->setProperty ("privacyPolicy", makeSupportBundlePrivacyPolicyJson());
    return juce::var (summary);
}

juce::var DesktopDiagnosticsFlows::buildAudioMidiStatusJson()
{
    const auto status = context.deviceCoordinator.getStatus();

    auto* coordinator = new juce::DynamicObject();
    coordinator->setProperty ("state", status.state);
    coordinator->setProperty ("reason", status.reason);
    coordinator->setProperty ("error", status.error);

    // The ports are listed afresh here, not taken from the kept lists. A report is built on
    // request, so the cost is small beside having the current ports.
    auto& ports = context.deviceCoordinator.getStore().getMidiPorts();

    auto* document = new juce::DynamicObject();
    document->setProperty ("schemaVersion", 1);
    document->setProperty ("audioDevice", describeAudioDevice());
    document->setProperty ("safeAudioDeviceCoordinator", juce::var (coordinator));
    document->setProperty ("audioPerformance", audioPerformanceToJson (context.engine.getPerformanceStats()));
    document->setProperty ("midiInputs", toVarArray (describeMidiPorts (ports.availableInputs())));
    document->setProperty ("midiOutputs", toVarArray (describeMidiPorts (ports.availableOutputs())));
    return juce::var (document);
}

juce::var DesktopDiagnosticsFlows::buildUndoHistoryJson() const
{
    juce::Array<juce::var> names;

    // Names arrive newest first, so the limit drops the oldest: of 130 steps the newest 100 are
    // kept and the last 30 skipped.
    for (const auto& name : context.undoHistory.getUndoStepNamesNewestFirst())
        if (names.size() < maximumUndoNamesInBundle)
            names.add (name);

    auto* document = new juce::DynamicObject();
    document->setProperty ("schemaVersion", 1);
    document->setProperty ("entriesNewestFirst", names);
    return juce::var (document);
}

PluginScanReport DesktopDiagnosticsFlows::pluginScanReport()
{
    // Without a plug-in host the default report stands in, so callers need no check of their own.
    return sources.pluginScanReport != nullptr ? sources.pluginScanReport() : PluginScanReport{};
}

juce::var DesktopDiagnosticsFlows::buildVstScanSummaryJson()
{
    return qo::desktop::buildVstScanSummaryJson (pluginScanReport(), context.service.getPathHashKey());
}

DesktopSupportBundleContents DesktopDiagnosticsFlows::buildSupportBundleContents()
{
    DesktopSupportBundleContents contents;
    contents.diagnosticSummary = buildDiagnosticSummaryJson();
    contents.audioMidiStatus = buildAudioMidiStatusJson();
    contents.undoHistory = buildUndoHistoryJson();

    // With the switch off the history source is not even called, so no tool calls are read for the
    // bundle.
    const auto history =
        isMcpHistoryIncluded() && sources.toolCallHistory != nullptr ? sources.toolCallHistory() : juce::var();
    // Anything but an object, such as the void value of a service with nothing to give, is
    // replaced by a placeholder. The switch is passed along so that the placeholder can tell "left
    // out" from "none available".
    contents.mcpToolCalls = history.isObject() ? history : makeMcpHistoryPlaceholderJson (isMcpHistoryIncluded());

    // The report is fetched once, so the summary and the log file added below come from the same
    // state of the host.
    const auto scan = pluginScanReport();
    contents.vstScanSummary = qo::desktop::buildVstScanSummaryJson (scan, context.service.getPathHashKey());
    contents.extraFiles.emplace_back (scan.scanLogFile, "vst/plugin-scan.log");

    contents.homeFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // The texts gathered here are the ones the bundle must not show. A new credential kept in the
    // settings or handed out by a source has to be added here as well.
    if (auto* settings = context.properties.getUserSettings())
        contents.secretTexts.add (settings->getValue (stemServiceKeyKey).trim());

    if (sources.toolServerToken != nullptr)
        contents.secretTexts.add (sources.toolServerToken());

    // A key that was never stored reads as an empty string, which is no secret to look for, so it
    // is dropped.
    contents.secretTexts.removeEmptyStrings();
    return contents;
}

juce::var DesktopDiagnosticsFlows::exportSupportBundleJson()
{
    const auto bundle = context.service.exportSupportBundle (buildSupportBundleContents());
    // The export reports failure through its file: success means that the returned file exists on
    // disk. The answer describes the file in both cases and adds an error text only on failure.
    const auto exported = bundle.existsAsFile();

    auto* answer = new juce::DynamicObject();
    answer->setProperty ("ok", exported);
    answer->setProperty ("reportId", reportId());
    answer->setProperty ("bundle", describeFileJson (bundle));

    if (! exported)
        answer->setProperty ("error", "Support bundle export failed");

    return juce::var (answer);
}

juce::var DesktopDiagnosticsFlows::getDiagnosticsStatusJson()
{
    auto* status = new juce::DynamicObject();
    status->setProperty ("ok", true);
    status->setProperty ("previousSessionDidNotExitCleanly", context.service.didPreviousSessionExitUncleanly());
    status->setProperty ("reportId", reportId());
    status->setProperty ("safeModeRequested", context.service.isSafeModeRequested());
    status->setProperty ("includeProjectPaths", isProjectPathsIncluded());
    status->setProperty ("includeMcpHistory", isMcpHistoryIncluded());
    status->setProperty ("logsDirectory", context.service.getLogsDirectory().getFullPathName());
    status->setProperty ("supportDirectory", context.service.getSupportDirectory().getFullPathName());
    status->setProperty ("currentLog", describeFileJson (context.service.getCurrentLog()));
    status->setProperty ("previousLog", describeFileJson (context.service.getPreviousLog()));
    status->setProperty ("sessionArchiveLog", describeFileJson (context.service.getSessionArchiveLog()));
    status->setProperty ("currentSessionMarker", describeFileJson (context.service.getCurrentSessionMarker()));
    status->setProperty ("previousUncleanSessionMarker",
                         describeFileJson (context.service.getPreviousUncleanSessionMarker()));
    status->setProperty ("diagnosticSessionCount", context.service.listSessionMarkers().size());
    status->setProperty ("supportBundleCount", context.service.listSupportBundles().size());
    return juce::var (status);
}

juce::var DesktopDiagnosticsFlows::listDiagnosticSessionsJson()
{
    // Shared by both lists, so sessions and bundles have entries of the same shape; an empty list
    // gives an empty array, not a missing property.
    const auto describeAll = [] (const juce::Array<juce::File>& files)
    {
        juce::Array<juce::var> described;

        for (const auto& file : files)
            described.add (describeFileJson (file));

        return described;
    };

    auto* lists = new juce::DynamicObject();
    lists->setProperty ("ok", true);
    lists->setProperty ("sessions", describeAll (context.service.listSessionMarkers()));
    lists->setProperty ("supportBundles", describeAll (context.service.listSupportBundles()));
    return juce::var (lists);
}

juce::var DesktopDiagnosticsFlows::requestSafeModeJson()
{
    context.service.requestSafeMode();

    auto* answer = new juce::DynamicObject();
    answer->setProperty ("ok", true);
    answer->setProperty ("reportId", reportId());
    // Read back from the service after the request, so the answer shows the state that resulted.
    answer->setProperty ("safeModeRequested", context.service.isSafeModeRequested());
    return juce::var (answer);
}

juce::var DesktopDiagnosticsFlows::getLastCrashSummaryJson()
{
    auto summary = describeSessionMarkerJson (context.service.getPreviousUncleanSessionMarker());
    // This needs describeSessionMarkerJson to return an object even when there is no marker, as
    // getDynamicObject is null for any other var. The var shares the object, so properties set
    // here appear in the returned summary.
    summary.getDynamicObject()->setProperty ("ok", true);
    summary.getDynamicObject()->setProperty ("reportId", reportId());
    return summary;
}

juce::var DesktopDiagnosticsFlows::clearOldDiagnosticsJson()
{
    const auto removed = context.service.clearOldDiagnostics();
    // Puts the folder lines back as the page's status text, replacing any earlier message. The
    // settings button's version writes the removed count there instead.
    refreshDiagnosticsSettings();

    return makeJsonObject ({{"ok", true}, {"removedFileCount", removed}});
}

//==============================================================================
bool DesktopDiagnosticsFlows::isProjectPathsIncluded() const
{
    auto* settings = context.properties.getUserSettings();
    // Paths are private, so they are left out unless the switch was stored as on; a missing
    // settings file or key also means off.
    return settings != nullptr && settings->getBoolValue (includeProjectPathsKey, false);
}

bool DesktopDiagnosticsFlows::isMcpHistoryIncluded() const
{
    auto* settings = context.properties.getUserSettings();
    // On by default, the reverse of the path switch: no settings file, no stored value or any text
    // other than "0" counts as included.
    return settings == nullptr || settings->getValue (includeMcpHistoryKey, "1") != "0";
}

bool DesktopDiagnosticsFlows::applyDiagnosticProjectPaths (bool include)
{
    storeSwitch (context.properties, includeProjectPathsKey, include);
    // The page is refilled from the settings file, not from `include`, so it shows what was really
    // stored. An undo step runs through here too, which keeps the page in step with it.
    refreshDiagnosticsSettings();
    return true;
}

bool DesktopDiagnosticsFlows::applyDiagnosticMcpHistory (bool include)
{
    storeSwitch (context.properties, includeMcpHistoryKey, include);
    refreshDiagnosticsSettings();
    return true;
}

void DesktopDiagnosticsFlows::recordDiagnosticProjectPathsChange (bool include)
{
    recordSwitchChange (
        context.undoHistory, isProjectPathsIncluded(), include,
        [this] (bool value) { return applyDiagnosticProjectPaths (value); }, "project paths");
}

void DesktopDiagnosticsFlows::recordDiagnosticMcpHistoryChange (bool include)
{
    // The current value is read as an argument, before the helper applies the new one; read
    // afterwards, both would be equal and no step would be recorded.
    recordSwitchChange (
        context.undoHistory, isMcpHistoryIncluded(), include,
        [this] (bool value) { return applyDiagnosticMcpHistory (value); }, "MCP history");
}

void DesktopDiagnosticsFlows::refreshDiagnosticsSettings()
{
    page.includeProjectPaths = isProjectPathsIncluded();
    page.includeMcpHistory = isMcpHistoryIncluded();
    // This overwrites the result text of an earlier export or clearing, so code that wants to show
    // a result must set it after calling this.
    page.statusText = "Logs: " + context.service.getLogsDirectory().getFullPathName() +
                      "\nSupport: " + context.service.getSupportDirectory().getFullPathName();

    notifyPageChanged();
}

void DesktopDiagnosticsFlows::exportSupportBundleFromSettings()
{
    const auto bundle = context.service.exportSupportBundle (buildSupportBundleContents());

    if (bundle.existsAsFile())
    {
        page.statusText = "Support bundle exported: " + bundle.getFileName();

        // The page is told before the file browser opens, so the result is already in place when
        // the user comes back.
        notifyPageChanged();

        revealToUser (bundle);
        // Without this return the failure text below would replace the success message.
        return;
    }

    page.statusText = "Support bundle export failed.";

    notifyPageChanged();
}

void DesktopDiagnosticsFlows::clearOldDiagnosticsFromSettings()
{
    const auto removed = context.service.clearOldDiagnostics();
    page.statusText = "Old diagnostics cleared: " + juce::String (removed) + " files removed.";

    notifyPageChanged();
}

void DesktopDiagnosticsFlows::revealToUser (const juce::File& file)
{
    // An installed source replaces the system's file browser completely; JUCE's own reveal runs
    // only when there is none.
    if (sources.revealToUser != nullptr)
        sources.revealToUser (file);
    else
        file.revealToUser();
}

void DesktopDiagnosticsFlows::openLogsFolder()
{
    revealToUser (context.service.getLogsDirectory());

    // The logs folder can also be opened with no prompt present, so the overlay is checked before
    // it gets the message.
    if (crashRecoveryOverlay != nullptr)
        crashRecoveryOverlay->setStatusText ("LOGS FOLDER OPENED");
}

void DesktopDiagnosticsFlows::showCrashRecoveryOverlayIfNeeded()
{
    // Needs both an unclean previous run and an overlay, so a call before install or after remove
    // does nothing.
    if (! context.service.didPreviousSessionExitUncleanly() || crashRecoveryOverlay == nullptr)
        return;

    crashRecoveryOverlay->setBounds (context.player.getLocalBounds());
    // The callbacks run later, when the user presses a button, and use the overlay without a null
    // check. They must not be called once remove has destroyed it.
    crashRecoveryOverlay->show (
        reportId(), context.service.getPreviousUncleanSessionMarker().getFullPathName(),
        [this]
        {
            // The contents are built at the press, not when the prompt appears, so they hold the
            // state and the privacy switches of that moment.
            const auto bundle = context.service.exportSupportBundle (buildSupportBundleContents());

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
            // The request is made before the prompt is dismissed. This is the only one of the four
            // actions here that closes it; the others leave it open and show a status text.
            context.service.requestSafeMode();
            crashRecoveryOverlay->dismiss();
        });
}

} // namespace qo::desktop
