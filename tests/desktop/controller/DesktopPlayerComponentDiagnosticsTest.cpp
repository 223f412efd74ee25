/*
 * Checks the diagnostics flows of the controller end to end: support bundles, the summary and its
 * privacy switches, the crash prompt, and what the tool service can read or clear. A test normally
 * starts the diagnostics service, then opens the controller, then exports or builds documents and
 * reads them back from the zip, the session marker or the page state. A crash is staged by ending
 * one run with an unclean marker and starting a second run in the same folders. Revealed files and
 * page repaints are recorded in the fixture, so no file window has to open.
 */
#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/overlays/DesktopCrashRecoveryOverlay.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

namespace qo::desktop::test
{
namespace desktop_player_component_diagnostics_test
{
    // Keeps the order in which the zip lists its entries, so a caller can compare the order of the
    // bundle's files as well as their names.
    juce::StringArray bundleEntryNames (const juce::File& bundle)
    {
        juce::StringArray names;
        juce::ZipFile zip (bundle);

        for (int index = 0; index < zip.getNumEntries(); ++index)
            names.add (zip.getEntry (index)->filename);

        return names;
    }

    // Gives a void var when the bundle has no such entry, because the index is then -1 and no
    // stream is made, and also when the text is not valid JSON. A wrong name therefore shows up as
    // failed expectations on the fields, not as a crash. The zip is declared before the stream so
    // that it outlives it.
    juce::var bundleDocument (const juce::File& bundle, const juce::String& name)
    {
        juce::ZipFile zip (bundle);
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (zip.getIndexOfFileName (name)));
        return stream != nullptr ? juce::JSON::parse (stream->readEntireStreamAsString()) : juce::var();
    }

    // Adds a diagnostics service that a test starts itself, so that a test can also run without
    // one, and lists of what the flows asked the desktop to do.
    struct DiagnosticsController : ControllerFixture
    {
        ~DiagnosticsController() override
        {
            // The controller goes first, so that whatever it still reports while closing finds the
            // service running. crashRun keeps the same order.
            player.reset();
            diagnostics.shutdown();
        }

        // Call it before open(), so the controller finds a running service, and again after
        // crashRun() to begin the next run.
        void startDiagnostics() { diagnostics.start ({"QO Studio", "0.2.1", "0.2.100", {}}); }

        /** Ends the run as a crash does: its marker not clean, its process gone. */
        juce::String crashRun()
        {
            // The id and the marker are read while the run is still going, since the shutdown
            // below ends the session they belong to. The marker's text from that moment is written
            // back after the shutdown, replacing whatever the shutdown left there. With processId
            // 0 the marker names no living process; the real id would be that of this test, which
            // is still running.
            const auto id = diagnostics.getSessionId();
            const auto marker = diagnostics.getCurrentSessionMarker();
            auto parsed = juce::JSON::parse (marker.loadFileAsString());
            parsed.getDynamicObject()->setProperty ("processId", 0);
            player.reset();
            diagnostics.shutdown();
            marker.replaceWithText (juce::JSON::toString (parsed));
            return id;
        }

        // The flows belong to the controller, so the two callbacks can be set once open() has made
        // it, and have to be set again for a second controller. Repaints during open() itself are
        // not counted.
        void openWithSeams()
        {
            open();
            controller().getDiagnosticsFlows().sources.revealToUser = [this] (const juce::File& file)
            { revealed.add (file); };
            controller().getDiagnosticsFlows().onPageChanged = [this] { ++pageRepaints; };
        }

        // Holds the revealed files and folders in call order across the whole test; nothing clears
        // it between exports.
        juce::Array<juce::File> revealed;
        int pageRepaints = 0;
    };
} // namespace desktop_player_component_diagnostics_test

using namespace desktop_player_component_diagnostics_test;

TEST_F (DiagnosticsController, FirstStartExportHoldsTheRunsFilesAndTheFiveDocumentsInOrder)
{
    startDiagnostics();
    openWithSeams();
    EXPECT_FALSE (controller().getDiagnosticsFlows().getCrashRecoveryOverlay().isVisible());

    controller().getDiagnosticsFlows().exportSupportBundleFromSettings();
    ASSERT_EQ (revealed.size(), 1);
    const auto bundle = revealed[0];

    // The bundle's name carries the first 8 characters of the session id, which ties the file to
    // the run it was exported from.
    EXPECT_EQ (bundle.getParentDirectory(), productFolder.getChildFile ("Diagnostics/bundles"));
    EXPECT_TRUE (bundle.getFileName().startsWith ("qostudio-support-" + diagnostics.getSessionId().substring (0, 8)));
    EXPECT_EQ (controller().getDiagnosticsFlows().getPageState().statusText,
               "Support bundle exported: " + bundle.getFileName());
    EXPECT_GT (pageRepaints, 0);
    // The whole list is compared, so an added, missing or moved entry fails. The log and the
    // session marker come first, then the five JSON documents.
    EXPECT_EQ (bundleEntryNames (bundle),
               juce::StringArray ({"logs/qostudio-current.log", "session.json", "diagnostic-summary.json",
                                   "audio-midi-status.json", "undo-history.json", "mcp-tool-calls.json",
                                   "vst-scan-summary.json"}));

    // MCP history on: the tool service's own history, with no call yet.
    const auto calls = bundleDocument (bundle, "mcp-tool-calls.json");
    EXPECT_EQ (static_cast<int> (calls["schemaVersion"]), 1);
    EXPECT_FALSE (calls.hasProperty ("included"));
    EXPECT_EQ (calls["entriesNewestLast"].size(), 0);

    const auto summary = bundleDocument (bundle, "diagnostic-summary.json");
    // No earlier run crashed and the project has no file yet, so both fields carry their fixed
    // words instead of an id or a hash.
    EXPECT_EQ (summary["reportId"].toString(), "unknown");
    EXPECT_EQ (summary["projectFingerprint"].toString(), "unsaved");
    EXPECT_FALSE ((bool)summary["projectPathIncluded"]);
    EXPECT_FALSE (summary.hasProperty ("projectPath"));
    EXPECT_FALSE ((bool)summary["mcpServerRunning"]);
    EXPECT_EQ (summary["privacyPolicy"]["excludedByDefault"][2].toString(), "MCP bearer token");

    const auto status = bundleDocument (bundle, "audio-midi-status.json");
    EXPECT_EQ (status["schemaVersion"].toString(), "1");
    EXPECT_TRUE (status["audioDevice"].toString().startsWith ("Speakers open=true"));
    // Compares the two fields with each other instead of with a number, since the document reports
    // deadline misses as its xruns.
    EXPECT_EQ (status["audioPerformance"]["xruns"].toString(),
               status["audioPerformance"]["callbackDeadlineMisses"].toString());

    // The status provider gives the main window the device's figures while the controller lives.
    EXPECT_EQ (statusProvider.getSnapshot().deviceName, "Speakers");
    // Destroying the controller must take its provider out of statusProvider, which lives on and
    // would otherwise call into a controller that is gone.
    player.reset();
    EXPECT_FALSE (statusProvider.hasSnapshotProvider());
}

TEST_F (DiagnosticsController, FingerprintAndPathFollowTheSaveAndTheSwitch)
{
    startDiagnostics();
    openWithSeams();
    EXPECT_EQ (diagnostics.getStatusSnapshot().lastProjectFingerprint, "unsaved");

    // Saving gives the project a location, and the fingerprint changes from "unsaved" to
    // "path-hash:" followed by lower-case hex digits.
    ASSERT_TRUE (session().saveProjectAs ("Song", &engine()).succeeded);
    const auto saved = controller().getDiagnosticsFlows().buildDiagnosticSummaryJson()["projectFingerprint"].toString();
    EXPECT_TRUE (saved.startsWith ("path-hash:")) << saved;
    EXPECT_TRUE (saved.fromFirstOccurrenceOf (":", false, false).containsOnly ("0123456789abcdef"));

    // A second save to the same location must give the same fingerprint, because it follows the
    // path and not the content or the number of saves.
    ASSERT_TRUE (session().saveProject (&engine()).succeeded);
    EXPECT_EQ (controller().getDiagnosticsFlows().buildDiagnosticSummaryJson()["projectFingerprint"].toString(), saved);

    // The marker never holds the path; the summary only with the switch on.
    controller().getDiagnosticsFlows().publishDiagnosticsSnapshot();
    EXPECT_EQ (diagnostics.getStatusSnapshot().lastProjectFingerprint, saved);
    EXPECT_EQ (diagnostics.getStatusSnapshot().lastProjectPath, "not-recorded");

    EXPECT_TRUE (controller().getDiagnosticsFlows().applyDiagnosticProjectPaths (true));
    EXPECT_TRUE (controller().getDiagnosticsFlows().getPageState().includeProjectPaths);
    const auto summary = controller().getDiagnosticsFlows().buildDiagnosticSummaryJson();
    EXPECT_TRUE ((bool)summary["projectPathIncluded"]);
    EXPECT_EQ (summary["projectPath"].toString(), session().getProjectLocation().getFullPathName());
}

TEST_F (DiagnosticsController, HistorySwitchOffWritesThePlaceholderAndOnTakesTheToolService)
{
    startDiagnostics();
    openWithSeams();
    // Stands in for the tool service with a history of one call, so an included history can be
    // told from the empty placeholder. The raw new is not a leak: the returned var takes a counted
    // reference to the object and frees it with the last copy.
    controller().getDiagnosticsFlows().sources.toolCallHistory = []
    {
        auto* history = new juce::DynamicObject();
        history->setProperty ("schemaVersion", 1);
        history->setProperty ("entriesNewestLast", juce::Array<juce::var>{"get_transport"});
        return juce::var (history);
    };

    EXPECT_TRUE (
        controller().getDiagnosticsFlows().buildSupportBundleContents().mcpToolCalls["entriesNewestLast"].size() == 1);

    controller().getDiagnosticsFlows().applyDiagnosticMcpHistory (false);
    EXPECT_FALSE (controller().getDiagnosticsFlows().isMcpHistoryIncluded());
    const auto off = controller().getDiagnosticsFlows().buildSupportBundleContents().mcpToolCalls;
    // The one-line text is compared as a whole, so the order of the properties counts too.
    // "included" appears in the placeholder and is absent from a real history.
    EXPECT_EQ (juce::JSON::toString (off, true),
               "{\"schemaVersion\": 1, \"included\": false, \"entriesNewestLast\": []}");
    EXPECT_EQ (properties.getUserSettings()->getValue ("desktop.diagnostics.includeMcpHistory"), "0");
}

TEST_F (DiagnosticsController, DeviceChecksReuseTheMidiPortsListedAtStartAndOnDeviceChanges)
{
    // Set before open(), because the ports are listed while the controller starts. The snapshot
    // writes a port as its name followed by its identifier in brackets.
    midiPorts->inputs = {{"seq-20", "Pads In"}};
    startDiagnostics();
    open();
    EXPECT_EQ (diagnostics.getStatusSnapshot().midiInputs, juce::StringArray ("Pads In [seq-20]"));

    // Two device checks ask the MIDI system nothing.
    const auto listedAtStart = midiPorts->listings;
    controller().getAudioDevices().checkAudioDeviceWatchdog();
    controller().getAudioDevices().checkAudioDeviceWatchdog();
    EXPECT_EQ (midiPorts->listings, listedAtStart);

    // A device change lists them again, and the next check carries the new list.
    midiPorts->inputs.push_back ({"seq-24", "Keys"});
    deviceManager->sendSynchronousChangeMessage();
    // Asks for more listings and not for an exact count, so a device change may list the ports
    // more than once.
    EXPECT_GT (midiPorts->listings, listedAtStart);
    controller().getAudioDevices().checkAudioDeviceWatchdog();
    EXPECT_EQ (diagnostics.getStatusSnapshot().midiInputs, juce::StringArray ({"Pads In [seq-20]", "Keys [seq-24]"}));

    // A port unplugged without any device change shows within a few checks.
    midiPorts->inputs.erase (midiPorts->inputs.begin());
    // A full round of watchdogChecksPerMidiListing checks is bound to reach a new listing,
    // wherever the count stood after the checks above.
    for (int check = 0; check < DesktopAudioDevices::watchdogChecksPerMidiListing; ++check)
        controller().getAudioDevices().checkAudioDeviceWatchdog();
    EXPECT_EQ (diagnostics.getStatusSnapshot().midiInputs, juce::StringArray ("Keys [seq-24]"));
}

TEST_F (DiagnosticsController, AfterACrashThePromptShowsOnceAndItsButtonsDoWhatTheySay)
{
    // The first run exists just to leave an unclean marker behind. The second start finds it,
    // keeps it under another name and lets the new controller show the prompt.
    startDiagnostics();
    open();
    const auto crashedId = crashRun();

    startDiagnostics();
    openWithSeams();
    auto& overlay = controller().getDiagnosticsFlows().getCrashRecoveryOverlay();
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), controller().getLocalBounds());
    // The prompt names the crashed run and not the one now running; the bundle's name and the
    // summary's reportId below follow the same id.
    EXPECT_EQ (overlay.getReportId(), crashedId);
    EXPECT_EQ (overlay.getSessionMarkerText(), diagnostics.getPreviousUncleanSessionMarker().getFullPathName());
    EXPECT_TRUE (overlay.getSessionMarkerText().contains ("previous-unclean-session-"));

    qo::test::click (overlay.getButton (DesktopCrashRecoveryOverlay::exportButton));
    ASSERT_EQ (revealed.size(), 1);
    const auto bundle = revealed[0];
    EXPECT_TRUE (bundle.getFileName().startsWith ("qostudio-support-" + crashedId.substring (0, 8) + "-"));
    EXPECT_EQ (overlay.getStatusText(), "SUPPORT BUNDLE EXPORTED: " + bundle.getFileName());
    const auto names = bundleEntryNames (bundle);
    // After a crash the bundle also holds the crash marker and the kept marker of the earlier run,
    // two entries that a bundle of a clean first start does not have.
    EXPECT_TRUE (names.contains ("crash-marker.json"));
    EXPECT_TRUE (names.contains ("sessions/" + diagnostics.getPreviousUncleanSessionMarker().getFileName()));
    EXPECT_EQ (bundleDocument (bundle, "diagnostic-summary.json")["reportId"].toString(), crashedId);

    qo::test::click (overlay.getButton (DesktopCrashRecoveryOverlay::openLogsButton));
    EXPECT_EQ (overlay.getStatusText(), "LOGS FOLDER OPENED");
    // The logs folder goes through the same reveal callback as the bundle, so it is the second
    // entry in the list.
    EXPECT_EQ (revealed[1], diagnostics.getLogsDirectory());

    // The clipboard is read here, in the process that owns it (X11 selections die with it).
    qo::test::click (overlay.getButton (DesktopCrashRecoveryOverlay::copyReportIdButton));
    EXPECT_EQ (overlay.getStatusText(), "REPORT ID COPIED");
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), crashedId);

    qo::test::click (overlay.getButton (DesktopCrashRecoveryOverlay::safeModeButton));
    EXPECT_FALSE (overlay.isVisible());
    // The request is read back from the marker file on disk as well as from the status JSON, so it
    // is shown to be written out and not just held in memory.
    EXPECT_TRUE (
        (bool)juce::JSON::parse (diagnostics.getCurrentSessionMarker().loadFileAsString())["safeModeRequested"]);
    EXPECT_TRUE ((bool)controller().getDiagnosticsFlows().getDiagnosticsStatusJson()["safeModeRequested"]);
}

TEST_F (DiagnosticsController, TheToolServiceReadsTheCrashedRunsKeptMarker)
{
    startDiagnostics();
    open();
    ASSERT_NE (controller().getMcpService(), nullptr);
    // Finding no crash is a valid answer: ok stays true while found is false, and the marker's
    // path is empty.
    const auto afterCleanStart = controller().getMcpService()->getHooks().getLastCrashSummary();
    EXPECT_EQ (juce::JSON::toString (afterCleanStart, true),
               "{\"marker\": {\"path\": \"\", \"existsAsFile\": false, \"existsAsDirectory\": false}, "
               "\"found\": false, \"ok\": true, \"reportId\": \"unknown\"}");

    const auto crashedId = crashRun();
    startDiagnostics();
    open();
    const auto summary = controller().getMcpService()->getHooks().getLastCrashSummary();
    EXPECT_EQ (summary["marker"]["path"].toString(), diagnostics.getPreviousUncleanSessionMarker().getFullPathName());
    EXPECT_TRUE ((bool)summary["found"]);
    EXPECT_EQ (summary["sessionId"].toString(), crashedId);
    // The crashed run wrote "running" into its marker while it was alive, and crashRun put that
    // text back after the shutdown, so the summary shows the state at the moment of the crash.
    EXPECT_EQ (summary["status"].toString(), "running");
    EXPECT_FALSE ((bool)summary["cleanExit"]);
    EXPECT_TRUE (summary["operations"].hasProperty ("recordingActive"));
    EXPECT_TRUE ((bool)summary["ok"]);
    EXPECT_EQ (summary["reportId"].toString(), crashedId);
}

TEST_F (DiagnosticsController, ClearingForTheToolServiceCountsTheRemovedFilesAndShowsTheFoldersAgain)
{
    startDiagnostics();
    openWithSeams();
    const auto& hooks = controller().getMcpService()->getHooks();
    ASSERT_NE (hooks.clearOldDiagnostics, nullptr);

    // Two exports in a row must give two files: the second may not replace the first, or the
    // removed count below would be 1.
    controller().getDiagnosticsFlows().exportSupportBundleFromSettings();
    controller().getDiagnosticsFlows().exportSupportBundleFromSettings();
    ASSERT_EQ (diagnostics.listSupportBundles().size(), 2);
    EXPECT_TRUE (controller().getDiagnosticsFlows().getPageState().statusText.startsWith ("Support bundle exported: "));
    const auto repaintsBefore = pageRepaints;

    EXPECT_EQ (juce::JSON::toString (hooks.clearOldDiagnostics(), true), "{\"ok\": true, \"removedFileCount\": 2}");
    EXPECT_TRUE (diagnostics.listSupportBundles().isEmpty());
    // The current log has to survive the clearing, since the line that reports the count is read
    // from it.
    EXPECT_TRUE (diagnostics.getCurrentLog().loadFileAsString().contains (
        "QO Studio diagnostics: cleared old diagnostics count=2"));
    // The export message named a bundle that has just been removed, so the status text goes back
    // to the two folders.
    EXPECT_EQ (controller().getDiagnosticsFlows().getPageState().statusText,
               "Logs: " + diagnostics.getLogsDirectory().getFullPathName() +
                   "\nSupport: " + diagnostics.getSupportDirectory().getFullPathName());
    EXPECT_GT (pageRepaints, repaintsBefore);

    // With nothing left to remove the call still succeeds and reports 0.
    EXPECT_EQ (juce::JSON::toString (hooks.clearOldDiagnostics(), true), "{\"ok\": true, \"removedFileCount\": 0}");
}

TEST_F (DiagnosticsController, WithoutARunningServiceEveryExportReportsItsFailure)
{
    // startDiagnostics() is left out on purpose, so both ways to export, from the page and as
    // JSON, run into a service that was not started.
    openWithSeams();

    controller().getDiagnosticsFlows().exportSupportBundleFromSettings();
    EXPECT_EQ (controller().getDiagnosticsFlows().getPageState().statusText, "Support bundle export failed.");
    EXPECT_TRUE (revealed.isEmpty());

    const auto answer = controller().getDiagnosticsFlows().exportSupportBundleJson();
    EXPECT_FALSE ((bool)answer["ok"]);
    EXPECT_EQ (answer["error"].toString(), "Support bundle export failed");
    EXPECT_EQ (answer["reportId"].toString(), "unknown");
}

TEST_F (DiagnosticsController, PrivacySwitchesAreUndoStepsAndAnUnchangedValueRecordsNothing)
{
    startDiagnostics();
    openWithSeams();

    // One row per privacy switch. Pointers to members let the loop below run the same steps for
    // both: pageSwitch reads the switch from the page state and record makes the change. The
    // step's name follows from initial, as a switch that starts on is first disabled.
    struct Case
    {
        bool DesktopDiagnosticsFlows::PageState::*pageSwitch;
        void (DesktopDiagnosticsFlows::*record) (bool);
        const char* key;
        bool initial;
        const char* stepName;
    };

    const Case cases[] = {
        {&DesktopDiagnosticsFlows::PageState::includeProjectPaths,
         &DesktopDiagnosticsFlows::recordDiagnosticProjectPathsChange, "desktop.diagnostics.includeProjectPaths", false,
         "Enable diagnostic project paths in support bundle"},
        {&DesktopDiagnosticsFlows::PageState::includeMcpHistory,
         &DesktopDiagnosticsFlows::recordDiagnosticMcpHistoryChange, "desktop.diagnostics.includeMcpHistory", true,
         "Disable diagnostic MCP history in support bundle"},
    };

    for (const auto& c : cases)
    {
        auto& history = controller().getUndoHistory();
        // Taken anew for each row, because the first row ends with a redo and its step is still in
        // the history when the second row starts.
        const auto stepsBefore = history.getUndoStepNamesNewestFirst().size();

        (controller().getDiagnosticsFlows().*c.record) (c.initial);
        EXPECT_EQ (history.getUndoStepNamesNewestFirst().size(), stepsBefore) << c.key;

        (controller().getDiagnosticsFlows().*c.record) (! c.initial);
        ASSERT_EQ (history.getUndoStepNamesNewestFirst().front(), c.stepName);
        // The fallback given to getBoolValue is the opposite of the expected value, here and in
        // the two reads after undo and redo. A key that was never written, or that undo simply
        // removed, would return the fallback and fail.
        EXPECT_EQ (properties.getUserSettings()->getBoolValue (c.key, c.initial), ! c.initial) << c.key;
        EXPECT_EQ (controller().getDiagnosticsFlows().getPageState().*c.pageSwitch, ! c.initial) << c.key;

        const auto repaintsBefore = pageRepaints;
        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_EQ (properties.getUserSettings()->getBoolValue (c.key, ! c.initial), c.initial) << c.key;
        EXPECT_EQ (controller().getDiagnosticsFlows().getPageState().*c.pageSwitch, c.initial) << c.key;
        EXPECT_GT (pageRepaints, repaintsBefore) << c.key;

        ASSERT_TRUE (controller().getUndoSteps().redo());
        EXPECT_EQ (properties.getUserSettings()->getBoolValue (c.key, c.initial), ! c.initial) << c.key;
    }
}

} // namespace qo::desktop::test
