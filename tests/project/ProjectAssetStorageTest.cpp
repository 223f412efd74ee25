/*
 * Checks that imported audio is copied into the project's assets folder and that working assets
 * are gathered into a package. copyAudioIntoAssetStorage writes to the folder the roots select,
 * names the copy by a generated id, and returns both the reference to store and the file written;
 * it reports failure by throwing. copyPackageAssets reports through its bool result instead and
 * reads from the working folder.
 */
#include "project/ProjectAssetStorage.h"

#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qo::project
{
namespace
{

    // Turns the exception into its message so that a test can compare it. An import that succeeds
    // gives an empty string, which matches none of the expected texts; an exception of another
    // type passes through and fails the test.
    std::string failureOf (const ProjectAssetRoots& roots, const juce::File& source, const juce::String& hint)
    {
        try
        {
            copyAudioIntoAssetStorage (roots, source, hint);
        }
        catch (const std::runtime_error& error)
        {
            return error.what();
        }

        return {};
    }

    TEST (ProjectAssetStorage, StoresACopyUnderAGeneratedName)
    {
        test::ScratchFolder scratch;
        const auto source = scratch.child ("music/Kick.WAV");
        test::writeBytes (source, "kick audio");
        // The session folder does not exist yet, so the import has to create it along with its
        // assets folder.
        const ProjectAssetRoots roots (scratch.child ("session"), {});

        const auto stored = copyAudioIntoAssetStorage (roots, source, {});

        EXPECT_EQ (stored.reference.fileExtension, "wav");
        EXPECT_EQ (stored.reference.packageRelativeAssetPath, "assets/" + stored.reference.assetId + ".wav");
        EXPECT_TRUE (stored.reference.displayName.empty());
        EXPECT_TRUE (stored.reference.contentHash.empty());
        EXPECT_TRUE (juce::String (stored.reference.assetId).matchesWildcard ("*-*", false));
        EXPECT_EQ (stored.file, scratch.child ("session").getChildFile (stored.reference.packageRelativeAssetPath));
        EXPECT_EQ (test::readBytes (stored.file), "kick audio");

        // Importing the same source twice gives two ids: equal content is not merged into one
        // asset.
        const auto second = copyAudioIntoAssetStorage (roots, source, {});
        EXPECT_NE (second.reference.assetId, stored.reference.assetId);
    }

    TEST (ProjectAssetStorage, ExtensionComesFromTheHintOrTheSource)
    {
        test::ScratchFolder scratch;
        const ProjectAssetRoots roots (scratch.child ("session"), {});
        test::writeBytes (scratch.child ("Kick.WAV"), "k");
        test::writeBytes (scratch.child ("noextension"), "n");

        struct Case
        {
            const char* source;
            const char* hint;
            const char* extension;
        };

        // An empty hint falls back to the extension of the source. Otherwise the hint wins after
        // cleaning: " .MP3 " loses its spaces and dot and becomes mp3, and "w/a..v" loses the
        // slash and dots and becomes wav.
        const Case cases[] = {
            {"Kick.WAV", "", "wav"},       {"Kick.WAV", "flac", "flac"},    {"Kick.WAV", " .MP3 ", "mp3"},
            {"Kick.WAV", "w/a..v", "wav"}, {"noextension", "aiff", "aiff"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (copyAudioIntoAssetStorage (roots, scratch.child (c.source), c.hint).reference.fileExtension,
                       c.extension)
                << c.source << " " << c.hint;

        EXPECT_EQ (failureOf (roots, scratch.child ("noextension"), {}),
                   "Selected audio file has no usable extension.");
        // A hint that cleans down to nothing is an error; it does not fall back to the WAV of the
        // source.
        EXPECT_EQ (failureOf (roots, scratch.child ("Kick.WAV"), "..."),
                   "Selected audio file has no usable extension.");
        EXPECT_EQ (failureOf (roots, scratch.child ("absent.wav"), {}), "Selected audio file is not available.");
        // A folder is refused with the same text as a missing file.
        EXPECT_EQ (failureOf (roots, scratch.path(), {}), "Selected audio file is not available.");
    }

    TEST (ProjectAssetStorage, ImportsGoToThePackageOnceItExists)
    {
        test::ScratchFolder scratch;
        const auto working = scratch.child ("session");
        const auto package = scratch.child ("Beat.qostudio");
        test::writeBytes (scratch.child ("kick.wav"), "k");

        // The package is already named here but not yet on disk, so the copy goes to the working
        // folder. New roots are built for each import.
        const auto beforeSave =
            copyAudioIntoAssetStorage (ProjectAssetRoots (working, package), scratch.child ("kick.wav"), {});
        EXPECT_TRUE (beforeSave.file.isAChildOf (working.getChildFile ("assets")));

        package.getChildFile ("assets").createDirectory();
        const auto afterSave =
            copyAudioIntoAssetStorage (ProjectAssetRoots (working, package), scratch.child ("kick.wav"), {});
        EXPECT_TRUE (afterSave.file.isAChildOf (package.getChildFile ("assets")));
    }

    TEST (ProjectAssetStorage, RefusesAnAssetsFolderThatLeadsOutOfTheProject)
    {
        test::ScratchFolder scratch;
        const auto package = scratch.child ("Beat.qostudio");
        package.createDirectory();
        scratch.child ("elsewhere").createDirectory();
        test::makeLink (package.getChildFile ("assets"), scratch.child ("elsewhere"));
        test::writeBytes (scratch.child ("kick.wav"), "k");

        EXPECT_EQ (failureOf (ProjectAssetRoots ({}, package), scratch.child ("kick.wav"), {}),
                   "Could not create project asset storage.");
        // The message alone would not show that nothing was written through the link, so the
        // target is checked too.
        EXPECT_TRUE (test::entryNames (scratch.child ("elsewhere")).empty());
    }

    TEST (ProjectAssetStorage, GatheringCopiesWorkingFilesOnceAndSkipsFoldersAndLinks)
    {
        test::ScratchFolder scratch;
        const auto working = scratch.child ("session");
        const auto destination = scratch.child ("staging");
        test::writeBytes (working.getChildFile ("assets/new.wav"), "new");
        test::writeBytes (working.getChildFile ("assets/kept.wav"), "working copy");
        test::writeBytes (working.getChildFile ("assets/sub/ignored.wav"), "sub");
        test::writeBytes (scratch.child ("private.txt"), "secret");
        test::makeLink (working.getChildFile ("assets/link.wav"), scratch.child ("private.txt"));
        // The same name with different content shows which copy survives: a file already at the
        // destination is left as it is.
        test::writeBytes (destination.getChildFile ("assets/kept.wav"), "package copy");

        // The package-wins rule does not apply: the working folder is always the source.
        const ProjectAssetRoots roots (working, destination);
        ASSERT_TRUE (copyPackageAssets (roots, destination));
        // The second run meets files that the first one copied and must still succeed, so
        // gathering can be repeated.
        ASSERT_TRUE (copyPackageAssets (roots, destination));

        // The comparison covers the whole folder, so the subfolder and the link would show up here
        // if they had been copied.
        const std::map<std::string, std::string> expected{{"kept.wav", "package copy"}, {"new.wav", "new"}};
        EXPECT_EQ (test::snapshotTree (destination.getChildFile ("assets")), expected);

        // A working folder that is absent or not set means there is nothing to gather, which
        // counts as success.
        EXPECT_TRUE (copyPackageAssets (ProjectAssetRoots (scratch.child ("no-session"), {}), destination));
        EXPECT_TRUE (copyPackageAssets (ProjectAssetRoots ({}, {}), destination));
    }

} // namespace
} // namespace qo::project
