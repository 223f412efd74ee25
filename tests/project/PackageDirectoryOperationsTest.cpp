/*
 * Runs the package folder operations on real files: making the layout, copying, deleting, moving
 * and testing containment. Each test builds a small tree in a scratch folder, applies an operation
 * and compares its result and what is left on disk. Symbolic links get special treatment
 * throughout: copying leaves them out, deleting removes the link alone, and the containment test
 * judges a path by where its links lead.
 */
#include "project/PackageDirectoryOperations.h"

#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qo::project
{
namespace
{

    TEST (PackageDirectoryOperations, CreatePackageDirectoriesMakesTheLayout)
    {
        // The scratch folder is removed by its destructor, so it goes away even when a failed
        // ASSERT leaves the test early.
        test::ScratchFolder scratch;
        const auto package = scratch.child ("a/b/Beat.qostudio");

        ASSERT_TRUE (createPackageDirectories (package));
        EXPECT_EQ (test::entryNames (package), (std::vector<std::string>{"assets", "previews", "renders"}));
        // A second call on a finished layout succeeds, so callers need not check whether the
        // folders exist.
        EXPECT_TRUE (createPackageDirectories (package));

        // Writing this file also creates "blocked" itself, so the failure below comes from
        // "assets" being a file and not from a missing parent.
        test::writeBytes (scratch.child ("blocked/assets"), "a file where a folder belongs");
        EXPECT_FALSE (createPackageDirectories (scratch.child ("blocked")));
    }

    TEST (PackageDirectoryOperations, CopyTakesFoldersAndFilesButNeverFollowsLinks)
    {
        test::ScratchFolder scratch;
        const auto source = scratch.child ("source");
        const auto outside = scratch.child ("outside");
        test::writeBytes (source.getChildFile ("a.wav"), "A");
        test::writeBytes (source.getChildFile (".hidden"), "H");
        test::writeBytes (source.getChildFile ("sub/b.wav"), "B");
        test::writeBytes (outside.getChildFile ("secret.txt"), "S");
        test::makeLink (source.getChildFile ("secret-link.wav"), outside.getChildFile ("secret.txt"));
        test::makeLink (source.getChildFile ("folder-link"), outside);
        // The destination already exists with an old file of the same name, so the copy has to
        // merge into it and replace "A" over "old".
        test::writeBytes (scratch.child ("destination/a.wav"), "old");

        ASSERT_TRUE (copyDirectoryRecursively (source, scratch.child ("destination")));

        // A snapshot lists links as entries of their own. Their absence here shows that the copy
        // neither recreated nor followed them, and it still reported success.
        const std::map<std::string, std::string> expected{
            {".hidden", "H"}, {"a.wav", "A"}, {"sub", "<dir>"}, {"sub/b.wav", "B"}};
        EXPECT_EQ (test::snapshotTree (scratch.child ("destination")), expected);
    }

    TEST (PackageDirectoryOperations, CopyRefusesASourceThatIsNotARealFolder)
    {
        test::ScratchFolder scratch;
        scratch.child ("real").createDirectory();
        test::makeLink (scratch.child ("link"), scratch.child ("real"));
        test::writeBytes (scratch.child ("file"), "x");

        // The link leads to a real folder but is refused all the same: the source path itself is
        // not resolved.
        EXPECT_FALSE (copyDirectoryRecursively (scratch.child ("link"), scratch.child ("d1")));
        EXPECT_FALSE (copyDirectoryRecursively (scratch.child ("file"), scratch.child ("d2")));
        EXPECT_FALSE (copyDirectoryRecursively (scratch.child ("absent"), scratch.child ("d3")));
    }

    TEST (PackageDirectoryOperations, DeleteRemovesALinkButNotItsTarget)
    {
        test::ScratchFolder scratch;
        test::writeBytes (scratch.child ("keep/file"), "K");
        test::writeBytes (scratch.child ("doomed/inner/file"), "D");
        test::makeLink (scratch.child ("doomed/link"), scratch.child ("keep"));

        EXPECT_TRUE (deleteRecursively (scratch.child ("doomed")));
        EXPECT_FALSE (scratch.child ("doomed").exists());
        EXPECT_EQ (test::readBytes (scratch.child ("keep/file")), "K");
        // Deleting a path that does not exist counts as success.
        EXPECT_TRUE (deleteRecursively (scratch.child ("never-there")));
    }

    TEST (PackageDirectoryOperations, MoveNeverReplacesAnExistingName)
    {
        test::ScratchFolder scratch;
        test::writeBytes (scratch.child ("from/file"), "F");
        scratch.child ("taken").createDirectory();

        // A plain POSIX rename would let a folder replace an empty one such as "taken", so
        // movePath cannot rely on rename alone to refuse.
        EXPECT_FALSE (movePath (scratch.child ("from"), scratch.child ("taken")));
        ASSERT_TRUE (movePath (scratch.child ("from"), scratch.child ("to")));
        EXPECT_EQ (test::readBytes (scratch.child ("to/file")), "F");
        EXPECT_FALSE (scratch.child ("from").exists());
        EXPECT_FALSE (movePath (scratch.child ("from"), scratch.child ("again")));
    }

    TEST (PackageDirectoryOperations, MoveAcrossFileSystemsCopiesThenRemoves)
    {
        // /dev/shm is a memory file system on Linux, so a rename from there crosses file systems.
        const juce::File memoryFolder ("/dev/shm");
        test::ScratchFolder scratch;
        struct stat memoryInfo = {};
        struct stat scratchInfo = {};

        // Different device numbers show that the two folders are on different file systems.
        // Without that, or without write access, a plain rename could do the move and the copying
        // path would go untested.
        if (::stat ("/dev/shm", &memoryInfo) != 0 ||
            ::stat (scratch.path().getFullPathName().toRawUTF8(), &scratchInfo) != 0 ||
            memoryInfo.st_dev == scratchInfo.st_dev || ! memoryFolder.hasWriteAccess())
            GTEST_SKIP() << "no second file system to move across";

        const auto source = memoryFolder.getNonexistentChildFile ("qo-package-test-move", {}, false);
        test::writeBytes (source.getChildFile ("assets/kick.wav"), "kick");
        test::writeBytes (source.getChildFile ("project.json"), "{}");

        const auto destination = scratch.child ("Beat.qostudio");
        const bool moved = movePath (source, destination);
        // The source lies outside the scratch folder, so the test must remove it itself. The
        // results are stored first and the assertions come after the removal, since a failed
        // ASSERT would otherwise leave the source behind.
        const bool sourceLeft = source.exists();
        deleteRecursively (source);

        ASSERT_TRUE (moved);
        EXPECT_FALSE (sourceLeft);
        const std::map<std::string, std::string> expected{
            {"assets", "<dir>"}, {"assets/kick.wav", "kick"}, {"project.json", "{}"}};
        EXPECT_EQ (test::snapshotTree (destination), expected);
    }

    TEST (PackageDirectoryOperations, WithinDirectoryResolvesLinksAndDots)
    {
        test::ScratchFolder scratch;
        const auto package = scratch.child ("package");
        test::writeBytes (package.getChildFile ("assets/in.wav"), "I");
        test::writeBytes (scratch.child ("outside.wav"), "O");
        test::makeLink (package.getChildFile ("assets/out.wav"), scratch.child ("outside.wav"));
        test::makeLink (package.getChildFile ("assets/alias.wav"), package.getChildFile ("assets/in.wav"));
        // This link's target does not exist, yet it would lie outside the package, so the path
        // must be judged outside.
        test::makeLink (package.getChildFile ("assets/dangling.wav"), scratch.child ("nowhere.wav"));

        struct Case
        {
            const char* path;
            bool inside;
        };

        // Paths that do not exist yet count as inside when their parents are, even with a missing
        // folder in between, as in "assets/new/deeper.wav". The alias is inside because its target
        // is.
        const Case cases[] = {
            {"assets/in.wav", true},         {"assets/alias.wav", true}, {"assets/not-yet.wav", true},
            {"assets/new/deeper.wav", true}, {"assets/out.wav", false},  {"assets/dangling.wav", false},
        };

        for (const auto& c : cases)
            EXPECT_EQ (isWithinDirectory (package.getChildFile (c.path), package), c.inside) << c.path;

        // A folder is not within itself.
        EXPECT_FALSE (isWithinDirectory (package, package));
        EXPECT_FALSE (isWithinDirectory (scratch.child ("outside.wav"), package));
        // "package-sibling" begins with the same letters as "package", so comparing path texts by
        // prefix alone would give the wrong answer.
        EXPECT_FALSE (isWithinDirectory (scratch.child ("package-sibling/x"), package));
    }

} // namespace
} // namespace qo::project
