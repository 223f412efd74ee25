/*
 * These tests feed damaged, oversized and unusual project files to the three importers and check
 * the exact error each one reports. The first test walks a table of files, each built in memory,
 * written to the scratch folder and imported under its own limits. After each one the library must
 * match a snapshot taken beforehand and no work folder may remain. The second test runs three good
 * imports at the same time, which all share the library and operations folders.
 */
#include "project/ForeignProjectImport.h"

#include "project/ProjectImportDispatcher.h"
#include "tests/project/foreign/ForeignImportTestSupport.h"
#include "tests/project/support/ForeignProjectFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace qo::project
{
namespace
{
    namespace fixtures = qo::test::foreign;
    using fixtures::object;
    using test::CleanImportFolders;

    /** A config.json nested `depth` levels deep inside "uiState". */
    std::string deeplyNestedConfig (int depth)
    {
        // A depth of 2 gives {"uiState": {"pads": [[]]}}, which is valid JSON at any depth, so
        // only the nesting can make the parser refuse it.
        return R"({"uiState": {"pads": )" + std::string ((size_t)depth, '[') + std::string ((size_t)depth, ']') + "}}";
    }

    TEST (ForeignProjectImport, HostileFilesGetAClearErrorAndLeaveTheLibraryAsItWas)
    {
        CleanImportFolders folders;
        ASSERT_TRUE (
            importProjectFromPath (fixtures::typicalKoalaProject().writeTo (folders.scratch.child ("Kept.koala")))
                .succeeded);
        // The snapshot holds one real package, so a failed import that touches existing content is
        // noticed as well as one that adds something.
        const auto library = test::snapshotTree (projectLibraryDirectory());

        auto inflating = fixtures::typicalEspiProject();
        // The entry now declares 100 bytes whatever it really holds, and the table expects the
        // import to stop at bank-A/pad-1.wav.
        inflating.entries[0].declaredSize = 100u;
        auto truncated = fixtures::typicalEspiProject().bytes();
        // A zip keeps its directory at the end, so cutting the file in half loses the list of
        // entries and the archive cannot be opened.
        truncated.resize (truncated.size() / 2);
        auto secret = folders.scratch.child ("secret.txt");
        // The entity in the "entity.ostra" case points at this file, so it has to exist: otherwise
        // the case could fail merely because there was nothing to read.
        test::writeBytes (secret, "secret");
        const auto ostraText = fixtures::typicalOstraProject().text();

        // One set of limits serves all three formats: the entry limit applies to the two zip
        // formats and the file limit to OSTRA.
        ForeignImportLimits small;
        small.zip.maxEntryBytes = 1000;
        small.maxOstraFileBytes = 1000;
        ForeignImportLimits smallJson;
        // The zip limits keep their defaults here, so the "too large" message can only come from
        // the limit on the JSON entry.
        smallJson.maxJsonEntryBytes = 10;

        // The extension in the name selects the importer, and empty braces for the limits mean the
        // defaults.
        struct Case
        {
            const char* name;
            std::string bytes;
            ForeignImportLimits limits;
            const char* errorCode;
            const char* message;
        };

        // The ESPI cases fail at successive stages, so their messages tell the stages apart. A
        // null document counts as unparsable, an array parses but is no project, then uiState has
        // the wrong type, then the pads are absent, and last a pad's sample entry is empty.
        const Case cases[] = {
            {"deep.espi",
             fixtures::zipBytes ({{"config.json", deeplyNestedConfig (100000)}}),
             {},
             "espi-import-failed",
             "Could not parse config.json from the ESPI project."},
            {"inflating.espi",
             inflating.bytes(),
             {},
             "espi-import-failed",
             "Could not read bank-A/pad-1.wav from the ESPI project."},
            {"large.espi", fixtures::typicalEspiProject().bytes(), small, "espi-import-failed",
             "ESPI project is too large to import."},
            {"json.espi", fixtures::typicalEspiProject().bytes(), smallJson, "espi-import-failed",
             "ESPI project is too large to import."},
            {"truncated.espi", truncated, {}, "espi-import-failed", "Selected ESPI project is empty or unreadable."},
            {"null.espi",
             fixtures::zipBytes ({{"config.json", "null"}}),
             {},
             "espi-import-failed",
             "Could not parse config.json from the ESPI project."},
            {"array.espi",
             fixtures::zipBytes ({{"config.json", "[1]"}}),
             {},
             "espi-import-failed",
             "Selected file is not an ESPI project."},
            {"no-ui.espi",
             fixtures::zipBytes ({{"config.json", R"({"uiState": []})"}}),
             {},
             "espi-import-failed",
             "ESPI project is missing uiState."},
            {"no-pads.espi",
             fixtures::zipBytes ({{"config.json", R"({"uiState": {}})"}}),
             {},
             "espi-import-failed",
             "ESPI project does not contain sample pads."},
            {"empty-pad.espi",
             fixtures::zipBytes ({{"config.json", R"({"uiState": {"pads": [{}]}})"}, {"bank-A/pad-1.wav", ""}}),
             {},
             "espi-import-failed",
             "Could not read bank-A/pad-1.wav from the ESPI project."},
            {"large.koala", fixtures::typicalKoalaProject().bytes(), small, "koala-import-failed",
             "Koala project is too large to import."},
            {"Bad.koala",
             fixtures::typicalKoalaProject().bytes().substr (0, 300),
             {},
             "koala-import-failed",
             "Selected Koala project is empty or unreadable."},
            {"entity.ostra",
             "<?xml version=\"1.0\"?>\n<!DOCTYPE OSTRAState [<!ENTITY s SYSTEM \"file://" +
                 secret.getFullPathName().toStdString() + "\">]>\n" +
                 ostraText.fromFirstOccurrenceOf ("?>", false, false).replace ("<Pads>", "<Pads>&s;").toStdString(),
             {},
             "ostra-import-failed",
             "Selected file is not an OSTRA project."},
            {"large.ostra", ostraText.toStdString(), small, "ostra-import-failed",
             "OSTRA project is too large to import."},
            {"bad-sample.ostra",
             ostraText.replace (fixtures::ostraBase64 (fixtures::wavBytes()), "no dot here").toStdString(),
             {},
             "ostra-import-failed",
             "Could not decode embedded OSTRA sample data."},
        };

        for (const auto& c : cases)
        {
            const auto file = fixtures::writeBytesTo (folders.scratch.child (c.name), c.bytes);
            const auto extension = file.getFileExtension();
            // The importers are called directly because the limits differ from case to case. Any
            // extension other than .espi and .koala goes to the OSTRA importer, so a new row needs
            // one of these three.
            const auto outcome = extension == ".espi"    ? importEspiProject (file, c.limits)
                                 : extension == ".koala" ? importKoalaProject (file, c.limits)
                                                         : importOstraProject (file, c.limits);

            EXPECT_FALSE (outcome.succeeded) << c.name;
            EXPECT_EQ (outcome.operation, "load") << c.name;
            EXPECT_EQ (outcome.errorCode, c.errorCode) << c.name;
            EXPECT_EQ (outcome.message, c.message) << c.name;
            // Checked inside the loop, so that a leftover is reported under the name of the case
            // that caused it and not only at the end.
            EXPECT_EQ (test::snapshotTree (projectLibraryDirectory()), library) << c.name;
            EXPECT_TRUE (CleanImportFolders::noWorkFolderLeft()) << c.name;
        }
    }

    TEST (ForeignProjectImport, TwoImportsAtOnceOnTwoThreadsEachMakeTheirPackage)
    {
        CleanImportFolders folders;
        const auto espi = fixtures::typicalEspiProject().writeTo (folders.scratch.child ("Groove.espi"));
        const auto koala = fixtures::typicalKoalaProject().writeTo (folders.scratch.child ("Other.koala"));
        const auto ostra = fixtures::typicalOstraProject().writeTo (folders.scratch.child ("Night.ostra"));

        // Each import writes its own element, so the array needs no lock, and it is read only
        // after both joins.
        ProjectOperationOutcome outcomes[3];
        {
            std::thread first ([&] { outcomes[0] = importProjectFromPath (espi); });
            std::thread second ([&] { outcomes[1] = importProjectFromPath (koala); });
            // The third import runs on the test's own thread while the other two are under way, so
            // all three can overlap.
            outcomes[2] = importProjectFromPath (ostra);
            // Both joins must come before the block ends, since destroying a std::thread that is
            // still joinable terminates the program.
            first.join();
            second.join();
        }

        for (const auto& outcome : outcomes)
            EXPECT_TRUE (outcome.succeeded) << outcome.message;

        // The Koala package is not called "Other" after its file: its name comes from within the
        // project, while the other two follow their file names.
        EXPECT_EQ (CleanImportFolders::libraryNames(),
                   (std::vector<std::string>{"Groove.qostudio", "Koala Groove.qostudio", "Night.qostudio"}));
        EXPECT_TRUE (CleanImportFolders::noWorkFolderLeft());
    }

} // namespace
} // namespace qo::project
