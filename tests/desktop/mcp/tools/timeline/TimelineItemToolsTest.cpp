/*
 * Checks the tools that move, delete or erase one timeline item, chosen by its kind and id. The
 * tests put clips and blocks directly into the engine's song, commit them through the session,
 * then call a tool and look the item up again in the song or the answer. The kind decides which
 * rules apply, such as whether an unchanged start is refused and whether a destination lane
 * matters. Malformed arguments are refused before a step opens, while unknown ids and impossible
 * moves are found inside one, which is then reverted.
 */
#include "desktop/mcp/tools/timeline/TimelineTools.h"

#include "tests/desktop/mcp/tools/timeline/TimelineToolTestHost.h"

#include <gtest/gtest.h>

// The single item tools: one sequence block, pad clip, audio clip or MIDI clip moved, deleted
// or erased as one project step named after its kind and id; the playback target stays.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class TimelineItemToolsTest : public qo::test::TimelineToolTestHost
    {
    protected:
        // Builds the JSON arguments the tools share. `more` is pasted in as ready-made JSON
        // members after a comma, so it needs its own quotes and no outer braces.
        static juce::String item (const char* kind, std::uint64_t id, const juce::String& more = {})
        {
            return "{\"kind\": \"" + juce::String (kind) + "\", \"itemId\": " + juce::String (id) +
                   (more.isNotEmpty() ? ", " + more : juce::String()) + "}";
        }
    };

    TEST_F (TimelineItemToolsTest, AMoveToTheSameStartIsRefusedForAMidiClipButStillAStepForAPadClip)
    {
        const auto midiClipId = addMidiClip (addInstrumentTrack(), 384, 384);
        const auto padClipId = song().placePattern (engine.getPatternEngine(), addPattern ({{0, 0}}), 0, 384);
        // `placePattern` changes the song directly, so the edit is committed by hand, as the
        // host's clip helpers do for theirs.
        session.commitSequencerEdit (engine, false);

        // The MIDI clip already starts at 384. That is noticed only once the step is open, hence
        // the begin and revert.
        expectRefusedWithoutChange ("qo_timeline_move_item",
                                    item ("midi_clip", midiClipId, "\"timelineStartTick\": 384").toRawUTF8(),
                                    "Timeline item move was rejected or unchanged",
                                    {"begin Move MIDI CLIP " + std::to_string (midiClipId) + " to tick 384", "revert"});

        // The record gathers steps across calls, so it is cleared to leave this move alone in the
        // comparison below.
        const auto generation = session.getModelGeneration();
        steps.calls.clear();
        // Lane 424242 does not exist, yet the move commits: a destination lane is ignored for a
        // pad clip, whereas the audio clip test below is refused for the same number.
        const auto answer = call (
            "qo_timeline_move_item",
            item ("pad_clip", padClipId, R"("timelineStartTick": 0, "destinationAudioLaneId": 424242)").toRawUTF8());
        // The pad clip was already at tick 0, so the higher generation shows that a move without
        // effect still counts as an edit.
        EXPECT_GT (session.getModelGeneration(), generation);
        EXPECT_EQ (steps.calls, (Calls{"begin Move PAD CLIP " + std::to_string (padClipId) + " to tick 0", "commit"}));
        EXPECT_EQ (static_cast<int> (answer["firstCreatedBlockId"]), 0);
        EXPECT_FALSE (session.getActivePlaybackTarget().isSong()) << "a move leaves the playback target";

        // The same MIDI clip does move once the start differs, from 384 to 1000.
        call ("qo_timeline_move_item", item ("midi_clip", midiClipId, "\"timelineStartTick\": 1000").toRawUTF8());
        EXPECT_EQ (midiClip (midiClipId).timelineStartTick, 1000);
    }

    TEST_F (TimelineItemToolsTest, AnAudioClipMovesAlongItsLaneOrToAnotherOne)
    {
        const auto firstLane = laneOfTrack (addAudioTrack());
        const auto secondLane = laneOfTrack (addAudioTrack());
        const auto clipId = addAudioClip (firstLane, 0);

        // The unknown lane is found inside the step, and the revert must also undo the new start,
        // so the clip is still at tick 0 for the next move.
        expectRefusedWithoutChange (
            "qo_timeline_move_item",
            item ("audio_clip", clipId, R"("timelineStartTick": 96, "destinationAudioLaneId": 424242)").toRawUTF8(),
            "Unknown destinationAudioLaneId",
            {"begin Move AUDIO CLIP " + std::to_string (clipId) + " to tick 96", "revert"});

        // Without a destination lane only the start changes.
        call ("qo_timeline_move_item", item ("audio_clip", clipId, "\"timelineStartTick\": 96").toRawUTF8());
        EXPECT_EQ (song().findAudioClip (clipId)->timelineStartTick, 96);
        EXPECT_EQ (song().findAudioClip (clipId)->audioLaneId, firstLane);

        const auto answer =
            call ("qo_timeline_move_item",
                  item ("audio_clip", clipId,
                        "\"timelineStartTick\": 192, \"destinationAudioLaneId\": " + juce::String (secondLane))
                      .toRawUTF8());
        EXPECT_EQ (song().findAudioClip (clipId)->audioLaneId, secondLane);
        // The answer is built after the move, so its item already names the new lane.
        EXPECT_EQ (idOf (answer["timelineItems"][0]["audioLaneId"]), secondLane);
    }

    TEST_F (TimelineItemToolsTest, DeletingABlockTakesItsPadClipsAndStepsAreNamedByKindAndId)
    {
        const auto patternId = addPattern ({{0, 0}, {1, 0}});
        int sequenceNumber = 0;
        ASSERT_TRUE (session.createSequence (engine, "", sequenceNumber, false));
        ASSERT_TRUE (session.assignPatternToSequence (engine, sequenceNumber, patternId, 0));
        const auto blockId =
            song().placeSequence (engine.getPatternEngine(), engine.getSequenceEngine(), sequenceNumber, 0);
        const auto trackId = addInstrumentTrack();
        // Clips 6 and 7 are named by literal ids below, so the loop adds clips until id 7 is
        // reached and relies on ids rising one at a time. Each start comes from the previous id:
        // clip 7 follows id 6 and starts at 384 × 7 = 2688. With a length of 96 the clips never
        // overlap.
        std::uint64_t midiClipId = 0;

        while (midiClipId < 7)
            midiClipId = addMidiClip (trackId, 384 * static_cast<sequencer::Tick> (midiClipId + 1), 96);

        // Two steps in the pattern gave two pad clips. Without this check, the empty list after
        // the delete would prove nothing.
        ASSERT_EQ (song().padClipCount(), 2);

        const auto afterBlock = call ("qo_timeline_delete_item", item ("sequence_block", blockId).toRawUTF8());
        EXPECT_EQ (afterBlock["padClips"].size(), 0);
        EXPECT_EQ (afterBlock["sequenceBlocks"].size(), 0);
        call ("qo_timeline_delete_item", item ("midi_clip", 7).toRawUTF8());
        // The kind is matched without regard to case, and the step is still named MIDI CLIP. Erase
        // removes the clip just as delete does; the verb in the step name differs.
        call ("qo_erase_timeline_item", item ("MIDI_clip", 6).toRawUTF8());

        // The record is not cleared between the three calls, so this also checks their order.
        EXPECT_EQ (steps.calls, (Calls{"begin Delete SEQUENCE BLOCK " + std::to_string (blockId), "commit",
                                       "begin Delete MIDI CLIP 7", "commit", "begin Erase MIDI CLIP 6", "commit"}));
        EXPECT_EQ (song().findMidiClip (7), nullptr);
        EXPECT_EQ (song().findMidiClip (6), nullptr);
    }

    TEST_F (TimelineItemToolsTest, RefusedItemsChangeNothing)
    {
        // The last case moves this clip to 7 ticks below the largest 64-bit tick. The start itself
        // is in range, but 96 more ticks do not fit.
        const auto midiClipId = addMidiClip (addInstrumentTrack(), 0, 96);
        // Builds the steps expected for the unknown id 99. `more` holds the text after the id,
        // which only a move has.
        const auto refusedInStep = [] (const char* verb, const char* label, const char* more = "") {
            return Calls{std::string ("begin ") + verb + " " + label + " 99" + more, "revert"};
        };

        // No step is expected for these. The last case names a pad clip although the test places
        // none: the missing start is reported before the item is looked up.
        const std::pair<juce::String, std::string> cases[] = {
            {item ("track", 1, "\"timelineStartTick\": 0"),
             "kind must be one of: sequence_block, pad_clip, audio_clip, midi_clip"},
            {R"({"kind": 3, "itemId": 1, "timelineStartTick": 0})", "kind must be a string"},
            {item ("pad_clip", 0, "\"timelineStartTick\": 0"), "itemId must be between 1 and 9223372036854775807"},
            {item ("pad_clip", 1), "Missing required argument: timelineStartTick"},
        };

        for (const auto& [arguments, text] : cases)
            expectRefusedWithoutChange ("qo_timeline_move_item", arguments.toRawUTF8(), text);

        // Each row pairs a kind with its label in the step name and with the refusal, which names
        // that kind's own id field.
        const std::tuple<const char*, const char*, const char*> unknown[] = {
            {"sequence_block", "SEQUENCE BLOCK", "Unknown sequenceBlockId"},
            {"pad_clip", "PAD CLIP", "Unknown padClipId"},
            {"audio_clip", "AUDIO CLIP", "Unknown audioClipId"},
            {"midi_clip", "MIDI CLIP", "Unknown midiClipId"},
        };

        // The move, delete and erase tools must give the same refusal text for the same unknown
        // item.
        for (const auto& [kind, label, text] : unknown)
        {
            expectRefusedWithoutChange ("qo_timeline_move_item",
                                        item (kind, 99, "\"timelineStartTick\": 0").toRawUTF8(), text,
                                        refusedInStep ("Move", label, " to tick 0"));
            expectRefusedWithoutChange ("qo_timeline_delete_item", item (kind, 99).toRawUTF8(), text,
                                        refusedInStep ("Delete", label));
            expectRefusedWithoutChange ("qo_erase_timeline_item", item (kind, 99).toRawUTF8(), text,
                                        refusedInStep ("Erase", label));
        }

        // An end past the last tick a song can count would wrap.
        expectRefusedWithoutChange (
            "qo_timeline_move_item",
            item ("midi_clip", midiClipId, "\"timelineStartTick\": 9223372036854775800").toRawUTF8(),
            "Timeline item move was rejected or unchanged",
            {"begin Move MIDI CLIP " + std::to_string (midiClipId) + " to tick 9223372036854775800", "revert"});
    }

} // namespace
} // namespace qo::desktop
