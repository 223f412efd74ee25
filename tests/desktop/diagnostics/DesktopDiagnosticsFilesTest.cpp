#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"
#include "tests/support/FileModes.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qo::desktop
{
namespace
{
    class DesktopDiagnosticsFilesTest : public ::testing::Test
    {
    protected:
        DesktopDiagnosticsFilesTest()
            : folder (juce::File (test::temporaryHome().string()).getChildFile ("files-" + juce::Uuid().toString()))
        {
        }

        ~DesktopDiagnosticsFilesTest() override { folder.deleteRecursively(); }

        juce::File folder;
    };

    TEST_F (DesktopDiagnosticsFilesTest, NewestFirstOrdersByTimeThenNaturalName)
    {
        ASSERT_TRUE (folder.createDirectory());
        const auto base = juce::Time (2026, 0, 10, 12, 0, 0, 0, false);

        struct Case
        {
            const char* name;
            int ageSeconds;
        };

        const Case files[]{{"b10.json", 0}, {"B2.json", 0}, {"a.json", 0}, {"newest.json", -60}, {"oldest.json", 60}};
        juce::Array<juce::File> list;

        for (const auto& c : files)
        {
            auto file = folder.getChildFile (c.name);
            ASSERT_TRUE (file.replaceWithText ("x"));
            ASSERT_TRUE (file.setLastModificationTime (base - juce::RelativeTime::seconds (c.ageSeconds)));
            list.add (file);
        }

        sortNewestFirst (list);

        juce::StringArray names;

        for (const auto& file : list)
            names.add (file.getFileName());

        EXPECT_EQ (names.joinIntoString (","), "newest.json,a.json,B2.json,b10.json,oldest.json");
    }

    TEST_F (DesktopDiagnosticsFilesTest, TimestampsCarryTheLocalTimeAndDifferWithinOneSecond)
    {
        const auto time = juce::Time (2026, 2, 7, 8, 9, 10, 0, true);
        const auto first = formatDiagnosticsTimestamp (time);
        const auto second = formatDiagnosticsTimestamp (time);

        EXPECT_TRUE (first.startsWith ("20260307-080910-"));
        EXPECT_EQ (first.length(), 24);
        EXPECT_TRUE (first.getLastCharacters (8).containsOnly ("0123456789abcdef"));
        EXPECT_NE (first, second);
    }

    TEST_F (DesktopDiagnosticsFilesTest, PrivateFilesAndFoldersAreTheUsersOnlyWhateverTheUmask)
    {
        const auto previousMask = ::umask (0);
        const auto nested = folder.getChildFile ("a/b");
        const auto replaced = nested.getChildFile ("marker.json");
        const auto created = nested.getChildFile ("log.txt");
        const auto copied = nested.getChildFile ("copy.json");

        EXPECT_TRUE (createPrivateDirectory (nested));
        EXPECT_TRUE (replacePrivateFile (replaced, juce::MemoryBlock ("one\r\n", 5)));
        EXPECT_TRUE (replacePrivateFile (replaced, juce::MemoryBlock ("two", 3)));
        EXPECT_TRUE (createPrivateFile (created));
        EXPECT_TRUE (copyPrivateFile (replaced, copied));
        ::umask (previousMask);

        for (const auto& path : {folder, folder.getChildFile ("a"), nested})
            EXPECT_EQ (test::permissionBits (path), 0700) << path.getFullPathName();

        for (const auto& path : {replaced, created, copied})
            EXPECT_EQ (test::permissionBits (path), 0600) << path.getFullPathName();

        EXPECT_EQ (replaced.loadFileAsString(), "two");
        EXPECT_EQ (copied.loadFileAsString(), "two");
        EXPECT_EQ (created.getSize(), 0);
        EXPECT_EQ (nested.findChildFiles (juce::File::findFiles, false, "*").size(), 3)
            << "no temporary file left behind";
    }

    TEST_F (DesktopDiagnosticsFilesTest, ExistingContentIsKeptAndMissingSourcesRefused)
    {
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("log.txt");
        ASSERT_TRUE (file.replaceWithText ("kept"));
        ASSERT_TRUE (createPrivateFile (file));
        EXPECT_EQ (file.loadFileAsString(), "kept");
        EXPECT_EQ (test::permissionBits (file), 0600);

        const auto target = folder.getChildFile ("target.txt");
        EXPECT_FALSE (copyPrivateFile (folder.getChildFile ("missing.txt"), target));
        EXPECT_FALSE (target.exists());
        EXPECT_FALSE (createPrivateDirectory (file)) << "a file is in the way";
    }

    TEST (DesktopDiagnosticsToVarArray, KeepsEveryTextInOrder)
    {
        const auto array = toVarArray ({"Keys", "", "Pads"});
        ASSERT_TRUE (array.isArray());
        ASSERT_EQ (array.size(), 3);
        EXPECT_EQ (array[0].toString(), "Keys");
        EXPECT_EQ (array[1].toString(), "");
        EXPECT_EQ (array[2].toString(), "Pads");
        EXPECT_EQ (toVarArray ({}).size(), 0);
    }

    TEST_F (DesktopDiagnosticsFilesTest, SmallFilesAreReadWhilePipesDevicesAndOversizedFilesReadAsNothing)
    {
        ASSERT_TRUE (folder.createDirectory());
        const auto marker = folder.getChildFile ("marker.json");
        ASSERT_TRUE (marker.replaceWithText (R"({"cleanExit": true})"));
        EXPECT_EQ (readSmallRegularFile (marker, 19), R"({"cleanExit": true})") << "exactly the limit is read";
        EXPECT_EQ (readSmallRegularFile (marker, 18), "") << "one byte over is not";

        // A pipe nobody writes to would block a plain read for good; a device never ends.
        const auto pipe = folder.getChildFile ("pipe.json");
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
        EXPECT_EQ (readSmallRegularFile (pipe, 4096), "");

        const auto endless = folder.getChildFile ("endless.json");
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, true));
        EXPECT_EQ (readSmallRegularFile (endless, 4096), "");
        EXPECT_EQ (readSmallRegularFile (folder.getChildFile ("missing.json"), 4096), "");
    }

} // namespace
} // namespace qo::desktop
