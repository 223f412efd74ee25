#include "project/ProjectFolders.h"

#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace qo::project
{
namespace
{

    mode_t modeOf (const juce::File& folder)
    {
        struct stat info = {};
        ::lstat (folder.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 0777;
    }

    TEST (ProjectFolders, LibraryAndExportsLiveInTheDocumentsFolder)
    {
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

        EXPECT_EQ (projectLibraryDirectory(), documents.getChildFile ("QO Studio Projects"));
        EXPECT_EQ (exportsDirectory(), documents.getChildFile ("QO Studio Exports"));
    }

    TEST (ProjectFolders, OperationsFolderIsPerUserAndNotInTheSharedTemporaryFolder)
    {
        const auto cacheHome = juce::File (juce::String::fromUTF8 (std::getenv ("XDG_CACHE_HOME")));
        const auto operations = projectOperationsDirectory();

        EXPECT_EQ (operations, cacheHome.getChildFile ("QO Studio").getChildFile ("QO Studio Project Operations"));
        EXPECT_NE (operations.getParentDirectory(), juce::File ("/tmp"));
        EXPECT_NE (operations.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    }

    TEST (ProjectFolders, CreatePrivateDirectoryMakesFoldersOnlyTheUserCanEnter)
    {
        test::ScratchFolder scratch;
        const auto folder = scratch.child ("cache/QO Studio/work");

        ASSERT_TRUE (createPrivateDirectory (folder));
        EXPECT_EQ (modeOf (folder), 0700u);
        EXPECT_EQ (modeOf (folder.getParentDirectory()), 0700u);

        // An existing folder that others can enter is closed.
        const auto open = scratch.child ("open");
        open.createDirectory();
        ::chmod (open.getFullPathName().toRawUTF8(), 0777);
        ASSERT_TRUE (createPrivateDirectory (open));
        EXPECT_EQ (modeOf (open), 0700u);
    }

    TEST (ProjectFolders, CreatePrivateDirectoryRefusesALinkOrAFile)
    {
        test::ScratchFolder scratch;
        const auto elsewhere = scratch.child ("elsewhere");
        elsewhere.createDirectory();
        test::makeLink (scratch.child ("planted"), elsewhere);
        test::writeBytes (scratch.child ("file"), "x");

        EXPECT_FALSE (createPrivateDirectory (scratch.child ("planted")));
        EXPECT_FALSE (createPrivateDirectory (scratch.child ("file")));
        EXPECT_FALSE (createPrivateDirectory (juce::File()));
    }

} // namespace
} // namespace qo::project
