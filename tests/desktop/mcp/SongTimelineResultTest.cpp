/*
 * Builds small songs with a session and an engine, then checks the end tick worked out from the
 * arrangement and the JSON built from session, engine and two created ids. Each test has a project
 * of its own, creates patterns and tracks before placing anything on them, and commits its
 * arrangement edits before it asks for the JSON. The end tick is read straight from the
 * arrangement, without a commit.
 */
#include "desktop/mcp/SongTimelineResult.h"
#include "desktop/mcp/SongTimelineJson.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

// The song timeline result every timeline tool answers with, and where a placement without a
// start goes.

namespace qo::desktop
{
namespace
{
    TEST (SongTimelineResult, TheEndTickIsTheLatestEndOfAnyKindOfItem)
    {
        qo::desktop::test::ProjectStateTestProject project;
        auto& arrangement = project.arrangement();
        EXPECT_EQ (songTimelineEndTick (arrangement), 0);

        const auto patternId = project.addPattern ("BEAT", {0});
        ASSERT_NE (arrangement.placePattern (project.engine->getPatternEngine(), patternId, 0, 384), 0u);
        EXPECT_EQ (songTimelineEndTick (arrangement), 384);

        const auto trackId = project.addInstrumentTrack();
        // Starts inside the pattern but outlasts it: 96 + 1000 = 1096 is later than 384.
        const auto midiClipId = arrangement.addMidiClip (trackId, 96, 1000);
        EXPECT_EQ (songTimelineEndTick (arrangement), 1096);

        const auto audioTrackId = project.addAudioTrack();
        // The helper gives the clip a length of 384 ticks, so the end moves to 2000 + 384 = 2384.
        ASSERT_NE (project.addAudioClip (project.laneOfTrack (audioTrackId), 2000), 0u);
        EXPECT_EQ (songTimelineEndTick (arrangement), 2384);

        // The move keeps the length of 1000, so the end becomes 5000 + 1000 = 6000 and the MIDI
        // clip overtakes the audio clip again.
        ASSERT_TRUE (arrangement.moveMidiClip (midiClipId, 5000));
        EXPECT_EQ (songTimelineEndTick (arrangement), 6000);
    }

    TEST (SongTimelineResult, KeysInOrderWithTheCreatedIdsAndTwoEqualLayouts)
    {
        qo::desktop::test::ProjectStateTestProject project;
        const auto patternId = project.addPattern ("BEAT", {0, 3});
        auto& arrangement = project.arrangement();
        // One placement makes two clips here, one for each pad with an event, but returns a single
        // id, which is handed on below as the first created one.
        const auto firstClipId = arrangement.placePattern (project.engine->getPatternEngine(), patternId, 384, 384);
        ASSERT_NE (firstClipId, 0u);
        project.commit();

        // The song has no sequence block, so 12 belongs to nothing in it; getting it back shows
        // that the created ids are passed through as given and not looked up.
        const auto result = songTimelineToJson (project.session, *project.engine, 12, firstClipId);

        // The keys are compared as a vector, so a changed order fails just as a missing key does.
        EXPECT_EQ (qo::desktop::test::keysOf (result),
                   (std::vector<std::string>{"ok", "modelGeneration", "firstCreatedBlockId", "firstCreatedPadClipId",
                                             "songRevision", "sequenceSongLayout", "songLayout", "songEntries",
                                             "timelineItems", "sequenceBlocks", "padClips"}));
        EXPECT_EQ (static_cast<int> (result["modelGeneration"]), project.session.getModelGeneration());
        EXPECT_EQ (static_cast<juce::int64> (result["firstCreatedBlockId"]), 12);
        EXPECT_EQ (static_cast<juce::int64> (result["firstCreatedPadClipId"]), static_cast<juce::int64> (firstClipId));
        EXPECT_EQ (static_cast<juce::int64> (result["songRevision"]),
                   static_cast<juce::int64> (project.engine->getSongRevision()));
        // Comparing the text makes key order and value types count, not just the numbers.
        EXPECT_EQ (qo::desktop::test::jsonText (result["songLayout"]),
                   qo::desktop::test::jsonText (songLayoutToJson (project.engine->computeArrangementExtent())));
        EXPECT_EQ (qo::desktop::test::jsonText (result["sequenceSongLayout"]),
                   qo::desktop::test::jsonText (result["songLayout"]));
        EXPECT_EQ (result["padClips"].size(), 2);
        EXPECT_EQ (result["timelineItems"].size(), 2);
        // Both clips start at 384, so this holds whichever of them is listed first.
        EXPECT_EQ (static_cast<juce::int64> (result["timelineItems"][0]["timelineStartTick"]), 384);
        // A pattern placed directly makes pad clips without a block around them, and song entries
        // are made from blocks, so both lists stay empty.
        EXPECT_EQ (result["sequenceBlocks"].size(), 0);
        EXPECT_EQ (result["songEntries"].size(), 0);
    }

    TEST (SongTimelineResult, SongEntriesListThePlacedSequencesBlocksInSongOrder)
    {
        qo::desktop::test::ProjectStateTestProject project;
        const auto patternId = project.addPattern ("BEAT", {0, 3});
        int sequenceNumber = 0;
        ASSERT_TRUE (project.session.createSequence (*project.engine, "", sequenceNumber, false));
        // The pattern has to be in the sequence before the sequence is placed, or the blocks would
        // have no pad clips to count.
        ASSERT_TRUE (project.session.assignPatternToSequence (*project.engine, sequenceNumber, patternId, 0));
        auto& engine = *project.engine;
        // The later block is placed first on purpose: creation order is 1536 then 0, so entries
        // listed in that order would fail the id checks below.
        const auto late = project.arrangement().placeSequence (engine.getPatternEngine(), engine.getSequenceEngine(),
                                                               sequenceNumber, 1536);
        const auto early = project.arrangement().placeSequence (engine.getPatternEngine(), engine.getSequenceEngine(),
                                                                sequenceNumber, 0);
        // An id of 0 means that nothing was placed, so the test stops before such ids are
        // compared.
        ASSERT_NE (late, 0u);
        ASSERT_NE (early, 0u);
        project.commit();

        const auto entries = songTimelineToJson (project.session, engine, early, 0)["songEntries"];

        ASSERT_EQ (entries.size(), 2);
        EXPECT_EQ (qo::desktop::test::keysOf (entries[0]),
                   (std::vector<std::string>{"index", "sequenceBlockId", "sourceSequenceNumber", "sourcePatternId",
                                             "timelineStartTick", "timelineLengthTicks", "timelineEndTickExclusive",
                                             "padClipCount", "containsLocalPadClip"}));
        EXPECT_EQ (static_cast<juce::int64> (entries[0]["sequenceBlockId"]), static_cast<juce::int64> (early));
        EXPECT_EQ (static_cast<juce::int64> (entries[1]["sequenceBlockId"]), static_cast<juce::int64> (late));
        EXPECT_EQ (static_cast<int> (entries[0]["sourceSequenceNumber"]), sequenceNumber);
        // Counts the clips of this block alone, one each for pads 0 and 3, not the four that the
        // two blocks hold together.
        EXPECT_EQ (static_cast<int> (entries[0]["padClipCount"]), 2);
        // The end is the first tick after the block, so it is start plus length with nothing taken
        // off. The length is read from the entry because this test does not set it.
        EXPECT_EQ (static_cast<juce::int64> (entries[1]["timelineEndTickExclusive"]),
                   1536 + static_cast<juce::int64> (entries[1]["timelineLengthTicks"]));
    }

} // namespace
} // namespace qo::desktop
