/*
 * Checks where the shared project folders lie and how folders are created. One creator makes
 * private folders, closed to other users, and refuses links; the other makes a folder with its
 * ancestors and has to hold up when threads ask for the same one together. Both report failure by
 * returning false, also for an empty juce::File.
 */
#include "project/ProjectFolders.h"

#include "tests/project/PackageTestSupport.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace qo::project
{
namespace
{

    TEST (ProjectFolders, LibraryAndExportsLiveInTheDocumentsFolder)
    {
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

        EXPECT_EQ (projectLibraryDirectory(), documents.getChildFile ("QO Studio Projects"));
        EXPECT_EQ (exportsDirectory(), documents.getChildFile ("QO Studio Exports"));
    }

    TEST (ProjectFolders, OperationsFolderIsPerUserAndNotInTheSharedTemporaryFolder)
    {
        // The expected path is built from XDG_CACHE_HOME, so the variable must be set in the test
        // process.
        const auto cacheHome = juce::File (juce::String::fromUTF8 (std::getenv ("XDG_CACHE_HOME")));
        const auto operations = projectOperationsDirectory();

        EXPECT_EQ (operations, cacheHome.getChildFile ("QO Studio").getChildFile ("QO Studio Project Operations"));
        EXPECT_NE (operations.getParentDirectory(), juce::File ("/tmp"));
        // JUCE may report a temporary folder other than /tmp, so both are ruled out.
        EXPECT_NE (operations.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    }

    TEST (ProjectFolders, CreatePrivateDirectoryMakesFoldersOnlyTheUserCanEnter)
    {
        test::ScratchFolder scratch;
        const auto folder = scratch.child ("cache/QO Studio/work");

        ASSERT_TRUE (createPrivateDirectory (folder));
        EXPECT_EQ (qo::test::permissionBits (folder), 0700);
        // The parent is missing beforehand too, so it must be created just as closed as the folder
        // itself.
        EXPECT_EQ (qo::test::permissionBits (folder.getParentDirectory()), 0700);

        // An existing folder that others can enter is closed.
        const auto open = scratch.child ("open");
        // The mode is set by chmod because the umask would trim the one given at creation, and the
        // folder might not start out open.
        open.createDirectory();
        ::chmod (open.getFullPathName().toRawUTF8(), 0777);
        ASSERT_TRUE (createPrivateDirectory (open));
        EXPECT_EQ (qo::test::permissionBits (open), 0700);
    }

    TEST (ProjectFolders, CreatePrivateDirectoryRefusesALinkOrAFile)
    {
        test::ScratchFolder scratch;
        const auto elsewhere = scratch.child ("elsewhere");
        elsewhere.createDirectory();
        // The link leads to a real folder, so a check that follows links would accept it.
        test::makeLink (scratch.child ("planted"), elsewhere);
        test::writeBytes (scratch.child ("file"), "x");

        EXPECT_FALSE (createPrivateDirectory (scratch.child ("planted")));
        EXPECT_FALSE (createPrivateDirectory (scratch.child ("file")));
        EXPECT_FALSE (createPrivateDirectory (juce::File()));
    }

    TEST (ProjectFolders, FoldersMadeByManyThreadsAtOnceAreMadeForEveryOne)
    {
        // Two imports, or a save beside an import, make the library folder at the same moment:
        // the one that loses the race must not fail for it.
        test::ScratchFolder scratch;

        for (int round = 0; round < 40; ++round)
        {
            // Each round uses a new path, so the threads again race to make the ancestors as well
            // as the folder.
            const auto folder = scratch.child ("round-" + juce::String (round) + "/Documents/QO Studio Projects");
            std::atomic<int> made{0};
            std::vector<std::thread> threads;

            for (int t = 0; t < 6; ++t)
                threads.emplace_back ([&] { made += createDirectoryWithAncestors (folder) ? 1 : 0; });

            // Joining comes before the assertions: a failed ASSERT leaves the test, and destroying
            // a thread that is still joinable ends the program. The threads also use this round's
            // variables by reference.
            for (auto& thread : threads)
                thread.join();

            // Six means that each thread was told of success, including those that found the
            // folder already made.
            ASSERT_EQ (made.load(), 6) << "round " << round;
            ASSERT_TRUE (folder.isDirectory());
        }

        test::writeBytes (scratch.child ("file"), "x");
        EXPECT_FALSE (createDirectoryWithAncestors (scratch.child ("file")));
        // Here a regular file stands where an ancestor folder is needed.
        EXPECT_FALSE (createDirectoryWithAncestors (scratch.child ("file/below")));
        EXPECT_FALSE (createDirectoryWithAncestors (juce::File()));
    }

} // namespace
} // namespace qo::project
