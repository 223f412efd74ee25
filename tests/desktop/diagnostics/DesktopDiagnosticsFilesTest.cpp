/*
 * Exercises the file helpers behind the diagnostics on real files: sorting by age, timestamps,
 * private creation, replacement and copying, and bounded reads. Each fixture test works in its own
 * randomly named folder and checks contents, permission bits and leftover names. The failing
 * replacements run in a child process, because they change limits and rights that hold for a whole
 * process.
 */
#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/FileModes.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qo::desktop
{
namespace
{
    /** Every name in the folder, hidden ones too, sorted. */
    juce::String namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());

        // The order in which a folder lists its files is not fixed, so sorting makes the joined
        // text comparable.
        names.sort (false);
        return names.joinIntoString (",");
    }

    /** Root passes every folder's mode check; without this capability it is held to a
        folder's mode as any user is. Anyone else has nothing to drop. */
    bool holdToFolderModes()
    {
        // Process id 0 means the calling thread.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the interface fills more than one element, so a single struct here would be
        // written past its end.
        __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};

        if (::syscall (SYS_capget, &header, capabilities) != 0)
            return false;

        // Only the effective set loses the bit. Clearing a bit that is not set changes nothing, so
        // this also works for an ordinary user.
        capabilities[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        return ::syscall (SYS_capset, &header, capabilities) == 0;
    }

    // The constructor only picks the path. A test that needs the folder to exist creates it,
    // directly or through the helper it checks.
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
        // juce::Time counts months from 0, so this is 10 January, in UTC.
        const auto base = juce::Time (2026, 0, 10, 12, 0, 0, 0, false);

        struct Case
        {
            const char* name;
            // Subtracted from the base time, so -60 makes a file one minute newer than the base.
            int ageSeconds;
        };

        // Three files share one time, so their names decide: a, B2, b10. A plain byte comparison
        // would put B2 before a; the natural one ignores case and reads 2 as less than 10.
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
        // Month 2 is March, hence 0307 in the expected text.
        const auto time = juce::Time (2026, 2, 7, 8, 9, 10, 0, true);
        const auto first = formatDiagnosticsTimestamp (time);
        const auto second = formatDiagnosticsTimestamp (time);

        EXPECT_TRUE (first.startsWith ("20260307-080910-"));
        // Eight digits of date, a dash, six of time, a dash and eight hex digits: 8 + 1 + 6 + 1 +
        // 8 = 24.
        EXPECT_EQ (first.length(), 24);
        EXPECT_TRUE (first.getLastCharacters (8).containsOnly ("0123456789abcdef"));
        // Both texts come from the same time, so the ending has to tell them apart.
        EXPECT_NE (first, second);
    }

    TEST_F (DesktopDiagnosticsFilesTest, PrivateFilesAndFoldersAreTheUsersOnlyWhateverTheUmask)
    {
        // With an empty mask the system removes no permission bits, so the modes checked below
        // come from the helpers alone. The mask belongs to the whole process and is put back
        // before the checks.
        const auto previousMask = ::umask (0);
        const auto nested = folder.getChildFile ("a/b");
        const auto replaced = nested.getChildFile ("marker.json");
        const auto created = nested.getChildFile ("log.txt");
        const auto copied = nested.getChildFile ("copy.json");
        const auto opened = nested.getChildFile ("key");

        EXPECT_TRUE (createPrivateDirectory (nested));
        EXPECT_TRUE (replacePrivateFile (replaced, juce::MemoryBlock ("one\r\n", 5)));
        // The second call meets an existing file and must replace its content, not add to it.
        EXPECT_TRUE (replacePrivateFile (replaced, juce::MemoryBlock ("two", 3)));
        // A file that others could read is replaced by one they cannot.
        ASSERT_TRUE (opened.replaceWithText ("readable"));
        // Sets the mode outright, so that the file starts out readable by others on every run.
        ASSERT_EQ (::chmod (opened.getFullPathName().toRawUTF8(), 0644), 0);
        EXPECT_TRUE (replacePrivateFile (opened, juce::MemoryBlock ("private", 7)));
        EXPECT_TRUE (createPrivateFile (created));
        EXPECT_TRUE (copyPrivateFile (replaced, copied));
        ::umask (previousMask);

        // The missing parents were created on the way to a/b and must be as private as the last
        // folder.
        for (const auto& path : {folder, folder.getChildFile ("a"), nested})
            EXPECT_EQ (test::permissionBits (path), 0700) << path.getFullPathName();

        for (const auto& path : {replaced, created, copied, opened})
            EXPECT_EQ (test::permissionBits (path), 0600) << path.getFullPathName();

        EXPECT_EQ (replaced.loadFileAsString(), "two");
        EXPECT_EQ (copied.loadFileAsString(), "two");
        EXPECT_EQ (opened.loadFileAsString(), "private");
        EXPECT_EQ (created.getSize(), 0);
        EXPECT_EQ (namesIn (nested), "copy.json,key,log.txt,marker.json") << "no temporary file left behind";
    }

    TEST_F (DesktopDiagnosticsFilesTest, AFailedReplaceKeepsTheOldFileAndLeavesNoTemporaryFile)
    {
        // In bytes: the old content of 3 fits below it, and the second case's content of 64 does
        // not.
        constexpr std::uint64_t fileSizeLimit = 16;

        struct Case
        {
            const char* failure;
            juce::File file;
            juce::MemoryBlock content;
        };

        // Each case can fail for one reason only. Three bytes stay under the size limit but meet a
        // read-only folder; 64 zero bytes go to a writable folder but exceed the limit.
        const Case cases[] = {
            {"the folder is not writable", folder.getChildFile ("read-only/marker.json"), {"new", 3}},
            {"a write fails half-way", folder.getChildFile ("limited/marker.json"), {fileSizeLimit * 4, true}},
        };

        // Done before the child starts, while writing still works, so that each case has an old
        // file to keep.
        for (const auto& c : cases)
            ASSERT_TRUE (replacePrivateFile (c.file, juce::MemoryBlock ("old", 3)));

        // In a child process: the file size limit and the dropped capability stay there.
        const auto replaceEach = [&]
        {
            // A write past the limit then fails instead of ending the process.
            std::signal (SIGXFSZ, SIG_IGN);
            // Must come before the folder is made read-only counts for anything: root would
            // otherwise write into it regardless.
            ASSERT_TRUE (holdToFolderModes());
            const auto readOnly = cases[0].file.getParentDirectory();
            // Mode 0500 still lets the folder be listed and its files read, which the checks below
            // need, but no entry can be added, renamed or removed.
            ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0500), 0);

            for (const auto& c : cases)
            {
                EXPECT_FALSE (replacePrivateFile (c.file, c.content)) << c.failure;
                EXPECT_EQ (c.file.loadFileAsString(), "old") << c.failure;
                EXPECT_EQ (test::permissionBits (c.file), 0600) << c.failure;
                EXPECT_EQ (namesIn (c.file.getParentDirectory()), "marker.json") << c.failure;
            }

            ::chmod (readOnly.getFullPathName().toRawUTF8(), 0700);
        };

        qo::test::ChildLimits limits;
        limits.maxFileBytes = fileSizeLimit;
        qo::test::expectBoundedChild (limits, replaceEach);
    }

    TEST_F (DesktopDiagnosticsFilesTest, ExistingContentIsKeptAndMissingSourcesRefused)
    {
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("log.txt");
        ASSERT_TRUE (file.replaceWithText ("kept"));
        // On an existing file only the permissions change; the text stays.
        ASSERT_TRUE (createPrivateFile (file));
        EXPECT_EQ (file.loadFileAsString(), "kept");
        EXPECT_EQ (test::permissionBits (file), 0600);

        const auto target = folder.getChildFile ("target.txt");
        EXPECT_FALSE (copyPrivateFile (folder.getChildFile ("missing.txt"), target));
        // A refused copy must not leave an empty target behind.
        EXPECT_FALSE (target.exists());
        EXPECT_FALSE (createPrivateDirectory (file)) << "a file is in the way";
    }

    TEST (DesktopDiagnosticsToVarArray, KeepsEveryTextInOrder)
    {
        const auto array = toVarArray ({"Keys", "", "Pads"});
        // The empty text in the middle must keep its place, or later entries would move up.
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
        // The text is 19 bytes long, and the limit is inclusive.
        EXPECT_EQ (readSmallRegularFile (marker, 19), R"({"cleanExit": true})") << "exactly the limit is read";
        EXPECT_EQ (readSmallRegularFile (marker, 18), "") << "one byte over is not";

        // A pipe nobody writes to would block a plain read for good; a device never ends.
        const auto pipe = folder.getChildFile ("pipe.json");
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
        EXPECT_EQ (readSmallRegularFile (pipe, 4096), "");

        const auto endless = folder.getChildFile ("endless.json");
        // The link is made inside the folder and points at the device, so the reader has to judge
        // what the link leads to, not the link's harmless name.
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, true));
        EXPECT_EQ (readSmallRegularFile (endless, 4096), "");
        EXPECT_EQ (readSmallRegularFile (folder.getChildFile ("missing.json"), 4096), "");
    }

} // namespace
} // namespace qo::desktop
