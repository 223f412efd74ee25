/*
 * Builds the texts and JSON that a diagnostics report is made of from hand-filled structures, and
 * compares them field by field. Covered are the performance line, page names, device and port
 * descriptions, the summary of a kept session marker and the plug-in scan summary. Only the marker
 * test touches the disk; the others work in memory.
 */
#include "desktop/diagnostics/DesktopDiagnosticsReport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace qo::desktop
{
namespace
{
    TEST (DiagnosticsReport, ThePerformanceLineWritesEveryTimeWithTwoDecimals)
    {
        // Rounding shows in two figures: 10.667 becomes 10.67 and 1.004 becomes 1.00. The 2
        // underruns appear twice, as raUnderruns and as dropouts, and the 7 deadline misses appear
        // as xruns.
        audio::EnginePerformanceStats stats;
        stats.callbackLastMs = 1.5;
        stats.callbackDeadlineMs = 10.667;
        stats.callbackMaximumMs = 3.0;
        stats.renderAheadFifoSamples = 512;
        stats.renderAheadFifoCapacitySamples = 4096;
        stats.renderAheadUnderruns = 2;
        stats.callbackDeadlineMisses = 7;
        stats.externalPluginProcessAverageMs = 0.25;
        stats.externalPluginProcessMaximumMs = 1.004;

        EXPECT_EQ (formatPerformanceLine (stats), "cbMs=1.50/10.67 max=3.00 fifo=512/4096 raUnderruns=2 xruns=7 "
                                                  "dropouts=2 pluginAvgMaxMs=0.25/1.00");

        DesktopDiagnosticsSnapshot snapshot;
        // The padding must be trimmed on the way into the snapshot, while the effect id, left
        // unset here, must come out as none.
        stats.externalPluginProcessMaximumPluginName = "  Verb  ";
        // In order: calls, average, maximum, largest block, effect id, name.
        stats.externalPlugins.push_back ({3, 0.5, 0.9, 256, "fx-1", "Verb"});
        copyEngineFiguresIntoSnapshot (stats, snapshot);
        EXPECT_EQ (snapshot.performance, formatPerformanceLine (stats));
        EXPECT_EQ (snapshot.externalPluginProcessMaximumPluginName, "Verb");
        EXPECT_EQ (snapshot.externalPluginProcessMaximumEffectId, "none");
        EXPECT_EQ (juce::JSON::toString (snapshot.externalPlugins, true),
                   "[{\"processCalls\": 3, \"averageProcessMs\": 0.5, \"maximumProcessMs\": 0.9, "
                   "\"maximumProcessBlockSize\": 256, \"effectId\": \"fx-1\", \"pluginName\": \"Verb\"}]");

        // The status snapshot takes the figures but not the per-plug-in list.
        const auto status = makePerformanceStatusSnapshot ({}, nullptr, stats);
        // The null device passed above is why the name is empty, the device counts as closed and
        // the state is UNINITIALISED.
        EXPECT_EQ (status.engine.callbackLastMs, 1.5);
        EXPECT_TRUE (status.engine.externalPlugins.empty());
        EXPECT_EQ (status.status, "UNINITIALISED");
        EXPECT_EQ (status.deviceName, "");
        EXPECT_FALSE (status.audioDeviceOpen);
    }

    TEST (DiagnosticsReport, PageNamesAndTheDeviceLineWithoutADevice)
    {
        // The position in this list is the page number.
        const char* const names[] = {"PADS", "STEPS", "PIANO", "SEQUENCE", "POOL", "MIXER", "LIVE", "BROWSER"};

        for (int page = 0; page < 8; ++page)
            EXPECT_EQ (workspaceModeName (page), names[page]);

        // Numbers just outside 0 to 7, on either side, fall back to a fixed word instead of
        // reading past the names.
        EXPECT_EQ (workspaceModeName (8), "unknown");
        EXPECT_EQ (workspaceModeName (-1), "unknown");

        audio::SafeAudioDeviceCoordinator::Status status;
        status.state = "ERROR";
        status.reason = "desktop-initialise";
        // Without a device its description becomes none, but the state and reason still follow.
        EXPECT_EQ (describeAudioDevice (nullptr, status), "none state=ERROR reason=desktop-initialise");
        EXPECT_EQ (describeMidiPorts ({{"hw:1,0", "Keys"}}), juce::StringArray ("Keys [hw:1,0]"));
    }

    TEST (DiagnosticsReport, KeptMarkerSummaryReportsMissingUnreadableAndFoundMarkers)
    {
        const auto folder =
            juce::File (test::temporaryHome().string()).getChildFile ("markers " + juce::Uuid().toString());
        folder.createDirectory();
        const auto marker = folder.getChildFile ("previous-unclean-session-1.json");

        // Compared as text because a missing property would also convert to false, whereas it
        // prints as null.
        EXPECT_EQ (juce::JSON::toString (describeSessionMarkerJson (marker)["found"]), "false");

        // Valid JSON, but an array holds no marker fields, so it counts as unreadable.
        marker.replaceWithText ("[1, 2]");
        const auto unreadable = describeSessionMarkerJson (marker);
        EXPECT_TRUE ((bool)unreadable["parseError"]);

        marker.replaceWithText (
            "{\"sessionId\": \"abc\", \"cleanExit\": false, \"operations\": {\"renderActive\": true}}");
        const auto found = describeSessionMarkerJson (marker);
        EXPECT_TRUE ((bool)found["found"]);
        EXPECT_EQ (found["sessionId"].toString(), "abc");
        // The marker has no status. The summary must then hold an empty text, not a void value.
        EXPECT_TRUE (found["status"].isString());
        EXPECT_EQ (found["status"].toString(), "");
        EXPECT_FALSE ((bool)found["cleanExit"]);
        EXPECT_TRUE ((bool)found["operations"]["renderActive"]);
        EXPECT_EQ (found["marker"]["path"].toString(), marker.getFullPathName());
        folder.deleteRecursively();
    }

    TEST (DiagnosticsReport, ScanSummaryHashesEveryPathAndSplitsQuarantineKeys)
    {
        // The hash depends on the key, so the expected hashes below are computed with this same
        // one.
        const auto key = SupportPathHashKey::random();

        PluginScanReport report;
        report.customScanPaths.add (juce::File ("/home/tester/My Plugins"));
        report.scannedPlugins.push_back (
            {"Synth", "", "VST3", "id-synth", "/home/tester/.vst3/Synth.vst3", "Acme", "Instrument", false});
        // A quarantine key is the format, a tab, then the path.
        report.quarantine.add ("VST3\t/opt/plugins/Crashy.vst3");
        // Without a tab the whole text is taken as the format, and the name and hash stay empty.
        report.quarantine.add ("no tab here");

        const auto summary = buildVstScanSummaryJson (report, key);
        const auto text = juce::JSON::toString (summary, true);
        // Searches the whole printed summary, so a full path in any field would be caught, not
        // only in those checked below.
        EXPECT_FALSE (text.contains ("/home/tester")) << text;
        EXPECT_FALSE (text.contains ("/opt/plugins")) << text;

        EXPECT_EQ (summary["scanFormatMode"].toString(), "vst");
        EXPECT_EQ (summary["customScanPaths"][0]["name"].toString(), "My Plugins");
        EXPECT_EQ (summary["customScanPaths"][0]["pathHash"].toString(),
                   supportPathHash ("/home/tester/My Plugins", key));

        const auto plugin = summary["scannedPlugins"][0];
        EXPECT_EQ (plugin["name"].toString(), "Synth");
        // Follows the last value of the scanned plug-in above.
        EXPECT_FALSE ((bool)plugin["enabled"]);
        // Of the path only the file name is kept in readable form.
        EXPECT_EQ (plugin["fileOrIdentifier"]["name"].toString(), "Synth.vst3");

        const auto quarantined = summary["quarantine"][0];
        EXPECT_EQ (quarantined["format"].toString(), "VST3");
        EXPECT_EQ (quarantined["plugin"]["name"].toString(), "Crashy.vst3");
        EXPECT_EQ (quarantined["plugin"]["pathHash"].toString(), supportPathHash ("/opt/plugins/Crashy.vst3", key));

        const auto noTab = summary["quarantine"][1];
        EXPECT_EQ (noTab["format"].toString(), "no tab here");
        EXPECT_EQ (noTab["plugin"]["name"].toString(), "");
        EXPECT_EQ (noTab["plugin"]["pathHash"].toString(), "");
        EXPECT_FALSE ((bool)summary["pluginScanLogIncluded"]);
    }

} // namespace
} // namespace qo::desktop
