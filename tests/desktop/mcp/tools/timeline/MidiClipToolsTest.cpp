/*
 * Edits MIDI clips through the timeline tools and checks the clips in the song, the answers and
 * the recorded project steps. A clip shows a window of its source: notes keep source ticks, and
 * the clip's source start and length decide which are visible and where they fall on the timeline.
 * Most checks therefore compare notes by timeline tick. An edit that goes through ends in a commit
 * and one refused inside its step ends in a revert, while bad arguments are turned away before a
 * step begins.
 */
#include "desktop/mcp/tools/timeline/TimelineTools.h"

#include "tests/desktop/mcp/tools/timeline/TimelineToolTestHost.h"

#include <gtest/gtest.h>

// The MIDI clip tools: a clip resized with its hidden notes kept, split, duplicated, drawn on
// an instrument track and muted, each one project step.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class MidiClipToolsTest : public qo::test::TimelineToolTestHost
    {
    protected:
        juce::var resize (std::uint64_t clipId, sequencer::Tick start, sequencer::Tick end)
        {
            return call ("qo_timeline_resize_midi_clip", resizeArguments (clipId, start, end).toRawUTF8());
        }

        // Kept apart from the call so that refused resizes can use the same text. The end tick is
        // the first one after the clip, so the length is end minus start.
        static juce::String resizeArguments (std::uint64_t clipId, sequencer::Tick start, sequencer::Tick end)
        {
            return "{\"midiClipId\": " + juce::String (clipId) + ", \"timelineStartTick\": " + juce::String (start) +
                   ", \"timelineEndTickExclusive\": " + juce::String (end) + "}";
        }

        /** The timeline tick of each visible note of the clip. */
        juce::String visibleNoteTicks (std::uint64_t clipId)
        {
            const auto& clip = midiClip (clipId);
            juce::StringArray ticks;

            // The window includes its first tick and leaves out its end. A note counts by its
            // start, so one that begins before the window and sounds into it is not listed. With
            // the clip trimmed to 576-768 the source start is 192, and the note at source tick 288
            // shows at 576 + 288 - 192 = 672.
            for (const auto& note : clip.notes)
                if (note.startTick >= clip.sourceStartTick &&
                    note.startTick < clip.sourceStartTick + clip.timelineLengthTicks)
                    ticks.add (juce::String (clip.timelineStartTick + note.startTick - clip.sourceStartTick));

            return ticks.joinIntoString (" ");
        }
    };

    TEST_F (MidiClipToolsTest, ATrimHidesNotesThatWideningShowsAgainWhereTheySounded)
    {
        // The notes are given as timeline ticks; in the clip's source they are at 0, 96 and 288.
        const auto clipId = addMidiClip (addInstrumentTrack(), 384, 384, {384, 480, 672});
        const auto id = std::to_string (clipId);

        // These are the bounds the clip already has. An unchanged resize counts as refused, and it
        // is found out inside the step, hence the revert.
        expectRefusedWithoutChange ("qo_timeline_resize_midi_clip", resizeArguments (clipId, 384, 768).toRawUTF8(),
                                    "MIDI clip resize was rejected or unchanged",
                                    {"begin Resize MIDI CLIP " + id + " to ticks 384-768", "revert"});

        // Moves the left edge 192 ticks in, past the notes at 384 and 480.
        resize (clipId, 576, 768);
        EXPECT_EQ (visibleNoteTicks (clipId), "672");
        EXPECT_EQ (midiClip (clipId).notes.size(), 3u) << "trimmed notes stay in the clip";

        // Back to the first bounds. The hidden notes can return because the trim moved the window
        // and deleted nothing.
        const auto answer = resize (clipId, 384, 768);
        EXPECT_EQ (visibleNoteTicks (clipId), "384 480 672");
        EXPECT_EQ (steps.calls.back(), "commit");
        EXPECT_EQ (itemsOf (answer), "midi_clip:384+384");

        // Opening 96 ticks before the content moves the notes later in the source, not on the timeline.
        resize (clipId, 288, 768);
        // Each source tick is 96 higher than before: 0, 96 and 288 became 96, 192 and 384. The
        // clip now starts 96 ticks earlier, so the two shifts cancel out and the notes sound where
        // they did.
        EXPECT_EQ (notesOf (clipId), "96+48 192+48 384+48");
        EXPECT_EQ (visibleNoteTicks (clipId), "384 480 672");
        // The source start was already 0, so the room in front came from shifting the notes and
        // not from a negative start.
        EXPECT_EQ (midiClip (clipId).sourceStartTick, 0);
        EXPECT_EQ (midiClip (clipId).timelineLengthTicks, 480);
    }

    TEST_F (MidiClipToolsTest, SplitDuplicateAndDrawAnswerWithTheNewClip)
    {
        const auto trackId = addInstrumentTrack();
        const auto clipId = addMidiClip (trackId, 0, 384, {0, 192});

        // Tick 384 is the clip's end, so nothing would be left for a right half.
        expectRefusedWithoutChange ("qo_timeline_split_midi_clip",
                                    ("{\"midiClipId\": " + juce::String (clipId) + ", \"splitTick\": 384}").toRawUTF8(),
                                    "MIDI clip split was rejected",
                                    {"begin Split MIDI CLIP " + std::to_string (clipId) + " at tick 384", "revert"});
        // Drops the refused attempt so that the list at the end of the test holds the three edits
        // that went through.
        steps.calls.clear();

        const auto split = call ("qo_timeline_split_midi_clip",
                                 ("{\"midiClipId\": " + juce::String (clipId) + ", \"splitTick\": 192}").toRawUTF8());
        // The clip that was split keeps its id and becomes the left half; the right half is the
        // new clip.
        const auto rightId = idOf (split["rightMidiClipId"]);
        EXPECT_EQ (midiClip (clipId).timelineLengthTicks, 192);
        EXPECT_EQ (midiClip (rightId).timelineStartTick, 192);
        // A note that starts exactly on the split tick belongs to the right half.
        EXPECT_EQ (visibleNoteTicks (rightId), "192");

        const auto copy =
            call ("qo_timeline_duplicate_midi_clip",
                  ("{\"midiClipId\": " + juce::String (rightId) + ", \"timelineStartTick\": 3840}").toRawUTF8());
        const auto copyId = idOf (copy["newMidiClipId"]);
        // The copied note keeps its distance from the clip start, here 0, so it lands on the new
        // start tick.
        EXPECT_EQ (visibleNoteTicks (copyId), "3840");

        // The range 96 to 296 lies across both halves of the split clip, and the drawn clip still
        // gets the start and length asked for. `audioTrackId` takes the id of an instrument track
        // here.
        const auto drawn =
            call ("qo_timeline_draw_midi_clip", ("{\"audioTrackId\": " + juce::String (trackId) +
                                                 R"(, "timelineStartTick": 96, "timelineLengthTicks": 200})")
                                                    .toRawUTF8());
        const auto drawnId = idOf (drawn["midiClipId"]);
        EXPECT_EQ (idOf (drawn["firstCreatedMidiClipId"]), drawnId);
        EXPECT_EQ (midiClip (drawnId).timelineStartTick, 96);
        EXPECT_EQ (midiClip (drawnId).timelineLengthTicks, 200);
        EXPECT_TRUE (midiClip (drawnId).notes.empty());

        const auto t = std::to_string (trackId);
        // Each edit is one begin and one commit, and the names carry the ids and ticks as sent.
        EXPECT_EQ (steps.calls, (Calls{"begin Split MIDI CLIP " + std::to_string (clipId) + " at tick 192", "commit",
                                       "begin Duplicate MIDI CLIP " + std::to_string (rightId) + " to tick 3840",
                                       "commit", "begin Draw MIDI CLIP on MIDI TRACK " + t + " at tick 96", "commit"}));
    }

    TEST_F (MidiClipToolsTest, ClipRefusalsChangeNothing)
    {
        const auto instrumentTrackId = addInstrumentTrack();
        const auto trackId = juce::String (instrumentTrackId);
        const auto audioTrackId = juce::String (addAudioTrack());
        const auto clipId = juce::String (addMidiClip (instrumentTrackId, 0, 384));

        // With equal ticks the end passes its own range and fails against the start. An end of 0
        // fails its range first, so the answer names the range although 0 is also below the start.
        const std::pair<juce::String, std::string> cases[] = {
            {"{\"midiClipId\": " + clipId + R"(, "timelineStartTick": 10, "timelineEndTickExclusive": 10})",
             "timelineEndTickExclusive must be greater than timelineStartTick"},
            {"{\"midiClipId\": " + clipId + R"(, "timelineStartTick": 10, "timelineEndTickExclusive": 0})",
             "timelineEndTickExclusive must be between 1 and 9223372036854775807"},
        };

        for (const auto& [arguments, text] : cases)
            expectRefusedWithoutChange ("qo_timeline_resize_midi_clip", arguments.toRawUTF8(), text);

        // An audio track that exists gets the same answer as the unknown id 777 below, and both
        // are refused before a step begins.
        expectRefusedWithoutChange (
            "qo_timeline_draw_midi_clip",
            ("{\"audioTrackId\": " + audioTrackId + R"(, "timelineStartTick": 0, "timelineLengthTicks": 96})")
                .toRawUTF8(),
            "Unknown instrument track audioTrackId");
        expectRefusedWithoutChange ("qo_timeline_draw_midi_clip",
                                    R"({"audioTrackId": 777, "timelineStartTick": 0, "timelineLengthTicks": 96})",
                                    "Unknown instrument track audioTrackId");
        // A clip ending past the last countable tick would wrap.
        expectRefusedWithoutChange (
            "qo_timeline_draw_midi_clip",
            ("{\"audioTrackId\": " + trackId +
             R"(, "timelineStartTick": 9223372036854775000, "timelineLengthTicks": 1000})")
                .toRawUTF8(),
            "MIDI clip draw was rejected",
            {"begin Draw MIDI CLIP on MIDI TRACK " + trackId.toStdString() + " at tick 9223372036854775000", "revert"});
        // A copy needs room for the clip's full 384 ticks, but only 7 are left between this start
        // and the largest tick, 9223372036854775807. The start itself is in range, so the refusal
        // comes from inside the step.
        expectRefusedWithoutChange (
            "qo_timeline_duplicate_midi_clip",
            ("{\"midiClipId\": " + clipId + R"(, "timelineStartTick": 9223372036854775800})").toRawUTF8(),
            "MIDI clip duplicate was rejected",
            {"begin Duplicate MIDI CLIP " + clipId.toStdString() + " to tick 9223372036854775800", "revert"});
        // An unknown clip is noticed inside the step here, so a begin and a revert are recorded,
        // unlike the unknown track above.
        expectRefusedWithoutChange ("qo_timeline_split_midi_clip", R"({"midiClipId": 99, "splitTick": 5})",
                                    "Unknown midiClipId", {"begin Split MIDI CLIP 99 at tick 5", "revert"});
    }

    TEST_F (MidiClipToolsTest, MuteWorksOnTheIdsInAscendingOrderAndAnUnchangedCallChangesNothing)
    {
        const auto trackId = addInstrumentTrack();

        // Adds five clips. The test names clips by the plain ids 3, 4 and 5, which must be among
        // these, and takes 12 as unknown, so adding or removing setup here can upset the ids
        // below.
        for (sequencer::Tick start = 0; start < 5 * 384; start += 384)
            addMidiClip (trackId, start, 96);

        // Both arguments are used together: 5, 3 and again 5 become 3 and 5, sorted and without
        // the repeat, and the step name counts 2 clips.
        const auto answer =
            call ("qo_set_midi_clip_mute", R"({"midiClipIds": [5, 3], "midiClipId": 5, "muted": true})");

        EXPECT_EQ (steps.calls, (Calls{"begin Change MUTE to ON for 2 timeline MIDI clips", "commit"}));
        EXPECT_EQ (qo::test::oneLineJson (answer), R"({"ok": true, "modelGeneration": )" +
                                                       juce::String (session.getModelGeneration()) +
                                                       R"(, "changed": true, "muted": true, "midiClipIds": [3, 5]})");
        EXPECT_TRUE (midiClip (3).muted);
        EXPECT_TRUE (midiClip (5).muted);
        // Clip 4 lies between the two ids and must not be touched.
        EXPECT_FALSE (midiClip (4).muted);

        const auto generation = session.getModelGeneration();
        // Muting a muted clip is a success with `changed` false, and its step is committed. A
        // resize to the same bounds is refused and reverted instead.
        const auto again = call ("qo_set_midi_clip_mute", R"({"midiClipId": 3, "muted": true})");
        EXPECT_FALSE (static_cast<bool> (again["changed"]));
        EXPECT_EQ (session.getModelGeneration(), generation);
        EXPECT_EQ (steps.calls.back(), "commit");
        // With a single clip the step name drops the count. The begin is the last entry but one,
        // just before its commit.
        EXPECT_EQ (steps.calls[steps.calls.size() - 2], "begin Change MUTE to ON for timeline MIDI clip");

        // An empty list counts as no ids given. In the case with 12 and 3, clip 3 is known and
        // muted, so unmuting it before the refusal over 12 would show as a change. The number 0 is
        // not accepted for a boolean.
        const std::pair<const char*, std::string> cases[] = {
            {R"({"muted": true})", "Provide midiClipId or midiClipIds"},
            {R"({"midiClipIds": [], "muted": true})", "Provide midiClipId or midiClipIds"},
            {R"({"midiClipIds": [12, 3], "muted": false})", "Unknown midiClipId 12"},
            {R"({"midiClipIds": [3, -1], "muted": false})", "midiClipIds ids must be positive"},
            {R"({"midiClipIds": 3, "muted": false})", "midiClipIds must be an array of ids"},
            {R"({"midiClipId": 0, "muted": false})", "midiClipId must be between 1 and 9223372036854775807"},
            {R"({"midiClipId": 3})", "Missing required argument: muted"},
            {R"({"midiClipId": 3, "muted": 0})", "muted must be a boolean"},
        };

        for (const auto& [arguments, text] : cases)
            expectRefusedWithoutChange ("qo_set_midi_clip_mute", arguments, text);
    }

} // namespace
} // namespace qo::desktop
