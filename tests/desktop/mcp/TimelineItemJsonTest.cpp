/*
 * Covers the flat list of timeline items and the JSON written for them. collectTimelineItems turns
 * the arrangement into sorted refs with kind, ids, lane and tick range; timelineItemToJson takes
 * one ref and finds its entry in the arrangement to add the keys of that kind, while
 * timelineItemsToJson writes the whole list in one call. JSON is compared as one-line text, so a
 * change in key order or value type fails too.
 */
#include "desktop/mcp/TimelineItemJson.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

#include <set>

using qo::desktop::collectTimelineItems;
using qo::desktop::TimelineItemRef;
using qo::desktop::timelineItemToJson;
using qo::desktop::test::jsonText;

namespace
{

TEST (TimelineItemJson, ItemsSortByStartThenLaneThenKindThenId)
{
    qo::desktop::test::ProjectStateTestProject project;
    const auto patternId = project.addPattern ("BEAT", {0, 3});
    auto& arrangement = project.arrangement();
    const auto trackId = project.addInstrumentTrack();
    // The clip at 96 is added before those at 0, so a list left in insertion order would fail.
    const auto laterMidiClip = arrangement.addMidiClip (trackId, 96, 96);
    const auto earlierMidiClip = arrangement.addMidiClip (trackId, 0, 96);
    // Shares start, lane and kind with the clip before it, which leaves the id to decide between
    // them; the one created first has to come first.
    const auto secondMidiClipAtZero = arrangement.addMidiClip (trackId, 0, 192);
    const auto firstPadClip = arrangement.placePattern (project.engine->getPatternEngine(), patternId, 0, 384);
    ASSERT_NE (firstPadClip, 0u);
    project.commit();

    const auto items = collectTimelineItems (arrangement);

    struct Expected
    {
        std::int32_t kind;
        std::int32_t laneIndex;
        std::int64_t start;
    };
    // MIDI clips carry lane -1, which puts them ahead of the pad clips on lanes 0 and 3 at the
    // same start. Start outranks lane, so the clip at 96 comes last in spite of its -1.
    const Expected expected[]{{TimelineItemRef::midiClip, -1, 0},
                              {TimelineItemRef::midiClip, -1, 0},
                              {TimelineItemRef::padClip, 0, 0},
                              {TimelineItemRef::padClip, 3, 0},
                              {TimelineItemRef::midiClip, -1, 96}};
    // The loop below indexes the expected rows by the size of the collected list, so a different
    // count has to end the test here.
    ASSERT_EQ (items.size(), std::size (expected));

    for (std::size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (items[i].kind, expected[i].kind);
        EXPECT_EQ (items[i].laneIndex, expected[i].laneIndex);
        EXPECT_EQ (items[i].start, expected[i].start);
        // The end is a field of its own, so it is checked against the sum; for the last item that
        // is 96 + 96 = 192.
        EXPECT_EQ (items[i].end, items[i].start + items[i].length);
    }

    EXPECT_EQ (items[0].id, earlierMidiClip);
    EXPECT_EQ (items[1].id, secondMidiClipAtZero);
    EXPECT_EQ (items[4].id, laterMidiClip);
    // The parent of a MIDI clip is its track. A pad clip from a directly placed pattern has no
    // sequence block above it, and its parent is 0.
    EXPECT_EQ (items[0].parentId, trackId);
    EXPECT_EQ (items[2].parentId, 0u);
}

TEST (TimelineItemJson, FoundItemsAddTheirOwnKeysAndGoneOnesOnlyTheCommonOnes)
{
    qo::desktop::test::ProjectStateTestProject project;
    const auto patternId = project.addPattern ("BEAT", {5});
    auto& arrangement = project.arrangement();
    const auto trackId = project.addInstrumentTrack();
    const auto midiClipId = arrangement.addMidiClip (trackId, 192, 96);
    // Gives the clip something to count, so the expected noteCount of 1 cannot come from an empty
    // clip.
    arrangement.addMidiNote (midiClipId, 192, 24, 60, 100);
    const auto padClipId = arrangement.placePattern (project.engine->getPatternEngine(), patternId, 384, 384);
    project.commit();

    // The phrase id is not known before the placement, so the expected text takes it from the
    // placed clip.
    const auto padClip = *arrangement.findPadClip (padClipId);
    const auto midiId = std::to_string (midiClipId);
    const auto trackText = std::to_string (trackId);
    const auto padId = std::to_string (padClipId);
    const auto sourcePhrase = std::to_string (padClip.sourcePhraseId);

    struct Case
    {
        TimelineItemRef item;
        std::string json;
    };
    // The refs are written by hand as kind, id, parent, lane, start, length and end. The first two
    // match real clips. The third names an audio clip that the song does not have, and the last
    // uses a kind outside the known ones; both must still give the seven common keys, with values
    // that can only come from the ref itself.
    const Case cases[]{
        {{TimelineItemRef::midiClip, midiClipId, trackId, -1, 192, 96, 288},
         R"({"kind": "midi_clip", "id": )" + midiId + R"(, "parentId": )" + trackText +
             R"(, "laneIndex": -1, "timelineStartTick": 192, "timelineLengthTicks": 96, )"
             R"("timelineEndTickExclusive": 288, "midiClipId": )" +
             midiId + R"(, "audioTrackId": )" + trackText +
             R"(, "sourceStartTick": 0, "sourceLengthTicks": 96, "muted": false, "noteCount": 1})"},
        {{TimelineItemRef::padClip, padClipId, 0, 5, 384, 384, 768},
         R"({"kind": "pad_clip", "id": )" + padId +
             R"(, "parentId": 0, "laneIndex": 5, "timelineStartTick": 384, "timelineLengthTicks": 384, )"
             R"("timelineEndTickExclusive": 768, "sequenceBlockId": 0, "globalPadIndex": 5, "sourcePatternId": )" +
             std::to_string (patternId) + R"(, "sourcePhraseId": )" + sourcePhrase + R"(, "detached": true})"},
        {{TimelineItemRef::audioClip, 999, 4, -1, 0, 10, 10},
         R"({"kind": "audio_clip", "id": 999, "parentId": 4, "laneIndex": -1, "timelineStartTick": 0, )"
         R"("timelineLengthTicks": 10, "timelineEndTickExclusive": 10})"},
        {{7, 1, 0, -1, 0, 1, 1},
         R"({"kind": "unknown", "id": 1, "parentId": 0, "laneIndex": -1, "timelineStartTick": 0, )"
         R"("timelineLengthTicks": 1, "timelineEndTickExclusive": 1})"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (jsonText (timelineItemToJson (c.item, arrangement)), c.json);
}

TEST (TimelineItemJson, TheWholeListWritesEachItemAsItsOwnLookupDoes)
{
    // The list's answer writes each item from the entry it was collected from; a single item
    // finds its entry by id. One item of every kind, two of each list, must read the same.
    qo::desktop::test::ProjectStateTestProject project;
    const auto patternId = project.addPattern ("BEAT", {0, 3});
    int sequenceNumber = 0;
    ASSERT_TRUE (project.session.createSequence (*project.engine, "", sequenceNumber, false));
    ASSERT_TRUE (project.session.assignPatternToSequence (*project.engine, sequenceNumber, patternId, 0));
    auto& engine = *project.engine;
    auto& arrangement = project.arrangement();
    // The placements go to ticks 768, 0, 96, 1536 and 48 in that order, so the sorted list mixes
    // the kinds and does not follow the order of creation. An item written from the wrong entry
    // would then show up in the text compare.
    ASSERT_NE (arrangement.placeSequence (engine.getPatternEngine(), engine.getSequenceEngine(), sequenceNumber, 768),
               0u);
    ASSERT_NE (arrangement.placePattern (engine.getPatternEngine(), patternId, 0, 384), 0u);
    const auto trackId = project.addInstrumentTrack();
    const auto midiClipId = arrangement.addMidiClip (trackId, 96, 96);
    arrangement.addMidiNote (midiClipId, 96, 24, 60, 100);
    // Has no note, unlike the first MIDI clip, so mixing up the two entries would change noteCount
    // as well as the ticks.
    arrangement.addMidiClip (trackId, 1536, 96);
    const auto laneId = project.laneOfTrack (project.addAudioTrack());
    ASSERT_NE (project.addAudioClip (laneId, 48), 0u);
    project.commit();

    const auto items = collectTimelineItems (arrangement);
    const auto written = qo::desktop::timelineItemsToJson (arrangement);
    // Equal sizes come first, because the loop uses one index for both lists.
    ASSERT_EQ (written.size(), static_cast<int> (items.size()));

    std::set<std::string> kinds;

    for (std::size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (jsonText (written[static_cast<int> (i)]), jsonText (timelineItemToJson (items[i], arrangement)));
        kinds.insert (written[static_cast<int> (i)]["kind"].toString().toStdString());
    }

    // Guards the setup of the test itself: if one kind were missing from the song, the loop would
    // still pass without ever having compared it.
    EXPECT_EQ (kinds, (std::set<std::string>{"audio_clip", "midi_clip", "pad_clip", "sequence_block"}));
}

} // namespace
