// What a save costs and what it never touches: the previous package's files are linked, not
// copied (copied only across file systems), only the document and the manifest are written,
// each file and folder is flushed once, and a save ended at any step leaves the old package
// or the new one whole.
#include "project/ProjectPackage.h"

#include "project/AtomicFileWriter.h"
#include "project/AudioAssetImport.h"
#include "project/JsonProjectSerializer.h"
#include "project/Utf8Text.h"
#include "tests/project/PackageTestSupport.h"
#include "tests/project/support/ChildTestRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace qo::project
{
namespace
{
    namespace fs = std::filesystem;

    /** Which file on which device. */
    using FileIdentity = std::pair<dev_t, ino_t>;

    // Two paths with equal identities are hard links to one file, which is how these tests tell a
    // link from a copy. lstat looks at a symbolic link itself, not at what it points to. A path
    // that cannot be read gives the zero identity, so compare only files known to exist.
    FileIdentity identityOf (const juce::File& file)
    {
        struct stat info = {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? FileIdentity{info.st_dev, info.st_ino}
                                                                        : FileIdentity{};
    }

    /** Every regular file below the folder by relative path, with its identity. */
    std::map<std::string, FileIdentity> filesBelow (const juce::File& folder)
    {
        std::map<std::string, FileIdentity> files;
        const fs::path root (folder.getFullPathName().toStdString());

        // is_regular_file follows symbolic links, hence the second check to leave them out.
        for (const auto& entry : fs::recursive_directory_iterator (root))
            if (entry.is_regular_file() && ! entry.is_symlink())
                files[fs::relative (entry.path(), root).string()] =
                    identityOf (juce::File (juce::String (entry.path().string())));

        return files;
    }

    // The exact bytes expected in "project.json": the serializer's text with its line ends turned
    // into CR LF, as the package stores it.
    std::string documentOf (const domain::Project& project)
    {
        return withCrLfLineEnds (toJuceString (JsonProjectSerializer().write (project))).toStdString();
    }

    /** A package of 16 sampled pads with a preview and a render, saved into a library and open
        as after a load (the session's working folder is empty). */
    struct SavedPackage
    {
        // Members are initialized in the order they are declared, and each path here is built from
        // one above it, so this order must stay.
        test::ScratchFolder scratch;
        juce::File library = scratch.child ("QO Studio Projects");
        juce::File working = scratch.child ("session");
        juce::File target = library.getChildFile ("Beat.qostudio");

        // Leaves 20 files in the package: 16 samples, the preview, the render, the document and
        // the manifest. The order matters, since the samples have to be in the working folder
        // before the save and gone from it afterwards.
        SavedPackage()
        {
            auto project = domain::makeNewProjectWithFourGroups();

            for (int pad = 0; pad < 16; ++pad)
            {
                const auto name = "pad-" + std::to_string (pad + 1);
                test::writeBytes (working.getChildFile ("assets/" + name + ".wav"), "sample of " + name);
                project.groups()[0].padTracks()[static_cast<std::size_t> (pad)].setAudioSampleSource (
                    test::makeSample (name, "assets/" + name + ".wav"));
            }

            // A sequencer state in the form the engine writes, streamed into the document.
            project.setSequencerStateJson ("{\r\n  \"version\": 2,\r\n  \"SongName\": \"SONG\"\r\n}");
            // The empty last argument says that there is no previous package to carry files from.
            saved = saveProjectPackage (project, target, working, {}).succeeded;

            // These two are put into the package by hand after the save, so a later save can get
            // them only from the previous package.
            test::writeBytes (target.getChildFile ("previews/wave.png"), "preview");
            test::writeBytes (target.getChildFile ("renders/mix/song.wav"), "render");
            // With the working folder emptied, the samples too can come only from the previous
            // package.
            deleteRecursively (working);
            working.createDirectory();
        }

        /** The saved project with pad A1 a semitone higher: the next save's project. */
        domain::Project editedProject() const
        {
            // The project is read from disk on each call. Before an in-place save, repeated calls
            // give the same edit; after it, a call would raise the pitch a second time. Take the
            // edited project or tree before saving over the target.
            auto project = openProjectPackage (target).project;
            auto& pad = project.groups()[0].padTracks()[0];
            pad.setPitchSemitones (pad.pitchSemitones() + 1);
            return project;
        }

        /** The package as that save leaves it. */
        std::map<std::string, std::string> editedTree (const std::map<std::string, std::string>& before) const
        {
            // Only the document's entry changes. The manifest is written again by the save, but is
            // expected to come out with the same bytes.
            auto tree = before;
            tree["project.json"] = documentOf (editedProject());
            return tree;
        }

        // Fatal assertions cannot be used in a constructor, so the result is kept here and each
        // test asserts it first.
        bool saved = false;
    };

    /** What a flushed descriptor names, with the staging folder's random name as "<staging>"
        and the library as "<library>". */
    std::string flushedName (int descriptor, const juce::File& library)
    {
        // Linux shows an open descriptor as a link to its path, with symbolic links already
        // resolved. The library's path is therefore made canonical too, or the two might not match
        // as text.
        const auto path = fs::read_symlink ("/proc/self/fd/" + std::to_string (descriptor)).string();
        const auto libraryPath = fs::canonical (library.getFullPathName().toStdString()).string();

        if (path == libraryPath)
            return "<library>";

        // Cuts off the library's path and the slash after it: "<library>/Beat.saving-1a-2/assets"
        // leaves "Beat.saving-1a-2/assets", which ends up as "<staging>/assets". The min keeps
        // substr from throwing when the path is shorter than the library's.
        const auto relative = path.substr (std::min (path.size(), libraryPath.size() + 1));
        const auto slash = relative.find ('/');
        const auto folder = relative.substr (0, slash);

        // Anything outside the staging folder keeps its full path, so an unexpected flush shows up
        // in the comparison under its real name.
        if (! juce::String (folder).startsWith ("Beat.saving-"))
            return path;

        // The staging folder itself has no slash after its name and gets no suffix.
        return "<staging>" + (slash == std::string::npos ? std::string() : relative.substr (slash));
    }

    TEST (ProjectPackageLinkedSave, ASaveInPlaceWritesTheDocumentAndManifestAndLinksEverythingElse)
    {
        SavedPackage p;
        ASSERT_TRUE (p.saved);
        const auto before = filesBelow (p.target);
        const auto oldDocument = test::readBytes (p.target.getChildFile ("project.json"));
        ASSERT_EQ (before.size(), 20u);

        int links = 0;
        std::vector<std::string> flushed;
        PackageSaveOptions options;
        // The hooks only record; the real call still runs, so the save behaves as it would without
        // them.
        options.fileSystem.link = [&links] (const char* existing, const char* newName)
        {
            ++links;
            return ::link (existing, newName);
        };
        options.fileSystem.flush = [&] (int descriptor)
        {
            // The name is looked up at the time of the flush. A file flushed only after the
            // staging folder took the package's name would no longer be listed under "<staging>".
            flushed.push_back (flushedName (descriptor, p.library));
            return ::fsync (descriptor);
        };

        const auto edited = p.editedProject();
        const auto outcome = saveProjectPackage (edited, p.target, p.working, p.target, options);
        ASSERT_TRUE (outcome.succeeded) << outcome.message;

        const auto after = filesBelow (p.target);
        ASSERT_EQ (test::entryNames (p.library), std::vector<std::string>{"Beat.qostudio"});
        // Equal counts, together with each path being found in the old map below, mean that both
        // packages hold the same set of paths.
        ASSERT_EQ (after.size(), before.size());

        for (const auto& [path, identity] : after)
        {
            ASSERT_EQ (before.count (path), 1u) << path;

            // The old file still exists while its replacement is written, so the file system
            // cannot hand its inode number to the new one. A different identity therefore proves a
            // new file.
            if (path == "manifest.json" || path == "project.json")
                EXPECT_NE (identity, before.at (path)) << path << " is written anew";
            else
                EXPECT_EQ (identity, before.at (path)) << path << " is the previous package's file";
        }

        // The 20 files less the document and the manifest.
        EXPECT_EQ (links, 18);
        EXPECT_EQ (test::readBytes (p.target.getChildFile ("project.json")), documentOf (edited));
        EXPECT_NE (test::readBytes (p.target.getChildFile ("project.json")), oldDocument);

        // Each new file once, each folder of the package once, and the library once for the renames.
        std::sort (flushed.begin(), flushed.end());
        // Eight flushes: two new files, five folders and the library. The linked files are missing
        // from the list because this save writes none of their contents. The names are sorted, so
        // the order of the flushes is not tested here.
        const std::vector<std::string> expected{"<library>",          "<staging>",
                                                "<staging>/assets",   "<staging>/manifest.json",
                                                "<staging>/previews", "<staging>/project.json",
                                                "<staging>/renders",  "<staging>/renders/mix"};
        EXPECT_EQ (flushed, expected);
    }

    TEST (ProjectPackageLinkedSave, ASaveOntoAnotherFileSystemCopiesEveryFile)
    {
        struct Case
        {
            const char* name;
            bool linksFailWithCrossDevice;
            bool onMemoryFileSystem;
        };

        const Case cases[] = {
            {"links refused as across file systems", true, false},
            {"a package on a memory file system", false, true},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            SavedPackage p;
            ASSERT_TRUE (p.saved);

            PackageSaveOptions options;
            auto target = p.library.getChildFile ("Beat (2).qostudio");

            // EXDEV is what link reports across file systems, so the save has to take its copying
            // path although both packages lie on one disk.
            if (c.linksFailWithCrossDevice)
                options.fileSystem = test::linkFailingWith (EXDEV);

            if (c.onMemoryFileSystem)
            {
                // /dev/shm is a memory file system on Linux: a link there from the disk fails.
                struct stat memory = {};

                // The case proves something only if the folder exists, is writable and lies on
                // another device than the package; on the same device the links would succeed.
                if (::stat ("/dev/shm", &memory) != 0 || memory.st_dev == identityOf (p.target).first ||
                    ! juce::File ("/dev/shm").hasWriteAccess())
                {
                    std::cout << "no second file system to save onto: case skipped\n";
                    continue;
                }

                // The package gets a parent folder of its own, so that everything the save puts
                // beside it can be removed in one go.
                target = juce::File ("/dev/shm").getNonexistentChildFile ("qo-package-test", {}, false);
                target.createDirectory();
                target = target.getChildFile ("Beat.qostudio");
            }

            const auto edited = p.editedProject();
            const auto outcome = saveProjectPackage (edited, target, p.working, p.target, options);
            // All results are read into locals before the first assertion, because the folder on
            // the memory file system is deleted before they are checked.
            const auto before = test::snapshotTree (p.target);
            const auto copied = test::snapshotTree (target);
            const auto previousFiles = filesBelow (p.target);
            const auto files = filesBelow (target);
            const bool loads = openProjectPackage (target).succeeded;

            // A failed ASSERT leaves the test at once, so cleaning up after the assertions could
            // leave the folder behind; the scratch folder does not cover it.
            if (c.onMemoryFileSystem)
                deleteRecursively (target.getParentDirectory());

            ASSERT_TRUE (outcome.succeeded) << outcome.message;
            EXPECT_TRUE (loads);
            // Path by path the copy equals the previous package, apart from the edited document.
            EXPECT_EQ (copied, p.editedTree (before));

            // Equal contents under another inode or device mean that the bytes were copied.
            for (const auto& [path, identity] : files)
                EXPECT_NE (identity, previousFiles.at (path)) << path << " is a copy";
        }
    }

    TEST (ProjectPackageLinkedSave, AFailedRenameLeavesTheOldPackageWhole)
    {
        struct Case
        {
            const char* name;
            std::vector<int> failingRenames; // 1: package to backup, 2: staging to package, 3: backup back
            bool backupLeft;
        };

        // With {2, 3} the package is moved aside, the staging folder fails to take its place, and
        // the attempt to undo the first move fails as well. Only then does the old package remain
        // under its backup name.
        const Case cases[] = {
            {"the package is not moved aside", {1}, false},
            {"the staging folder does not take its name", {2}, false},
            {"nor does the package move back", {2, 3}, true},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            SavedPackage p;
            ASSERT_TRUE (p.saved);
            const auto before = test::snapshotTree (p.target);

            int renames = 0;
            PackageSaveOptions options;
            options.fileSystem.rename = [&] (const char* from, const char* to)
            {
                // The counter goes up once for each call, whether it fails or not, so its value is
                // the position of the rename within this save.
                if (std::count (c.failingRenames.begin(), c.failingRenames.end(), ++renames) != 0)
                {
                    errno = EIO;
                    return -1;
                }

                return ::rename (from, to);
            };

            const auto outcome = saveProjectPackage (p.editedProject(), p.target, p.working, p.target, options);
            EXPECT_FALSE (outcome.succeeded);
            // The same code is expected wherever the renames broke off, even when the package
            // could not be moved back.
            EXPECT_EQ (outcome.errorCode, "package-promote-failed");

            // Nothing but the package, or its backup in its place.
            const auto names = test::entryNames (p.library);
            // A single entry also means that the staging folder was removed after the failure.
            ASSERT_EQ (names.size(), 1u);
            EXPECT_EQ (juce::String (names.front()).startsWith ("Beat.qostudio.backup-"), c.backupLeft)
                << names.front();

            // A backup that could not move back is restored by the next load.
            EXPECT_TRUE (openProjectPackage (p.target).succeeded);
            // The old bytes are back under the package's own name, and the next check shows that
            // the backup was moved there, not copied.
            EXPECT_EQ (test::snapshotTree (p.target), before);
            EXPECT_EQ (test::entryNames (p.library), std::vector<std::string>{"Beat.qostudio"});
        }
    }

    TEST (ProjectPackageLinkedSave, TheBackupStaysWhenTheRenamesCannotBeFlushed)
    {
        SavedPackage p;
        ASSERT_TRUE (p.saved);
        const auto before = test::snapshotTree (p.target);
        // Must be worked out before the save, since it reads the package that the save replaces.
        const auto after = p.editedTree (before);

        PackageSaveOptions options;
        options.fileSystem.flush = [&p] (int descriptor)
        {
            // Only the flush of the folder in which the renames took place fails; the staging
            // folder's files and folders are flushed as usual.
            if (flushedName (descriptor, p.library) == "<library>")
            {
                errno = EIO;
                return -1;
            }

            return ::fsync (descriptor);
        };

        // The new package stands; the old one stays beside it, whole, until a crash can no
        // longer undo the renames.
        const auto outcome = saveProjectPackage (p.editedProject(), p.target, p.working, p.target, options);
        // The failed flush does not turn the save into a failure: the new package is already in
        // place, and keeping the backup is the only visible effect.
        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        EXPECT_EQ (test::snapshotTree (p.target), after);

        const auto names = test::entryNames (p.library);
        ASSERT_EQ (names.size(), 2u);
        EXPECT_EQ (names[0], "Beat.qostudio");
        ASSERT_TRUE (juce::String (names[1]).startsWith ("Beat.qostudio.backup-")) << names[1];
        EXPECT_EQ (test::snapshotTree (p.library.getChildFile (names[1])), before);
    }

    TEST (ProjectPackageLinkedSave, ANewSampleNeverChangesTheFileAnEarlierPackageHolds)
    {
        test::ScratchFolder scratch;
        const auto library = scratch.child ("QO Studio Projects");
        // Writes a short stereo file whose samples all have one value, so different values give
        // files with different contents.
        const auto writeWav = [] (const juce::File& file, float value)
        {
            file.getParentDirectory().createDirectory();
            juce::AudioBuffer<float> buffer (2, 4800);

            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, 4800);

            auto stream = std::make_unique<juce::FileOutputStream> (file);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
            // Inside the lambda a failed ASSERT returns from the lambda only, and it needs the
            // void return type.
            ASSERT_NE (writer, nullptr);
            // A writer that was created owns the stream and will delete it, so the pointer gives
            // it up here. If creation fails, the stream stays with the pointer, which then frees
            // it.
            stream.release();
            writer->writeFromAudioSampleBuffer (buffer, 0, 4800);
        };

        // A pad's sample imported, saved, then saved under a second name: both hold one file.
        writeWav (scratch.child ("kick.wav"), 0.25f);
        const auto session = scratch.child ("session");
        const auto first = library.getChildFile ("Beat.qostudio");
        // No package is open yet, so the asset goes to the session's folder, from which the first
        // save gathers it.
        const auto imported = importAudioFileAsAsset (scratch.child ("kick.wav"), {session, {}}, {});
        ASSERT_TRUE (imported.succeeded) << imported.message;

        auto project = domain::makeNewProjectWithFourGroups();
        project.groups()[0].padTracks()[0].setAudioSampleSource (imported.source);
        ASSERT_TRUE (saveProjectPackage (project, first, session, {}).succeeded);

        const auto second = library.getChildFile ("Beat (2).qostudio");
        // Naming the first package as the previous one lets this save link its files.
        ASSERT_TRUE (saveProjectPackage (project, second, session, first).succeeded);

        const auto path = toJuceString (imported.source.asset.packageRelativeAssetPath);
        // One inode under two names: a write into either file would change both packages. That is
        // why an edit has to become a new asset and never overwrite an existing one.
        ASSERT_EQ (identityOf (first.getChildFile (path)), identityOf (second.getChildFile (path)));
        const auto firstPackage = test::snapshotTree (first);

        // An edit of the pad's sample in the second package (a new sample, or a sample
        // operation's result, which goes the same way) is a new asset, then saved in place.
        writeWav (scratch.child ("kick-edited.wav"), -0.5f);
        // With a package open, the import stores the asset directly inside it, as the check of
        // storedFile shows. It needs a path of its own there, or it would land on the shared file.
        const auto edited = importAudioFileAsAsset (scratch.child ("kick-edited.wav"), {session, second}, {});
        ASSERT_TRUE (edited.succeeded) << edited.message;
        EXPECT_NE (edited.source.asset.packageRelativeAssetPath, imported.source.asset.packageRelativeAssetPath);
        EXPECT_TRUE (edited.storedFile.isAChildOf (second));

        project.groups()[0].padTracks()[0].setAudioSampleSource (edited.source);
        ASSERT_TRUE (saveProjectPackage (project, second, session, second).succeeded);

        EXPECT_EQ (test::snapshotTree (first), firstPackage);
        // The second package still holds the first sample, still as a link, although its pad no
        // longer uses it.
        EXPECT_EQ (identityOf (first.getChildFile (path)), identityOf (second.getChildFile (path)));

        const auto editedPath = toJuceString (edited.source.asset.packageRelativeAssetPath);
        // Nor may the new asset share an inode with a file of the first package under another
        // name.
        for (const auto& [name, identity] : filesBelow (first))
            EXPECT_NE (identity, identityOf (second.getChildFile (editedPath))) << name;

        const auto reopened = openProjectPackage (second);
        ASSERT_TRUE (reopened.succeeded) << reopened.message;
        EXPECT_EQ (reopened.project.groups()[0].padTracks()[0].audioSampleSource()->asset.packageRelativeAssetPath,
                   edited.source.asset.packageRelativeAssetPath);
    }

    //==============================================================================
    // Saves ended part-way in a child process: killed at the end of a step, as a crash would end
    // them, or by the file size limit in the middle of a copy.

    constexpr const char* childTargetVariable = "QO_PACKAGE_TEST_SAVE_TARGET";
    // Holds the number of the PackageSaveStep after which the child kills itself; when unset, the
    // save runs on.
    constexpr const char* childStepVariable = "QO_PACKAGE_TEST_END_AT_STEP";
    // Only its presence counts, not its value: links are then refused, so the child has to write
    // every byte.
    constexpr const char* childCopyVariable = "QO_PACKAGE_TEST_COPY_FILES";
    // Also tested for presence only; it turns the fatal signal at the file size limit into failing
    // writes.
    constexpr const char* childFullDiskVariable = "QO_PACKAGE_TEST_WRITES_FAIL";

    // The second half of the tests below, run in a process that may die. Its own suite name lets
    // the parent's filter pick it alone, and in a normal run it skips itself because no target is
    // set.
    TEST (ProjectPackageLinkedSaveChildProcess, SaveEndedPartWay)
    {
        const auto* target = std::getenv (childTargetVariable);

        if (target == nullptr)
            GTEST_SKIP() << "runs only as the child of the tests of saves ended part-way";

        const juce::File package (juce::String::fromUTF8 (target));
        auto project = openProjectPackage (package).project;
        auto& pad = project.groups()[0].padTracks()[0];
        // Must stay the same edit as in SavedPackage::editedProject, because the parent compares
        // the result with the tree built from that one.
        pad.setPitchSemitones (pad.pitchSemitones() + 1);

        PackageSaveOptions options;

        if (std::getenv (childCopyVariable) != nullptr)
            options.fileSystem = test::linkFailingWith (EXDEV);

        if (const auto* step = std::getenv (childStepVariable))
            options.stepDone = [end = std::atoi (step)] (PackageSaveStep done)
            {
                // SIGKILL cannot be caught, so no destructor or cleanup runs and the disk stays
                // exactly as this step left it.
                if (static_cast<int> (done) == end)
                    ::kill (::getpid(), SIGKILL);
            };

        // With the file size signal ignored, writes past the limit fail as on a full disk.
        if (std::getenv (childFullDiskVariable) != nullptr)
            std::signal (SIGXFSZ, SIG_IGN);

        const auto outcome = saveProjectPackage (project, package, {}, package, options);

        // Reached only when the child survived the save. A failed expectation here gives the child
        // a nonzero exit status, which is how the parent learns of it.
        if (std::getenv (childFullDiskVariable) != nullptr)
        {
            EXPECT_EQ (outcome.errorCode, "asset-copy-failed");
            // A save that fails but is not killed has to clear away its own staging folder.
            EXPECT_EQ (test::entryNames (package.getParentDirectory()), std::vector<std::string>{"Beat.qostudio"});
        }
    }

    /** The library holds the package, and at most what a killed save leaves beside it. */
    void expectOnlyLeftoversOfAKilledSave (const juce::File& library)
    {
        // A missing "Beat.qostudio" is accepted here, since a kill between the two renames leaves
        // only the backup and the staging folder. Opening the package afterwards shows that it can
        // be restored.
        for (const auto& name : test::entryNames (library))
            EXPECT_TRUE (name == "Beat.qostudio" || juce::String (name).startsWith ("Beat.saving-") ||
                         juce::String (name).startsWith ("Beat.qostudio.backup-"))
                << name;
    }

    TEST (ProjectPackageLinkedSave, ASaveKilledAtAnyStepLeavesTheOldOrTheNewPackageWhole)
    {
        const PackageSaveStep steps[] = {
            PackageSaveStep::stagingCreated,        PackageSaveStep::previousContentCarried,
            PackageSaveStep::workingAssetsGathered, PackageSaveStep::manifestWritten,
            PackageSaveStep::documentWritten,       PackageSaveStep::stagingChecked,
            PackageSaveStep::stagingFlushed,        PackageSaveStep::targetMovedAside,
            PackageSaveStep::stagingPromoted,       PackageSaveStep::backupRemoved,
        };

        // Each step starts from a fresh package, as the leftovers of one killed save would blur
        // the next.
        for (const auto step : steps)
        {
            SCOPED_TRACE (static_cast<int> (step));
            SavedPackage p;
            ASSERT_TRUE (p.saved);
            const auto before = test::snapshotTree (p.target);
            const auto after = p.editedTree (before);
            // If the edit changed nothing, the old and the new package could not be told apart and
            // the last check would prove nothing.
            ASSERT_NE (before, after);

            // A process ended by a signal is reported as 128 plus the signal's number, here 128 +
            // 9 = 137. A child that never reached the step would end normally and fail this check.
            EXPECT_EQ (test::runChildTests ("ProjectPackageLinkedSaveChildProcess.*",
                                            {{childTargetVariable, p.target.getFullPathName().toStdString()},
                                             {childStepVariable, std::to_string (static_cast<int> (step))}}),
                       128 + SIGKILL);
            expectOnlyLeftoversOfAKilledSave (p.library);

            // Opening the package puts back a package moved aside by a save killed between its renames.
            const auto opened = openProjectPackage (p.target);
            ASSERT_TRUE (opened.succeeded) << opened.message;
            // The new package counts from the moment the staging folder takes the package's name.
            // After targetMovedAside the staging folder is already complete, yet opening goes back
            // to the old package.
            const bool promoted = step == PackageSaveStep::stagingPromoted || step == PackageSaveStep::backupRemoved;
            EXPECT_EQ (test::snapshotTree (p.target), promoted ? after : before);
        }
    }

    TEST (ProjectPackageLinkedSave, ACopyThatRunsOutOfRoomLeavesTheOldPackage)
    {
        struct Case
        {
            const char* name;
            bool writesFail;
            int status;
        };

        const Case cases[] = {
            {"killed by the file size limit", false, 128 + SIGXFSZ},
            {"its writes failing as on a full disk", true, 0},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            SavedPackage p;
            ASSERT_TRUE (p.saved);
            // The file has 1,048,576 bytes and the child may write only 262,144 to a file, so its
            // copy breaks off about a quarter of the way through.
            test::writeBytes (p.target.getChildFile ("renders/long.wav"), std::string (1 << 20, 'r'));
            const auto before = test::snapshotTree (p.target);

            // Copying is forced because a hard link writes no file data and would never meet the
            // limit.
            std::map<std::string, std::string> environment{
                {childTargetVariable, p.target.getFullPathName().toStdString()}, {childCopyVariable, "1"}};

            if (c.writesFail)
                environment[childFullDiskVariable] = "1";

            // By default the signal ends the child in the middle of the copy. When it is ignored,
            // the write returns an error, the save reports it, and the child ends with 0 if its
            // own checks hold.
            EXPECT_EQ (test::runChildTests ("ProjectPackageLinkedSaveChildProcess.*", environment, 256 * 1024),
                       c.status);

            expectOnlyLeftoversOfAKilledSave (p.library);
            EXPECT_TRUE (openProjectPackage (p.target).succeeded);
            // The large render is part of this snapshot, so it also shows that the broken copy did
            // not touch its source.
            EXPECT_EQ (test::snapshotTree (p.target), before);
        }
    }

} // namespace
} // namespace qo::project
