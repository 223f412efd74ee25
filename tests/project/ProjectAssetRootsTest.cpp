/*
 * Checks which assets folder a project uses and how a stored asset path becomes a file. The tests
 * lay out a working folder and a package folder in scratch space, build roots from the pair and
 * compare what they give. A path that must not be used resolves to an empty juce::File, which is
 * how a caller sees the refusal.
 */
#include "project/ProjectAssetRoots.h"

#include "tests/project/PackageTestSupport.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{

    domain::AudioAssetReference referenceTo (const std::string& path)
    {
        domain::AudioAssetReference reference;
        reference.assetId = "id";
        reference.packageRelativeAssetPath = path;
        return reference;
    }

    TEST (ProjectAssetRoots, ThePackageWinsWhenItExists)
    {
        test::ScratchFolder scratch;
        const auto working = scratch.child ("session");
        const auto package = scratch.child ("Beat.qostudio");
        working.getChildFile ("assets").createDirectory();

        ProjectAssetRoots neverSaved (working, {});
        EXPECT_EQ (neverSaved.assetsDirectory(), working.getChildFile ("assets"));

        // Naming a package is not enough: until it is on disk, the working folder still supplies
        // the assets.
        ProjectAssetRoots notYetWritten (working, package);
        EXPECT_EQ (notYetWritten.assetsDirectory(), working.getChildFile ("assets"));

        package.getChildFile ("assets").createDirectory();
        ProjectAssetRoots saved (working, package);
        EXPECT_EQ (saved.assetsDirectory(), package.getChildFile ("assets"));
        EXPECT_EQ (saved.resolveAssetFile (referenceTo ("assets/kick.wav")), package.getChildFile ("assets/kick.wav"));
    }

    TEST (ProjectAssetRoots, ResolvesOnlyPathsThatStayInTheAssetsFolder)
    {
        test::ScratchFolder scratch;
        const auto package = scratch.child ("Beat.qostudio");
        package.getChildFile ("assets").createDirectory();
        const ProjectAssetRoots roots (scratch.child ("session"), package);

        struct Case
        {
            std::string path;
            bool resolves;
        };

        // None of these files is created, so resolving does not need the asset to be present. The
        // length 24 in the last case keeps the null character and what follows it (15 + 1 + 8);
        // without it the string would end at kick.wav and be acceptable.
        const Case cases[] = {
            {"assets/kick.wav", true},
            {"assets/sub/kick.wav", true},
            {"assets/a", true},
            {"", false},
            {"assets/", false},
            {"samples/kick.wav", false},
            {"/etc/passwd", false},
            {"assets/../project.json", false},
            {"assets/../../outside.wav", false},
            {"assets\\kick.wav", false},
            {"assets/kick\\..\\x.wav", false},
            {std::string ("assets/kick.wav\0/../../x", 24), false},
        };

        for (const auto& c : cases)
        {
            const auto resolved = roots.resolveAssetFile (referenceTo (c.path));
            EXPECT_EQ (resolved != juce::File(), c.resolves) << c.path;
            EXPECT_EQ (resolved.isAChildOf (package.getChildFile ("assets")), c.resolves) << c.path;
        }
    }

    TEST (ProjectAssetRoots, ALinkLeadingOutOfThePackageResolvesToNothing)
    {
        test::ScratchFolder scratch;
        const auto package = scratch.child ("Beat.qostudio");
        package.getChildFile ("assets").createDirectory();
        test::writeBytes (scratch.child ("private.txt"), "secret");
        // The text of this path is acceptable, so only a look at the link on disk can refuse it.
        test::makeLink (package.getChildFile ("assets/evil.wav"), scratch.child ("private.txt"));

        const ProjectAssetRoots roots ({}, package);
        EXPECT_EQ (roots.resolveAssetFile (referenceTo ("assets/evil.wav")), juce::File());

        // The whole assets folder being a link out of the package counts the same.
        const auto other = scratch.child ("Other.qostudio");
        other.createDirectory();
        test::makeLink (other.getChildFile ("assets"), scratch.path());
        EXPECT_EQ (ProjectAssetRoots ({}, other).resolveAssetFile (referenceTo ("assets/private.txt")), juce::File());
    }

    // This rule is stricter than resolving: assets/a has 8 characters and is refused here, though
    // resolveAssetFile accepts it, while assets/ab has 9. Two dots in a row are refused even
    // inside a file name.
    TEST (ProjectAssetRoots, StoredPathRuleNeedsNineCharacters)
    {
        EXPECT_FALSE (isAcceptableStoredAssetPath ("assets/a"));
        EXPECT_TRUE (isAcceptableStoredAssetPath ("assets/ab"));
        EXPECT_FALSE (isAcceptableStoredAssetPath ("assets/loop..wav"));
        EXPECT_FALSE (isAcceptableStoredAssetPath ("samples/x.wav"));
    }

} // namespace
} // namespace qo::project
