/*
 * Runs the diagnostics service through whole sessions in a temporary product folder and checks the
 * logs, archives and JSON markers it leaves. Starting rotates the last log, judges the last marker
 * and writes a new one; heartbeats and status snapshots rewrite it, and shutdown marks it clean.
 * The fixture supplies the clock, so tests move time by hand and call the heartbeat themselves.
 * Writes caused by heartbeats and snapshots finish later, so tests call waitForMarkerWrites before
 * reading the marker, while start, shutdown and requestSafeMode have written theirs on return.
 */
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "audio/logging/ProcessLog.h"
#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"
#include "desktop/diagnostics/DesktopDiagnosticsProcessIdentity.h"
#include "tests/support/FileModes.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qo::desktop
{
namespace
{
    // A process id that certainly names no running process: a child that has
    // exited and been reaped.
    int deadProcessId()
    {
        const auto child = ::fork();

        if (child == 0)
            ::_exit (0);

        int status = 0;
        ::waitpid (child, &status, 0);
        return (int)child;
    }

    // Text that does not parse gives a void value, and looking up a name in it gives void again,
    // so a broken marker shows up as a failed comparison.
    juce::var parseFile (const juce::File& file)
    {
        return juce::JSON::parse (file.loadFileAsString());
    }

    // The texts are pasted in without escaping, so a session id must not contain quotes or
    // backslashes. A start time of 0 leaves only the process id to identify the owner.
    juce::String markerJson (const juce::String& sessionId, bool cleanExit, int processId, juce::int64 startTime)
    {
        return "{\"schemaVersion\": 1, \"sessionId\": \"" + sessionId +
               "\", \"cleanExit\": " + (cleanExit ? "true" : "false") +
               ", \"status\": \"running\", \"processId\": " + juce::String (processId) +
               ", \"processStartTime\": " + juce::String (startTime) + "}";
    }

    // Each test gets its own root with a random name, which does not exist until the service or
    // the test creates something in it. The space in the name puts paths with spaces through every
    // test.
    class DesktopDiagnosticsServiceTest : public ::testing::Test
    {
    protected:
        DesktopDiagnosticsServiceTest()
            : root (juce::File (test::temporaryHome().string()).getChildFile ("QO Studio " + juce::Uuid().toString()))
        {
        }

        // Services held by a test body are destroyed before the fixture, so their files are closed
        // by the time the folder goes.
        ~DesktopDiagnosticsServiceTest() override { root.deleteRecursively(); }

        std::unique_ptr<DesktopDiagnosticsService> makeService()
        {
            // The lambda reads the fixture's clock on each call, so changing clock moves the
            // service's time too. The service must not outlive the fixture.
            return std::make_unique<DesktopDiagnosticsService> (
                DesktopDiagnosticsEnvironment{root, [this] { return clock; }});
        }

        static DesktopDiagnosticsStartInfo startInfo (const juce::String& commandLine = "--open song.qostudio")
        {
            return {"QO Studio", "0.2.1", "0.2.100", commandLine};
        }

        juce::File logs() const { return root.getChildFile ("Logs"); }
        juce::File archives() const { return root.getChildFile ("Logs/sessions"); }
        juce::File markers() const { return root.getChildFile ("Diagnostics/sessions"); }
        juce::File currentLog() const { return root.getChildFile ("Logs/qostudio-current.log"); }
        juce::File currentMarker() const { return root.getChildFile ("Diagnostics/sessions/current-session.json"); }

        juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& pattern) const
        {
            return folder.findChildFiles (juce::File::findFiles, false, pattern);
        }

        // The log as lines; fails the test when any line is not ended by CR LF.
        static juce::StringArray logLines (const juce::File& log)
        {
            const auto text = log.loadFileAsString();
            // With each CR LF pair taken out, any line feed that is left had no carriage return
            // before it.
            EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "a log line does not end in CR LF";
            EXPECT_TRUE (text.isEmpty() || text.endsWith ("\r\n"));
            // The final line end is trimmed first; otherwise the last entry would be empty and the
            // tests that look at the last line would miss it.
            return juce::StringArray::fromLines (text.trimCharactersAtEnd ("\r\n"));
        }

        // Leaves a marker and a log where the next start looks for those of the last run. A failed
        // ASSERT in here ends only this helper, though the test still counts as failed.
        void writePreviousRun (const juce::String& markerText, const juce::String& logText = "previous run's log\r\n")
        {
            markers().createDirectory();
            logs().createDirectory();
            ASSERT_TRUE (currentMarker().replaceWithText (markerText));
            ASSERT_TRUE (currentLog().replaceWithText (logText));
        }

        juce::File root;
        // Months count from 0, so this is 17 May 2026, 09:30:05.250 local time.
        juce::Time clock{2026, 4, 17, 9, 30, 5, 250, true};
    };

    TEST_F (DesktopDiagnosticsServiceTest, FirstStartWritesTheStartupBlockInOrderAndARunningMarker)
    {
        auto service = makeService();
        service->start (startInfo());

        const auto lines = logLines (currentLog());
        // The block is looked up rather than expected at the top, since other lines may come
        // before it.
        const auto first = lines.indexOf ("QO Studio diagnostics: startup");
        ASSERT_GE (first, 0);

        // The values that describe the machine are asked for again here with the same JUCE calls,
        // so the comparison holds on whatever computer runs the test.
        const juce::StringArray expected{
            "QO Studio diagnostics: startup",
            "  application=QO Studio",
            "  appVersion=0.2.1",
            "  desktopBuildVersion=0.2.100",
            "  buildConfiguration=Release",
            "  platform=Linux",
            "  os=" + juce::SystemStats::getOperatingSystemName(),
            "  juceVersion=" + juce::SystemStats::getJUCEVersion(),
            "  cpuVendor=" + juce::SystemStats::getCpuVendor(),
            "  cpuModel=" + juce::SystemStats::getCpuModel(),
            "  logicalCpus=" + juce::String (juce::SystemStats::getNumCpus()),
            "  physicalCpus=" + juce::String (juce::SystemStats::getNumPhysicalCpus()),
            "  cpuMhz=" + juce::String (juce::SystemStats::getCpuSpeedInMegahertz()),
            "  commandLinePresent=true",
            "  logsDirectory=" + logs().getFullPathName(),
            "  supportDirectory=" + root.getChildFile ("Diagnostics").getFullPathName(),
            "  currentLog=" + currentLog().getFullPathName(),
            "  previousLog=" + logs().getChildFile ("qostudio-previous.log").getFullPathName(),
            "  sessionArchiveLog=" + service->getSessionArchiveLog().getFullPathName(),
            "  currentSessionMarker=" + currentMarker().getFullPathName(),
            "  previousSessionDidNotExitCleanly=false",
        };

        // Guards the loop: a log that breaks off early fails here once instead of at every missing
        // line.
        ASSERT_GE (lines.size(), first + expected.size());

        for (int index = 0; index < expected.size(); ++index)
            EXPECT_EQ (lines[first + index], expected[index]) << "line " << index;

        // Nothing old: no rotation, no archive, no unclean report.
        EXPECT_FALSE (lines.joinIntoString ("\n").contains ("previousUncleanSessionMarker="));
        EXPECT_FALSE (service->getPreviousLog().exists());
        // The archive's path is already chosen at this point, and the startup block names it, but
        // with no older log to rotate no file is created.
        EXPECT_TRUE (filesIn (archives(), "*").isEmpty());
        EXPECT_FALSE (service->didPreviousSessionExitUncleanly());
        EXPECT_TRUE (service->getPreviousSessionId().isEmpty());
        const auto archiveName = service->getSessionArchiveLog().getFileName();
        // The prefix takes 9 characters, the date and time 15 and a dash 1, so the eight hex
        // digits start at index 25 and end before 33. With the fixture's clock the name begins
        // qostudio-20260517-093005.
        EXPECT_EQ (archiveName,
                   "qostudio-" + clock.formatted ("%Y%m%d-%H%M%S") + "-" + archiveName.substring (25, 33) + ".log");
        EXPECT_TRUE (archiveName.substring (25, 33).containsOnly ("0123456789abcdef"));

        const auto marker = parseFile (currentMarker());
        ASSERT_TRUE (marker.isObject());
        EXPECT_EQ ((int)marker["schemaVersion"], 1);
        EXPECT_EQ (marker["sessionId"].toString(), service->getSessionId());
        EXPECT_EQ (marker["status"].toString(), "running");
        EXPECT_FALSE ((bool)marker["cleanExit"]);
        // An end time appears only once the run has been shut down.
        EXPECT_FALSE (marker.hasProperty ("endedAt"));
        EXPECT_EQ (marker["startedAt"].toString(), clock.toISO8601 (true));
        EXPECT_EQ (marker["platform"].toString(), "Linux");
        EXPECT_EQ (marker["applicationName"].toString(), "QO Studio");
        EXPECT_EQ (marker["desktopHeaderBuildVersion"].toString(), "0.2.100");

        const auto id = service->getSessionId();
        EXPECT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));

        EXPECT_TRUE (service->isHeartbeatRunning());
        // Fifteen seconds, the step by which the tests below move the clock before each heartbeat.
        EXPECT_EQ (service->getHeartbeatIntervalMs(), 15000);
    }

    TEST_F (DesktopDiagnosticsServiceTest, TheCommandLineIsOnlyReportedAsPresentOrAbsent)
    {
        // The command line can hold private text, so the log may tell only whether there was one.
        struct Case
        {
            juce::String commandLine;
            juce::String expectedLine;
        };

        const Case cases[]{
            {"--token=hunter2-secret", "  commandLinePresent=true"},
            {"", "  commandLinePresent=false"},
        };

        for (const auto& c : cases)
        {
            auto service = makeService();
            service->start (startInfo (c.commandLine));
            // Closing the run inside the loop makes the second round start after a clean exit,
            // with the first round's log rotated away.
            service->shutdown();

            const auto lines = logLines (currentLog());
            EXPECT_TRUE (lines.contains (c.expectedLine)) << c.commandLine;

            if (c.commandLine.isNotEmpty())
            {
                // Searches every file below the root, so the secret would be found in a marker or
                // an archive as well as in the log.
                for (const auto& file : root.findChildFiles (juce::File::findFiles, true))
                    EXPECT_FALSE (file.loadFileAsString().contains ("hunter2")) << file.getFullPathName();
            }
        }
    }

    TEST_F (DesktopDiagnosticsServiceTest, MarkerPropertiesComeInTheirFixedOrderWithCrLfAndNoByteOrderMark)
    {
        auto service = makeService();
        service->start (startInfo());

        juce::MemoryBlock bytes;
        // Read as raw bytes, because loading the file as text would drop a byte order mark and
        // hide it from the check on the first character.
        ASSERT_TRUE (currentMarker().loadFileAsData (bytes));
        const auto text = bytes.toString();
        EXPECT_TRUE (text.startsWith ("{"));
        EXPECT_TRUE (text.contains ("\r\n"));
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

        const juce::StringArray expectedOrder{"schemaVersion",
                                              "sessionId",
                                              "startedAt",
                                              "lastHeartbeatAt",
                                              "cleanExit",
                                              "status",
                                              "safeModeRequested",
                                              "applicationName",
                                              "appVersion",
                                              "desktopHeaderBuildVersion",
                                              "buildConfiguration",
                                              "platform",
                                              "os",
                                              "audio",
                                              "midi",
                                              "lastProject",
                                              "workspaceMode",
                                              "operations"};
        juce::StringArray names;

        const auto marker = parseFile (currentMarker());

        // JUCE keeps an object's properties in the order they were parsed, so this loop gives the
        // order in the file.
        for (const auto& property : marker.getDynamicObject()->getProperties())
            names.add (property.name.toString());

        // Only the leading names are compared, so properties may follow after operations without
        // failing the test.
        for (int index = 0; index < expectedOrder.size(); ++index)
            EXPECT_EQ (names[index], expectedOrder[index]);

        const juce::StringArray expectedMetrics{"callbackBlocks",
                                                "callbackMisses",
                                                "callbackDeadlineMisses",
                                                "xruns",
                                                "actualCallbackBlockSize",
                                                "callbackDeadlineMs",
                                                "callbackLastMs",
                                                "callbackAverageMs",
                                                "callbackMaximumMs",
                                                "renderAheadUnderruns",
                                                "dropouts",
                                                "renderAheadBlocksRendered",
                                                "renderAheadBlocksConsumed",
                                                "renderAheadFifoSamples",
                                                "renderAheadFifoCapacitySamples",
                                                "renderAheadFifoFillPercent",
                                                "renderAheadProcessBlockSize",
                                                "insertLockSkips",
                                                "externalPluginProcessCalls",
                                                "externalPluginProcessAverageMs",
                                                "externalPluginProcessMaximumMs",
                                                "externalPluginProcessMaximumBlockSize",
                                                "externalPluginProcessMaximumPluginName",
                                                "externalPluginProcessMaximumEffectId",
                                                "externalPlugins"};
        juce::StringArray metricNames;
        const auto metrics = parseFile (currentMarker())["audio"]["performanceMetrics"];

        for (const auto& property : metrics.getDynamicObject()->getProperties())
            metricNames.add (property.name.toString());

        // Unlike the marker's own properties, the metrics are compared as a complete list: one
        // more, one fewer or a swapped pair fails.
        EXPECT_EQ (metricNames, expectedMetrics);
        // The property is present, as the list above shows, but holds null until a snapshot brings
        // plug-in figures.
        EXPECT_TRUE (metrics["externalPlugins"].isVoid()) << "null before the first snapshot";
    }

    TEST_F (DesktopDiagnosticsServiceTest, HeartbeatMovesLastHeartbeatAtOnly)
    {
        auto service = makeService();
        service->start (startInfo());
        // A copy, as clock itself moves on in the loop.
        const auto started = clock;

        for (int beat = 1; beat <= 2; ++beat)
        {
            clock = clock + juce::RelativeTime::seconds (15.0);
            // Called directly so that the test need not wait for the real timer.
            service->timerCallback();
            // The heartbeat only hands its marker over to be written. Without this wait the file
            // could still hold the previous beat.
            service->waitForMarkerWrites();

            const auto marker = parseFile (currentMarker());
            EXPECT_EQ (marker["lastHeartbeatAt"].toString(), clock.toISO8601 (true));
            // The second beat matters here: the start time must survive repeated rewriting.
            EXPECT_EQ (marker["startedAt"].toString(), started.toISO8601 (true));
            EXPECT_EQ (marker["status"].toString(), "running");
            EXPECT_FALSE ((bool)marker["cleanExit"]);
        }
    }

    TEST_F (DesktopDiagnosticsServiceTest, CleanShutdownEndsTheRunAndTheNextStartReportsNothing)
    {
        auto service = makeService();
        service->start (startInfo());
        const auto firstId = service->getSessionId();

        // Moves the time on so that the end time can be told from the start time.
        clock = clock + juce::RelativeTime::minutes (3.0);
        service->shutdown();

        const auto marker = parseFile (currentMarker());
        EXPECT_TRUE ((bool)marker["cleanExit"]);
        EXPECT_EQ (marker["status"].toString(), "clean-shutdown");
        EXPECT_EQ (marker["endedAt"].toString(), clock.toISO8601 (true));
        EXPECT_EQ (logLines (currentLog()).strings.getLast(), "QO Studio diagnostics: shutdown");
        EXPECT_FALSE (service->isStarted());
        EXPECT_FALSE (service->isHeartbeatRunning());
        // Shutdown takes the log away from the process-wide logging, so nothing logged later is
        // sent to the finished run's file.
        EXPECT_EQ (qo::audio::getProcessLogDestination(), nullptr);

        // Kept now, because the next start moves this file away.
        const auto firstLog = currentLog().loadFileAsString();
        // One service object can run several sessions, each under a new id.
        service->start (startInfo());

        EXPECT_FALSE (service->didPreviousSessionExitUncleanly());
        EXPECT_TRUE (filesIn (markers(), "previous-unclean-session-*.json").isEmpty());
        EXPECT_NE (service->getSessionId(), firstId);

        // Rotation: the first run's log is both the previous log and the one archive.
        EXPECT_EQ (service->getPreviousLog().loadFileAsString(), firstLog);
        const auto archived = filesIn (archives(), "qostudio-*.log");
        ASSERT_EQ (archived.size(), 1);
        // The archive carries the name of the run that rotated the log, not of the run that wrote
        // it. That is why the second run's path holds the first run's text.
        EXPECT_EQ (archived[0], service->getSessionArchiveLog());
        EXPECT_EQ (archived[0].loadFileAsString(), firstLog);
        // The new log must start afresh and not continue the old text.
        EXPECT_FALSE (currentLog().loadFileAsString().contains (firstLog));
    }

    TEST_F (DesktopDiagnosticsServiceTest, StartingTwiceClosesTheFirstRunCleanly)
    {
        auto service = makeService();
        service->start (startInfo());
        const auto firstId = service->getSessionId();
        // No shutdown comes before this, so start has to close the open run itself. Otherwise the
        // new run would find a marker that still says running.
        service->start (startInfo());

        EXPECT_NE (service->getSessionId(), firstId);
        EXPECT_FALSE (service->didPreviousSessionExitUncleanly());
        // The rotated log of the first run ends with the shutdown line, which shows that the run
        // was closed before the rotation.
        EXPECT_EQ (logLines (service->getPreviousLog()).strings.getLast(), "QO Studio diagnostics: shutdown");
        EXPECT_EQ (parseFile (currentMarker())["sessionId"].toString(), service->getSessionId());
        // Closing the first run cleared the log destination, and the second start must have set it
        // again.
        EXPECT_NE (qo::audio::getProcessLogDestination(), nullptr);
    }

    TEST_F (DesktopDiagnosticsServiceTest, AnUncleanPreviousRunIsReportedOnceAndItsMarkerKept)
    {
        // The identity of the test process, whose id is certainly in use, for the case of a reused
        // id.
        const auto self = DesktopDiagnosticsProcessIdentity::current();

        struct Case
        {
            const char* name;
            juce::String marker;
            // Falls back to unknown when the marker yields no id, or an empty one.
            juce::String expectedId;
        };

        // The run counts as unclean whenever the marker does not prove otherwise. A gone owner, a
        // live id with another start time, a missing owner, a missing cleanExit, and text that is
        // no JSON object are all reported. Only the reported id differs.
        const Case cases[]{
            {"killed process", markerJson ("0123456789abcdef0123456789abcdef", false, deadProcessId(), 0),
             "0123456789abcdef0123456789abcdef"},
            {"reused process id",
             markerJson ("feedfeedfeedfeedfeedfeedfeedfeed", false, self.processId, self.startTime + 1),
             "feedfeedfeedfeedfeedfeedfeedfeed"},
            {"no owner recorded", "{\"sessionId\": \"abc\", \"cleanExit\": false}", "abc"},
            {"no cleanExit", "{\"sessionId\": \"abc\"}", "abc"},
            {"empty object", "{}", "unknown"},
            {"empty session id", "{\"sessionId\": \"\", \"cleanExit\": false}", "unknown"},
            {"not an object", "[true]", "unknown"},
            {"invalid text", "cleanExit: true", "unknown"},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Each case begins with an empty product folder. Kept markers of an earlier case would
            // otherwise spoil the counts below.
            root.deleteRecursively();
            writePreviousRun (c.marker);

            auto service = makeService();
            service->start (startInfo());

            EXPECT_TRUE (service->didPreviousSessionExitUncleanly());
            EXPECT_EQ (service->getPreviousSessionId(), c.expectedId);

            const auto kept = filesIn (markers(), "previous-unclean-session-*.json");
            ASSERT_EQ (kept.size(), 1);
            EXPECT_EQ (kept[0], service->getPreviousUncleanSessionMarker());
            // The old marker is kept as it was, even when it cannot be parsed, so its text is
            // still there to look into.
            EXPECT_EQ (kept[0].loadFileAsString(), c.marker);
            EXPECT_EQ (test::permissionBits (kept[0]), 0600);

            const auto lines = logLines (currentLog());
            // The report comes before the startup block, which then repeats the finding as a flag
            // with the marker's path beneath it.
            const auto report = lines.indexOf ("QO Studio diagnostics: previous session did not exit cleanly");
            ASSERT_GE (report, 0);
            EXPECT_EQ (lines[report + 1], "  previousSessionId=" + c.expectedId);
            EXPECT_EQ (lines[report + 2], "  previousSessionMarker=" + kept[0].getFullPathName());

            const auto flagLine = lines.indexOf ("  previousSessionDidNotExitCleanly=true");
            ASSERT_GT (flagLine, report);
            EXPECT_EQ (lines[flagLine + 1], "  previousUncleanSessionMarker=" + kept[0].getFullPathName());

            // The logs rotated as after any run, and the marker is now this run's.
            EXPECT_EQ (service->getPreviousLog().loadFileAsString(), "previous run's log\r\n");
            EXPECT_EQ (filesIn (archives(), "qostudio-*.log").size(), 1);
            EXPECT_EQ (parseFile (currentMarker())["sessionId"].toString(), service->getSessionId());

            // A clean exit after it leaves the next start nothing to report.
            service->shutdown();
            service->start (startInfo());
            EXPECT_FALSE (service->didPreviousSessionExitUncleanly());
            // The kept marker stays on disk as evidence, but it does not make a later start report
            // the same run again.
            EXPECT_EQ (filesIn (markers(), "previous-unclean-session-*.json").size(), 1);
        }
    }

    TEST_F (DesktopDiagnosticsServiceTest, AStartBesideALiveInstanceLeavesItsFilesAloneAndKeepsItsOwn)
    {
        auto first = makeService();
        first->start (startInfo());
        // The first run's marker and log size are noted so that the checks can show the second
        // start touched neither.
        const auto firstMarker = currentMarker().loadFileAsString();
        const auto firstLogSize = currentLog().getSize();

        // The first run is still alive: its marker names this very process.
        auto second = makeService();
        // The marker found here is not clean, but its owner lives, so the second service must
        // neither report a crash nor take over the shared files.
        second->start (startInfo());

        EXPECT_TRUE (second->isSharingWithLiveInstance());
        EXPECT_FALSE (second->didPreviousSessionExitUncleanly());
        EXPECT_TRUE (filesIn (markers(), "previous-unclean-session-*.json").isEmpty());
        // Rotating would have moved the log the first run is still writing to.
        EXPECT_FALSE (second->getPreviousLog().exists());
        EXPECT_EQ (currentMarker().loadFileAsString(), firstMarker);
        EXPECT_EQ (currentLog().getSize(), firstLogSize);

        // Beside a live instance the service logs straight into its own file in the archive
        // folder, which is unique to the session.
        EXPECT_EQ (second->getCurrentLog(), second->getSessionArchiveLog());
        EXPECT_EQ (second->getCurrentLog().getParentDirectory(), archives());
        EXPECT_TRUE (logLines (second->getCurrentLog()).contains ("QO Studio diagnostics: startup"));
        // The session id in the name keeps instances from overwriting each other's markers.
        EXPECT_EQ (second->getCurrentSessionMarker(),
                   markers().getChildFile ("instance-" + second->getSessionId() + ".json"));
        EXPECT_EQ (parseFile (second->getCurrentSessionMarker())["status"].toString(), "running");
        EXPECT_EQ (test::permissionBits (second->getCurrentSessionMarker()), 0600);

        clock = clock + juce::RelativeTime::seconds (15.0);
        // Both heartbeats run, and both must have landed, before the ids are compared. A service
        // writing to the wrong marker would show here.
        first->timerCallback();
        second->timerCallback();
        first->waitForMarkerWrites();
        second->waitForMarkerWrites();
        EXPECT_EQ (parseFile (currentMarker())["sessionId"].toString(), first->getSessionId());
        EXPECT_EQ (parseFile (second->getCurrentSessionMarker())["sessionId"].toString(), second->getSessionId());

        // The later instance ends first. Its shutdown must mark only its own file, and the shared
        // marker turns clean when the first run ends.
        second->shutdown();
        EXPECT_EQ (parseFile (second->getCurrentSessionMarker())["status"].toString(), "clean-shutdown");
        first->shutdown();
        EXPECT_EQ (parseFile (currentMarker())["status"].toString(), "clean-shutdown");

        // The next start tidies the clean instance marker away and reports nothing.
        auto third = makeService();
        // Nothing is running any more, so this start takes the shared files again.
        third->start (startInfo());
        EXPECT_FALSE (third->isSharingWithLiveInstance());
        EXPECT_FALSE (third->didPreviousSessionExitUncleanly());
        EXPECT_TRUE (filesIn (markers(), "instance-*.json").isEmpty());
    }

    TEST_F (DesktopDiagnosticsServiceTest, AnInstanceThatDiedBesideAnotherIsReportedOnTheNextStart)
    {
        const auto self = DesktopDiagnosticsProcessIdentity::current();
        markers().createDirectory();
        const auto crashed = markers().getChildFile ("instance-aaaa.json");
        const auto stillRunning = markers().getChildFile ("instance-bbbb.json");
        // The owner of this marker has exited, so it stands for a run that crashed beside another.
        ASSERT_TRUE (crashed.replaceWithText (markerJson ("aaaa", false, deadProcessId(), 0)));
        // Carries this process's true id and start time, so it counts as a running instance.
        ASSERT_TRUE (stillRunning.replaceWithText (markerJson ("bbbb", false, self.processId, self.startTime)));

        auto service = makeService();
        // There is no shared marker here. The crash can only be found by looking through the
        // instance markers.
        service->start (startInfo());

        EXPECT_TRUE (service->didPreviousSessionExitUncleanly());
        EXPECT_EQ (service->getPreviousSessionId(), "aaaa");
        // The crashed run's marker no longer stands under its instance name, while exactly one
        // kept marker exists, so the next start will not find the same crash again.
        EXPECT_FALSE (crashed.exists());
        // A running instance still needs its marker, so it must not be cleared away.
        EXPECT_TRUE (stillRunning.exists());
        EXPECT_EQ (filesIn (markers(), "previous-unclean-session-*.json").size(), 1);
    }

    TEST_F (DesktopDiagnosticsServiceTest, AStartKeepsTheEightNewestArchivesIncludingTheOneItMade)
    {
        archives().createDirectory();
        juce::Array<juce::File> old;

        for (int index = 0; index < 12; ++index)
        {
            // Taking the index modulo 10 gives files 10 and 11 the same dates in their names as
            // files 0 and 1. Names and ages therefore disagree, and only sorting by modification
            // time keeps the right ones.
            auto file = archives().getChildFile ("qostudio-2026010" + juce::String (index % 10) + "-00000" +
                                                 juce::String (index % 10) + "-" + juce::String (index) + ".log");
            ASSERT_TRUE (file.replaceWithText ("old"));
            ASSERT_TRUE (
                file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (30 - index)));
            old.add (file);
        }

        // Marked clean so that no crash report interferes. The log written along with it is what
        // the start turns into a new archive.
        writePreviousRun (markerJson ("x", true, 0, 0));

        auto service = makeService();
        service->start (startInfo());

        EXPECT_EQ (filesIn (archives(), "qostudio-*.log").size(), 8);
        EXPECT_TRUE (service->getSessionArchiveLog().existsAsFile());

        // The rotation makes 13 archives. The new one and the seven newest old ones, 5 to 11,
        // stay; 0 to 4 go.
        for (int index = 0; index < 12; ++index)
            EXPECT_EQ (old[index].exists(), index >= 5) << "archive " << index;
    }

    TEST_F (DesktopDiagnosticsServiceTest, SnapshotsReachTheMarkerWithXrunsAndDropoutsRepeated)
    {
        auto service = makeService();
        service->start (startInfo());

        DesktopDiagnosticsSnapshot snapshot;
        snapshot.device = "ALSA: hw:1";
        snapshot.midiInputs = {"Pads In", "Keys"};
        snapshot.midiOutputs = {"Synth"};
        // Larger than 32 bits can hold, so the count has to pass through the marker as a 64-bit
        // number.
        snapshot.callbackBlocks = 5000000000LL;
        snapshot.callbackDeadlineMisses = 7;
        snapshot.renderAheadUnderruns = 3;
        snapshot.callbackAverageMs = 1.25;
        snapshot.lastProjectName = "DEMO";
        snapshot.workspaceMode = "STEPS";
        snapshot.recordingActive = true;
        snapshot.externalPlugins = juce::Array<juce::var>{juce::var ("Surge XT")};
        service->updateStatusSnapshot (snapshot);
        service->waitForMarkerWrites();

        const auto marker = parseFile (currentMarker());
        const auto metrics = marker["audio"]["performanceMetrics"];
        EXPECT_EQ (marker["audio"]["device"].toString(), "ALSA: hw:1");
        EXPECT_EQ ((juce::int64)metrics["callbackBlocks"], 5000000000LL);
        // The marker writes the deadline misses under two names, callbackDeadlineMisses and xruns.
        // In the same way the underruns appear again as dropouts.
        EXPECT_EQ ((int)metrics["xruns"], 7);
        EXPECT_EQ ((int)metrics["callbackDeadlineMisses"], 7);
        EXPECT_EQ ((int)metrics["dropouts"], 3);
        EXPECT_EQ ((int)metrics["renderAheadUnderruns"], 3);
        EXPECT_DOUBLE_EQ ((double)metrics["callbackAverageMs"], 1.25);
        EXPECT_EQ (metrics["externalPlugins"][0].toString(), "Surge XT");
        EXPECT_EQ (marker["midi"]["inputs"].size(), 2);
        EXPECT_EQ (marker["midi"]["outputs"][0].toString(), "Synth");
        EXPECT_EQ (marker["lastProject"]["name"].toString(), "DEMO");
        // Only the project's name reaches the marker; a fixed text stands in place of its path.
        EXPECT_EQ (marker["lastProject"]["path"].toString(), "not-recorded");
        EXPECT_EQ (marker["workspaceMode"].toString(), "STEPS");
        EXPECT_TRUE ((bool)marker["operations"]["recordingActive"]);
        // Left unset in the snapshot, so it must come out as false and not follow recordingActive.
        EXPECT_FALSE ((bool)marker["operations"]["renderActive"]);

        // A new start forgets the last run's status.
        service->start (startInfo());
        // No snapshot has been given since the restart, so the device is back at its default.
        EXPECT_EQ (parseFile (currentMarker())["audio"]["device"].toString(), "unknown");
    }

    TEST_F (DesktopDiagnosticsServiceTest, ASnapshotWithNothingNewButTheTimeLeavesTheMarkerAlone)
    {
        int writes = 0;
        bool failWrites = false;
        // The third member of the environment replaces the function that stores the marker. This
        // one counts each attempt, failed ones included, and can refuse to store anything.
        DesktopDiagnosticsService service (
            DesktopDiagnosticsEnvironment{root, [this] { return clock; },
                                          [&] (const juce::File& marker, const juce::MemoryBlock& content)
                                          {
                                              ++writes;
                                              return ! failWrites && replacePrivateFile (marker, content);
                                          }});
        service.start (startInfo());
        // Start writes its marker once. The later totals build on this 1.
        ASSERT_EQ (writes, 1);

        DesktopDiagnosticsSnapshot snapshot;
        snapshot.device = "ALSA: hw:1";
        snapshot.callbackBlocks = 100;

        // Two device checks 2 s apart with nothing changed: one write.
        for (int check = 0; check < 2; ++check)
        {
            // The time moves between the two checks, and that alone must not count as a change.
            clock = clock + juce::RelativeTime::seconds (2.0);
            service.updateStatusSnapshot (snapshot);
            service.waitForMarkerWrites();
        }
        // One write from the start and one for the first snapshot; the second, equal snapshot adds
        // none.
        EXPECT_EQ (writes, 2);
        EXPECT_EQ (parseFile (currentMarker())["audio"]["device"].toString(), "ALSA: hw:1");

        // Any figure that moves is news.
        snapshot.callbackBlocks = 101;
        service.updateStatusSnapshot (snapshot);
        service.waitForMarkerWrites();
        // A single block more in one counter is enough for a third write.
        EXPECT_EQ (writes, 3);
        EXPECT_EQ ((int)parseFile (currentMarker())["audio"]["performanceMetrics"]["callbackBlocks"], 101);

        // The heartbeat's whole point is the time: it always writes.
        clock = clock + juce::RelativeTime::seconds (15.0);
        service.timerCallback();
        service.waitForMarkerWrites();
        EXPECT_EQ (writes, 4);
        EXPECT_EQ (parseFile (currentMarker())["lastHeartbeatAt"].toString(), clock.toISO8601 (true));

        // A write that failed is tried again by the next snapshot, even an unchanged one.
        failWrites = true;
        // A changed device, so the service does try to write, and the attempt fails.
        snapshot.device = "ALSA: hw:2";
        service.updateStatusSnapshot (snapshot);
        service.waitForMarkerWrites();
        failWrites = false;
        // The same snapshot again. It is written only if the service compares with what last
        // reached the disk, not with what it last tried to write.
        service.updateStatusSnapshot (snapshot);
        service.waitForMarkerWrites();
        // Four writes so far, then the failed attempt and its repeat make six.
        EXPECT_EQ (writes, 6);
        EXPECT_EQ (parseFile (currentMarker())["audio"]["device"].toString(), "ALSA: hw:2");
        service.shutdown();
    }

    TEST_F (DesktopDiagnosticsServiceTest, SnapshotsReturnWhileTheDiskHoldsAMarkerAndTheNewestLandsLast)
    {
        // A disk that takes its time with a sync (a build beside the program): the write is held
        // until the test lets it go.
        std::promise<void> release;
        // Shared, because the writing function may run, and wait, more than once. Once released,
        // later waits return at once.
        const auto released = release.get_future().share();
        // Still false during start, whose own marker write must go through before the disk begins
        // to stall.
        std::atomic<bool> hold{false};
        std::atomic<int> heldWritesStarted{0};
        std::atomic<int> heldWritesEnded{0};
        std::mutex writtenMutex;
        // Filled by whichever thread stores a marker, hence the mutex around each addition.
        juce::StringArray devicesWritten;
        DesktopDiagnosticsService service (DesktopDiagnosticsEnvironment{
            root, [this] { return clock; },
            [&] (const juce::File& marker, const juce::MemoryBlock& content)
            {
                // Read once, so that a write counted as started is also counted as ended, even if
                // the flag changes in between.
                const auto held = hold.load();

                if (held)
                {
                    ++heldWritesStarted;
                    // The limit matters when the test gives up early. The service is then
                    // destroyed before the promise is ever fulfilled, and a wait without end would
                    // hang the run.
                    released.wait_for (std::chrono::seconds (20));
                }

                {
                    const std::scoped_lock lock (writtenMutex);
                    devicesWritten.add (juce::JSON::parse (content.toString())["audio"]["device"].toString());
                }

                if (held)
                    ++heldWritesEnded;

                return replacePrivateFile (marker, content);
            }});
        service.start (startInfo());
        hold = true;

        DesktopDiagnosticsSnapshot snapshot;
        snapshot.device = "A";
        service.updateStatusSnapshot (snapshot);

        // Waits up to about 20 seconds for the first write to be under way. Without this, A might
        // still be queued when B and C arrive and would be replaced before reaching the disk.
        for (int look = 0; look < 20000 && heldWritesStarted.load() == 0; ++look)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        ASSERT_EQ (heldWritesStarted.load(), 1) << "the first snapshot's marker never reached the disk";

        // B and C both arrive while A holds the writer. Only one marker waits at a time, so C
        // takes B's place.
        snapshot.device = "B";
        service.updateStatusSnapshot (snapshot);
        snapshot.device = "C";
        service.updateStatusSnapshot (snapshot);
        // A is still held at this point, so both calls above returned without waiting for it.
        EXPECT_EQ (heldWritesEnded.load(), 0) << "a snapshot waited for the disk";

        // Lets A finish, and C's write then passes without a pause.
        release.set_value();
        service.waitForMarkerWrites();
        // B had nothing C lacks: only the newest marker waiting is written, and it lands last.
        EXPECT_EQ (devicesWritten, juce::StringArray ({"unknown", "A", "C"}));
        // The file must end with the newest state, so an older marker may not land after a newer
        // one.
        EXPECT_EQ (parseFile (currentMarker())["audio"]["device"].toString(), "C");

        service.shutdown();
        // The final marker is stored through the same function and must come after the pending
        // ones, or the run would look unclean at the next start.
        EXPECT_EQ (parseFile (currentMarker())["status"].toString(), "clean-shutdown");
    }

    TEST_F (DesktopDiagnosticsServiceTest, SafeModeIsRecordedUntilTheEndOfTheRun)
    {
        auto service = makeService();
        service->start (startInfo());
        // Read back below without a wait: the request must be on disk when the call returns.
        service->requestSafeMode();

        auto marker = parseFile (currentMarker());
        EXPECT_EQ (marker["status"].toString(), "safe-mode-requested");
        EXPECT_TRUE ((bool)marker["safeModeRequested"]);
        // Asking for safe mode does not end the run, so a crash after it would still be reported.
        EXPECT_FALSE ((bool)marker["cleanExit"]);
        EXPECT_TRUE (
            logLines (currentLog()).contains ("QO Studio diagnostics: safe mode requested from crash recovery"));

        service->timerCallback();
        service->waitForMarkerWrites();
        marker = parseFile (currentMarker());
        // The status is only momentary and the next heartbeat sets it back to running. The
        // separate flag keeps the request on record.
        EXPECT_EQ (marker["status"].toString(), "running");
        EXPECT_TRUE ((bool)marker["safeModeRequested"]);

        service->start (startInfo());
        // The request belongs to one run, so a new start on the same object forgets it.
        EXPECT_FALSE (service->isSafeModeRequested());
    }

    TEST_F (DesktopDiagnosticsServiceTest, AfterShutdownNothingWritesTheMarker)
    {
        auto service = makeService();
        service->start (startInfo());
        service->shutdown();
        // The finished marker, to be compared as text after each call that could have written it
        // again.
        const auto closed = currentMarker().loadFileAsString();

        clock = clock + juce::RelativeTime::minutes (1.0);
        // A timer tick can still arrive after the shutdown. Were it to write, the marker would say
        // running again and the next start would report a crash.
        service->timerCallback();
        service->updateStatusSnapshot ({});
        service->requestSafeMode();
        // A second shutdown must change nothing either, such as the end time, although the clock
        // has moved on a minute.
        service->shutdown();

        EXPECT_EQ (currentMarker().loadFileAsString(), closed);
        // The request is still remembered in the object; only the marker is left untouched.
        EXPECT_TRUE (service->isSafeModeRequested());
        EXPECT_FALSE (service->isStarted());
    }

    TEST_F (DesktopDiagnosticsServiceTest, NothingIsWrittenBeforeTheFirstStart)
    {
        auto service = makeService();
        // Without a start the service has no session to write about, so neither a tick, a snapshot
        // nor a shutdown may create a folder.
        service->timerCallback();
        service->updateStatusSnapshot ({});
        service->shutdown();

        EXPECT_FALSE (root.exists());
        EXPECT_TRUE (service->listSessionMarkers().isEmpty());
        EXPECT_TRUE (service->listSupportBundles().isEmpty());
        // Looking for old files must cope with folders that do not exist, and must not create
        // them.
        EXPECT_EQ (service->clearOldDiagnostics(), 0);
        EXPECT_FALSE (root.exists());
    }

    TEST_F (DesktopDiagnosticsServiceTest, ClearingRightAfterAFirstStartDeletesNothing)
    {
        auto service = makeService();
        service->start (startInfo());

        EXPECT_EQ (service->clearOldDiagnostics(), 0);
        // The clearing is logged even when it deleted nothing.
        EXPECT_EQ (logLines (currentLog()).strings.getLast(), "QO Studio diagnostics: cleared old diagnostics count=0");
    }

    TEST_F (DesktopDiagnosticsServiceTest, ClearingDeletesOldFilesAndKeepsThisRunsOwn)
    {
        // An empty object counts as an unclean end, so the start below also makes a kept marker of
        // its own, which the clearing must spare.
        writePreviousRun ("{}");
        archives().createDirectory();
        root.getChildFile ("Diagnostics/bundles").createDirectory();
        // Two archives, one kept marker and two support bundles. With the archive made by the
        // start there are three archives, below the limit of eight, so the start itself prunes
        // none of them.
        const juce::StringArray old{"Logs/sessions/qostudio-20250101-000000-aaaaaaaa.log",
                                    "Logs/sessions/qostudio-20250102-000000-bbbbbbbb.log",
                                    "Diagnostics/sessions/previous-unclean-session-20250101-000000-cccccccc.json",
                                    "Diagnostics/bundles/qostudio-support-20250101-000000.zip",
                                    "Diagnostics/bundles/qostudio-support-20250102-000000.zip"};
        // These lie in the same folders, but their names do not fit the service's patterns.
        const juce::StringArray unrelated{"Logs/sessions/notes.txt", "Diagnostics/bundles/other.zip"};

        for (const auto& path : old)
            ASSERT_TRUE (root.getChildFile (path).replaceWithText ("old"));

        for (const auto& path : unrelated)
            ASSERT_TRUE (root.getChildFile (path).replaceWithText ("keep"));

        auto service = makeService();
        service->start (startInfo());
        ASSERT_TRUE (service->didPreviousSessionExitUncleanly());

        // The count covers the five old files only. This run's archive and kept marker match the
        // same patterns but are neither deleted nor counted.
        EXPECT_EQ (service->clearOldDiagnostics(), old.size());
        EXPECT_EQ (logLines (currentLog()).strings.getLast(),
                   "QO Studio diagnostics: cleared old diagnostics count=" + juce::String (old.size()));

        for (const auto& path : old)
            EXPECT_FALSE (root.getChildFile (path).exists()) << path;

        for (const auto& path : unrelated)
            EXPECT_TRUE (root.getChildFile (path).exists()) << path;

        for (const auto& kept : {service->getCurrentLog(), service->getPreviousLog(), service->getSessionArchiveLog(),
                                 service->getCurrentSessionMarker(), service->getPreviousUncleanSessionMarker()})
            EXPECT_TRUE (kept.existsAsFile()) << kept.getFullPathName();
    }

    TEST_F (DesktopDiagnosticsServiceTest, ListsAreNewestFirst)
    {
        auto service = makeService();
        service->start (startInfo());

        const auto bundles = root.getChildFile ("Diagnostics/bundles");
        bundles.createDirectory();
        // File times come from the real clock, not the fixture's. Setting the entries back a day
        // makes the marker just written by the start the newest.
        const auto base = juce::Time::getCurrentTime() - juce::RelativeTime::days (1);
        struct Entry
        {
            juce::File file;
            int ageMinutes;
        };

        // The unrelated bundle is the newest of all, so it would head the list if files were not
        // chosen by name.
        const Entry entries[]{
            {markers().getChildFile ("previous-unclean-session-b.json"), 30},
            {markers().getChildFile ("previous-unclean-session-a.json"), 10},
            {bundles.getChildFile ("qostudio-support-old.zip"), 50},
            {bundles.getChildFile ("qostudio-support-new.zip"), 5},
            {bundles.getChildFile ("unrelated.zip"), 1},
        };

        for (const auto& entry : entries)
        {
            ASSERT_TRUE (entry.file.replaceWithText ("x"));
            ASSERT_TRUE (entry.file.setLastModificationTime (base - juce::RelativeTime::minutes (entry.ageMinutes)));
        }

        // Entry 1 is 10 minutes older than the base and entry 0 is 30, so they follow the current
        // marker in this order.
        const juce::Array<juce::File> expectedMarkers{currentMarker(), entries[1].file, entries[0].file};
        const juce::Array<juce::File> expectedBundles{entries[3].file, entries[2].file};
        EXPECT_EQ (service->listSessionMarkers(), expectedMarkers);
        EXPECT_EQ (service->listSupportBundles(), expectedBundles);
    }

    TEST_F (DesktopDiagnosticsServiceTest, EverythingWrittenIsPrivateToTheUser)
    {
        auto service = makeService();
        service->start (startInfo());
        service->shutdown();
        // Swaps the clean marker for one that proves nothing, so the second start keeps it as
        // unclean. Together with the rotated log, every kind of file checked below then exists.
        ASSERT_TRUE (currentMarker().replaceWithText ("{}"));
        service->start (startInfo());
        service->shutdown();

        // The folders in between count as well, since an open parent would let others see the
        // names inside.
        for (const auto& folder : {root, logs(), archives(), root.getChildFile ("Diagnostics"), markers()})
            EXPECT_EQ (test::permissionBits (folder), 0700) << folder.getFullPathName();

        for (const auto& file : {service->getCurrentLog(), service->getPreviousLog(),
                                 service->getCurrentSessionMarker(), service->getPreviousUncleanSessionMarker()})
            EXPECT_EQ (test::permissionBits (file), 0600) << file.getFullPathName();
    }

    TEST (DesktopDiagnosticsServiceDefaults, FilesLiveUnderTheUsersConfigurationFolder)
    {
        // Relies on XDG_CONFIG_HOME being set for the test run, as the expected path is built from
        // it.
        EXPECT_EQ (DesktopDiagnosticsService::defaultProductFolder(),
                   juce::File (juce::String (std::getenv ("XDG_CONFIG_HOME"))).getChildFile ("QO Studio"));

        DesktopDiagnosticsService service;
        EXPECT_FALSE (service.isStarted());
        // Paths are worked out at the start, so a service that was never started gives an empty
        // one.
        EXPECT_EQ (service.getCurrentLog(), juce::File());
        EXPECT_EQ (service.getStatusSnapshot().device, "unknown");
        EXPECT_EQ (service.getStatusSnapshot().externalPluginProcessMaximumPluginName, "none");
    }

} // namespace
} // namespace qo::desktop
