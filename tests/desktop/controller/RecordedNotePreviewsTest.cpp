/*
 * Fills a table of 128 key slots by hand and compares what collectRecordedNotePreviews makes of
 * it. hold writes one slot, and collect passes the table on with clipOf as the lookup from track
 * to clip. Whole lists are compared, so the order of the previews counts too.
 */
#include "desktop/controller/RecordedNotePreviews.h"

#include <gtest/gtest.h>

#include <map>

// The notes the MIDI lane previews while the song records, from a fake table of held notes and a
// fake answer for each track's recording clip.

using qo::desktop::collectRecordedNotePreviews;
using qo::desktop::HeldInstrumentTrackNote;
using qo::desktop::TimelineMidiNotePreview;
using Previews = std::vector<TimelineMidiNotePreview>;

namespace recorded_note_previews_test
{
struct RecordedNotePreviews : ::testing::Test
{
    // A track missing from the map gives 0, which means no recording clip.
    std::uint64_t clipOf (std::uint64_t trackId) const
    {
        const auto found = clips.find (trackId);
        return found != clips.end() ? found->second : 0;
    }

    // The slot's index is the only place the pitch is kept, so note must lie within 0 to 127.
    void hold (int note, std::uint64_t trackId, std::int64_t start, int velocity, bool recording = true)
    {
        auto& slot = slots[static_cast<std::size_t> (note)];
        slot.trackId = trackId;
        slot.startTick = start;
        slot.velocity = velocity;
        slot.recording = recording;
        slot.held = true;
    }

    Previews collect (bool recordingOnSong, std::int64_t playhead) const
    {
        return collectRecordedNotePreviews (
            slots, [this] (std::uint64_t trackId) { return clipOf (trackId); }, recordingOnSong, playhead);
    }

    std::array<HeldInstrumentTrackNote, 128> slots{};
    std::map<std::uint64_t, std::uint64_t> clips{{7, 70}};
};
} // namespace recorded_note_previews_test

using namespace recorded_note_previews_test;

TEST_F (RecordedNotePreviews, AHeldKeyGrowsWithThePlayheadWhileTheSongRecords)
{
    hold (64, 7, 0, 90);
    // Held after 64 but expected before it, since the order follows the slots and not the time of
    // the call.
    hold (60, 7, 200, 100);

    EXPECT_EQ (collect (true, 288), (Previews{{70, 7, 200, 288, 60, 100}, {70, 7, 0, 288, 64, 90}}))
        << "in note order, ending at the playhead";
    // The playhead at 100 lies before the start at 200, so that note ends at 201.
    EXPECT_EQ (collect (true, 100), (Previews{{70, 7, 200, 201, 60, 100}, {70, 7, 0, 100, 64, 90}}))
        << "a note never ends before start + 1";
    EXPECT_EQ (collect (true, -50)[0].endTick, 201) << "a negative playhead counts as 0";
    EXPECT_TRUE (collect (false, 288).empty()) << "not recording on the song";
}

TEST_F (RecordedNotePreviews, OnlyHeldKeysRecordingIntoAClipArePreviewed)
{
    hold (10, 7, 0, 90, false); // held, but not recorded
    hold (11, 8, 0, 90);        // its track has no recording clip
    hold (12, 7, 0, 90);
    slots[12].held = false; // released
    hold (13, 0, 0, 90);    // no track
    EXPECT_TRUE (collect (true, 96).empty());

    // A velocity of 0 is still previewed, raised to 1.
    hold (14, 7, 0, 0);
    ASSERT_EQ (collect (true, 96).size(), 1u);
    EXPECT_EQ (collect (true, 96)[0].velocity, 1);
}
