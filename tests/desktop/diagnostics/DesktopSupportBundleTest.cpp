/*
 * Checks the zip that the desktop diagnostics service writes for support: which entries it holds
 * and in what order, how it is named, and what is hidden or cut in the copied text. The fixture
 * gives each of its tests a fresh folder on disk, starts a real service there and passes hand-made
 * documents to the export. The zip is then read back into name and text pairs, so the checks run
 * on what was really stored. An export gives a file only between start and shutdown of the
 * service. The closing tests call the entry name and home folder helpers directly, without a
 * service.
 */
#include "desktop/diagnostics/DesktopSupportBundle.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "tests/support/FileModes.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace qo::desktop
{
namespace
{
    struct BundleEntry
    {
        juce::String name;
        juce::String text;
    };

    // Unpacks the whole zip into memory in the order of its entry table, so tests can check
    // positions as well as content. The names and texts are copied out, because the zip object and
    // its entries end with this function.
    std::vector<BundleEntry> readBundle (const juce::File& bundle)
    {
        std::vector<BundleEntry> entries;
        juce::ZipFile zip (bundle);

        for (int index = 0; index < zip.getNumEntries(); ++index)
        {
            std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
            entries.push_back ({zip.getEntry (index)->filename, stream->readEntireStreamAsString()});
        }

        return entries;
    }

    juce::StringArray namesOf (const std::vector<BundleEntry>& entries)
    {
        juce::StringArray names;

        for (const auto& entry : entries)
            names.add (entry.name);

        return names;
    }

    // Returns the first entry with exactly this name, or null when there is none, which is how
    // tests show that a file was kept out. The pointer refers into the given vector, so that
    // vector must outlive it.
    const BundleEntry* findEntry (const std::vector<BundleEntry>& entries, const juce::String& name)
    {
        for (const auto& entry : entries)
            if (entry.name == name)
                return &entry;

        return nullptr;
    }

    juce::var document (const juce::String& key, const juce::var& value)
    {
        // The var holds a counted reference to the object, so the object is freed with its last
        // var and needs no delete here.
        auto* object = new juce::DynamicObject();
        object->setProperty ("schemaVersion", 1);
        object->setProperty (key, value);
        return juce::var (object);
    }

    // Holds the folder that a test's services share. A random part in its name keeps tests apart,
    // and the space in it means every run also works with a path containing one. Services are
    // locals of the test body, so they are gone before the destructor deletes the folder.
    class SupportBundle : public ::testing::Test
    {
    protected:
        SupportBundle()
            : root (juce::File (test::temporaryHome().string()).getChildFile ("QO Studio " + juce::Uuid().toString()))
        {
        }

        ~SupportBundle() override { root.deleteRecursively(); }

        // Each call uses the same root, so a second service finds what the first one left on disk.
        // The unclean run test depends on this.
        std::unique_ptr<DesktopDiagnosticsService> startService()
        {
            auto service = std::make_unique<DesktopDiagnosticsService> (DesktopDiagnosticsEnvironment{root, {}});
            service->start ({"QO Studio", "0.2.1", "0.2.100", {}});
            return service;
        }

        /** Five documents as the controller makes them (what they hold matters not here). */
        DesktopSupportBundleContents contents() const
        {
            DesktopSupportBundleContents made;
            made.diagnosticSummary = document ("reportId", "unknown");
            made.audioMidiStatus = document ("audioDevice", "none state=UNINITIALISED reason=");
            made.undoHistory = document ("entriesNewestFirst", juce::Array<juce::var>{"Change TEMPO to 140"});
            made.mcpToolCalls = makeMcpHistoryPlaceholderJson (false);
            made.vstScanSummary = document ("quarantine", juce::Array<juce::var>());
            // Only the path is set here; the file is not created. Unless a test writes it, the
            // export has nothing to copy and the bundle has no such entry.
            made.extraFiles.emplace_back (root.getChildFile ("Cache/plugin-scan.log"), "vst/plugin-scan.log");
            // A made-up home folder, so the expected texts do not depend on the account that runs
            // the tests.
            made.homeFolder = juce::File ("/home/tester");
            return made;
        }

        /** Leaves this run's marker as a crashed run leaves it: not clean, its process gone. */
        void crash (DesktopDiagnosticsService& service)
        {
            const auto marker = service.getCurrentSessionMarker();
            // Parsed before shutdown and written back after it, so that whatever shutdown does to
            // the marker is replaced by the state of a run still in progress. Swapping these steps
            // would lose that state.
            auto parsed = juce::JSON::parse (marker.loadFileAsString());
            parsed.getDynamicObject()->setProperty ("processId", 0);
            service.shutdown();
            marker.replaceWithText (juce::JSON::toString (parsed));
        }

        juce::File bundles() const { return root.getChildFile ("Diagnostics/bundles"); }

        juce::File root;
    };

    TEST_F (SupportBundle, AfterACleanStartTheBundleHoldsTheCurrentRunsFilesAndTheDocumentsInOrder)
    {
        auto service = startService();
        const auto bundle = service->exportSupportBundle (contents());

        // The remaining checks need a real file, so the test stops here if there is none.
        ASSERT_TRUE (bundle.existsAsFile());
        EXPECT_EQ (bundle.getParentDirectory(), bundles());
        EXPECT_TRUE (
            bundle.getFileName().startsWith ("qostudio-support-" + service->getSessionId().substring (0, 8) + "-"));
        EXPECT_TRUE (bundle.getFileName().endsWith (".zip"));

        // Read and write for the owner, nothing for group or others.
        EXPECT_EQ (test::permissionBits (bundle), 0600);

        const auto entries = readBundle (bundle);
        // The arrays are compared position by position, so this fixes the order too: the log, the
        // marker, then the five documents. The scan log is asked for but was never written, so it
        // is absent.
        EXPECT_EQ (namesOf (entries),
                   juce::StringArray ({"logs/qostudio-current.log", "session.json", "diagnostic-summary.json",
                                       "audio-midi-status.json", "undo-history.json", "mcp-tool-calls.json",
                                       "vst-scan-summary.json"}));

        // The marker was rewritten just before; generated documents are single-line JSON.
        EXPECT_TRUE (findEntry (entries, "session.json")->text.contains ("\"status\": \"running\""));
        EXPECT_EQ (findEntry (entries, "mcp-tool-calls.json")->text,
                   "{\"schemaVersion\": 1, \"included\": false, \"entriesNewestLast\": []}");
        EXPECT_EQ (service->listSupportBundles(), juce::Array<juce::File> ({bundle}));

        // Nothing but the bundle is left in its folder: the temporary file became it.
        EXPECT_EQ (bundles().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
        // Read from the live log after the export, since the line names the finished bundle.
        EXPECT_TRUE (
            service->getCurrentLog().loadFileAsString().contains ("  supportBundle=" + bundle.getFullPathName()));
    }

    TEST_F (SupportBundle, AfterAnUncleanRunTheBundleIsNamedAfterItAndHoldsItsMarkerTwice)
    {
        auto first = startService();
        // Taken while the first run is active; the bundle made by the second run must carry this
        // id and not its own.
        const auto crashedId = first->getSessionId();
        crash (*first);

        auto service = startService();
        ASSERT_TRUE (service->didPreviousSessionExitUncleanly());
        const auto bundle = service->exportSupportBundle (contents());

        ASSERT_TRUE (bundle.getFileName().startsWith ("qostudio-support-" + crashedId.substring (0, 8) + "-"));
        const auto entries = readBundle (bundle);
        const auto names = namesOf (entries);
        const auto kept = service->getPreviousUncleanSessionMarker();

        // Logs come first, then markers. The kept marker appears under its own file name and again
        // under a fixed one, so it can be found without knowing the run.
        EXPECT_EQ (names[0], "logs/qostudio-current.log");
        EXPECT_EQ (names[1], "logs/qostudio-previous.log");
        EXPECT_EQ (names[2], "logs/" + service->getSessionArchiveLog().getFileName());
        EXPECT_EQ (names[3], "session.json");
        EXPECT_EQ (names[4], "sessions/" + kept.getFileName());
        EXPECT_TRUE (names[4].startsWith ("sessions/previous-unclean-session-"));
        EXPECT_EQ (names[5], "crash-marker.json");
        EXPECT_EQ (entries[5].text, kept.loadFileAsString());
        EXPECT_TRUE (entries[5].text.contains (crashedId));
    }

    TEST_F (SupportBundle, CopiesShowTheHomeFolderAsTildeAndNoSecretAndNothingOfTheSettingsFolder)
    {
        auto service = startService();
        // The second path shares the first one's leading characters but is another folder, so it
        // must stay as it is.
        juce::Logger::writeToLog ("loaded /home/tester/Music/kick.wav; kept /home/testers/other.wav");
        juce::Logger::writeToLog ("stem key sk-live-123456 token 9f8e7d");

        const auto scanLog = root.getChildFile ("Cache/plugin-scan.log");
        scanLog.getParentDirectory().createDirectory();
        // The line ending is given because JUCE would otherwise write a carriage return as well,
        // and the copy is compared exactly.
        scanLog.replaceWithText ("scanned /home/tester/.vst3/Synth.vst3\n", false, false, "\n");

        const auto settingsFile = root.getChildFile ("QO Studio.settings");
        settingsFile.replaceWithText ("<PROPERTIES><VALUE name=\"desktop.aiStems.lalalLicenseKey\"/></PROPERTIES>");

        auto made = contents();
        made.secretTexts = {"sk-live-123456", "9f8e7d"};
        // The path sits in an object inside an array, so the replacement must reach nested values
        // and not just the top level.
        made.mcpToolCalls =
            document ("entriesNewestLast",
                      juce::Array<juce::var>{document ("errorMessage", "cannot read /home/tester/Documents/a.wav")});
        // Both files are requested under harmless entry names, so the names alone give no reason
        // to leave them out.
        made.extraFiles.emplace_back (settingsFile, "settings.xml");
        made.extraFiles.emplace_back (SupportPathHashKey::fileIn (root), "key.txt");
        service->getPathHashKey();

        const auto entries = readBundle (service->exportSupportBundle (made));
        const auto log = findEntry (entries, "logs/qostudio-current.log")->text;

        EXPECT_TRUE (log.contains ("loaded ~/Music/kick.wav; kept /home/testers/other.wav"));
        EXPECT_TRUE (log.contains ("stem key [redacted] token [redacted]"));
        EXPECT_EQ (findEntry (entries, "vst/plugin-scan.log")->text, "scanned ~/.vst3/Synth.vst3\n");
        EXPECT_TRUE (findEntry (entries, "mcp-tool-calls.json")->text.contains ("cannot read ~/Documents/a.wav"));

        EXPECT_EQ (findEntry (entries, "settings.xml"), nullptr);
        EXPECT_EQ (findEntry (entries, "key.txt"), nullptr);

        for (const auto& entry : entries)
        {
            EXPECT_FALSE (entry.text.contains ("sk-live-123456")) << entry.name;
            // The closing slash matters: without it the neighbouring folder that rightly stays in
            // the log would match.
            EXPECT_FALSE (entry.text.contains ("/home/tester/")) << entry.name;
        }
    }

    TEST_F (SupportBundle, NothingIsExportedOutsideARunAndVoidDocumentsAreLeftOut)
    {
        // Never started, so the export must return an empty File and must not even create the
        // bundles folder.
        DesktopDiagnosticsService idle (DesktopDiagnosticsEnvironment{root, {}});
        EXPECT_EQ (idle.exportSupportBundle (contents()), juce::File());
        EXPECT_FALSE (bundles().exists());

        auto service = startService();
        auto made = contents();
        made.undoHistory = juce::var();
        // A folder is no file to copy.
        made.extraFiles.emplace_back (root.getChildFile ("Logs/sessions"), "vst/folder.log");

        const auto names = namesOf (readBundle (service->exportSupportBundle (made)));
        EXPECT_FALSE (names.contains ("undo-history.json"));
        // One log, one marker and the four documents left after the void one is dropped; neither
        // the folder nor the unwritten scan log adds an entry.
        EXPECT_EQ (names.size(), 6);

        service->shutdown();
        EXPECT_EQ (service->exportSupportBundle (contents()), juce::File());
    }

    TEST_F (SupportBundle, EachFileLongerThanTheCapKeepsOnlyItsLastBytesAfterANote)
    {
        constexpr juce::int64 cap = 32;
        // Plain ASCII, one byte for each character, so character positions and byte counts agree
        // in the expected texts.
        const auto letters = [] (int length)
        {
            juce::String text;

            for (int index = 0; index < length; ++index)
                text << juce::String::charToString ((juce::juce_wchar) ('a' + index % 26));

            return text;
        };

        // Covers one byte below the cap, the cap itself and well above it. At 31 and 32 bytes the
        // text is whole and has no note. At 100 bytes, 100 - 32 = 68 are dropped, so the copy
        // resumes at index 68, the letter q.
        const struct
        {
            const char* entry;
            int length;
            juce::String expected;
        } cases[] = {
            {"vst/shorter.log", 31, letters (31)},
            {"vst/exactly.log", 32, letters (32)},
            {"vst/longer.log", 100, "[68 earlier bytes left out]\n" + letters (100).substring (68)},
        };

        auto service = startService();
        auto made = contents();

        for (const auto& example : cases)
        {
            const auto file = root.getChildFile ("Cache").getChildFile (
                juce::String (example.entry).fromLastOccurrenceOf ("/", false, false));
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (letters (example.length), false, false, "\n"));
            made.extraFiles.emplace_back (file, example.entry);
        }

        const auto entries = readBundle (service->exportSupportBundle (made, cap));

        for (const auto& example : cases)
        {
            const auto* entry = findEntry (entries, example.entry);
            ASSERT_NE (entry, nullptr) << example.entry;
            EXPECT_EQ (entry->text, example.expected) << example.entry;
        }

        // The logs obey the same cap: the current one is longer than 32 bytes.
        const auto log = findEntry (entries, "logs/qostudio-current.log")->text;
        // The number in the note is not checked, as the length of the log is not fixed by the
        // test.
        EXPECT_TRUE (log.startsWith ("[") && log.contains (" earlier bytes left out]\n")) << log;
        // What follows the note must be exactly 32 bytes, so the note itself does not count
        // towards the cap.
        EXPECT_EQ (log.fromFirstOccurrenceOf ("]\n", false, false).getNumBytesAsUTF8(), (size_t)cap);
    }

    TEST (SupportBundleCap, BundlesCopyAtMostTheLast16MiBOfEachFile)
    {
        EXPECT_EQ (DesktopDiagnosticsService::largestCopiedFileBytes, 16 * 1024 * 1024);
    }

    TEST (SupportBundleEntryNames, BackslashesAndParentStepsAreDefusedAndNoNameStartsWithASlash)
    {
        struct Case
        {
            const char* given;
            const char* stored;
        };

        // Backslashes count as slashes, leading slashes are dropped and each pair of dots becomes
        // one underscore. Pairs are taken from the left, so three dots give an underscore and one
        // remaining dot.
        const Case cases[] = {
            {"logs/qostudio-current.log", "logs/qostudio-current.log"},
            {"..\\..\\etc\\passwd", "_/_/etc/passwd"},
            {"//abs/../x", "abs/_/x"},
            {"\\\\server\\share", "server/share"},
            {"a...b", "a_.b"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (sanitizeZipEntryName (c.given), juce::String (c.stored)) << c.given;
    }

    TEST (SupportBundleHomeFolder, OnlyWholePathComponentsOfTheHomeFolderBecomeTilde)
    {
        const juce::File home ("/home/al");

        struct Case
        {
            const char* text;
            const char* shown;
        };

        // A match may follow an equals sign or a quote and may end the text, and each occurrence
        // is replaced. It must not run on into a longer name, as in alice, or begin in the middle
        // of a path, as under /mnt.
        const Case cases[] = {
            {"/home/al/Music/a.wav", "~/Music/a.wav"},
            {"path=/home/al", "path=~"},
            {"\"/home/al/x\", \"/home/al/y\"", "\"~/x\", \"~/y\""},
            {"/home/alice/a.wav", "/home/alice/a.wav"},
            {"/mnt/home/al/a.wav", "/mnt/home/al/a.wav"},
            {"no path", "no path"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (showHomeFolderAsTilde (c.text, home), juce::String (c.shown)) << c.text;

        // With the root as home, every absolute path would match, so the text is left alone.
        EXPECT_EQ (showHomeFolderAsTilde ("/x", juce::File ("/")), "/x");
    }

} // namespace
} // namespace qo::desktop
