/*
 * Turns lists of selected timeline items into a bounce: ids sorted by kind plus one tick range
 * around the items. The function under test knows no song and asks two callbacks, one for the pad
 * clips behind a pattern clip and one for an item's ticks; the lookup built here answers both from
 * constants. One table covers the selections, and a second test swaps a single callback to reach a
 * range without length. The drag label is checked apart, from a count alone.
 */
#include "desktop/timeline/drags/TimelineBounceSelection.h"

#include <gtest/gtest.h>

#include <map>

// The bounce selection derived from a track area's selection, against a small song: block 1
// (ticks 0..768) holds pattern clip (1, 10, 0) of pad clips 11 and 12; audio clip 5 lies at
// 1536..1920, MIDI clip 6 at 384..480; audio clip 7 is gone.

namespace
{
using Item = qo::desktop::SelectedTimelineItem;
using qo::desktop::TimelineBounceSelection;
using Range = std::pair<qo::sequencer::Tick, qo::sequencer::Tick>;

qo::desktop::TimelineBounceItemLookup songLookup()
{
    qo::desktop::TimelineBounceItemLookup lookup;
    lookup.padClipsOfPatternClip = [] (const Item& item)
    {
        // Given as 12, 11 while the cases expect 11, 12, so a match cannot hinge on the order in
        // which the lookup names the pad clips.
        return item.sequenceBlockId == 1 && item.patternId == 10 ? std::vector<std::uint64_t>{12, 11}
                                                                 : std::vector<std::uint64_t>{};
    };
    lookup.tickRange = [] (const Item& item) -> std::optional<Range>
    {
        switch (item.kind)
        {
        case Item::sequenceBlock:
            return item.sequenceBlockId == 1 ? std::optional<Range> (Range{0, 768}) : std::nullopt;
        // Both kinds get these ticks whatever their ids, half of block 1's length, so a case shows
        // by its end tick whether the block or only a clip was counted.
        case Item::patternClip:
        case Item::padClip:
            return Range{0, 384};
        case Item::audioClip:
            return item.audioClipId == 5 ? std::optional<Range> (Range{1536, 1920}) : std::nullopt;
        case Item::midiClip:
            return item.midiClipId == 6 ? std::optional<Range> (Range{384, 480}) : std::nullopt;
        default:
            return std::nullopt;
        }
    };
    return lookup;
}

const auto block = Item::makeSequenceBlock (1);
const auto patternClip = Item::makePatternClip (1, 10, 0);
const auto padClipOfBlock = Item::makePadClip (1, 10, 0, 11);
const auto audio = Item::makeAudioClip (1536, 5);
const auto goneAudio = Item::makeAudioClip (0, 7);
const auto midi = Item::makeMidiClip (384, 6);
} // namespace

TEST (TimelineBounceSelection, TakesIdsByKindAndOneRangeOverEveryItemThatStillHasOne)
{
    struct Case
    {
        const char* what;
        std::vector<Item> selection;
        std::optional<TimelineBounceSelection> expected;
    };
    // For the audio and MIDI clips the range runs from min(1536, 384) = 384 to max(1920, 480) =
    // 1920, though neither clip fills 480..1536. Covered pad clips are left out of the id list
    // when their block is selected.
    const Case cases[] = {
        {"nothing selected", {}, std::nullopt},
        {"a block covers its own pad clip", {padClipOfBlock, block}, TimelineBounceSelection{0, 768, {1}, {}, {}, {}}},
        {"a pattern clip alone gives every pad clip of its pattern",
         {patternClip},
         TimelineBounceSelection{0, 384, {}, {11, 12}, {}, {}}},
        {"a pattern clip covers its own pad clip",
         {padClipOfBlock, patternClip},
         TimelineBounceSelection{0, 384, {}, {11, 12}, {}, {}}},
        {"ranges far apart give one range with the gap",
         {audio, midi},
         TimelineBounceSelection{384, 1920, {}, {}, {5}, {6}}},
        {"a gone clip keeps its id but adds no range",
         {goneAudio, midi},
         TimelineBounceSelection{384, 480, {}, {}, {7}, {6}}},
        {"only gone clips: nothing to bounce", {goneAudio}, std::nullopt},
        {"kind 0 is skipped", {Item{}, audio}, TimelineBounceSelection{1536, 1920, {}, {}, {5}, {}}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::makeTimelineBounceSelection (c.selection, songLookup()), c.expected) << c.what;
}

TEST (TimelineBounceSelection, AnEmptyRangeIsNothingToBounce)
{
    auto lookup = songLookup();
    // Start equals end for the one selected item, so the refusal comes from the missing length,
    // not from a missing range as with the gone clip.
    lookup.tickRange = [] (const Item&) { return std::optional<Range> (Range{384, 384}); };
    EXPECT_EQ (qo::desktop::makeTimelineBounceSelection ({midi}, lookup), std::nullopt);
}

TEST (TimelineBounceSelection, TheDragLabelCountsItems)
{
    // A single item gives the bare word; the number and the plural come only with more.
    EXPECT_EQ (qo::desktop::timelineBounceDragLabel (1), "BOUNCE");
    EXPECT_EQ (qo::desktop::timelineBounceDragLabel (4), "BOUNCE 4 CLIPS");
    EXPECT_EQ (qo::desktop::timelineBounceDragLabel (3), "BOUNCE 3 CLIPS");
}
