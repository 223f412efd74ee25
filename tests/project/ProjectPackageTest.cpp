/*
 * Saves projects as package folders and loads them back on real files in scratch folders, checking
 * both the returned outcome and what is left on disk. The save tests usually save once through
 * SaveFixture, then change the project, the package or the working folder, act again, and compare
 * the package with a snapshot or with exact bytes. The load tests build packages by hand with
 * writePackage, which lets them hold content that a save would refuse. The child process tests
 * start this same executable again under a file size limit, so that a save dies or fails while the
 * parent watches the previous package.
 */
#include "project/ProjectPackage.h"

#include "project/AtomicFileWriter.h"
#include "project/JsonProjectSerializer.h"
#include "project/ProjectNaming.h"
#include "project/ProjectValidation.h"
#include "project/Utf8Text.h"
#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include <sys/stat.h>

namespace qo::project
{
namespace
{

    // Compared byte for byte with the manifest of a saved package, so the CRLF pairs, the
    // two-space indent and the final line end all count.
    constexpr const char* exactManifest =
        "{\r\n  \"kind\": \"qostudio-package\",\r\n  \"formatMajor\": 0,\r\n  \"formatMinor\": 8\r\n}\r\n";

    /** A library folder with a working folder holding one imported sample. */
    struct SaveFixture
    {
        // The other folders are built from this one, and target from library, so the order of
        // these members matters: C++ initialises them in declaration order, not in order of use.
        test::ScratchFolder scratch;
        juce::File library = scratch.child ("QO Studio Projects");
        juce::File working = scratch.child ("session");
        juce::File target = library.getChildFile ("Beat.qostudio");
        domain::Project project = test::projectWithSample (test::makeSample ("kick", "assets/kick.wav"));

        // The bytes go under the same relative path that the project's sample names,
        // assets/kick.wav. A first save has no previous package, so this is the one place it can
        // take the audio from.
        SaveFixture() { test::writeBytes (working.getChildFile ("assets/kick.wav"), "kick audio"); }

        // An empty previous file means there is no earlier package to carry content from. Passing
        // target itself is a save in place.
        ProjectOperationOutcome save (const domain::Project& p, const juce::File& previous)
        {
            return saveProjectPackage (p, target, working, previous);
        }
    };

    // A line feed counts as lone when no carriage return stands right before it: "a\r\nb" gives
    // false and "a\nb" gives true. An empty text gives false.
    bool hasLoneLineFeed (const std::string& bytes)
    {
        // The i == 0 test comes first so that bytes[i - 1] is not read before the start of the
        // text; a line feed as the very first byte is lone by definition.
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
                return true;

        return false;
    }

    // Writes the document as given, with no validation and no change of line ends. The previews
    // and renders folders are left out, so the loads that succeed on such a package also show that
    // they are optional.
    void writePackage (const juce::File& folder, const std::string& projectJson)
    {
        test::writeBytes (folder.getChildFile ("manifest.json"), exactManifest);
        test::writeBytes (folder.getChildFile ("project.json"), projectJson);
        folder.getChildFile ("assets").createDirectory();
    }

    // The serializer's text before its line ends become CRLF. Comparing two projects through this
    // text covers everything the serializer writes, without needing an equality operator on the
    // project.
    std::string projectPackageDocumentOf (const domain::Project& project)
    {
        return JsonProjectSerializer().write (project);
    }

    TEST (ProjectPackage, ManifestTextIsExact)
    {
        EXPECT_EQ (withCrLfLineEnds (packageManifestText()).toStdString(), exactManifest);
        // With a source format, a comma follows formatMinor and one more key closes the object.
        // Without the argument the key is absent, not written as an empty value.
        EXPECT_EQ (withCrLfLineEnds (packageManifestText ("ostra")).toStdString(),
                   "{\r\n  \"kind\": \"qostudio-package\",\r\n  \"formatMajor\": 0,\r\n  \"formatMinor\": 8,\r\n"
                   "  \"sourceFormat\": \"ostra\"\r\n}\r\n");
    }

    // Both folder listings are compared whole, so a leftover staging folder in the library, or an
    // extra file in the package, fails the test just as a missing entry does.
    TEST (ProjectPackage, SaveWritesACompletePackageAndNothingElse)
    {
        SaveFixture f;
        const auto outcome = f.save (f.project, {});

        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        EXPECT_EQ (outcome.operation, "save");
        EXPECT_EQ (outcome.errorCode, "");
        EXPECT_EQ (outcome.message, "Project package is valid.");
        EXPECT_TRUE (outcome.problems.empty());
        EXPECT_EQ (outcome.packageDirectory, f.target);
        EXPECT_EQ (outcome.project.projectId(), f.project.projectId());

        EXPECT_EQ (test::entryNames (f.library), std::vector<std::string>{"Beat.qostudio"});
        // The previews and renders folders must exist even though this save had nothing to put in
        // them.
        EXPECT_EQ (test::entryNames (f.target),
                   (std::vector<std::string>{"assets", "manifest.json", "previews", "project.json", "renders"}));
        EXPECT_EQ (test::readBytes (f.target.getChildFile ("manifest.json")), exactManifest);

        // The package was the private staging folder until it was promoted.
        struct stat info = {};
        // This has to stop the test on failure: info starts as zeros, and with a failed stat the
        // permission check below would pass without having looked at anything.
        ASSERT_EQ (::stat (f.target.getFullPathName().toRawUTF8(), &info), 0);
        // The mask 077 keeps the group and other bits. A mode of 0700 leaves 0, while 0755 would
        // leave 055 and fail.
        EXPECT_EQ (info.st_mode & 077, 0u);
        EXPECT_EQ (test::readBytes (f.target.getChildFile ("assets/kick.wav")), "kick audio");

        const auto document = test::readBytes (f.target.getChildFile ("project.json"));
        // Stops here on an empty document, because front() on an empty string is undefined.
        ASSERT_FALSE (document.empty());
        // The first byte is the brace itself, so a saved document carries no byte order mark,
        // although a load accepts one.
        EXPECT_EQ (document.front(), '{');
        EXPECT_FALSE (hasLoneLineFeed (document));
        EXPECT_EQ (
            document,
            withCrLfLineEnds (juce::String::fromUTF8 (projectPackageDocumentOf (f.project).c_str())).toStdString());

        // Closes the circle by loading what was just saved. The success check must stop the test,
        // since the last line indexes into the groups and pads of the loaded project.
        const auto loaded = openProjectPackage (f.target);
        ASSERT_TRUE (loaded.succeeded) << loaded.message;
        EXPECT_EQ (loaded.operation, "load");
        EXPECT_EQ (loaded.project.projectName(), f.project.projectName());
        ASSERT_TRUE (loaded.project.groups()[0].padTracks()[0].audioSampleSource().has_value());
    }

    TEST (ProjectPackage, SavingOverAPackageKeepsItsContentAndGathersNewImports)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);

        // The document does not mention these files, so they survive only if the save carries the
        // folders over. The file inside renders/mix shows that subfolders are carried as well.
        test::writeBytes (f.target.getChildFile ("previews/wave.png"), "preview");
        test::writeBytes (f.target.getChildFile ("renders/mix/song.wav"), "render");
        // Both files sit in the working folder, but they meet different rules. The snare is new to
        // the package and is gathered although no pad uses it. The kick already exists in the
        // package, and that copy wins over the changed one, as the "kick audio" check below shows.
        test::writeBytes (f.working.getChildFile ("assets/snare.wav"), "snare audio");
        test::writeBytes (f.working.getChildFile ("assets/kick.wav"), "changed in the session");

        const auto outcome = f.save (f.project, f.target);
        ASSERT_TRUE (outcome.succeeded) << outcome.message;

        EXPECT_EQ (test::readBytes (f.target.getChildFile ("previews/wave.png")), "preview");
        EXPECT_EQ (test::readBytes (f.target.getChildFile ("renders/mix/song.wav")), "render");
        EXPECT_EQ (test::readBytes (f.target.getChildFile ("assets/snare.wav")), "snare audio");
        EXPECT_EQ (test::readBytes (f.target.getChildFile ("assets/kick.wav")), "kick audio");
        EXPECT_EQ (test::entryNames (f.library), std::vector<std::string>{"Beat.qostudio"});
    }

    // The new package must get its content from the previous one: the session folder passed here
    // is a different one that has received no files, so the kick can come from nowhere else.
    TEST (ProjectPackage, SaveUnderANewNameCarriesThePreviousPackage)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);
        test::writeBytes (f.target.getChildFile ("renders/song.wav"), "render");

        // The name Beat.qostudio is already taken in the library by the first save, so the next
        // free name is the one with (2).
        const auto copy = uniquePackageDirectory (f.library, "Beat");
        const auto outcome = saveProjectPackage (f.project, copy, f.scratch.child ("other-session"), f.target);

        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        EXPECT_EQ (copy.getFileName(), "Beat (2).qostudio");
        EXPECT_EQ (test::snapshotTree (copy.getChildFile ("assets")),
                   test::snapshotTree (f.target.getChildFile ("assets")));
        EXPECT_EQ (test::readBytes (copy.getChildFile ("renders/song.wav")), "render");
    }

    TEST (ProjectPackage, ASaveThatFailsValidationLeavesThePackageByteIdentical)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);
        // Taken after the good save and before the bad one. Comparing whole trees later also
        // catches a file that was added, removed or rewritten with other bytes.
        const auto before = test::snapshotTree (f.target);

        // The path lacks the assets/ prefix, which is a validation error and not a failure to
        // write.
        const auto invalid = test::projectWithSample (test::makeSample ("kick", "samples/kick.wav"));
        const auto outcome = f.save (invalid, f.target);

        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.operation, "save");
        // A validation failure leaves the error code empty and puts the finding's text in the
        // message. A caller therefore has to test succeeded, since an empty code does not mean
        // success.
        EXPECT_EQ (outcome.errorCode, "");
        EXPECT_EQ (outcome.message, "Audio sample source asset path must be package-relative under assets/.");
        EXPECT_EQ (test::snapshotTree (f.target), before);
        EXPECT_EQ (test::entryNames (f.library), std::vector<std::string>{"Beat.qostudio"});
    }

    TEST (ProjectPackage, ASaveWhoseDocumentWouldPassTheLimitIsRefusedAndLeavesThePackage)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);
        // The size of the file on disk, so it includes the carriage returns added while writing.
        // The limit is measured in the same bytes, which is why passing exactly this number below
        // still succeeds.
        const auto savedBytes = f.target.getChildFile ("project.json").getSize();
        const auto before = test::snapshotTree (f.target);

        // Pieces of about a megabyte reach the file: the refusal comes while the text is written.
        auto larger = f.project;
        // Adds 3 MiB to a document that is allowed to grow by only 1024 bytes, so the limit is
        // passed by a wide margin.
        larger.setSequencerStateJson ("{\"padding\":\"" + std::string (3 * 1024 * 1024, 'x') + "\"}");
        const auto outcome = saveProjectPackage (larger, f.target, f.working, f.target, savedBytes + 1024);

        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.operation, "save");
        EXPECT_EQ (outcome.errorCode, "project-too-large");
        EXPECT_EQ (outcome.message, projectTooLargeMessage);
        EXPECT_EQ (test::snapshotTree (f.target), before);
        EXPECT_EQ (test::entryNames (f.library), std::vector<std::string>{"Beat.qostudio"});

        // A document of exactly the limit still saves, and loads.
        EXPECT_TRUE (saveProjectPackage (f.project, f.target, f.working, f.target, savedBytes).succeeded);
        EXPECT_TRUE (openProjectPackage (f.target).succeeded);
    }

    // The document reaches the file in pieces; the bytes are those of the whole text written at once.
    TEST (ProjectPackage, TheStreamedDocumentHoldsTheBytesOfTheWholeText)
    {
        // No package is needed here: writeProjectDocument puts project.json straight into the
        // folder it is given.
        test::ScratchFolder scratch;
        auto project = test::projectWithSample (test::makeSample ("kick", "assets/kick.wav"));
        // Characters of two and four bytes in the name, and of two and three in the state below,
        // make a conversion that handles bytes singly, or splits a character between pieces, show
        // up as a difference.
        project.setProjectName ("Caf\xc3\xa9 \xf0\x9f\x8e\xb5");

        std::string state = "{\"lines\": [";
        for (int line = 0; line < 100000; ++line)
            state += (line == 0 ? "" : ",\n") + std::string ("\"take \\n \xc3\xa9\xe2\x82\xac ") +
                     std::to_string (line) + "\"";
        project.setSequencerStateJson (state + "]}");

        ASSERT_TRUE (writeProjectDocument (scratch.path(), project));

        const auto whole = withCrLfLineEnds (toJuceString (JsonProjectSerializer().write (project)));
        const auto bytes = test::readBytes (scratch.child ("project.json"));
        // Each line of the state has 18 fixed bytes, less for the first, and up to five digits,
        // which makes about 2.29 million bytes against the 2,097,152 asked for here. That is more
        // than one piece of about a megabyte can hold; a shorter document could pass without ever
        // crossing from one piece to the next.
        EXPECT_GT (bytes.size(), 2u * 1024 * 1024);
        EXPECT_EQ (bytes, std::string (whole.toRawUTF8(), whole.getNumBytesAsUTF8()));
    }

    // The check of a save reads the state it streamed only to prove it reads back; the outcome
    // keeps the text the save was given. A load keeps the state as the document stores it.
    TEST (ProjectPackage, TheStateASaveWroteIsCheckedAndKeptNotLaidOutAgain)
    {
        SaveFixture f;
        auto project = f.project;
        project.setSequencerStateJson ("{\r\n  \"version\": 2,\r\n  \"SongName\": \"SONG\"\r\n}");

        const auto saved = f.save (project, {});
        ASSERT_TRUE (saved.succeeded) << saved.message;
        // Compared with the state as it was given, line breaks included. The load below returns
        // the same state on one line, so an outcome filled from the file would differ.
        EXPECT_EQ (saved.project.sharedSequencerStateJson(), project.sharedSequencerStateJson());

        const auto loaded = openProjectPackage (f.target);
        ASSERT_TRUE (loaded.succeeded);
        EXPECT_EQ (loaded.project.sequencerStateJson(), "{\"version\": 2, \"SongName\": \"SONG\"}");

        // A state the engine would not write is written through its tree and read back as stored.
        project.setSequencerStateJson ("\v{\"version\": 2}");
        const auto other = f.save (project, f.target);
        ASSERT_TRUE (other.succeeded) << other.message;
        // Here the outcome differs from what was given: the leading vertical tab, which JSON does
        // not count as white space, is gone.
        EXPECT_EQ (other.project.sequencerStateJson(), "{\"version\": 2}");
    }

    TEST (ProjectPackage, ADocumentWithAByteOrderMarkLoadsAsWithout)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);
        const auto document = f.target.getChildFile ("project.json");
        // Opened before the mark is added, because the same file is rewritten in place and the
        // unmarked form no longer exists afterwards.
        const auto plain = openProjectPackage (f.target);

        // The old bytes are read into the argument before writeBytes is entered, so reading and
        // replacing the same file in one statement is in order.
        test::writeBytes (document, "\xef\xbb\xbf" + test::readBytes (document));
        const auto marked = openProjectPackage (f.target);

        ASSERT_TRUE (plain.succeeded);
        ASSERT_TRUE (marked.succeeded);
        EXPECT_EQ (JsonProjectSerializer().write (marked.project), JsonProjectSerializer().write (plain.project));
    }

    // The document's bytes are read into one string and taken as they are when they are valid
    // UTF-8; every form loads as the text JUCE's file reading gives.
    TEST (ProjectPackage, EveryByteFormOfTheDocumentLoadsAsJucesFileTextReadsIt)
    {
        test::ScratchFolder scratch;
        auto project = domain::makeNewProjectWithFourGroups();
        project.setProjectName ("Caf\xc3\xa9");
        const auto plain = projectPackageDocumentOf (project);
        // In UTF-8 the name takes 5 bytes, 3 for "Caf" and 2 for the accented letter, hence the +
        // 5. The replacement ends in the single byte e9, which is not valid UTF-8 in front of the
        // ASCII that follows, so this form cannot be taken as it is.
        const auto latin = plain.substr (0, plain.find ("Caf")) + "Caf\xe9" + plain.substr (plain.find ("Caf") + 5);
        const auto wide = juce::String::fromUTF8 (plain.data(), static_cast<int> (plain.size()));
        std::string utf16 = "\xff\xfe";

        for (auto character = wide.getCharPointer(); ! character.isEmpty();)
        {
            // Writes each character low byte first, to match the ff fe mark in front: the accented
            // letter, e9, becomes e9 00. Two bytes are enough for characters up to U+FFFF, which
            // need no surrogate pair.
            const auto c = character.getAndAdvance();
            utf16 += static_cast<char> (c & 0xff);
            utf16 += static_cast<char> (c >> 8);
        }

        // The zero byte is built with std::string (1, '\0') because a plain literal joined to a
        // string ends at its first zero byte, which would lose it without notice.
        const std::string forms[] = {
            plain, "\xef\xbb\xbf" + plain, plain + std::string (1, '\0') + "trailing bytes", latin,
            utf16, "\xef\xbb\xbf" + latin,
        };

        for (const auto& bytes : forms)
        {
            // The forms share one folder name, so the package of the previous round is removed
            // before the next is written.
            const auto package = scratch.child ("Form.qostudio");
            package.deleteRecursively();
            writePackage (package, bytes);

            // The expected project comes from the very file under test, read through JUCE. The
            // test thus demands agreement with JUCE for each form, rather than fixing what a
            // damaged form should contain.
            const auto expected =
                JsonProjectSerializer().read (toStdString (package.getChildFile ("project.json").loadFileAsString()));
            const auto outcome = openProjectPackage (package);

            ASSERT_TRUE (outcome.succeeded) << outcome.message;
            EXPECT_EQ (projectPackageDocumentOf (outcome.project), projectPackageDocumentOf (expected));
        }
    }

    // The library's path is a regular file, so no folder can be created there whatever rights the
    // test runs with. Taking away write permission would not stop a privileged user.
    TEST (ProjectPackage, ASaveWhoseLibraryCannotBeMadeReportsIt)
    {
        test::ScratchFolder scratch;
        test::writeBytes (scratch.child ("file"), "not a folder");

        const auto outcome =
            saveProjectPackage (domain::makeNewProjectWithFourGroups(), scratch.child ("file/Beat.qostudio"), {}, {});
        EXPECT_EQ (outcome.errorCode, "library-unavailable");
        EXPECT_EQ (outcome.message, "Could not create the project library.");
        EXPECT_EQ (outcome.operation, "save");
    }

    TEST (ProjectPackage, LoadRefusalsCarryTheirCodes)
    {
        // A document that loads on its own. The cases that use it then break one part of the
        // package, so that part alone can explain the refusal.
        const auto validDocument = projectPackageDocumentOf (domain::makeNewProjectWithFourGroups());

        // One broken package and the refusal expected for it. The name is printed with a failure,
        // as the loop would otherwise not tell which case it was.
        struct Case
        {
            const char* name;
            // Receives a path where nothing exists yet and leaves there whatever is to be loaded;
            // the "nothing" case leaves it that way.
            std::function<void (const juce::File&)> build;
            const char* errorCode;
            const char* message;
        };

        // The cases cover missing parts, parts of the wrong kind and documents that cannot be
        // read. The brackets of the last case are balanced, so it is no cut-off text: a reader
        // that called itself once per level could run out of stack on 100,000 of them, where this
        // one has to return an error.
        const Case cases[] = {
            {"plain file", [] (const juce::File& p) { test::writeBytes (p, "x"); }, "not-package-directory",
             "Project package is not a directory."},
            {"nothing", [] (const juce::File&) {}, "not-package-directory", "Project package is not a directory."},
            {"empty folder", [] (const juce::File& p) { p.createDirectory(); }, "missing-manifest",
             "Project package is missing manifest.json."},
            {"manifest is a folder",
             [&] (const juce::File& p)
             {
                 writePackage (p, validDocument);
                 p.getChildFile ("manifest.json").deleteFile();
                 // A folder now holds the manifest's name, so a check that only asks whether
                 // something exists there would let this package through.
                 p.getChildFile ("manifest.json").createDirectory();
             },
             "missing-manifest", "Project package is missing manifest.json."},
            {"no document",
             [&] (const juce::File& p)
             {
                 writePackage (p, validDocument);
                 p.getChildFile ("project.json").deleteFile();
             },
             "missing-project-json", "Project package is missing project.json."},
            {"no assets",
             [&] (const juce::File& p)
             {
                 writePackage (p, validDocument);
                 p.getChildFile ("assets").deleteRecursively();
             },
             "missing-assets", "Project package is missing its assets directory."},
            {"assets is a file",
             [&] (const juce::File& p)
             {
                 writePackage (p, validDocument);
                 p.getChildFile ("assets").deleteRecursively();
                 test::writeBytes (p.getChildFile ("assets"), "x");
             },
             "missing-assets", "Project package is missing its assets directory."},
            {"array document", [] (const juce::File& p) { writePackage (p, "[1, 2]"); }, "project-read-failed",
             "Invalid QO Studio project JSON."},
            {"not json", [] (const juce::File& p) { writePackage (p, "{ this is not"); }, "project-read-failed",
             "Invalid QO Studio project JSON."},
            {"too new", [] (const juce::File& p) { writePackage (p, R"({"formatMajor":0,"formatMinor":15})"); },
             "project-read-failed", "Unsupported QO Studio project format version."},
            {"too large",
             [] (const juce::File& p)
             {
                 writePackage (p, "{}");
                 // Grows the two-byte document to one byte past the limit without building a text
                 // of that size in memory. The size message is expected, not the JSON one, so the
                 // size is judged before the content.
                 std::filesystem::resize_file (p.getChildFile ("project.json").getFullPathName().toStdString(),
                                               maxProjectDocumentBytes + 1);
             },
             "project-read-failed", "Project document is too large."},
            {"nested too deep",
             [] (const juce::File& p)
             { writePackage (p, "{\"groups\":" + std::string (100000, '[') + std::string (100000, ']') + "}"); },
             "project-read-failed", "Invalid QO Studio project JSON."},
        };

        for (const auto& c : cases)
        {
            test::ScratchFolder scratch;
            const auto package = scratch.child ("Beat.qostudio");
            c.build (package);

            // Any operation name can be passed in; the outcome repeats it, which the check on
            // "import" confirms even for refused loads.
            const auto outcome = loadProjectPackage (package, "import");
            EXPECT_FALSE (outcome.succeeded) << c.name;
            EXPECT_EQ (outcome.operation, "import") << c.name;
            EXPECT_EQ (outcome.errorCode, c.errorCode) << c.name;
            EXPECT_EQ (outcome.message, c.message) << c.name;
            // A refused load still hands back a usable project, the one with the default name, and
            // nothing from the document.
            EXPECT_EQ (outcome.project.projectName(), "NEW PROJECT") << c.name;
        }
    }

    // The manifest has to be present, but its content is not judged: a file of zero bytes is
    // enough.
    TEST (ProjectPackage, AnyManifestContentPasses)
    {
        test::ScratchFolder scratch;
        const auto package = scratch.child ("Beat.qostudio");
        writePackage (package, projectPackageDocumentOf (domain::makeNewProjectWithFourGroups()));
        test::writeBytes (package.getChildFile ("manifest.json"), "");

        EXPECT_TRUE (openProjectPackage (package).succeeded);
    }

    // The hand-made package has an empty assets folder, so the kick is missing. That is listed
    // among the problems while the code and message stay those of a clean load, so a caller who
    // wants to tell the user must look at the problems.
    TEST (ProjectPackage, AMissingAssetLoadsWithAWarning)
    {
        test::ScratchFolder scratch;
        const auto package = scratch.child ("Beat.qostudio");
        writePackage (
            package, projectPackageDocumentOf (test::projectWithSample (test::makeSample ("kick", "assets/kick.wav"))));

        const auto outcome = openProjectPackage (package);
        EXPECT_TRUE (outcome.succeeded);
        EXPECT_EQ (outcome.errorCode, "");
        EXPECT_EQ (outcome.message, "Project package is valid.");
        EXPECT_EQ (outcome.problems, std::vector<std::string>{missingAssetWarningText});
        EXPECT_EQ (outcome.packageDirectory, package);
    }

    // Unlike a refused load, this one could read the document, so the outcome carries the project
    // that was read, with its own name, next to the validation message. The path starts with
    // assets/ as required and fails for its ".." part.
    TEST (ProjectPackage, AnInvalidProjectLoadsAsReadButFails)
    {
        test::ScratchFolder scratch;
        const auto package = scratch.child ("Beat.qostudio");
        auto project = test::projectWithSample (test::makeSample ("kick", "assets/../kick.wav"));
        project.setProjectName ("Read As Is");
        writePackage (package, projectPackageDocumentOf (project));

        const auto outcome = openProjectPackage (package);
        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.errorCode, "");
        EXPECT_EQ (outcome.message, "Audio sample source asset path must be package-relative under assets/.");
        EXPECT_EQ (outcome.project.projectName(), "Read As Is");
    }

    TEST (ProjectPackage, NothingOutsideThePackageIsRead)
    {
        test::ScratchFolder scratch;
        const auto outsideProject = scratch.child ("outside.json");
        // The link target is a complete, readable project, so the refusal below can only come from
        // where the link leads.
        test::writeBytes (outsideProject, projectPackageDocumentOf (domain::makeNewProjectWithFourGroups()));
        test::writeBytes (scratch.child ("private.wav"), "secret");

        const auto linkedDocument = scratch.child ("Linked.qostudio");
        writePackage (linkedDocument, "{}");
        linkedDocument.getChildFile ("project.json").deleteFile();
        test::makeLink (linkedDocument.getChildFile ("project.json"), outsideProject);

        auto outcome = openProjectPackage (linkedDocument);
        EXPECT_EQ (outcome.errorCode, "project-read-failed");
        EXPECT_EQ (outcome.message, "Project document must be a file inside the project package.");

        const auto fifoDocument = scratch.child ("Fifo.qostudio");
        writePackage (fifoDocument, "{}");
        fifoDocument.getChildFile ("project.json").deleteFile();
        // Opening a FIFO for reading normally waits until someone opens it for writing, which
        // nobody does here. A load that simply opened the document would hang instead of reporting
        // an error.
        ASSERT_EQ (::mkfifo (fifoDocument.getChildFile ("project.json").getFullPathName().toRawUTF8(), 0600), 0);
        EXPECT_EQ (openProjectPackage (fifoDocument).errorCode, "project-read-failed");

        const auto linkedAsset = scratch.child ("Asset.qostudio");
        writePackage (linkedAsset, projectPackageDocumentOf (
                                       test::projectWithSample (test::makeSample ("kick", "assets/kick.wav"))));
        // The link leads to a file that exists. It must count as an error and not as a missing
        // asset, which would give only a warning and let the load succeed.
        test::makeLink (linkedAsset.getChildFile ("assets/kick.wav"), scratch.child ("private.wav"));

        outcome = openProjectPackage (linkedAsset);
        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.message, "Audio sample asset must not lead outside the project package.");

        // A song's audio asset too, whether the state is read straight from the text or, for a
        // name with an escape, through its tree.
        for (const std::string assetsName : {"AudioAssets", "\\u0041udioAssets"})
        {
            auto project = domain::makeNewProjectWithFourGroups();
            project.setSequencerStateJson (
                R"({"Arrangement": {"AudioAssets": [{"asset": {"packageRelativeAssetPath": "assets/take.wav"}}]}})");
            auto document = projectPackageDocumentOf (project);
            document.replace (document.find ("AudioAssets"), 11, assetsName);

            const auto linkedSongAsset = scratch.child ("Song.qostudio");
            // The package of the first round, with its link, is still there in the second and has
            // to go first.
            deleteRecursively (linkedSongAsset);
            writePackage (linkedSongAsset, document);
            test::makeLink (linkedSongAsset.getChildFile ("assets/take.wav"), scratch.child ("private.wav"));

            outcome = openProjectPackage (linkedSongAsset);
            EXPECT_FALSE (outcome.succeeded) << assetsName;
            EXPECT_EQ (outcome.message, "Audio sample asset must not lead outside the project package.");
        }
    }

    TEST (ProjectPackage, SaveNeverCopiesLinksOutOfThePreviousPackage)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);
        test::writeBytes (f.scratch.child ("private.wav"), "secret");
        test::makeLink (f.target.getChildFile ("assets/private.wav"), f.scratch.child ("private.wav"));
        // This link leads to the scratch folder, which contains the package itself. A copy that
        // followed it would take in private.wav and also walk back into its own source.
        test::makeLink (f.target.getChildFile ("previews/home"), f.scratch.path());

        ASSERT_TRUE (f.save (f.project, f.target).succeeded);
        // The links are dropped altogether: neither their targets' content nor the links
        // themselves arrive in the new package.
        EXPECT_EQ (test::entryNames (f.target.getChildFile ("assets")), std::vector<std::string>{"kick.wav"});
        EXPECT_TRUE (test::entryNames (f.target.getChildFile ("previews")).empty());
    }

    TEST (ProjectPackage, ASaveCutOffBetweenItsRenamesIsRestored)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);
        const auto before = test::snapshotTree (f.target);

        // What a save leaves when it dies after moving the package to its backup name.
        const auto backup = f.library.getChildFile ("Beat.qostudio.backup-18c4f0a93b2");
        // From here on the package exists only under its backup name, made of the package's full
        // file name, ".backup-" and a suffix. That name is what leads back to the original.
        ASSERT_TRUE (movePath (f.target, backup));

        // No restore is called here: opening the missing package brings the backup back before it
        // is read.
        const auto outcome = openProjectPackage (f.target);
        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        EXPECT_EQ (test::snapshotTree (f.target), before);
        EXPECT_EQ (test::entryNames (f.library), std::vector<std::string>{"Beat.qostudio"});

        ASSERT_TRUE (movePath (f.target, backup));
        // The same state again, this time restored for the whole library at once. The result is
        // the number of packages moved back, 1 here and 0 in the case below.
        EXPECT_EQ (restoreInterruptedSaves (f.library), 1);
        EXPECT_EQ (test::snapshotTree (f.target), before);

        // A leftover backup beside a complete package is not moved over it.
        test::writeBytes (f.library.getChildFile ("Beat.qostudio.backup-1/project.json"), "old");
        EXPECT_EQ (restoreInterruptedSaves (f.library), 0);
        EXPECT_EQ (test::snapshotTree (f.target), before);
    }

    TEST (ProjectPackage, SavingInPlaceAfterACutOffSaveKeepsTheAssets)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);
        ASSERT_TRUE (movePath (f.target, f.library.getChildFile ("Beat.qostudio.backup-18c4f0a93b2")));
        // With the working copy gone, the backup holds the only audio. A save that looked for the
        // previous package without restoring it first would write a project whose sample is lost.
        f.working.getChildFile ("assets/kick.wav").deleteFile();

        ASSERT_TRUE (f.save (f.project, f.target).succeeded);
        EXPECT_EQ (test::readBytes (f.target.getChildFile ("assets/kick.wav")), "kick audio");
        EXPECT_EQ (test::entryNames (f.library), std::vector<std::string>{"Beat.qostudio"});
    }

    TEST (ProjectPackage, SavingAnotherProjectUnderTheNameOfACutOffSaveKeepsItsBackup)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);
        const auto before = test::snapshotTree (f.target);
        const auto backup = f.library.getChildFile ("Beat.qostudio.backup-18c4f0a93b2");
        ASSERT_TRUE (movePath (f.target, backup));

        // The previous package is empty here, so this project does not continue the one that was
        // cut off. Its backup must be neither restored nor cleaned away, being the only copy of
        // that other project. When the target is also passed as previous, as in the test before,
        // the backup is put back and used.
        const auto outcome = saveProjectPackage (domain::makeNewProjectWithFourGroups(), f.target, {}, {});
        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        EXPECT_EQ (test::snapshotTree (backup), before);
    }

    //==============================================================================
    // A save that runs out of file size half-way, in a child process with a file size limit:
    // either the limit kills it (as a crash would) or its writes fail.

    constexpr const char* packageChildTargetVariable = "QO_PACKAGE_TEST_TARGET";
    // Only its presence counts, as the child compares getenv with nullptr; the value 1 set by the
    // parent has no meaning of its own.
    constexpr const char* childIgnoreVariable = "QO_PACKAGE_TEST_IGNORE_FILE_LIMIT_SIGNAL";

    // Serves as the main routine of the child process. It has a suite name of its own so that the
    // parent's filter selects it alone, and it skips itself in an ordinary run, where the target
    // variable is not set.
    TEST (ProjectPackageChildProcess, SaveOfALargeProject)
    {
        const auto* target = std::getenv (packageChildTargetVariable);

        if (target == nullptr)
            GTEST_SKIP() << "runs only as the child of the file size limit tests";

        // By default this signal ends the process at the first write past the limit. Once ignored,
        // that write returns an error instead, which is the path the expectations below check, so
        // this must come before the save.
        if (std::getenv (childIgnoreVariable) != nullptr)
            std::signal (SIGXFSZ, SIG_IGN);

        auto project = test::projectWithSample (test::makeSample ("kick", "assets/kick.wav"));
        // 4 MiB of padding is far beyond the limit set by the parent, so the document cannot be
        // finished.
        project.setSequencerStateJson ("{\"padding\":\"" + std::string (4 * 1024 * 1024, 'x') + "\"}");

        const juce::File package (juce::String::fromUTF8 (target));
        const auto outcome = saveProjectPackage (project, package, {}, package);

        // Reached only when the signal is ignored. A failed expectation makes the child exit with
        // a non-zero status, which is how the parent learns of it.
        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.errorCode, "project-write-failed");
        EXPECT_EQ (test::entryNames (package.getParentDirectory()), std::vector<std::string>{"Beat.qostudio"});
    }

    // Returns the exit status of the child as the shell saw it, or -1 if the shell did not start
    // or did not finish in time.
    int runChildSaveUnderFileLimit (const juce::File& target, bool ignoreSignal)
    {
        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        juce::String script;
        // The limit is counted in blocks of 512 or 1024 bytes, depending on the shell, so it comes
        // to 128 or 256 KiB. It is set in the shell and inherited by the child, and the running
        // test process keeps its own. The single quotes hold a path with spaces together, as in
        // "QO Studio Projects".
        script << "ulimit -f 256; export " << packageChildTargetVariable << "='" << target.getFullPathName() << "'; ";

        if (ignoreSignal)
            script << "export " << childIgnoreVariable << "=1; ";

        // The child's own output is thrown away, leaving the status line as the script's output.
        // The shell has to outlive the child to print it, which is why the status is echoed and
        // not taken from the child directly.
        script << "'" << executable.getFullPathName()
               << "' --gtest_filter=ProjectPackageChildProcess.* >/dev/null 2>&1; "
               << "echo \"child-status=$?\"";

        juce::ChildProcess child;

        if (! child.start (juce::StringArray{"/bin/sh", "-c", script}))
            return -1;

        // Waits up to two minutes before reading anything. That order works because the script
        // prints one short line; a process that filled the pipe would wait for a reader.
        if (! child.waitForProcessToFinish (120000))
        {
            child.kill();
            return -1;
        }

        // Takes the number after the last marker: "child-status=153" gives 153.
        return child.readAllProcessOutput().fromLastOccurrenceOf ("child-status=", false, false).trim().getIntValue();
    }

    TEST (ProjectPackage, ASaveKilledByTheFileSizeLimitLeavesThePreviousPackage)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);
        const auto before = test::snapshotTree (f.target);

        // A shell reports death by a signal as 128 plus its number, so 153 where SIGXFSZ is 25. An
        // ordinary test failure would give another status, so this proves that the save was killed
        // part of the way through.
        EXPECT_EQ (runChildSaveUnderFileLimit (f.target, false), 128 + SIGXFSZ);

        EXPECT_EQ (test::snapshotTree (f.target), before);
        EXPECT_TRUE (openProjectPackage (f.target).succeeded);

        // Only a staging folder can be left behind by a process that died; never a backup.
        for (const auto& name : test::entryNames (f.library))
            EXPECT_TRUE (name == "Beat.qostudio" || juce::String (name).startsWith ("Beat.saving-")) << name;
    }

    TEST (ProjectPackage, ASaveWhoseWritesFailLeavesThePreviousPackageAndNoSibling)
    {
        SaveFixture f;
        ASSERT_TRUE (f.save (f.project, {}).succeeded);
        const auto before = test::snapshotTree (f.target);

        // Status 0 means that the child's own expectations held: the save returned
        // project-write-failed and removed its staging folder. The checks below repeat the view
        // from outside, after the child has gone.
        EXPECT_EQ (runChildSaveUnderFileLimit (f.target, true), 0);

        EXPECT_EQ (test::snapshotTree (f.target), before);
        EXPECT_TRUE (openProjectPackage (f.target).succeeded);
        EXPECT_EQ (test::entryNames (f.library), std::vector<std::string>{"Beat.qostudio"});
    }

} // namespace
} // namespace qo::project
