/*
 * Edits notes inside a clip whose head is trimmed, so that local ticks and source ticks differ and
 * mixing them up shows. The tools take ticks counted from the visible start, while the song stores
 * source ticks, 96 higher in this clip. Most tests try refused calls first and then calls that go
 * through on the same clip. Refusals over the clip's contents come from inside a step and end in a
 * revert; missing or out-of-range arguments open no step.
 */
#include "desktop/mcp/tools/timeline/TimelineTools.h"

#include "tests/desktop/mcp/tools/timeline/TimelineToolTestHost.h"

#include <gtest/gtest.h>

// The MIDI note tools: notes added, moved, resized and removed at local ticks counted from the
// clip's visible start, inside its visible length; velocities by note or by position.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class MidiNoteToolsTest : public qo::test::TimelineToolTestHost
    {
    protected:
        /** A 384-tick clip at timeline 768 whose visible start is source tick 96 (a trimmed head),
            with notes at source ticks 48 (96 long, sounding into the window), 96 and 96 again
            (48 long), and 300. */
        std::uint64_t trimmedClip()
        {
            // The clip covers 672 to 1152 at first, so the timeline ticks 768, 768 and 972 become
            // source ticks 96, 96 and 300.
            const auto clipId = addMidiClip (addInstrumentTrack(), 672, 480, {768, 768, 972});
            // Timeline 720 is source tick 48. With 96 ticks the note runs to 144, so its last 48
            // ticks lie inside the window that opens at 96.
            EXPECT_NE (song().addMidiNote (clipId, 720, 96, 60, 100), 0u);
            // Pulls the visible start from 672 to 768 and keeps the end, which makes the source
            // start 768 - 672 = 96.
            EXPECT_TRUE (song().setMidiClipBounds (clipId, 768, 1152, 672, 1152));
            // The song was edited directly and not through a tool, so the commit has to be made
            // here before the tools are called.
            session.commitSequencerEdit (engine, false);
            // The sums in the tests rest on this window, so a setup that came out differently is
            // reported here.
            EXPECT_EQ (midiClip (clipId).sourceStartTick, 96);
            EXPECT_EQ (midiClip (clipId).timelineLengthTicks, 384);
            return clipId;
        }

        // `more` is the rest of the object without a leading comma and can't be empty, because a
        // comma is written before it.
        juce::String clip (std::uint64_t clipId, const char* more)
        {
            return "{\"midiClipId\": " + juce::String (clipId) + ", " + more + "}";
        }

        // The index follows the start ticks, not the order of adding: 0 is the note at source 48,
        // 1 and 2 are the pair at 96, and 3 is the one at 300.
        std::uint64_t noteId (std::uint64_t clipId, std::size_t index)
        {
            return midiClip (clipId).notes.at (index).noteId;
        }
    };

    TEST_F (MidiNoteToolsTest, ANoteMustEndInsideTheVisibleClipAndLandsAtTheSourceStartPlusItsTick)
    {
        const auto clipId = trimmedClip();
        const auto id = std::to_string (clipId);

        // 300 + 100 = 400 goes past the visible 384 ticks. The add is refused and the note is not
        // shortened, unlike a pattern event.
        expectRefusedWithoutChange ("qo_midi_clip_add_note",
                                    clip (clipId, R"("startTick": 300, "lengthTicks": 100, "key": 60)").toRawUTF8(),
                                    "Note range must stay inside the visible MIDI clip length",
                                    {"begin Add note to MIDI CLIP " + id, "revert"});

        // 300 + 84 = 384 ends exactly with the clip, which is allowed.
        const auto answer = call ("qo_midi_clip_add_note",
                                  clip (clipId, R"("startTick": 300, "lengthTicks": 84, "key": 64)").toRawUTF8());

        EXPECT_EQ (steps.calls.back(), "commit");
        const auto& notes = midiClip (clipId).notes;
        // Found by the id from the answer, because the place of a new note in the list is not
        // fixed by this test.
        const auto added =
            std::find_if (notes.begin(), notes.end(),
                          [&] (const sequencer::MidiNote& note) { return note.noteId == idOf (answer["noteId"]); });
        ASSERT_NE (added, notes.end());
        EXPECT_EQ (added->startTick, 96 + 300);
        EXPECT_EQ (added->lengthTicks, 84);
        EXPECT_EQ (added->key, 64);
        // The call gave no velocity, so this is the default.
        EXPECT_EQ (added->velocity, 100);
        EXPECT_EQ (midiClip (clipId).timelineLengthTicks, 384) << "the clip keeps its window";
    }

    TEST_F (MidiNoteToolsTest, MovesAndRangesRefuseAnUnchangedOrOutsideNote)
    {
        const auto clipId = trimmedClip();
        const auto id = std::to_string (clipId);
        // One of the two notes at source 96, which is local tick 0, with length 48 and key 60. The
        // unchanged cases below send exactly these values.
        const auto note = juce::String (noteId (clipId, 1));
        const Calls moveStep{"begin Move note in MIDI CLIP " + id, "revert"};
        const Calls rangeStep{"begin Change note length in MIDI CLIP " + id, "revert"};

        expectRefusedWithoutChange (
            "qo_midi_clip_move_note",
            clip (clipId, ("\"noteId\": " + note + R"(, "startTick": 0, "key": 60)").toRawUTF8()).toRawUTF8(),
            "MIDI note move was rejected or unchanged", moveStep);
        // The move keeps the note's 48 ticks, and 340 + 48 = 388 is past 384.
        expectRefusedWithoutChange (
            "qo_midi_clip_move_note",
            clip (clipId, ("\"noteId\": " + note + R"(, "startTick": 340, "key": 60)").toRawUTF8()).toRawUTF8(),
            "Moved note range must stay inside the visible MIDI clip length", moveStep);
        expectRefusedWithoutChange ("qo_midi_clip_move_note",
                                    clip (clipId, R"("noteId": 999, "startTick": 0, "key": 61)").toRawUTF8(),
                                    "Unknown noteId", moveStep);
        expectRefusedWithoutChange (
            "qo_midi_clip_set_note_range",
            clip (clipId, ("\"noteId\": " + note + R"(, "startTick": 0, "lengthTicks": 48)").toRawUTF8()).toRawUTF8(),
            "Unknown noteId or MIDI note range was rejected or unchanged", rangeStep);
        // One tick longer than the whole window, even from local tick 0.
        expectRefusedWithoutChange (
            "qo_midi_clip_set_note_range",
            clip (clipId, ("\"noteId\": " + note + R"(, "startTick": 0, "lengthTicks": 385)").toRawUTF8()).toRawUTF8(),
            "Note range must stay inside the visible MIDI clip length", rangeStep);
        expectRefusedWithoutChange ("qo_midi_clip_remove_note", clip (clipId, R"("noteId": 999)").toRawUTF8(),
                                    "Unknown noteId or MIDI note remove was rejected",
                                    {"begin Remove note from MIDI CLIP " + id, "revert"});
        // One above the largest id these tools take, so it fails as an argument and no step is
        // recorded. The timeline clip tools accept larger ids.
        expectRefusedWithoutChange ("qo_midi_clip_remove_note", R"({"midiClipId": 2147483648, "noteId": 1})",
                                    "midiClipId must be between 1 and 2147483647");

        // The two calls build on each other: the move sets the key and a start of 100, then the
        // range call replaces the start and the length and leaves the key.
        call ("qo_midi_clip_move_note",
              clip (clipId, ("\"noteId\": " + note + R"(, "startTick": 100, "key": 62)").toRawUTF8()).toRawUTF8());
        call (
            "qo_midi_clip_set_note_range",
            clip (clipId, ("\"noteId\": " + note + R"(, "startTick": 10, "lengthTicks": 20)").toRawUTF8()).toRawUTF8());
        const auto& moved = *std::find_if (midiClip (clipId).notes.begin(), midiClip (clipId).notes.end(),
                                           [&] (const sequencer::MidiNote& n) {
                                               // The id was kept as text for building the
                                               // arguments, so it is turned back into a number to
                                               // compare.
                                               return n.noteId == static_cast<std::uint64_t> (note.getLargeIntValue());
                                           });
        // Local tick 10 plus the source start of 96.
        EXPECT_EQ (moved.startTick, 106);
        EXPECT_EQ (moved.lengthTicks, 20);
        EXPECT_EQ (moved.key, 62);

        call ("qo_midi_clip_remove_note", clip (clipId, ("\"noteId\": " + note).toRawUTF8()).toRawUTF8());
        // The clip began with four notes, and no refused call above took one away.
        EXPECT_EQ (midiClip (clipId).notes.size(), 3u);
    }

    TEST_F (MidiNoteToolsTest, AVelocityAtAPositionTakesTheStackedNotesAndTheOneSoundingIntoTheClip)
    {
        const auto clipId = trimmedClip();
        const auto id = std::to_string (clipId);
        const auto ids = std::vector<std::uint64_t>{noteId (clipId, 0), noteId (clipId, 1), noteId (clipId, 2)};

        // Local tick 0 is source tick 96. Two notes start there, and the one from 48 to 144 is
        // already sounding when the window opens, so it is taken too.
        const auto answer =
            call ("qo_midi_clip_set_note_velocity", clip (clipId, R"("startTick": 0, "velocity": 90)").toRawUTF8());

        EXPECT_EQ (qo::test::oneLineJson (answer["changedNoteIds"]),
                   "[" + juce::String (ids[0]) + ", " + juce::String (ids[1]) + ", " + juce::String (ids[2]) + "]");
        // The note at source 300 is local tick 204 and keeps its velocity.
        EXPECT_EQ (midiClip (clipId).notes[3].velocity, 100);

        const Calls velocityStep{"begin Change velocity in MIDI CLIP " + id, "revert"};
        // Velocity 0 without a note or position answers about the velocity, so that check comes
        // before the one for a missing target.
        const std::pair<juce::String, std::string> cases[] = {
            {clip (clipId, R"("velocity": 90)"), "Provide noteId or startTick"},
            {clip (clipId, R"("velocity": 0)"), "velocity must be between 1 and 127"},
            {clip (clipId, R"("velocity": 90, "noteId": 0)"), "noteId must be between 1 and 2147483647"},
        };

        for (const auto& [arguments, text] : cases)
            expectRefusedWithoutChange ("qo_midi_clip_set_note_velocity", arguments.toRawUTF8(), text);

        // The first case needs the successful call above, which already set these notes to 90.
        // Tick 384 is the first outside the window. At tick 5 some notes are sounding but none
        // starts, and that finds nothing: sounding notes are taken at the clip's visible start,
        // not at later ticks.
        const std::pair<juce::String, std::string> inStep[] = {
            {clip (clipId, R"("startTick": 0, "velocity": 90)"), "MIDI note velocity was rejected or unchanged"},
            {clip (clipId, R"("startTick": 384, "velocity": 90)"),
             "startTick must stay inside the visible MIDI clip length"},
            {clip (clipId, R"("startTick": 5, "velocity": 90)"), "No MIDI notes matched noteId or startTick"},
            {clip (clipId, R"("noteId": 999, "velocity": 90)"), "Unknown noteId"},
        };

        for (const auto& [arguments, text] : inStep)
            expectRefusedWithoutChange ("qo_midi_clip_set_note_velocity", arguments.toRawUTF8(), text, velocityStep);

        // A note by id first, then the notes at the position, each once.
        const auto both = call (
            "qo_midi_clip_set_note_velocity",
            clip (clipId, ("\"noteId\": " + juce::String (ids[2]) + R"(, "startTick": 0, "velocity": 20)").toRawUTF8())
                .toRawUTF8());
        // The third note was named by id, so it leads and is not repeated with the stack. The
        // velocity 20 differs from the earlier 90, so all three count as changed.
        EXPECT_EQ (qo::test::oneLineJson (both["changedNoteIds"]),
                   "[" + juce::String (ids[2]) + ", " + juce::String (ids[0]) + ", " + juce::String (ids[1]) + "]");
    }

} // namespace
} // namespace qo::desktop
