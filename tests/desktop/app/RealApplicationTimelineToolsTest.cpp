#include "audio/engine/PadAuditionEngine.h"
#include "desktop/app/PaintedGenerationHook.h"
#include "tests/desktop/app/RealApplicationToolBeat.h"
#include "tests/desktop/app/XDisplayTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

// A song arranged by an assistant in the real application, heard through a private JACK
// server: "A1 Sine" with an instrument track, a one-bar pattern with A1 on steps 0 and 8 put on
// the SONG timeline twice with qo_song_add_pattern_block, and qo_transport "play": A1 sounds
// every second for the four seconds of the two bars. A level lane of -12 dB on group A makes
// every burst 12 dB quieter and Ctrl+Z brings the full level back; deleting the second bar's
// clip leaves two seconds of bursts and Ctrl+Z the four. A MIDI clip drawn with a note is in the
// project state, and a note added to it shows on the SONG page until it is removed again. Then every timeline, MIDI
// clip, note and automation tool is called once as it should be and once in a way it refuses (the target list, which
// takes nothing, cannot be refused), through the official client.

using namespace qo::test;
using namespace qo::test::tool_beat;

class RealApplicationTimelineTools : public RealApplicationToolBeat
{
protected:
    /** The application logs the model generation of its paints. */
    const ScopedEnvironmentVariable paintedGenerations{qo::desktop::PaintedGenerationHook::environmentVariable, "1"};

    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        auto application = RealApplicationToolBeat::makeApplication();
        application->editProject = [] (qo::runtime::ProjectSession& session, const juce::File&)
        {
            qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
            std::uint64_t trackId = 0;
            return session.addInstrumentTrack (engine, trackId);
        };
        return application;
    }

    /** Stops the song, plays it from its start while recording and answers what was heard. */
    HeardBursts playSongFromItsStart (double seconds, juce::String& problem)
    {
        callAll ({{"qo_transport", R"({"action": "stop"})", {}}});
        return record (seconds, problem, [this] { callAll ({{"qo_transport", R"({"action": "play"})", {}}}); });
    }

    static juce::String onsetTimes (const HeardBursts& heard)
    {
        juce::StringArray times;

        for (const auto& onset : heard.onsets)
            times.add (juce::String (onset.frame / static_cast<double> (beatRate), 3));

        return times.joinIntoString (" ");
    }

    /** The quietest and loudest burst, in dB relative to `reference`. */
    static juce::Range<float> levelsAgainst (const HeardBursts& heard, float reference)
    {
        if (heard.peaks.empty() || reference <= 0.0f)
            return {};

        const auto [quietest, loudest] = std::minmax_element (heard.peaks.begin(), heard.peaks.end());
        return {juce::Decibels::gainToDecibels (*quietest / reference),
                juce::Decibels::gainToDecibels (*loudest / reference)};
    }

    /** How many automation lanes group A holds, as the tool server reads them. */
    int groupLaneCount() const
    {
        const auto read = callTools ({"qo_get_automation_lanes", R"({"target": {"kind": "group", "groupIndex": 1}})"});
        return read.size() == 1 ? read[0]["lanes"].size() : -1;
    }

    static juce::int64 numberOf (const juce::var& value) { return static_cast<juce::int64> (value); }
};

TEST_F (RealApplicationTimelineTools, ToolPlacedClipsSoundAndFollowALevelLaneADeletionAndCtrlZ)
{
    const auto notLoaded = whyTheProjectDidNotLoad (app->package);
    ASSERT_TRUE (notLoaded.isEmpty()) << notLoaded;

    const auto made = callAll ({{"qo_create_pattern", R"({"bars": 1})", {}}});
    ASSERT_EQ (made.size(), 1);
    const auto p = made[0]["patternId"].toString();
    const auto step = [&p] (int index)
    {
        return "{\"patternId\": " + p + ", \"groupIndex\": 1, \"padIndex\": 1, \"stepIndex\": " + juce::String (index) +
               ", \"enabled\": true}";
    };
    const auto placed = callAll ({{"qo_set_step", step (0), {}},
                                  {"qo_set_step", step (8), {}},
                                  {"qo_song_add_pattern_block", "{\"patternId\": " + p + ", \"repeatCount\": 2}", {}}});
    ASSERT_EQ (placed.size(), 3);
    ASSERT_EQ (placed[2]["padClips"].size(), 2);
    const auto secondBarClip = placed[2]["padClips"][1]["padClipId"].toString();
    EXPECT_EQ (numberOf (placed[2]["padClips"][1]["timelineStartTick"]), 384);
    EXPECT_EQ (readState()["transport"]["activePlaybackTarget"]["kind"].toString(), "song");

    juce::String problem;
    const auto twoBars = playSongFromItsStart (5.0, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (whyNotTheGaps (twoBars.onsets, {1.0}, 3), "") << "steps 0 and 8 of two bars at 120 BPM";
    EXPECT_EQ (twoBars.onsets.size(), 4u) << "four seconds of bursts: " << onsetTimes (twoBars);
    ASSERT_FALSE (twoBars.peaks.empty());
    const auto fullLevel = twoBars.peaks.front();

    const auto lowered = callAll ({{"qo_set_automation_lane",
                                    R"({"target": {"kind": "group", "groupIndex": 1}, )"
                                    R"("parameterId": "mix.levelDecibels", "value": -12})",
                                    {}}});
    ASSERT_EQ (lowered.size(), 1);
    const auto quieter = playSongFromItsStart (5.0, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (quieter.onsets.size(), 4u) << onsetTimes (quieter);
    const auto quieterLevels = levelsAgainst (quieter, fullLevel);
    EXPECT_NEAR (quieterLevels.getStart(), -12.0f, 0.3f);
    EXPECT_NEAR (quieterLevels.getEnd(), -12.0f, 0.3f);

    ASSERT_TRUE (pressUndo());
    for (int read = 0; read < 40 && groupLaneCount() != 0; ++read)
        juce::Thread::sleep (100);
    EXPECT_EQ (groupLaneCount(), 0);
    const auto restored = playSongFromItsStart (5.0, problem);
    ASSERT_EQ (problem, "");
    EXPECT_NEAR (levelsAgainst (restored, fullLevel).getStart(), 0.0f, 0.3f) << "Ctrl+Z takes the lane back";

    callAll ({{"qo_timeline_delete_item", "{\"kind\": \"pad_clip\", \"itemId\": " + secondBarClip + "}", {}}});
    const auto oneBar = playSongFromItsStart (5.0, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (oneBar.onsets.size(), 2u) << "two seconds of bursts: " << onsetTimes (oneBar);

    ASSERT_TRUE (pressUndo());
    waitForState ([] (const juce::var& state) { return state["timelineItems"].size() == 2; });
    const auto bothAgain = playSongFromItsStart (5.0, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (bothAgain.onsets.size(), 4u) << "Ctrl+Z brings the second bar back: " << onsetTimes (bothAgain);
    callAll ({{"qo_transport", R"({"action": "stop"})", {}}});

    // Every tool once as it should be called and once as it refuses.
    const auto state = readState();
    ASSERT_EQ (state["audioTracks"].size(), 1) << "the project's instrument track";
    const auto track = state["audioTracks"][0]["audioTrackId"].toString();
    const auto first = callAll (
        {{"qo_timeline_draw_midi_clip",
          "{\"audioTrackId\": " + track + ", \"timelineStartTick\": 768, \"timelineLengthTicks\": 384}",
          {}},
         {"qo_timeline_draw_midi_clip",
          R"({"audioTrackId": 424242, "timelineStartTick": 0, "timelineLengthTicks": 384})",
          "Unknown instrument track audioTrackId"},
         {"qo_timeline_create_pattern_clips", "{\"patternId\": " + p + ", \"timelineStartTick\": 1536}", {}},
         {"qo_timeline_create_pattern_clips", "{\"patternId\": " + p + ", \"insertIndex\": 0}",
          "insertIndex is a sequence-chain SONG operation; desktop pattern drops use timelineStartTick or append to "
          "arrangement end"},
         {"qo_song_add_pattern_block", R"({"patternId": 99999})", "Unknown patternId"},
         {"qo_create_sequence", "{}", {}}});
    ASSERT_EQ (first.size(), 6);
    const auto clip = first[0]["midiClipId"].toString();
    const auto sequence = first[5]["sequenceNumber"].toString();
    const auto inClip = [&clip] (const juce::String& more) { return "{\"midiClipId\": " + clip + ", " + more + "}"; };

    const auto second = callAll (
        {{"qo_sequence_assign_pattern", "{\"sequenceNumber\": " + sequence + ", \"patternId\": " + p + "}", {}},
         {"qo_song_add_sequence_block", "{\"sequenceNumber\": " + sequence + ", \"timelineStartTick\": 3072}", {}},
         {"qo_song_add_sequence_block", R"({"sequenceNumber": 98})", "Unknown sequenceNumber"},
         {"qo_timeline_create_sequence_block", "{\"sequenceNumber\": " + sequence + "}", {}},
         {"qo_timeline_create_sequence_block", R"({"sequenceNumber": 100})", "sequenceNumber must be between 1 and 99"},
         {"qo_midi_clip_add_note", inClip (R"("startTick": 300, "lengthTicks": 84, "key": 64)"), {}},
         {"qo_midi_clip_add_note", inClip (R"("startTick": 300, "lengthTicks": 100, "key": 64)"),
          "Note range must stay inside the visible MIDI clip length"},
         {"qo_midi_clip_add_note", inClip (R"("startTick": 0, "lengthTicks": 96, "key": 60, "velocity": 80)"), {}}});
    ASSERT_EQ (second.size(), 8);
    const auto note = second[5]["noteId"].toString();
    const auto lowNote = second[7]["noteId"].toString();
    const auto block = second[1]["firstCreatedBlockId"].toString();

    const auto withTheClip = readState();
    const auto midiClips = withTheClip["midiClips"];
    ASSERT_EQ (midiClips.size(), 1);
    EXPECT_EQ (numberOf (midiClips[0]["timelineStartTick"]), 768);
    EXPECT_EQ (midiClips[0]["notes"].size(), 2) << juce::JSON::toString (midiClips, true);

    // The drawn clip's notes on the SONG page: a third note shows in it at once, and its removal
    // takes its place back to what it showed before. Each look follows the window's paint of
    // the edit looked for (its hook logs the model generation painted): on a loaded machine one
    // paint can outlast two looks, which then agree on the picture before it.
    const auto songPage =
        app->places.inWindow (app->places.playerLayout().upperBodyArea) + app->places.window.getPosition();
    const auto painted = [this] (const juce::var& stateRead)
    { return app->application->waitUntilPainted (static_cast<juce::int64> (stateRead["modelGeneration"])); };
    ASSERT_TRUE (painted (withTheClip)) << "the window did not paint the clip's notes";
    // Looked at until two looks in a row are alike: a page may repaint once more on a timer.
    std::optional<Screenshot> previous;
    const auto withTwoNotes = waitForScreen (songPage,
                                             [&] (const Screenshot& shot)
                                             {
                                                 const auto still = previous.has_value() && shot.sameAs (*previous);
                                                 previous = shot;
                                                 return still;
                                             });
    ASSERT_TRUE (withTwoNotes.has_value());

    const auto added =
        callAll ({{"qo_midi_clip_add_note", inClip (R"("startTick": 96, "lengthTicks": 192, "key": 72)"), {}}});
    ASSERT_EQ (added.size(), 1);
    ASSERT_TRUE (painted (readState())) << "the window did not paint the added note";
    const auto withThree = waitForChangeThatSettles (songPage, *withTwoNotes);
    ASSERT_TRUE (withThree.has_value()) << "the SONG page did not show the clip's new note";
    keepScreenshotForReader (*withThree, "song-midi-clip-notes.png");

    // The note's place: where the page changed clearly, with a margin. The page repaints the
    // clips around the note too, and where two clips meet it can lay their corners a shade
    // differently from one paint to the next (a few pixels a few levels apart, seen at the
    // sequence blocks' and pad clips' joins), which says nothing of the note.
    const auto notePlace = withThree->differingBounds (*withTwoNotes, 48).expanded (4).getIntersection (songPage);
    ASSERT_FALSE (notePlace.isEmpty());
    EXPECT_LT (notePlace.getWidth(), songPage.getWidth() / 4) << "more than the note changed: " << notePlace.toString();

    callAll ({{"qo_midi_clip_remove_note", inClip ("\"noteId\": " + added[0]["noteId"].toString()), {}}});
    ASSERT_TRUE (painted (readState())) << "the window did not paint the removal";
    std::optional<Screenshot> lastLook;
    const auto noteGone = waitForScreen (songPage,
                                         [&] (const Screenshot& shot)
                                         {
                                             lastLook = shot;
                                             return shot.differingPixelsIn (*withTwoNotes, notePlace) == 0;
                                         });

    if (! noteGone.has_value() && lastLook.has_value())
    {
        keepScreenshotForReader (*withTwoNotes, "song-before-the-added-note.png");
        keepScreenshotForReader (*lastLook, "song-after-its-removal.png");
    }

    EXPECT_TRUE (noteGone.has_value()) << "the SONG page did not take the removed note off at " << notePlace.toString()
                                       << ": "
                                       << (lastLook.has_value() ? lastLook->describeDifferenceFrom (*withTwoNotes)
                                                                : juce::String ("no look"));

    const auto third = callAll (
        {{"qo_midi_clip_move_note", inClip ("\"noteId\": " + note + ", \"startTick\": 200, \"key\": 65"), {}},
         {"qo_midi_clip_move_note", inClip ("\"noteId\": " + note + ", \"startTick\": 200, \"key\": 65"),
          "MIDI note move was rejected or unchanged"},
         {"qo_midi_clip_set_note_range",
          inClip ("\"noteId\": " + note + ", \"startTick\": 200, \"lengthTicks\": 48"),
          {}},
         {"qo_midi_clip_set_note_range", inClip ("\"noteId\": 999999, \"startTick\": 0, \"lengthTicks\": 48"),
          "Unknown noteId or MIDI note range was rejected or unchanged"},
         {"qo_midi_clip_set_note_velocity", inClip (R"("startTick": 0, "velocity": 90)"), {}},
         {"qo_midi_clip_set_note_velocity", inClip (R"("velocity": 90)"), "Provide noteId or startTick"},
         {"qo_midi_clip_remove_note", inClip ("\"noteId\": " + lowNote), {}},
         {"qo_midi_clip_remove_note", inClip ("\"noteId\": " + lowNote),
          "Unknown noteId or MIDI note remove was rejected"},
         {"qo_timeline_resize_midi_clip", inClip (R"("timelineStartTick": 768, "timelineEndTickExclusive": 1536)"), {}},
         {"qo_timeline_resize_midi_clip", inClip (R"("timelineStartTick": 768, "timelineEndTickExclusive": 1536)"),
          "MIDI clip resize was rejected or unchanged"},
         {"qo_timeline_split_midi_clip", inClip (R"("splitTick": 1152)"), {}},
         {"qo_timeline_split_midi_clip", inClip (R"("splitTick": 768)"), "MIDI clip split was rejected"},
         {"qo_timeline_duplicate_midi_clip", inClip (R"("timelineStartTick": 6144)"), {}},
         {"qo_timeline_duplicate_midi_clip", R"({"midiClipId": 424242, "timelineStartTick": 0})", "Unknown midiClipId"},
         {"qo_set_midi_clip_mute", "{\"midiClipIds\": [" + clip + "], \"muted\": true}", {}},
         {"qo_set_midi_clip_mute", R"({"muted": true})", "Provide midiClipId or midiClipIds"}});
    ASSERT_EQ (third.size(), 16);
    EXPECT_EQ (juce::JSON::toString (third[4]["changedNoteIds"], true), "[" + lowNote + "]");
    EXPECT_TRUE (static_cast<bool> (third[14]["changed"]));

    const auto group = juce::String (R"("target": {"kind": "group", "groupIndex": 1})");
    const auto fourth = callAll (
        {{"qo_timeline_move_item",
          "{\"kind\": \"midi_clip\", \"itemId\": " + clip + ", \"timelineStartTick\": 384}",
          {}},
         {"qo_timeline_move_item", "{\"kind\": \"midi_clip\", \"itemId\": " + clip + ", \"timelineStartTick\": 384}",
          "Timeline item move was rejected or unchanged"},
         {"qo_timeline_delete_item", "{\"kind\": \"sequence_block\", \"itemId\": " + block + "}", {}},
         {"qo_timeline_delete_item", R"({"kind": "audio_clip", "itemId": 424242})", "Unknown audioClipId"},
         {"qo_erase_timeline_item", "{\"kind\": \"midi_clip\", \"itemId\": " + clip + "}", {}},
         {"qo_erase_timeline_item", R"({"kind": "clip", "itemId": 1})",
          "kind must be one of: sequence_block, pad_clip, audio_clip, midi_clip"},
         {"qo_list_automation_targets", "{}", {}},
         {"qo_list_automation_parameters", "{" + group + "}", {}},
         {"qo_list_automation_parameters", R"({"target": {"kind": "master"}})",
          "Automation target.kind must be pad, group, or audio_track"},
         {"qo_set_automation_lane",
          "{" + group +
              R"(, "parameterId": "mix.pan", "points": [{"beat": 0, "value": -1}, )"
              R"({"beat": 8, "value": 1}]})",
          {}},
         {"qo_set_automation_lane", "{" + group + R"(, "parameterId": "mix.pan", "curve": "Linear"})",
          "curve must be linear or step"},
         {"qo_get_automation_lanes", "{" + group + "}", {}},
         {"qo_get_automation_lanes", R"({"target": {"kind": "group", "groupIndex": 9}})",
          "groupIndex must be between 1 and 8"},
         {"qo_get_automation_value", "{" + group + R"(, "parameterId": "mix.pan", "timelineTick": 384})", {}},
         {"qo_get_automation_value", "{" + group + R"(, "parameterId": "mix.pan", "timelineTick": -1})",
          "timelineTick must be between 0 and 2147483647"},
         {"qo_remove_automation_lane", "{" + group + R"(, "parameterId": "mix.pan"})", {}},
         {"qo_remove_automation_lane", "{" + group + R"(, "parameterId": "mix.pan"})",
          "Automation lane remove was rejected"}});
    ASSERT_EQ (fourth.size(), 17);
    EXPECT_EQ (fourth[6]["targets"].size(), 8 * 17 + 1);
    EXPECT_EQ (fourth[11]["lanes"].size(), 1);
    EXPECT_TRUE (static_cast<bool> (fourth[13]["hasValue"]));
    EXPECT_EQ (static_cast<double> (fourth[13]["value"]), 0.0) << "halfway from -1 to 1";
}
