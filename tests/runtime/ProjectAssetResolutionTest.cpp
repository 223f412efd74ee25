/*
 * Resolves asset references against a real temporary project folder and checks the status, the
 * returned file and the echoed reference. The fixture creates the folder tree before each test and
 * deletes it afterwards, so tests share no files. A malformed reference is invalid and yields no
 * file, while a well-formed one that leads to no audio file is missing.
 */
#include "runtime/ProjectAssetResolution.h"

#include <gtest/gtest.h>

using qo::runtime::resolveAudioAsset;
using qo::runtime::ResolvedAudioAsset;

namespace project_asset_resolution_test
{

class AssetResolutionTest : public ::testing::Test
{
protected:
    AssetResolutionTest()
    {
        root.createDirectory();
        root.getChildFile ("assets/x.wav").create();
        root.getChildFile ("assets/sub").createDirectory();
        // Exists outside assets, so the rows that point at it are refused for their path and not
        // because the file is absent.
        root.getChildFile ("secret.wav").create();
    }

    ~AssetResolutionTest() override { root.deleteRecursively(); }

    static qo::domain::AudioAssetReference reference (std::string assetId, std::string path)
    {
        return {std::move (assetId), std::move (path), "X", "wav", "hash"};
    }

    // Initialised before the constructor body runs, which creates files under it. The name is one
    // not yet in use, so the recursive delete cannot hit a folder that was there before.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("qo-asset-resolution", {}, false);
};

} // namespace project_asset_resolution_test

using namespace project_asset_resolution_test;

TEST_F (AssetResolutionTest, AcceptsOnlySafePathsUnderAssets)
{
    struct Case
    {
        const char* assetId;
        std::string path;
        ResolvedAudioAsset::Status expected;
    };

    // Folders count as missing, not invalid. Two dots are refused even inside a file name, as in
    // a..b.wav. The last row passes its length, 12 + 1 + 17 = 30, because a plain literal would
    // end at the null character and become the valid first path.
    const Case cases[] = {
        {"a1", "assets/x.wav", ResolvedAudioAsset::resolved},
        {"a1", "assets/y.wav", ResolvedAudioAsset::missing},
        {"a1", "assets/", ResolvedAudioAsset::missing},
        {"a1", "assets/sub", ResolvedAudioAsset::missing},
        {"", "assets/x.wav", ResolvedAudioAsset::invalid},
        {"a1", "Assets/x.wav", ResolvedAudioAsset::invalid},
        {"a1", "ASSETS/x.wav", ResolvedAudioAsset::invalid},
        {"a1", "assets/a..b.wav", ResolvedAudioAsset::invalid},
        {"a1", "assets/../secret.wav", ResolvedAudioAsset::invalid},
        {"a1", "assets\\x.wav", ResolvedAudioAsset::invalid},
        {"a1", "assets/sub\\x.wav", ResolvedAudioAsset::invalid},
        {"a1", "/etc/passwd", ResolvedAudioAsset::invalid},
        {"a1", "secret.wav", ResolvedAudioAsset::invalid},
        {"a1", "assets", ResolvedAudioAsset::invalid},
        {"a1", "", ResolvedAudioAsset::invalid},
        {"a1", std::string ("assets/x.wav\0/../../secret.wav", 30), ResolvedAudioAsset::invalid},
    };

    for (const auto& c : cases)
    {
        const auto result = resolveAudioAsset (root, reference (c.assetId, c.path));
        EXPECT_EQ (result.status, c.expected) << c.path;
        EXPECT_EQ (result.reference, reference (c.assetId, c.path)) << c.path;

        // A missing asset still reports the file it would be; for the path "assets/" that is the
        // assets folder itself, hence the second alternative.
        if (c.expected == ResolvedAudioAsset::invalid)
            EXPECT_EQ (result.file, juce::File()) << c.path;
        else
            EXPECT_TRUE (result.file.isAChildOf (root.getChildFile ("assets")) ||
                         result.file == root.getChildFile ("assets"))
                << c.path;
    }
}

TEST_F (AssetResolutionTest, ResolvedFileIsTheOneUnderTheRoot)
{
    const auto result = resolveAudioAsset (root, reference ("a1", "assets/x.wav"));
    EXPECT_EQ (result.file, root.getChildFile ("assets").getChildFile ("x.wav"));
}

TEST_F (AssetResolutionTest, NoRootResolvesNothing)
{
    // Without a root the status is missing rather than invalid, since the reference itself is well
    // formed.
    const auto result = resolveAudioAsset (juce::File(), reference ("a1", "assets/x.wav"));
    EXPECT_EQ (result.status, ResolvedAudioAsset::missing);
    EXPECT_EQ (result.file, juce::File());
}
