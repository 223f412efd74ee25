/*
 * Bounces parts of a song through qo_bounce_to_new_track and qo_bounce_in_place and compares the
 * tool's answer with the arrangement, the tracks and the undo history behind it. Audio and pad
 * clips are put there directly through the bench, so they add no undo steps and a test can expect
 * the exact list of steps. A bounce to a new track keeps its sources and mutes audio clips, while
 * a bounce in place removes them; in both cases one undo takes the whole edit back. Refused and
 * failed calls must leave tracks, mutes and steps as they were.
 */
#include "tests/desktop/mcp/tools/render/RenderToolBench.h"

#include <gtest/gtest.h>

// The bounce tools: the selection's range, the new track or lane, the sources muted or removed,
// one named undo step, and refusals that leave the project and the history as they were.

using namespace qo::desktop;

namespace qo::test::render_tools
{

class BounceToolsTest : public RenderToolBench
{
protected:
    /** An audio clip from tick 384 to 1152: four seconds, eight beats at 120 BPM. */
    TimelineRenderBench::Clip addEightBeatClip (const juce::String& name)
    {
        // The start is off zero, so a bounce that began at the song's start instead of the clip's
        // would show up in startTick.
        const auto added = bench.addClip (bench.tone (name, 4.0, 0.5f), 384);
        EXPECT_EQ (clip (added.clipId)->timelineStartTick, 384);
        EXPECT_EQ (clip (added.clipId)->timelineLengthTicks, 768) << "96 ticks a beat";
        return added;
    }

    static juce::String ids (std::uint64_t id) { return "[" + juce::String (static_cast<juce::int64> (id)) + "]"; }
};

} // namespace qo::test::render_tools

using qo::test::render_tools::BounceToolsTest;

TEST_F (BounceToolsTest, ABounceToANewTrackStartsAtTheClipMutesItAndIsOneUndoStep)
{
    const auto source = addEightBeatClip ("one.wav");
    const auto tracksBefore = trackCount();

    const auto result = call ("qo_bounce_to_new_track", "{\"audioClipIds\": " + ids (source.clipId) + "}");
    EXPECT_EQ (static_cast<juce::int64> (result["startTick"]), 384);
    EXPECT_EQ (static_cast<juce::int64> (result["endTick"]), 1152);
    EXPECT_TRUE (static_cast<bool> (result["mutedSourceAudioClips"]));
    EXPECT_FALSE (static_cast<bool> (result["mutedSourceMidiClips"]));
    // The answer has to carry the generation after the edit, not the one it started from, so that
    // a client can send it as expectedGeneration with its next call.
    EXPECT_EQ (static_cast<int> (result["modelGeneration"]), bench.session.getModelGeneration());

    // Ids travel in the answer as signed 64-bit numbers, the integer type a juce::var holds, and
    // are turned back into the unsigned ids the session uses.
    const auto trackId = static_cast<std::uint64_t> (static_cast<juce::int64> (result["audioTrackId"]));
    const auto* track = bench.session.findAudioTrack (trackId);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (juce::String (track->name()), "BOUNCE " + juce::String (static_cast<juce::int64> (trackId)));
    EXPECT_EQ (trackCount(), tracksBefore + 1);
    const auto* made = clip (static_cast<std::uint64_t> (static_cast<juce::int64> (result["audioClipId"])));
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->timelineStartTick, 384);
    EXPECT_EQ (made->audioLaneId, static_cast<std::uint64_t> (static_cast<juce::int64> (result["audioLaneId"])));
    EXPECT_TRUE (clip (source.clipId)->muted);
    EXPECT_EQ (bench.filesIn ("bounces"), 0) << "the temporary render is deleted";
    EXPECT_EQ (stepNames(), std::vector<juce::String> ({"Bounce to new track"}));

    // A single undo has to take back both the new track and the muting, since the two were
    // recorded as one step.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (bench.session.findAudioTrack (trackId), nullptr);
    EXPECT_FALSE (clip (source.clipId)->muted);

    // Already muted sources are not muted again.
    ASSERT_TRUE (bench.session.setAudioClipsMuted (*bench.engine, {source.clipId}, true));
    // The undo had unmuted the clip, so it was muted again by hand. The flag then reports false
    // because it tells whether this bounce muted something, not whether the sources are muted.
    const auto again = call ("qo_bounce_to_new_track", "{\"audioClipIds\": " + ids (source.clipId) + "}");
    EXPECT_FALSE (static_cast<bool> (again["mutedSourceAudioClips"]));
}

TEST_F (BounceToolsTest, OnlyBlocksKeepSoundingAndNothingIsMuted)
{
    auto& engine = *bench.engine;
    auto& patterns = engine.getPatternEngine();
    const auto pattern = patterns.createPattern (0, "BEAT");
    ASSERT_NE (patterns.addEvent (pattern, 0, 0, {}), 0u);
    int sequence = 0;
    ASSERT_TRUE (bench.session.createSequence (engine, "SEQUENCE 1", sequence, false));
    ASSERT_TRUE (bench.session.assignPatternToSequence (engine, sequence, pattern, 0));
    call ("qo_song_add_sequence_block", "{\"sequenceNumber\": " + juce::String (sequence) + "}");
    ASSERT_FALSE (engine.getArrangement().sequenceBlocks().empty());
    const auto blockId = engine.getArrangement().sequenceBlocks().front().blockId;
    const auto padClip = addPadClip (1, 0, 384);
    // Counted after the setup, because the sequence block was added through a tool and may have
    // left a step of its own.
    const auto stepsBefore = stepNames().size();

    const auto result = call ("qo_bounce_to_new_track",
                              "{\"sequenceBlockIds\": " + ids (blockId) + ", \"padClipIds\": " + ids (padClip) + "}");
    // The selection has neither audio nor MIDI clips, so both flags are false; the sources stay in
    // the arrangement and go on sounding beside the bounce.
    EXPECT_FALSE (static_cast<bool> (result["mutedSourceAudioClips"]));
    EXPECT_FALSE (static_cast<bool> (result["mutedSourceMidiClips"]));
    EXPECT_NE (engine.getArrangement().findPadClip (padClip), nullptr);
    EXPECT_NE (engine.getArrangement().findSequenceBlock (blockId), nullptr);
    EXPECT_EQ (stepNames().size(), stepsBefore + 1);
    EXPECT_EQ (stepNames().back(), "Bounce to new track");
}

TEST_F (BounceToolsTest, RefusalsComeBeforeTheRenderAndChangeNothing)
{
    const auto source = addEightBeatClip ("one.wav");
    const auto tracksBefore = trackCount();

    struct Case
    {
        const char* tool;
        juce::String arguments;
        const char* refusal;
    };

    // Several cases are wrong in two ways or only in part, to fix the order of checks: one known
    // id does not save a call with an unknown one, sequence block 998 is reported before audio
    // clip 999, and an empty selection is reported before an unknown destination lane.
    const Case cases[] = {
        {"qo_bounce_to_new_track", "{}",
         "Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds"},
        {"qo_bounce_to_new_track", "{\"audioClipIds\": [" + juce::String (source.clipId) + ", 999]}",
         "Unknown audioClipId 999"},
        {"qo_bounce_to_new_track", "{\"sequenceBlockIds\": [998], \"audioClipIds\": [999]}",
         "Unknown sequenceBlockId 998"},
        {"qo_bounce_to_new_track", "{\"midiClipIds\": [5]}", "Unknown midiClipId 5"},
        {"qo_bounce_to_new_track", "{\"padClipIds\": [999]}", "Unknown padClipId 999"},
        {"qo_bounce_to_new_track", "{\"audioClipIds\": \"1\"}", "audioClipIds must be an array of ids"},
        {"qo_bounce_to_new_track", "{\"audioClipIds\": " + ids (source.clipId) + ", \"expectedGeneration\": 99999}",
         "Stale expectedGeneration"},
        {"qo_bounce_in_place", "{\"audioClipIds\": " + ids (source.clipId) + "}",
         "Missing required argument: destinationAudioLaneId"},
        {"qo_bounce_in_place", "{\"audioClipIds\": " + ids (source.clipId) + ", \"destinationAudioLaneId\": 999}",
         "Unknown destinationAudioLaneId"},
        {"qo_bounce_in_place", "{\"destinationAudioLaneId\": 999}",
         "Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds"},
    };

    // Only the start of the message is compared, since some table entries, such as the stale
    // generation one, give just its beginning.
    for (const auto& c : cases)
        EXPECT_TRUE (juce::String (refusal (c.tool, c.arguments)).startsWith (c.refusal))
            << c.tool << " " << c.arguments << ": " << refusal (c.tool, c.arguments);

    EXPECT_EQ (trackCount(), tracksBefore);
    EXPECT_FALSE (clip (source.clipId)->muted);
    EXPECT_TRUE (stepNames().empty());
    EXPECT_EQ (bench.filesIn ("bounces"), 0) << "nothing was rendered";
}

TEST_F (BounceToolsTest, AFailedRenderLeavesNoTrackAndNoStep)
{
    const auto source = addEightBeatClip ("one.wav");
    const auto tracksBefore = trackCount();
    // A file where the bounces folder belongs: the render cannot be written.
    ASSERT_TRUE (bench.session.getSessionDirectory().getChildFile ("bounces").replaceWithText ("in the way"));

    EXPECT_EQ (refusal ("qo_bounce_to_new_track", "{\"audioClipIds\": " + ids (source.clipId) + "}"),
               "Could not create the bounce file.");
    EXPECT_EQ (trackCount(), tracksBefore);
    EXPECT_FALSE (clip (source.clipId)->muted);
    EXPECT_TRUE (stepNames().empty());
}

TEST_F (BounceToolsTest, InPlaceOnTheSelectedClipsLaneTheNewClipStaysAndTheOldGoes)
{
    const auto source = addEightBeatClip ("one.wav");
    // The destination is the source clip's own lane, so the new clip takes up the place of the one
    // being removed and the removal must not catch it as well. The pad clip at tick 0 widens the
    // range to 0..1152, the union of 0..384 and 384..1152.
    const auto lane = clip (source.clipId)->audioLaneId;
    const auto padClip = addPadClip (0, 0, 384);

    const auto result =
        call ("qo_bounce_in_place", "{\"audioClipIds\": " + ids (source.clipId) + ", \"padClipIds\": " + ids (padClip) +
                                        ", \"destinationAudioLaneId\": " + juce::String (lane) + "}");
    EXPECT_EQ (static_cast<juce::int64> (result["startTick"]), 0);
    EXPECT_EQ (static_cast<juce::int64> (result["endTick"]), 1152);
    EXPECT_EQ (static_cast<std::uint64_t> (static_cast<juce::int64> (result["audioLaneId"])), lane);
    const auto madeId = static_cast<std::uint64_t> (static_cast<juce::int64> (result["audioClipId"]));
    const auto& arrangement = bench.engine->getArrangement();
    ASSERT_NE (clip (madeId), nullptr);
    EXPECT_EQ (clip (madeId)->audioLaneId, lane);
    EXPECT_EQ (clip (madeId)->timelineStartTick, 0);
    // In place removes its sources instead of muting them, pad clips included.
    EXPECT_EQ (clip (source.clipId), nullptr);
    EXPECT_EQ (arrangement.findPadClip (padClip), nullptr);
    qo::sequencer::ArrangementAudioAsset asset;
    ASSERT_TRUE (arrangement.getAudioAsset (clip (madeId)->audioAssetId, asset));
    EXPECT_EQ (juce::String (asset.asset.displayName), "BOUNCE");
    EXPECT_EQ (stepNames(), std::vector<juce::String> ({"Bounce in place"}));

    ASSERT_TRUE (history.undo());
    EXPECT_NE (clip (source.clipId), nullptr);
    EXPECT_EQ (clip (madeId), nullptr);
}
