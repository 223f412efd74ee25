/*
 * Checks the store of finished tiles through its inserts, lookups and statistics. An insert is
 * refused, replaces the tile of the same key or adds a new one, and then evicts until the entry
 * and byte limits hold. A lookup compares the stored version with the wanted one and also marks
 * the tile as used, so the order of lookups decides what is evicted next. Most tiles here are 16 x
 * 16 and count 1024 bytes.
 */
#include "desktop/timeline/waveforms/TimelineWaveformTileCache.h"

#include <gtest/gtest.h>

// The tile cache: versions, least-recently-used eviction, budgets, removal by source.

using qo::desktop::TimelineWaveformCompletedTile;
using qo::desktop::TimelineWaveformTileCache;
using qo::desktop::TimelineWaveformTileKey;
using Status = TimelineWaveformTileCache::LookupStatus;

namespace
{
// The index and the source are all that differ between two keys made here.
TimelineWaveformTileKey keyOf (int index, const std::string& source = "a|/a.wav|size=1|mtime=1")
{
    TimelineWaveformTileKey key;
    key.sourceKey = source;
    key.tileIndex = index;
    key.tileWidth = 16;
    key.tileHeight = 16;
    return key;
}

TimelineWaveformCompletedTile tileOf (const TimelineWaveformTileKey& key, std::uint64_t peaks = 1000, int step = 1,
                                      int width = 16, int height = 16)
{
    TimelineWaveformCompletedTile tile;
    tile.key = key;
    tile.version = {peaks, step};
    tile.image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    // The byte size is a field of its own beside the image, so a test can claim a huge tile
    // without allocating one.
    tile.byteSize = static_cast<std::uint64_t> (width * height * 4);
    return tile;
}
} // namespace

TEST (TimelineWaveformTileCache, TheTwoHundredFiftySeventhInsertEvictsExactlyTheLeastRecentlyUsed)
{
    // The budget is 48 MiB, and 256 tiles of 1024 bytes take only 256 KiB, so the entry limit is
    // the one that acts.
    TimelineWaveformTileCache cache (50331648, 256);

    for (int i = 0; i < 256; ++i)
        cache.insert (tileOf (keyOf (i)));

    EXPECT_EQ (cache.getStats().entries, 256u);
    EXPECT_EQ (cache.getLastEvictionCount(), 0u);

    // Tile 0 was used last now, so tile 1 is the least recently used.
    EXPECT_EQ (cache.lookup (keyOf (0), {1000, 1}).status, Status::exact);
    // Had the lookup above not refreshed tile 0, this insert would evict it as the oldest.
    cache.insert (tileOf (keyOf (256)));

    EXPECT_EQ (cache.getLastEvictionCount(), 1u);
    EXPECT_EQ (cache.getStats().entries, 256u);
    EXPECT_EQ (cache.lookup (keyOf (1), {1000, 1}).status, Status::miss);
    EXPECT_EQ (cache.lookup (keyOf (0), {1000, 1}).status, Status::exact);
    EXPECT_EQ (cache.lookup (keyOf (2), {1000, 1}).status, Status::exact);
    // The peak is taken after the insert and before the eviction, hence one above the limit.
    EXPECT_EQ (cache.getStats().peakEntries, 257u);
}

TEST (TimelineWaveformTileCache, ACoarserTileNeverReplacesAFinerOneAndLookupsCompareVersions)
{
    TimelineWaveformTileCache cache (0, 0);
    const auto key = keyOf (0);
    cache.insert (tileOf (key, 1000, 2));

    cache.insert (tileOf (key, 1000, 8));
    EXPECT_EQ (cache.lookup (key, {1000, 2}).status, Status::exact) << "a coarser step changed nothing";
    cache.insert (tileOf (key, 500, 2));
    EXPECT_EQ (cache.lookup (key, {1000, 2}).status, Status::exact) << "fewer peaks changed nothing";

    // The stored tile has 1000 peaks at step 2. It is better when it has at least the wanted peaks
    // and a step no larger, without being equal, and stale when either falls short: for 2000 peaks
    // at step 8 its step is finer, but its peaks are too few.
    const struct
    {
        std::uint64_t peaks;
        int step;
        Status status;
    } wanted[] = {{1000, 2, Status::exact}, {1000, 4, Status::better}, {500, 2, Status::better},
                  {1000, 1, Status::stale}, {2000, 2, Status::stale},  {2000, 8, Status::stale}};

    for (const auto& w : wanted)
    {
        const auto found = cache.lookup (key, {w.peaks, w.step});
        EXPECT_EQ (found.status, w.status) << w.peaks << " peaks, step " << w.step;
        // Even a stale result carries its image, so there is still something to paint.
        ASSERT_NE (found.image, nullptr);
    }

    cache.insert (tileOf (key, 1000, 1));
    EXPECT_EQ (cache.lookup (key, {1000, 1}).status, Status::exact) << "a finer tile replaced it";
    EXPECT_EQ (cache.getStats().entries, 1u);
    // Replacing a tile takes the old one's bytes off the total, so one tile's 1024 remain.
    EXPECT_EQ (cache.getStats().bytes, 16u * 16u * 4u);
}

TEST (TimelineWaveformTileCache, ATileOverTheByteBudgetIsNeverStoredAndZeroLimitsHaveNoBound)
{
    TimelineWaveformTileCache budgeted (50331648, 256);
    auto huge = tileOf (keyOf (0), 1000, 1, 512, 16);
    // One byte more than the budget, so it could not fit even in an empty cache.
    huge.byteSize = 50331649;
    budgeted.insert (huge);
    EXPECT_EQ (budgeted.getStats().entries, 0u);
    EXPECT_EQ (budgeted.lookup (keyOf (0), {1000, 1}).status, Status::miss);

    auto invalid = tileOf (keyOf (1));
    // A tile without a valid image, such as a cancelled render gives, is not stored either.
    invalid.image = {};
    budgeted.insert (invalid);
    EXPECT_EQ (budgeted.getStats().entries, 0u);

    // Bytes bound the cache too: 3 tiles of 1024 bytes in a budget of 2048 keep the last two.
    TimelineWaveformTileCache small (2048, 0);

    for (int i = 0; i < 3; ++i)
        small.insert (tileOf (keyOf (i)));

    EXPECT_EQ (small.getStats().entries, 2u);
    EXPECT_EQ (small.getStats().bytes, 2048u);
    EXPECT_EQ (small.lookup (keyOf (0), {1000, 1}).status, Status::miss);

    TimelineWaveformTileCache unbounded (0, 0);
    huge.byteSize = 60000000;
    unbounded.insert (huge);

    // The loop starts at 1 because the huge tile has index 0 and would be replaced: 1 + 300
    // entries.
    for (int i = 1; i <= 300; ++i)
        unbounded.insert (tileOf (keyOf (i)));

    EXPECT_EQ (unbounded.getStats().entries, 301u);
    EXPECT_EQ (unbounded.getStats().bytes, 60000000u + 300u * 1024u);
}

TEST (TimelineWaveformTileCache, RemovingASourceSparesOtherFilesAndClearingKeepsThePeaks)
{
    TimelineWaveformTileCache cache (0, 0);
    const std::string other = "b|/b.wav|size=2|mtime=2";

    for (int i = 0; i < 3; ++i)
    {
        cache.insert (tileOf (keyOf (i)));
        cache.insert (tileOf (keyOf (i, other)));
    }

    // An empty source matches nothing and must not be taken to mean all sources.
    cache.removeSource ("");
    EXPECT_EQ (cache.getStats().entries, 6u);

    // Both sources use tile indices 0 to 2, so the removal has to go by the source key and not by
    // the index.
    cache.removeSource (keyOf (0).sourceKey);
    EXPECT_EQ (cache.getStats().entries, 3u);
    EXPECT_EQ (cache.getStats().bytes, 3u * 1024u);
    EXPECT_EQ (cache.lookup (keyOf (1), {1000, 1}).status, Status::miss);
    EXPECT_EQ (cache.lookup (keyOf (1, other), {1000, 1}).status, Status::exact);

    cache.clear();
    const auto stats = cache.getStats();
    EXPECT_EQ (stats.entries, 0u);
    EXPECT_EQ (stats.bytes, 0u);
    // The peaks date from before the removal, when all 6 tiles were held.
    EXPECT_EQ (stats.peakEntries, 6u);
    EXPECT_EQ (stats.peakBytes, 6u * 1024u);
}
