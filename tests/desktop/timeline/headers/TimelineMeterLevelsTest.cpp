/*
 * Feeds engine readings into a kept snapshot through mergeMeterSnapshot and compares the smoothed
 * levels that come out. The kept snapshot carries the state from one merge to the next, so the
 * order of the merges decides the expected numbers. The remaining cases fill a snapshot directly
 * and ask whether it holds a signal and which pair a timeline row reads.
 */
#include "desktop/timeline/headers/TimelineMeterLevels.h"

#include <gtest/gtest.h>

// The meters' ballistics and lookups on hand-made engine snapshots.

using qo::audio::EngineMeterSnapshot;

TEST (TimelineMeterLevels, ARiseShowsAtOnceAFallEasesAndTinyLevelsReadAsSilence)
{
    EngineMeterSnapshot kept;
    EngineMeterSnapshot latest;
    latest.pads[3] = {1.0f, 0.5f};
    qo::desktop::mergeMeterSnapshot (kept, latest);
    EXPECT_FLOAT_EQ (kept.pads[3].left, 1.0f);

    // One merge moves the two sides in opposite directions: left drops to 0 and keeps 0.82 of its
    // old level, while right jumps from 0.5 to 0.9.
    latest.pads[3] = {0.0f, 0.9f};
    qo::desktop::mergeMeterSnapshot (kept, latest);
    EXPECT_FLOAT_EQ (kept.pads[3].left, 0.82f);
    EXPECT_FLOAT_EQ (kept.pads[3].right, 0.9f) << "a rise at once";

    latest.pads[3] = {0.0f, 0.0f};
    qo::desktop::mergeMeterSnapshot (kept, latest);
    // The fall compounds on the kept value, not on the first peak: 0.82 * 0.82 = 0.6724.
    EXPECT_NEAR (kept.pads[3].left, 0.6724f, 1e-6f);

    EngineMeterSnapshot quiet;
    EngineMeterSnapshot tiny;
    tiny.groups[0] = {0.00001f, 2.0f};
    qo::desktop::mergeMeterSnapshot (quiet, tiny);
    EXPECT_EQ (quiet.groups[0].left, 0.0f) << "below 0.001";
    EXPECT_EQ (quiet.groups[0].right, 1.0f) << "held at 1";
}

TEST (TimelineMeterLevels, TrackMetersFollowTheirTrackIdWhereverTheEntryMoves)
{
    EngineMeterSnapshot kept;
    EngineMeterSnapshot latest;
    latest.audioTracks[0] = {7, 1.0f, 1.0f};
    latest.audioTracks[1] = {9, 0.5f, 0.5f};
    latest.audioTrackCount = 2;
    qo::desktop::mergeMeterSnapshot (kept, latest);

    // Track 9 now comes first and track 7 is gone: 9 falls from its own 0.5, a new 11 rises.
    latest.audioTracks[0] = {9, 0.0f, 0.0f};
    // Slot 1 held track 9 at 0.5 before. Track 11 must start from its own 0.3 and inherit nothing
    // from the slot.
    latest.audioTracks[1] = {11, 0.3f, 0.0f};
    latest.audioTracks[2] = {7, 0.0f, 0.0f};
    latest.audioTrackCount = 2;
    qo::desktop::mergeMeterSnapshot (kept, latest);

    EXPECT_EQ (kept.audioTrackCount, 2);
    EXPECT_EQ (kept.audioTracks[0].trackId, 9u);
    // 0.5 * 0.82 = 0.41. Falling by slot instead of by id would start from track 7's 1.0 and give
    // 0.82.
    EXPECT_FLOAT_EQ (kept.audioTracks[0].left, 0.41f);
    EXPECT_EQ (kept.audioTracks[1].trackId, 11u);
    EXPECT_FLOAT_EQ (kept.audioTracks[1].left, 0.3f);
    EXPECT_EQ (kept.audioTracks[2].trackId, 0u) << "past the count nothing is kept";

    // A count larger than the track array is limited to 64, so the merge stays within its entries.
    latest.audioTrackCount = 500;
    qo::desktop::mergeMeterSnapshot (kept, latest);
    EXPECT_EQ (kept.audioTrackCount, 64);
}

TEST (TimelineMeterLevels, ASignalIsALevelAboveTheFloorWithinTheCountedTracks)
{
    EngineMeterSnapshot snapshot;
    EXPECT_FALSE (qo::desktop::meterSnapshotHasSignal (snapshot));

    // Exactly 0.001 is still silence; the comparison is strict. Pad 127 also shows that the search
    // reaches high pad slots.
    snapshot.pads[127].right = 0.001f;
    EXPECT_FALSE (qo::desktop::meterSnapshotHasSignal (snapshot));
    snapshot.pads[127].right = 0.0011f;
    EXPECT_TRUE (qo::desktop::meterSnapshotHasSignal (snapshot));

    snapshot = {};
    snapshot.audioTracks[3] = {4, 0.5f, 0.0f};
    snapshot.audioTrackCount = 3;
    EXPECT_FALSE (qo::desktop::meterSnapshotHasSignal (snapshot)) << "beyond the count";
    snapshot.audioTrackCount = 4;
    EXPECT_TRUE (qo::desktop::meterSnapshotHasSignal (snapshot));
}

TEST (TimelineMeterLevels, EachRowReadsItsOwnPair)
{
    EngineMeterSnapshot snapshot;
    snapshot.groups[7] = {0.8f, 0.7f};
    snapshot.pads[17] = {0.6f, 0.5f};
    snapshot.audioTracks[0] = {42, 0.4f, 0.3f};
    snapshot.audioTrackCount = 1;

    qo::desktop::TimelineRow group;
    // Group ids count from 1, so id 8 reads groups[7]. Id 9 has no slot and reads as silence.
    group.groupId = 8;
    EXPECT_FLOAT_EQ (qo::desktop::timelineRowMeterLevels (snapshot, group).left, 0.8f);
    group.groupId = 9;
    EXPECT_FLOAT_EQ (qo::desktop::timelineRowMeterLevels (snapshot, group).left, 0.0f);

    qo::desktop::TimelineRow pad;
    pad.kind = qo::desktop::TimelineRowKind::padTrack;
    // Group 2, pad 2 is slot (2 - 1) * 16 + (2 - 1) = 17.
    pad.padTrackId = qo::domain::PadTrackId::fromGroupAndPad (2, 2);
    EXPECT_FLOAT_EQ (qo::desktop::timelineRowMeterLevels (snapshot, pad).right, 0.5f);

    qo::desktop::TimelineRow track;
    track.kind = qo::desktop::TimelineRowKind::instrumentTrack;
    // Tracks are matched by id, not position: 42 is found in entry 0, and the unknown 43 gives
    // zero levels.
    track.trackId = 42;
    EXPECT_FLOAT_EQ (qo::desktop::timelineRowMeterLevels (snapshot, track).right, 0.3f);
    track.trackId = 43;
    EXPECT_FLOAT_EQ (qo::desktop::timelineRowMeterLevels (snapshot, track).right, 0.0f);
}
