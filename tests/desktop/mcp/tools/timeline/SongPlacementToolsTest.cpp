/*
 * Checks how the song placement tools pick start ticks, report what they made and refuse bad
 * input. Each test builds patterns or sequences through the host, sends JSON arguments with
 * `call`, then compares the answer with the shared session, engine and song. `steps.calls` shows
 * how far a tool got: begin and commit for a placement, begin and revert for one that failed
 * inside its step. Refusals expected with no step list concern arguments turned down beforehand.
 * Setup goes straight to the session and song, so it adds no entries to that record.
 */
#include "desktop/mcp/tools/timeline/TimelineTools.h"

#include "tests/desktop/mcp/tools/timeline/TimelineToolTestHost.h"

#include <gtest/gtest.h>

// The placement tools: pattern clips and sequence blocks put on the SONG timeline at a start
// or after the song's last item, repeats one after another, the song made the playback
// target; a refusal leaves the song as it was.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class SongPlacementToolsTest : public qo::test::TimelineToolTestHost
    {
    protected:
        /** Sequence 1 holding the pattern from its first bar. */
        int sequenceOf (std::uint64_t patternId)
        {
            // `createSequence` writes the new number through its reference argument. The checks
            // are EXPECT because gtest's ASSERT returns without a value, which a function
            // returning int does not allow.
            int number = 0;
            EXPECT_TRUE (session.createSequence (engine, "", number, false));
            EXPECT_TRUE (session.assignPatternToSequence (engine, number, patternId, 0));
            return number;
        }
    };

    TEST_F (SongPlacementToolsTest, RepeatedPatternClipsFollowEachOtherAndTheSongBecomesTheTarget)
    {
        // The pattern has two steps, so one placement makes two pad clips; three repeats give the
        // six listed below, in pairs at 0, 384 and 768.
        const auto patternId = addPattern ({{0, 0}, {2, 96}});
        const auto id = juce::String (patternId);

        // `toRawUTF8` points into a temporary string that lives until the end of the full
        // expression, so the text is built inside the call and not kept as a pointer.
        const auto answer =
            call ("qo_song_add_pattern_block", ("{\"patternId\": " + id + ", \"repeatCount\": 3}").toRawUTF8());

        EXPECT_EQ (steps.calls, (Calls{"begin Add PATTERN clips to timeline", "commit"}));
        EXPECT_EQ (itemsOf (answer), "pad_clip:0+384 pad_clip:0+384 pad_clip:384+384 pad_clip:384+384 "
                                     "pad_clip:768+384 pad_clip:768+384");
        // A pattern placement makes pad clips but no sequence block, so the block id reads as 0.
        EXPECT_EQ (static_cast<int> (answer["firstCreatedBlockId"]), 0);
        EXPECT_EQ (idOf (answer["firstCreatedPadClipId"]), song().padClips().front().clipId);
        EXPECT_EQ (idOf (answer["firstCreatedPadClipId"]), idOf (answer["padClips"][0]["padClipId"]));
        EXPECT_TRUE (session.getActivePlaybackTarget().isSong());
        // The generation answered must be the one after the commit, since a caller may send it
        // back as `expectedGeneration`.
        EXPECT_EQ (static_cast<int> (answer["modelGeneration"]), session.getModelGeneration());

        // Without a start the next set goes after the song's last item, whatever its kind.
        addMidiClip (addInstrumentTrack(), 1000, 200);
        // The MIDI clip runs from 1000 to 1200, beyond the last pad clip's end at 768 + 384 =
        // 1152, so the new pair starts at 1200.
        const auto appended = call ("qo_timeline_create_pattern_clips", ("{\"patternId\": " + id + "}").toRawUTF8());
        EXPECT_TRUE (itemsOf (appended).endsWith ("midi_clip:1000+200 pad_clip:1200+384 pad_clip:1200+384"))
            << itemsOf (appended);

        // Tick 96 lies inside the pair at 0 to 384. A given start is used as it is, and
        // overlapping clips are no reason to refuse.
        const auto placed = call ("qo_timeline_create_pattern_clips",
                                  ("{\"patternId\": " + id + ", \"timelineStartTick\": 96}").toRawUTF8());
        EXPECT_TRUE (itemsOf (placed).contains ("pad_clip:96+384 pad_clip:96+384")) << itemsOf (placed);
    }

    TEST_F (SongPlacementToolsTest, AClipSpansThePatternsBarsInTheSongsSignature)
    {
        // With three beats of 96 ticks, two of the pattern's own bars would be 576 ticks. The 768
        // expected below is 2 × 384, its bar count times the song's bar length.
        const auto created = call ("qo_create_pattern", R"({"bars": 2, "signatureNumerator": 3})");
        const auto id = created["patternId"].toString();
        call ("qo_set_step",
              ("{\"patternId\": " + id + R"(, "groupIndex": 1, "padIndex": 1, "stepIndex": 0, "enabled": true})")
                  .toRawUTF8());

        const auto answer = call ("qo_song_add_pattern_block", ("{\"patternId\": " + id + "}").toRawUTF8());

        EXPECT_EQ (itemsOf (answer), "pad_clip:0+768");
    }

    TEST_F (SongPlacementToolsTest, RefusalsLeaveTheSongAndTheHistoryAsTheyWere)
    {
        const auto patternId = addPattern ({{0, 0}});
        // A pattern without steps has a valid id, so it passes the lookup and fails only when
        // there is nothing to place.
        const auto emptyPatternId = addPattern ({});
        const auto sequenceNumber = sequenceOf (patternId);
        const auto id = juce::String (patternId);
        // Read after the setup edits. The refusals below must not raise it, so the
        // stale-generation text built from it holds for both tools.
        const auto generation = session.getModelGeneration();

        // Pattern 999 is unknown, yet the first two cases expect the `insertIndex` text: that
        // argument is checked before the id is looked up, and being present is enough, even as
        // null.
        const std::pair<juce::String, std::string> patternCases[] = {
            {R"({"patternId": 999, "insertIndex": 0})",
             "insertIndex is a sequence-chain SONG operation; desktop pattern drops use timelineStartTick or append "
             "to arrangement end"},
            {R"({"patternId": 999, "insertIndex": null})",
             "insertIndex is a sequence-chain SONG operation; desktop pattern drops use timelineStartTick or append "
             "to arrangement end"},
            {R"({"patternId": 999})", "Unknown patternId"},
            {R"({"patternId": 0})", "patternId must be between 1 and 9223372036854775807"},
            {R"({})", "Missing required argument: patternId"},
            {"{\"patternId\": " + id + ", \"repeatCount\": 65}", "repeatCount must be between 1 and 64"},
            {"{\"patternId\": " + id + ", \"expectedGeneration\": 0}", qo::test::staleGenerationRefusal (generation)},
        };

        for (const auto& [arguments, text] : patternCases)
            for (const auto* tool : {"qo_song_add_pattern_block", "qo_timeline_create_pattern_clips"})
                expectRefusedWithoutChange (tool, arguments.toRawUTF8(), text);

        // These refusals are found after the step has opened, so a revert must close it. In the
        // overflow case the start is 307 ticks below the largest 64-bit tick, too few for even one
        // 384-tick bar.
        const Calls placementStep{"begin Add PATTERN clips to timeline", "revert"};
        expectRefusedWithoutChange ("qo_song_add_pattern_block",
                                    ("{\"patternId\": " + juce::String (emptyPatternId) + "}").toRawUTF8(),
                                    "Pattern clip creation was rejected", placementStep);
        // The last repeat would end past the last tick a song can count.
        expectRefusedWithoutChange (
            "qo_song_add_pattern_block",
            ("{\"patternId\": " + id + ", \"repeatCount\": 2, \"timelineStartTick\": 9223372036854775500}").toRawUTF8(),
            "Pattern clip creation was rejected", placementStep);
        // The range of `timelineStartTick` is checked inside the step, unlike that of `patternId`
        // or `repeatCount`, so a revert is expected here too.
        expectRefusedWithoutChange ("qo_song_add_pattern_block",
                                    ("{\"patternId\": " + id + ", \"timelineStartTick\": -1}").toRawUTF8(),
                                    "timelineStartTick must be between 0 and 9223372036854775807", placementStep);

        // 42 is within 1 to 99 but names no sequence, while 100 fails the range check before a
        // lookup matters.
        const std::pair<juce::String, std::string> sequenceCases[] = {
            {R"({"sequenceNumber": 42, "insertIndex": 3})",
             "insertIndex is a sequence-chain SONG operation; desktop sequence drops use timelineStartTick or append "
             "to arrangement end"},
            {R"({"sequenceNumber": 42})", "Unknown sequenceNumber"},
            {R"({"sequenceNumber": 100})", "sequenceNumber must be between 1 and 99"},
        };

        for (const auto& [arguments, text] : sequenceCases)
            for (const auto* tool : {"qo_song_add_sequence_block", "qo_timeline_create_sequence_block"})
                expectRefusedWithoutChange (tool, arguments.toRawUTF8(), text);

        expectRefusedWithoutChange (
            "qo_song_add_sequence_block",
            ("{\"sequenceNumber\": " + juce::String (sequenceNumber) + ", \"timelineStartTick\": 9223372036854775500}")
                .toRawUTF8(),
            "Sequence block creation was rejected", {"begin Add SEQUENCE block to timeline", "revert"});
        // Neither the setup nor a reverted placement may switch playback to the song.
        EXPECT_FALSE (session.getActivePlaybackTarget().isSong());
    }

    TEST_F (SongPlacementToolsTest, SequenceBlocksRepeatFromTheStartAndNameTheFirstBlock)
    {
        const auto sequenceNumber = sequenceOf (addPattern ({{0, 0}, {1, 48}}));
        // The length comes from the engine, so the second block's expected start, 384 + length,
        // follows the sequence and not a fixed bar size.
        const auto length = engine.getSequenceEngine().sequenceLengthTicks (engine.getPatternEngine(), sequenceNumber);

        const auto answer =
            call ("qo_timeline_create_sequence_block", ("{\"sequenceNumber\": " + juce::String (sequenceNumber) +
                                                        ", \"repeatCount\": 2, \"timelineStartTick\": 384}")
                                                           .toRawUTF8());

        EXPECT_EQ (steps.calls, (Calls{"begin Add SEQUENCE block to timeline", "commit"}));
        ASSERT_EQ (answer["sequenceBlocks"].size(), 2);
        EXPECT_EQ (idOf (answer["firstCreatedBlockId"]), idOf (answer["sequenceBlocks"][0]["sequenceBlockId"]));
        // Four pad clips come with the blocks, two steps times two repeats, but this id stays 0:
        // for a sequence placement the block is what gets named.
        EXPECT_EQ (static_cast<int> (answer["firstCreatedPadClipId"]), 0);
        EXPECT_EQ (static_cast<juce::int64> (answer["sequenceBlocks"][0]["timelineStartTick"]), 384);
        EXPECT_EQ (static_cast<juce::int64> (answer["sequenceBlocks"][1]["timelineStartTick"]), 384 + length);
        EXPECT_EQ (answer["songEntries"].size(), 2);
        EXPECT_EQ (answer["padClips"].size(), 4);
        EXPECT_TRUE (session.getActivePlaybackTarget().isSong());
    }

} // namespace
} // namespace qo::desktop
