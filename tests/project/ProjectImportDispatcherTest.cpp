/*
 * Checks how a path chosen for import is classified, handed to the right importer and brought into
 * the project library. Classification looks at what is on disk; a regular file then goes by its
 * extension, and a package folder is copied. The outcome carries a success flag, an error code, a
 * message and, on success, the project and its new folder. The library and operations folders are
 * shared by the whole process, so the import tests clear them before and after through a fixture.
 */
#include "project/ProjectImportDispatcher.h"

#include "domain/ProjectFactory.h"
#include "project/PackageDirectoryOperations.h"
#include "project/PortableArchive.h"
#include "project/ProjectFolders.h"
#include "project/ProjectPackage.h"
#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace qo::project
{
namespace
{
    /** Starts and ends with an empty library and operations folder. */
    struct DispatchFixture
    {
        test::ScratchFolder scratch;

        DispatchFixture() { clearSharedFolders(); }
        ~DispatchFixture() { clearSharedFolders(); }

        // Deletes whatever is in the folders the program itself would use, so the test process
        // needs home and cache folders of its own, and tests using this fixture must not run at
        // the same time on the same folders.
        static void clearSharedFolders()
        {
            deleteRecursively (projectLibraryDirectory());
            deleteRecursively (projectOperationsDirectory());
        }

        // The library folder is absent after clearing and a failed import may not create it, so a
        // missing folder reads as an empty list.
        static std::vector<std::string> libraryNames()
        {
            return projectLibraryDirectory().isDirectory() ? test::entryNames (projectLibraryDirectory())
                                                           : std::vector<std::string>{};
        }
    };

    // The default project name differs from the folder names used below, so a test can tell which
    // of them an import goes by. A failed ASSERT here leaves only this helper; the calling test
    // carries on.
    void savePackage (const juce::File& folder, const std::string& projectName = "Inside Name")
    {
        auto project = domain::makeNewProjectWithFourGroups();
        project.setProjectName (projectName);
        ASSERT_TRUE (saveProjectPackage (project, folder, {}, {}).succeeded);
    }

    TEST (ProjectImportDispatcher, ClassifiesWhatIsAtThePath)
    {
        struct Case
        {
            const char* name;
            std::function<void (const juce::File&)> build;
            int kind;
        };

        // Each case is built at the same .qostudio path, so the extension cannot decide the kind.
        // A package without its assets folder still counts as a package, while a manifest alone
        // does not make one. A link whose target is gone counts as missing.
        const Case cases[] = {
            {"nothing", [] (const juce::File&) {}, missingProjectSource},
            {"package", [] (const juce::File& p) { savePackage (p); }, packageProjectSource},
            {"package without assets",
             [] (const juce::File& p)
             {
                 savePackage (p);
                 p.getChildFile ("assets").deleteRecursively();
             },
             packageProjectSource},
            {"regular file", [] (const juce::File& p) { test::writeBytes (p, "zip?"); }, fileProjectSource},
            {"empty folder", [] (const juce::File& p) { p.createDirectory(); }, otherProjectSource},
            {"folder with a manifest only",
             [] (const juce::File& p) { test::writeBytes (p.getChildFile ("manifest.json"), "{}"); },
             otherProjectSource},
            {"fifo", [] (const juce::File& p) { ::mkfifo (p.getFullPathName().toRawUTF8(), 0600); },
             otherProjectSource},
            {"dangling link", [] (const juce::File& p) { test::makeLink (p, p.getSiblingFile ("gone")); },
             missingProjectSource},
        };

        for (const auto& c : cases)
        {
            // A new scratch folder for each case keeps the item built by one from being found by
            // the next.
            test::ScratchFolder scratch;
            const auto path = scratch.child ("Song.qostudio");
            c.build (path);
            EXPECT_EQ (classifyProjectSource (path), c.kind) << c.name;
        }
    }

    TEST (ProjectImportDispatcher, RoutesEachPathToItsImporter)
    {
        struct Case
        {
            const char* name;
            std::function<void (const juce::File&)> build;
            const char* errorCode;
        };

        // The contents are junk on purpose: each importer fails with its own code, and that code
        // shows where the path was sent. Extensions match in any letter case, but only for regular
        // files, so a folder named Song.espi is unsupported. Notes.txt has no importer of its own
        // and is read as an archive. NoAssets passes classification as a package and is refused
        // later, by the import.
        const Case cases[] = {
            {"Song.OSTRA", [] (const juce::File& p) { test::writeBytes (p, "ostra"); }, "ostra-import-failed"},
            {"Song.koala", [] (const juce::File& p) { test::writeBytes (p, "koala"); }, "koala-import-failed"},
            {"Song.Espi", [] (const juce::File& p) { test::writeBytes (p, "espi"); }, "espi-import-failed"},
            {"Song.espi", [] (const juce::File& p) { p.createDirectory(); }, "unsupported-project"},
            {"Song.ostra", [] (const juce::File& p) { ::mkfifo (p.getFullPathName().toRawUTF8(), 0600); },
             "unsupported-project"},
            {"Missing.ostra", [] (const juce::File&) {}, "missing-project"},
            {"Empty", [] (const juce::File& p) { p.createDirectory(); }, "unsupported-project"},
            {"Notes.txt", [] (const juce::File& p) { test::writeBytes (p, "not a zip"); }, "archive-empty"},
            {"NoAssets",
             [] (const juce::File& p)
             {
                 savePackage (p);
                 p.getChildFile ("assets").deleteRecursively();
             },
             "missing-assets"},
        };

        for (const auto& c : cases)
        {
            DispatchFixture f;
            const auto path = f.scratch.child (c.name);
            c.build (path);

            const auto outcome = importProjectFromPath (path);

            EXPECT_FALSE (outcome.succeeded) << c.name;
            EXPECT_EQ (outcome.operation, "load") << c.name;
            EXPECT_EQ (outcome.errorCode, c.errorCode) << c.name;
            EXPECT_FALSE (outcome.message.empty()) << c.name;
            // A failed import must leave nothing behind in the library.
            EXPECT_TRUE (f.libraryNames().empty()) << c.name;
        }
    }

    TEST (ProjectImportDispatcher, FailureTextsOfTheDispatcher)
    {
        DispatchFixture f;

        auto outcome = importProjectFromPath (f.scratch.child ("nothing here"));
        EXPECT_EQ (outcome.message, "Selected project is not available.");

        f.scratch.child ("folder").createDirectory();
        outcome = importProjectFromPath (f.scratch.child ("folder"));
        EXPECT_EQ (outcome.message, "Selected item is not a QO Studio project.");
    }

    TEST (ProjectImportDispatcher, APackageFolderIsCopiedIntoTheLibraryUnderItsFolderName)
    {
        DispatchFixture f;
        // The upper-case extension checks that the folder is still recognised and that the copy
        // gets the lower-case form.
        const auto source = f.scratch.child ("Beat.QOSTUDIO");
        savePackage (source);
        test::writeBytes (source.getChildFile ("assets/kick.wav"), "kick audio");
        test::writeBytes (f.scratch.child ("secret.wav"), "secret");
        test::makeLink (source.getChildFile ("assets/link.wav"), f.scratch.child ("secret.wav"));
        // Taken before the imports so that the last checks can show the source was only read.
        const auto before = test::snapshotTree (source);

        const auto first = importProjectFromPath (source);
        const auto second = importProjectFromPath (source);

        ASSERT_TRUE (first.succeeded) << first.message;
        ASSERT_TRUE (second.succeeded) << second.message;
        EXPECT_EQ (first.operation, "load");
        // The project keeps its inner name; only the library folder is named after the source
        // folder.
        EXPECT_EQ (first.project.projectName(), "Inside Name");
        EXPECT_EQ (first.packageDirectory, projectLibraryDirectory().getChildFile ("Beat.qostudio"));
        // The name is taken by the first import, so the second gets a number instead of replacing
        // it.
        EXPECT_EQ (second.packageDirectory, projectLibraryDirectory().getChildFile ("Beat (2).qostudio"));
        EXPECT_EQ (test::readBytes (first.packageDirectory.getChildFile ("assets/kick.wav")), "kick audio");
        EXPECT_FALSE (first.packageDirectory.getChildFile ("assets/link.wav").exists());
        EXPECT_EQ (test::snapshotTree (source), before);
        // No work folder may remain in the operations folder once the imports are done.
        EXPECT_TRUE (test::entryNames (projectOperationsDirectory()).empty());
    }

    TEST (ProjectImportDispatcher, AnyOtherFileIsReadAsAPortableArchive)
    {
        DispatchFixture f;
        const auto package = f.scratch.child ("Beat.qostudio");
        // Folder, project and archive have three different names: Beat, Groove and received. The
        // library folder comes out as Groove.qostudio, so an archive import goes by the project's
        // name, unlike the import of a package folder.
        savePackage (package, "Groove");
        const auto archive = f.scratch.child ("transfer/received.zip");
        ASSERT_TRUE (exportProjectArchive (package, archive).succeeded);

        const auto outcome = importProjectFromPath (archive);

        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        EXPECT_EQ (outcome.packageDirectory, projectLibraryDirectory().getChildFile ("Groove.qostudio"));
        EXPECT_EQ (f.libraryNames(), std::vector<std::string>{"Groove.qostudio"});
    }

} // namespace
} // namespace qo::project
