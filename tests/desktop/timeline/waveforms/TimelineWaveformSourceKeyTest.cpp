/*
 * Checks the two identities that tell waveforms apart. The source key joins an asset's identity
 * with the path, size and modification time of its file, so rewriting the file changes the key.
 * The tile key carries that string together with the tile's geometry, gain and fades, and its
 * equality and hash must both take every listed field into account. The first test works on a real
 * temporary file, the second on keys alone.
 */
#include "desktop/timeline/waveforms/TimelineWaveformSourceKey.h"
#include "desktop/timeline/waveforms/TimelineWaveformTiles.h"

#include <gtest/gtest.h>

// The waveform source key of a file and the tile key's hash.

TEST (TimelineWaveformSourceKey, ARewrittenFileGetsANewKeyAndTheIdentityFallsBackToThePackagePath)
{
    // The temporary file is deleted when this object goes out of scope.
    juce::TemporaryFile temporary (".wav");
    const auto file = temporary.getFile();
    ASSERT_TRUE (file.replaceWithText ("four"));
    // The time has to be set after the write, because writing updates it. A fixed value makes the
    // expected key predictable.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (1700000000000)));

    qo::domain::AudioAssetReference asset;
    asset.assetId = "asset-1";
    asset.packageRelativeAssetPath = "assets/audio/a.wav";
    const auto path = file.getFullPathName().toStdString();

    EXPECT_EQ (qo::desktop::makeWaveformSourceKey (asset, file), "asset-1|" + path + "|size=4|mtime=1700000000000");

    // Six bytes instead of four and a time 5 seconds later: both the size and the mtime part of
    // the key change.
    ASSERT_TRUE (file.replaceWithText ("longer"));
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (1700000005000)));
    EXPECT_EQ (qo::desktop::makeWaveformSourceKey (asset, file), "asset-1|" + path + "|size=6|mtime=1700000005000");

    // With the asset id empty the package path takes its place, and with that empty too, below,
    // the file's own full path does. The path then appears twice in the key.
    asset.assetId.clear();
    EXPECT_EQ (qo::desktop::makeWaveformSourceKey (asset, file),
               "assets/audio/a.wav|" + path + "|size=6|mtime=1700000005000");

    asset.packageRelativeAssetPath.clear();
    EXPECT_EQ (qo::desktop::makeWaveformSourceKey (asset, file), path + "|" + path + "|size=6|mtime=1700000005000");

    // A file that does not exist still gets a key, with size and time 0. Only an empty File gives
    // an empty key.
    const auto gone = file.getSiblingFile ("never-written.wav");
    EXPECT_EQ (qo::desktop::makeWaveformSourceKey (asset, gone),
               gone.getFullPathName().toStdString() + "|" + gone.getFullPathName().toStdString() + "|size=0|mtime=0");
    EXPECT_EQ (qo::desktop::makeWaveformSourceKey (asset, juce::File()), "");
}

TEST (TimelineWaveformTileKeyHash, EveryFieldTakesPartAndEqualKeysHashAlike)
{
    using Key = qo::desktop::TimelineWaveformTileKey;
    Key base;
    base.sourceKey = "a|/a.wav|size=1|mtime=1";
    base.tileWidth = 512;
    base.tileHeight = 64;
    base.clipLengthTicks = 1536;

    // Worked out apart from the code: FNV-1a of the source key's bytes, then each field's
    // little-endian bytes hashed alone and folded in.
    EXPECT_EQ (qo::desktop::hashTileKey (base), 0x0c927c448e8b1d57ull);
    const auto copy = base;
    EXPECT_EQ (qo::desktop::hashTileKey (copy), qo::desktop::hashTileKey (base));

    // Every value here differs from the one in `base`. A field added to the key needs a row of its
    // own, or nothing checks that it takes part.
    const struct
    {
        const char* field;
        void (*change) (Key&);
    } changes[] = {
        {"sourceKey", [] (Key& k) { k.sourceKey += "x"; }},
        {"sourceStartSample", [] (Key& k) { k.sourceStartSample = 1; }},
        {"sourceLengthSamples", [] (Key& k) { k.sourceLengthSamples = 1; }},
        {"sourceEndSample", [] (Key& k) { k.sourceEndSample = 1; }},
        {"zoomStep", [] (Key& k) { k.zoomStep = -8; }},
        {"stripWidth", [] (Key& k) { k.stripWidth = 960; }},
        {"tileIndex", [] (Key& k) { k.tileIndex = 1; }},
        {"tileWidth", [] (Key& k) { k.tileWidth = 448; }},
        {"tileHeight", [] (Key& k) { k.tileHeight = 65; }},
        {"reverse", [] (Key& k) { k.reverse = true; }},
        {"gainCentiDb", [] (Key& k) { k.gainCentiDb = -600; }},
        {"fadeInTicks", [] (Key& k) { k.fadeInTicks = 1; }},
        {"fadeOutTicks", [] (Key& k) { k.fadeOutTicks = 1; }},
        {"clipLengthTicks", [] (Key& k) { k.clipLengthTicks = 1537; }},
    };

    for (const auto& c : changes)
    {
        // Starting from `base` each time means that a single field differs.
        auto changed = base;
        c.change (changed);
        // Equality and hash are checked apart: a field missing from the comparison would let two
        // different tiles pass for one, whatever their hashes.
        EXPECT_FALSE (changed == base) << c.field;
        EXPECT_NE (qo::desktop::hashTileKey (changed), qo::desktop::hashTileKey (base)) << c.field;
    }

    // The same value in another field is another key.
    Key left = base;
    Key right = base;
    left.fadeInTicks = 1;
    right.fadeOutTicks = 1;
    // Both keys hold the same set of values, so a hash that merely summed its fields would give
    // the same result for each.
    EXPECT_NE (qo::desktop::hashTileKey (left), qo::desktop::hashTileKey (right));
}
