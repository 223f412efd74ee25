/*
 * Pins down how names become entries on disk: sanitizeProjectName cleans what the user typed, the
 * unique functions pick a name that is still free in a folder, and the work and backup names add
 * hexadecimal stamps. The path and stamp tests run in a scratch folder, because the result depends
 * on what already lies there. The naming functions return a path without creating it, so each test
 * makes the entries itself to see a later call avoid them.
 */
#include "project/ProjectNaming.h"

#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{

    TEST (ProjectNaming, SanitizeProjectNameFollowsTheFolderNameRules)
    {
        struct Case
        {
            const char* name;
            const char* expected;
        };

        // Separators turn into a dash while the other refused characters vanish. Removal comes
        // before trimming: "* Beat *" first loses its stars, then the spaces they had shielded.
        // Whatever ends up empty gets the default name.
        const Case cases[] = {
            {"My:Song/1", "My-Song-1"},
            {"Back\\slash", "Back-slash"},
            {"  Beat  ", "Beat"},
            {"", "NEW PROJECT"},
            {"     ", "NEW PROJECT"},
            {"*?<>|", "NEW PROJECT"},
            {"Beat (v2)_final.mix", "Beat (v2)_final.mix"},
            {"Tab\there", "Tabhere"},
            {"* Beat *", "Beat"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (sanitizeProjectName (juce::String::fromUTF8 (c.name)), juce::String (c.expected)) << c.name;

        EXPECT_EQ (sanitizeProjectName (juce::String::fromUTF8 ("Caf\xc3\xa9")), "Caf");
    }

    TEST (ProjectNaming, SanitizedNamesStayShortEnoughForWorkAndBackupNames)
    {
        const auto longName = juce::String::repeatedString ("a", 400);
        const auto sanitized = sanitizeProjectName (longName);

        // The suffix below adds 33 characters, so the longest backup name has 193, under the 255
        // that common file systems allow.
        EXPECT_EQ (sanitized.length(), 160);
        EXPECT_LT ((sanitized + ".qostudio.backup-ffffffffffffffff").length(), 255);
    }

    TEST (ProjectNaming, UniquePackageDirectoryTakesTheFirstFreeNumber)
    {
        test::ScratchFolder scratch;

        EXPECT_EQ (uniquePackageDirectory (scratch.path(), "Beat"), scratch.child ("Beat.qostudio"));

        scratch.child ("Beat.qostudio").createDirectory();
        scratch.child ("Beat (2).qostudio").createDirectory();
        EXPECT_EQ (uniquePackageDirectory (scratch.path(), "Beat"), scratch.child ("Beat (3).qostudio"));
        EXPECT_FALSE (scratch.child ("Beat (3).qostudio").exists());

        // A plain file or a dangling link also takes the name.
        test::writeBytes (scratch.child ("Song.qostudio"), "x");
        EXPECT_EQ (uniquePackageDirectory (scratch.path(), "Song"), scratch.child ("Song (2).qostudio"));
        // The link's target does not exist, so a check that follows links would wrongly report
        // this name as free.
        test::makeLink (scratch.child ("Gone.qostudio"), scratch.child ("nowhere"));
        EXPECT_EQ (uniqueArchiveFile (scratch.path(), "Gone"), scratch.child ("Gone (2).qostudio"));

        EXPECT_EQ (uniquePackageDirectory (scratch.path(), "  "), scratch.child ("NEW PROJECT.qostudio"));
    }

    TEST (ProjectNaming, WorkAndBackupNamesCarryHexadecimalStamps)
    {
        test::ScratchFolder scratch;
        const auto work = uniqueWorkDirectory (scratch.path(), "Beat.saving");
        const auto parts = juce::StringArray::fromTokens (
            work.getFileName().fromFirstOccurrenceOf ("Beat.saving-", false, false), "-", {});

        ASSERT_TRUE (work.getFileName().startsWith ("Beat.saving-"));
        ASSERT_EQ (parts.size(), 2);

        for (const auto& part : parts)
        {
            EXPECT_TRUE (part.containsOnly ("0123456789abcdef")) << part;
            // A lone "0" is a valid stamp; a longer one must not be padded.
            EXPECT_FALSE (part.length() > 1 && part.startsWithChar ('0')) << part;
        }

        // Neither call creates a folder, so looking at the disk alone could not tell the two names
        // apart.
        EXPECT_NE (uniqueWorkDirectory (scratch.path(), "import"), uniqueWorkDirectory (scratch.path(), "import"));
        EXPECT_FALSE (work.exists());

        const auto package = scratch.child ("Beat.qostudio");
        const auto backup = backupDirectoryFor (package);
        EXPECT_TRUE (backup.getFileName().startsWith ("Beat.qostudio.backup-"));
        EXPECT_TRUE (
            backup.getFileName().fromFirstOccurrenceOf (".backup-", false, false).containsOnly ("0123456789abcdef"));

        // Once the backup exists, its name is taken.
        backup.createDirectory();
        EXPECT_NE (backupDirectoryFor (package), backup);
    }

    TEST (ProjectNaming, LowerHexHasNoLeadingZeros)
    {
        EXPECT_EQ (toLowerHex (0), "0");
        // Padding to 16 digits would put five zeros in front of these eleven.
        EXPECT_EQ (toLowerHex (0x18c4f0a93b2ull), "18c4f0a93b2");
        EXPECT_EQ (toLowerHex (~0ull), "ffffffffffffffff");
    }

} // namespace
} // namespace qo::project
