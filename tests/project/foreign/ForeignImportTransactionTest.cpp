/*
 * These tests run foreign imports from start to end and then look at the outcome and at what is on
 * disk. Some go in through the path dispatcher or the ESPI importer, others hand runForeignImport
 * a small converter that fails in a chosen way. A successful import has to add one package to the
 * library and a failed one has to leave the library unchanged, and both must leave the operations
 * folder empty. The tests share those real folders, so each begins by creating a
 * CleanImportFolders that empties them on entry and exit.
 */
#include "project/foreign/ForeignImportTransaction.h"

#include "domain/ProjectFactory.h"
#include "project/ForeignProjectImport.h"
#include "project/ProjectImportDispatcher.h"
#include "tests/project/foreign/ForeignImportTestSupport.h"
#include "tests/project/support/ForeignProjectFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qo::project
{
namespace
{
    namespace fixtures = qo::test::foreign;
    using test::CleanImportFolders;

    TEST (ForeignImportTransaction, AnImportEntersTheLibraryUnderItsNameWithTheFormatInItsManifest)
    {
        // This comes before any import: a package left from another run would take the name "Night
        // Drive" and the first import would already get a number.
        CleanImportFolders folders;
        // The file name matters here, because the project name and the package name expected below
        // both follow it.
        const auto file = fixtures::typicalOstraProject().writeTo (folders.scratch.child ("Night Drive.ostra"));

        const auto first = importProjectFromPath (file);

        ASSERT_TRUE (first.succeeded) << first.message;
        EXPECT_EQ (first.operation, "load");
        EXPECT_EQ (first.errorCode, "");
        EXPECT_EQ (first.message, "OSTRA project imported.");
        EXPECT_EQ (first.project.projectName(), "Night Drive");
        EXPECT_EQ (first.packageDirectory, projectLibraryDirectory().getChildFile ("Night Drive.qostudio"));
        // The manifest is compared byte for byte, so key order, indentation and the CRLF line ends
        // are part of what is tested.
        EXPECT_EQ (test::readBytes (first.packageDirectory.getChildFile ("manifest.json")),
                   "{\r\n  \"kind\": \"qostudio-package\",\r\n  \"formatMajor\": 0,\r\n  \"formatMinor\": 8,\r\n"
                   "  \"sourceFormat\": \"ostra\"\r\n}\r\n");
        EXPECT_TRUE (first.packageDirectory.getChildFile ("project.json").existsAsFile());
        EXPECT_TRUE (CleanImportFolders::noWorkFolderLeft());
        // Taken before the second import, so that any change the second import makes to the first
        // package shows up.
        const auto firstPackage = test::snapshotTree (first.packageDirectory);

        const auto second = importProjectFromPath (file);

        ASSERT_TRUE (second.succeeded) << second.message;
        // The name is taken now, so the same file goes in as number 2 and does not replace the
        // first package.
        EXPECT_EQ (second.packageDirectory, projectLibraryDirectory().getChildFile ("Night Drive (2).qostudio"));
        EXPECT_EQ (test::snapshotTree (first.packageDirectory), firstPackage);
        // The names are sorted by character, and the space before "(2)" comes before the dot of
        // ".qostudio", so the numbered package is listed first.
        EXPECT_EQ (CleanImportFolders::libraryNames(),
                   (std::vector<std::string>{"Night Drive (2).qostudio", "Night Drive.qostudio"}));
    }

    TEST (ForeignImportTransaction, AConverterThatFailsAfterTwoSamplesLeavesNothingBehind)
    {
        CleanImportFolders folders;
        // One good package goes in first, so the comparison at the end can show damage to existing
        // content and not just an empty library.
        ASSERT_TRUE (
            importProjectFromPath (fixtures::typicalEspiProject().writeTo (folders.scratch.child ("Kept.espi")))
                .succeeded);
        const auto library = test::snapshotTree (projectLibraryDirectory());

        const auto outcome = runForeignImport (
            espiImportFormat,
            [] (const ForeignImportFolders& work) -> domain::Project
            {
                // Files go into both the staging package and the scratch folder before the throw,
                // so there is something in each that the clean-up has to remove.
                test::writeBytes (work.stagingPackage.getChildFile ("assets/a.wav"), fixtures::wavBytes());
                test::writeBytes (work.stagingPackage.getChildFile ("assets/b.wav"), fixtures::wavBytes());
                test::writeBytes (work.scratch.getChildFile ("pad-3.wav"), "x");
                throw std::runtime_error ("Could not write ESPI sample into the "
                                          "project package.");
            });

        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.operation, "load");
        EXPECT_EQ (outcome.errorCode, "espi-import-failed");
        // The text of the exception becomes the message unchanged, while the error code comes from
        // the format passed in.
        EXPECT_EQ (outcome.message, "Could not write ESPI sample into the project package.");
        EXPECT_EQ (test::snapshotTree (projectLibraryDirectory()), library);
        EXPECT_TRUE (CleanImportFolders::noWorkFolderLeft());
    }

    TEST (ForeignImportTransaction, APackageThatFailsValidationIsReportedAsTheLoaderReportsIt)
    {
        CleanImportFolders folders;

        const auto outcome = runForeignImport (koalaImportFormat,
                                               [] (const ForeignImportFolders&)
                                               {
                                                   auto project = domain::makeNewProjectWithFourGroups();
                                                   project.setProjectName ("Broken");
                                                   // The path climbs out of the package, so the
                                                   // converter itself succeeds and the import fails
                                                   // only when the finished project is checked.
                                                   auto sample = test::makeSample ("x", "../outside.wav");
                                                   project.groups()[0].padTracks()[0].setAudioSampleSource (sample);
                                                   return project;
                                               });

        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.operation, "load");
        // The code stays empty here, unlike the "espi-import-failed" of a converter that throws.
        EXPECT_EQ (outcome.errorCode, "");
        EXPECT_EQ (outcome.message, "Audio sample source asset path must be package-relative under assets/.");
        EXPECT_TRUE (CleanImportFolders::libraryNames().empty());
        EXPECT_TRUE (CleanImportFolders::noWorkFolderLeft());
    }

    TEST (ForeignImportTransaction, AnArchiveWithoutItsDocumentNamesWhatIsMissing)
    {
        CleanImportFolders folders;
        // The archive is a readable zip with a valid sample entry, so the only thing wrong is the
        // absent config.json.
        const auto file =
            fixtures::writeBytesTo (folders.scratch.child ("Empty.espi"),
                                    fixtures::zipBytes ({{fixtures::espiSampleEntry (0), fixtures::wavBytes()}}));

        const auto outcome = importEspiProject (file);

        EXPECT_EQ (outcome.errorCode, "espi-import-failed");
        EXPECT_EQ (outcome.message, "ESPI project is missing config.json");
        EXPECT_TRUE (CleanImportFolders::libraryNames().empty());
        EXPECT_TRUE (CleanImportFolders::noWorkFolderLeft());
    }

} // namespace
} // namespace qo::project
