/*
 * Checks how a block of mixer levels passes from publisher to reader through
 * PublishedEngineMeters. Each test publishes blocks and reads the result into a snapshot. On the
 * way, track entries with id 0 are dropped and later ones move up, the incoming track count is
 * clamped, and a newer block or published silence replaces what was there before.
 */
#include "audio/mixer/EngineMeterSnapshot.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qo::audio;

namespace
{
EngineMeterSnapshot blockWithTracks()
{
    EngineMeterSnapshot block;
    block.pads[0] = {0.1f, 0.2f};
    block.pads[127] = {0.3f, 0.4f};
    block.groups[7] = {0.5f, 0.6f};
    block.sends[1] = {0.7f, 0.8f};
    block.master = {0.9f, 0.95f};

    // Entries 0 and 2 carry tracks, entry 1 has none, entry 3 lies beyond the count.
    block.audioTrackCount = 3;
    block.audioTracks[0] = {11, 0.11f, 0.12f};
    block.audioTracks[1] = {0, 0.5f, 0.5f};
    block.audioTracks[2] = {33, 0.31f, 0.32f};
    block.audioTracks[3] = {44, 0.41f, 0.42f};
    return block;
}
} // namespace

TEST (EngineMeterSnapshot, ReadersGetTheLastBlockWithTrackEntriesCompacted)
{
    auto meters = std::make_unique<PublishedEngineMeters>();
    meters->publish (blockWithTracks());

    EngineMeterSnapshot read;
    // These stale values must be gone after the read, which also overwrites levels that the
    // published block left at zero.
    read.audioTrackCount = 17;
    read.pads[5] = {1.0f, 1.0f};
    meters->read (read);

    EXPECT_FLOAT_EQ (read.pads[0].left, 0.1f);
    EXPECT_FLOAT_EQ (read.pads[127].right, 0.4f);
    EXPECT_EQ (read.pads[5].left, 0.0f);
    EXPECT_FLOAT_EQ (read.groups[7].left, 0.5f);
    EXPECT_FLOAT_EQ (read.sends[1].right, 0.8f);
    EXPECT_FLOAT_EQ (read.master.right, 0.95f);

    // Ids 11, 0 and 33 lie within the count of 3, so 33 moves up to index 1 and 44 is not taken.
    ASSERT_EQ (read.audioTrackCount, 2);
    EXPECT_EQ (read.audioTracks[0].trackId, 11u);
    EXPECT_FLOAT_EQ (read.audioTracks[0].right, 0.12f);
    EXPECT_EQ (read.audioTracks[1].trackId, 33u);
    EXPECT_FLOAT_EQ (read.audioTracks[1].left, 0.31f);
    EXPECT_EQ (read.audioTracks[2].trackId, 0u);
}

TEST (EngineMeterSnapshot, SilenceClearsEveryLevelAndTrack)
{
    auto meters = std::make_unique<PublishedEngineMeters>();
    meters->publish (blockWithTracks());
    meters->publishSilence();

    EngineMeterSnapshot read;
    meters->read (read);

    EXPECT_EQ (read.pads[0].left, 0.0f);
    EXPECT_EQ (read.master.left, 0.0f);
    EXPECT_EQ (read.audioTrackCount, 0);
}

TEST (EngineMeterSnapshot, ATrackCountOutOfRangeIsClamped)
{
    auto meters = std::make_unique<PublishedEngineMeters>();
    auto block = blockWithTracks();

    block.audioTrackCount = 1000;
    meters->publish (block);
    EngineMeterSnapshot read;
    meters->read (read);
    // The clamped count now takes in entry 3 too: of ids 11, 0, 33 and 44 three remain, and the
    // entries after them hold id 0.
    EXPECT_EQ (read.audioTrackCount, 3);

    // A negative count reads as no tracks, even though the entries still carry ids.
    block.audioTrackCount = -4;
    meters->publish (block);
    meters->read (read);
    EXPECT_EQ (read.audioTrackCount, 0);
}

TEST (EngineMeterSnapshot, PublishingAndReadingDoNotAllocate)
{
    auto meters = std::make_unique<PublishedEngineMeters>();
    const auto block = blockWithTracks();
    EngineMeterSnapshot read;

    // Taken after the heap allocation above, so the guarded stretch starts with the first publish.
    qo::test::ScopedRealtimeThread rendering;
    meters->publish (block);
    meters->publishSilence();
    meters->read (read);
    EXPECT_EQ (read.audioTrackCount, 0);
}
