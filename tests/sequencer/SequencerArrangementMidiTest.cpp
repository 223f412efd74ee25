/*
 * Pins down how SequencerArrangement edits MIDI clips and their notes: what an edit changes, what
 * it refuses, and which ids and revisions it spends. A clip is a window on the timeline over a
 * stretch of content, and note starts count from the start of that content, so many checks follow
 * how the three shift together. Refusals are checked by comparing a snapshot from before the call
 * with one from after it. The snapshot holds no id counters, so some tests then create one more
 * clip or note and read its id.
 */
#include "sequencer/SequencerArrangement.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace qo::sequencer;

namespace sequencer_arrangement_midi_test
{
constexpr std::uint64_t track = 5;
constexpr Tick maxTick = std::numeric_limits<Tick>::max();

/** Everything the MIDI operations may touch, so a refusal can be shown to change nothing. */
struct MidiState
{
    // A copy rather than a reference, so later edits to the arrangement leave the snapshot as it
    // was.
    std::vector<MidiClip> clips;
    // Catches an edit that puts the same clips back but still counts as a change.
    std::uint64_t revision;

    explicit MidiState (const SequencerArrangement& a)
        : clips (a.midiClips())
        , revision (a.revision())
    {
    }

    // Compares clips and revision. Ids used up by a refused call don't show here, so they need a
    // separate check.
    bool operator== (const MidiState&) const = default;
};

// Lists the starts in the order the clip stores its notes, so comparing the result checks the
// sorting as well as the positions. The values are relative to the content, not to the timeline.
std::vector<Tick> noteStarts (const MidiClip& clip)
{
    std::vector<Tick> starts;

    for (const auto& note : clip.notes)
        starts.push_back (note.startTick);

    return starts;
}

struct SequencerArrangementMidi : testing::Test
{
    /** A clip at start..start+length whose content is exactly its window. */
    std::uint64_t addClip (Tick start, Tick length)
    {
        // The check on the id is non-fatal, so a test carries on after a refused clip and may
        // report further failures that follow from it.
        const auto id = arrangement.addMidiClip (track, start, length);
        EXPECT_NE (id, 0u);
        return id;
    }

    // Returns a reference to the arrangement's own clip, not a snapshot. Tests fetch it again
    // after an edit, or copy it with a plain "const auto" when they need the state from before the
    // edit.
    const MidiClip& clip (std::uint64_t id) const
    {
        const auto* found = arrangement.findMidiClip (id);
        EXPECT_NE (found, nullptr);
        return *found;
    }

    // GoogleTest builds a new fixture object for each test, so clip and note ids start again at 1
    // every time. The literal ids expected below rely on that.
    SequencerArrangement arrangement;
};
} // namespace sequencer_arrangement_midi_test

using namespace sequencer_arrangement_midi_test;

//==============================================================================
TEST_F (SequencerArrangementMidi, AddClipUsesUpItsIdEvenWhenRefused)
{
    const MidiState before (arrangement);
    // Four refusals, one rule each: track 0, a negative start, a zero length, and an end (maxTick
    // + 1) that does not fit in a Tick.
    EXPECT_EQ (arrangement.addMidiClip (0, 0, 384), 0u);
    EXPECT_EQ (arrangement.addMidiClip (track, -1, 384), 0u);
    EXPECT_EQ (arrangement.addMidiClip (track, 0, 0), 0u);
    EXPECT_EQ (arrangement.addMidiClip (track, maxTick, 1), 0u);
    EXPECT_EQ (MidiState (arrangement), before);

    const auto id = arrangement.addMidiClip (track, 768, 384);
    // The refusals above took ids 1 to 4, so the first accepted clip gets 5. That it equals the
    // track constant is a coincidence.
    EXPECT_EQ (id, 5u);
    // The four refused calls left the revision alone, so one accepted clip moves it by exactly
    // one.
    EXPECT_EQ (arrangement.revision(), before.revision + 1);

    const auto& added = clip (id);
    EXPECT_EQ (added.audioTrackId, track);
    EXPECT_EQ (added.timelineStartTick, 768);
    EXPECT_EQ (added.timelineLengthTicks, 384);
    // A new clip's window covers its whole content, so the content starts at 0 and is as long as
    // the window.
    EXPECT_EQ (added.sourceStartTick, 0);
    EXPECT_EQ (added.sourceLengthTicks, 384);
    EXPECT_FALSE (added.muted);
    EXPECT_TRUE (added.notes.empty());
}

TEST_F (SequencerArrangementMidi, ClipsStayInTimelineOrder)
{
    // Added out of order on purpose: late gets id 1, early id 2 and sameStart id 3, so insertion
    // order and timeline order differ.
    const auto late = addClip (768, 384);
    const auto early = addClip (0, 384);
    const auto sameStart = addClip (0, 96);

    ASSERT_EQ (arrangement.midiClipCount(), 3);
    EXPECT_EQ (arrangement.midiClipAt (0)->midiClipId, early);
    EXPECT_EQ (arrangement.midiClipAt (1)->midiClipId, sameStart);
    EXPECT_EQ (arrangement.midiClipAt (2)->midiClipId, late);
    // Valid indices run from 0 to count - 1. One past the end and a negative index both give a
    // null pointer.
    EXPECT_EQ (arrangement.midiClipAt (3), nullptr);
    EXPECT_EQ (arrangement.midiClipAt (-1), nullptr);

    // Equal starts are ordered by id, and the late clip was added first.
    EXPECT_TRUE (arrangement.moveMidiClip (late, 0));
    // With three clips at tick 0 the order is by id: 1 (late), 2 (early), 3 (sameStart).
    EXPECT_EQ (arrangement.midiClipAt (0)->midiClipId, late);
    EXPECT_EQ (arrangement.midiClipAt (2)->midiClipId, sameStart);
}

TEST_F (SequencerArrangementMidi, EveryOperationRefusesAnUnknownClip)
{
    const auto id = addClip (0, 384);
    // A real note, so that the note operations below can fail only because of the clip id.
    const auto noteId = arrangement.addMidiNote (id, 0, 96, 60, 100);
    ASSERT_NE (noteId, 0u);
    constexpr std::uint64_t unknown = 99;
    // Starts non-zero so that the split entry can tell whether a refused split resets it to 0.
    std::uint64_t out = 5;

    // Wraps calls with different return types so that false always means refused: calls that
    // return an id are compared with 0, and the split also counts as failed if it leaves a
    // non-zero id in out.
    const std::function<bool()> operations[] = {
        [&] { return arrangement.removeMidiClip (unknown); },
        [&] { return arrangement.moveMidiClip (unknown, 96); },
        [&] { return arrangement.setMidiClipMuted (unknown, true); },
        [&] { return arrangement.setMidiClipLength (unknown, 96); },
        [&] { return arrangement.setMidiClipBounds (unknown, 0, 96, 0, 384); },
        [&] { return arrangement.splitMidiClip (unknown, 96, out) || out != 0; },
        [&] { return arrangement.duplicateMidiClip (unknown, 0) != 0; },
        [&] { return arrangement.duplicateMidiClipToTrack (unknown, track, 0) != 0; },
        [&] { return arrangement.addMidiNote (unknown, 0, 96, 60, 100) != 0; },
        [&] { return arrangement.removeMidiNote (unknown, noteId); },
        [&] { return arrangement.setMidiNotePosition (unknown, noteId, 96, 61); },
        [&] { return arrangement.setMidiNoteTiming (unknown, noteId, 96, 48); },
        [&] { return arrangement.setMidiNoteVelocity (unknown, noteId, 90); },
    };

    // Taken once for the whole list, since no entry may change anything. The lambdas run only in
    // the loop below.
    const MidiState before (arrangement);

    for (const auto& operation : operations)
        EXPECT_FALSE (operation());

    EXPECT_EQ (MidiState (arrangement), before);

    // The next clip id shows that none of them took one.
    EXPECT_EQ (arrangement.addMidiClip (track, 0, 96), id + 1);
}

//==============================================================================
TEST_F (SequencerArrangementMidi, NoteBeforeTheClipGrowsItToTheLeft)
{
    // The window is 1536..3072. The notes at 1536 and 2000 are stored relative to the content, as
    // 0 and 464.
    const auto id = addClip (1536, 1536);
    const auto first = arrangement.addMidiNote (id, 1536, 96, 60, 100);
    const auto second = arrangement.addMidiNote (id, 2000, 96, 62, 100);
    ASSERT_EQ (noteStarts (clip (id)), (std::vector<Tick>{0, 464}));

    const auto revision = arrangement.revision();
    // Starts 96 ticks before the clip. The content has nothing to the left of its origin, so the
    // origin itself must move back by 96.
    const auto added = arrangement.addMidiNote (id, 1440, 192, 64, 90);
    ASSERT_NE (added, 0u);
    // Growing the clip, shifting the old notes and adding the new one count as a single change.
    EXPECT_EQ (arrangement.revision(), revision + 1);

    const auto& grown = clip (id);
    EXPECT_EQ (grown.timelineStartTick, 1440);
    // The end stays at 3072, so the length becomes 3072 - 1440 = 1632.
    EXPECT_EQ (grown.timelineLengthTicks, 1632);
    EXPECT_EQ (grown.sourceStartTick, 0);
    EXPECT_EQ (grown.sourceLengthTicks, 1632);
    ASSERT_EQ (grown.notes.size(), 3u);
    EXPECT_EQ (grown.notes[0].noteId, added);
    EXPECT_EQ (grown.notes[0].startTick, 0);
    EXPECT_EQ (grown.notes[0].lengthTicks, 192);
    EXPECT_EQ (grown.notes[0].key, 64);
    EXPECT_EQ (grown.notes[0].velocity, 90);
    EXPECT_EQ (grown.notes[1].noteId, first);
    // The old notes move up by the same 96 ticks (0 to 96, 464 to 560), which keeps them at 1536
    // and 2000 on the timeline.
    EXPECT_EQ (grown.notes[1].startTick, 96);
    EXPECT_EQ (grown.notes[2].noteId, second);
    EXPECT_EQ (grown.notes[2].startTick, 560);
    EXPECT_TRUE (arrangement.validateMidiClip (grown));
}

TEST_F (SequencerArrangementMidi, NoteInsideTheContentButBeforeTheWindowOpensTheWindow)
{
    const auto id = addClip (1000, 400);
    // The arguments are timeline positions: window start and end, then content start and end. The
    // window shrinks to 1200..1400 over content that still covers 1000..1400, which hides the
    // first 200 ticks.
    ASSERT_TRUE (arrangement.setMidiClipBounds (id, 1200, 1400, 1000, 1400));
    ASSERT_EQ (clip (id).sourceStartTick, 200);

    // Tick 1100 lies in the hidden part, so there is already content for the note and only the
    // window has to open, from 1200 back to 1100.
    ASSERT_NE (arrangement.addMidiNote (id, 1100, 50, 60, 100), 0u);
    const auto& opened = clip (id);
    EXPECT_EQ (opened.timelineStartTick, 1100);
    EXPECT_EQ (opened.timelineLengthTicks, 300);
    EXPECT_EQ (opened.sourceStartTick, 100);
    // The content origin stays at 1000, so its length is unchanged and the note is stored at 1100
    // - 1000 = 100.
    EXPECT_EQ (opened.sourceLengthTicks, 400);
    EXPECT_EQ (opened.notes[0].startTick, 100);
}

TEST_F (SequencerArrangementMidi, NotePastTheEndLengthensWindowAndContent)
{
    const auto id = addClip (0, 384);
    // The note ends at 300 + 200 = 500, beyond the clip's end at 384, so window and content both
    // extend to 500.
    ASSERT_NE (arrangement.addMidiNote (id, 300, 200, 60, 100), 0u);

    const auto& grown = clip (id);
    EXPECT_EQ (grown.timelineStartTick, 0);
    EXPECT_EQ (grown.timelineLengthTicks, 500);
    EXPECT_EQ (grown.sourceLengthTicks, 500);
    EXPECT_EQ (grown.notes[0].startTick, 300);
}

TEST_F (SequencerArrangementMidi, AddNoteRefusesBadValues)
{
    const auto id = addClip (0, 384);

    struct Case
    {
        const char* what;
        Tick start, length;
        int key, velocity;
    };

    // Each row breaks one rule and is otherwise valid, so a failure points to that rule. Keys run
    // from 0 to 127, but velocities from 1 to 127.
    const Case cases[] = {
        {"key 128", 0, 96, 128, 100},
        {"negative key", 0, 96, -1, 100},
        {"velocity 0", 0, 96, 60, 0},
        {"velocity 128", 0, 96, 60, 128},
        {"negative start", -1, 96, 60, 100},
        {"no length", 0, 0, 60, 100},
        {"end past 64 bits", maxTick - 10, 96, 60, 100},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Taken anew for each row, so one faulty case doesn't make the following ones fail too.
        const MidiState before (arrangement);
        EXPECT_EQ (arrangement.addMidiNote (id, c.start, c.length, c.key, c.velocity), 0u);
        EXPECT_EQ (MidiState (arrangement), before);
    }

    // No refusal took a note id.
    EXPECT_EQ (arrangement.addMidiNote (id, 0, 96, 127, 127), 1u);
    // Together with the line above this accepts both ends of the key and velocity ranges. It also
    // shows that two notes may share the same start.
    EXPECT_EQ (arrangement.addMidiNote (id, 0, 96, 0, 1), 2u);
}

//==============================================================================
TEST_F (SequencerArrangementMidi, SetLengthFitsTheContentToWindowAndNotes)
{
    const auto id = addClip (0, 1536);
    // Occupies 600..700, so the content can't become shorter than 700 without cutting the note.
    ASSERT_NE (arrangement.addMidiNote (id, 600, 100, 60, 100), 0u);

    const MidiState before (arrangement);
    // Setting the current length is refused like an invalid one, so a call without effect doesn't
    // raise the revision.
    EXPECT_FALSE (arrangement.setMidiClipLength (id, 1536));
    EXPECT_FALSE (arrangement.setMidiClipLength (id, 0));
    EXPECT_FALSE (arrangement.setMidiClipLength (id, -1));
    EXPECT_EQ (MidiState (arrangement), before);

    EXPECT_TRUE (arrangement.setMidiClipLength (id, 384));
    EXPECT_EQ (arrangement.revision(), before.revision + 1);
    EXPECT_EQ (clip (id).timelineLengthTicks, 384);
    // The content ends at the later of window end and last note end: 700 rather than 384 here, and
    // 2000 rather than 700 for the longer window below.
    EXPECT_EQ (clip (id).sourceLengthTicks, 700);

    EXPECT_TRUE (arrangement.setMidiClipLength (id, 2000));
    EXPECT_EQ (clip (id).sourceLengthTicks, 2000);
}

TEST_F (SequencerArrangementMidi, SetBoundsPastTheOriginGrowsTheContentToTheLeft)
{
    const auto id = addClip (1536, 768);
    ASSERT_NE (arrangement.addMidiNote (id, 1536, 96, 60, 100), 0u);
    ASSERT_NE (arrangement.addMidiNote (id, 1800, 96, 60, 100), 0u);

    const auto revision = arrangement.revision();
    // The window start lies 1536 - 1344 = 192 ticks before the content origin, so the content has
    // to grow by 192 on the left while both ends stay at 2304.
    EXPECT_TRUE (arrangement.setMidiClipBounds (id, 1344, 2304, 1536, 2304));
    EXPECT_EQ (arrangement.revision(), revision + 1);

    const auto& grown = clip (id);
    EXPECT_EQ (grown.timelineStartTick, 1344);
    EXPECT_EQ (grown.timelineLengthTicks, 960);
    EXPECT_EQ (grown.sourceStartTick, 0);
    EXPECT_EQ (grown.sourceLengthTicks, 960);
    // The notes were at 0 and 264. Adding 192 to each keeps them at 1536 and 1800 on the timeline.
    EXPECT_EQ (noteStarts (grown), (std::vector<Tick>{192, 456}));
}

TEST_F (SequencerArrangementMidi, SetBoundsInwardsOnlyMovesTheWindow)
{
    const auto id = addClip (0, 1536);
    ASSERT_NE (arrangement.addMidiNote (id, 1000, 96, 60, 100), 0u);

    // The window shrinks to 384..768 and the content bounds stay as they were. The note at 1000
    // now lies outside the window but is neither moved nor dropped.
    EXPECT_TRUE (arrangement.setMidiClipBounds (id, 384, 768, 0, 1536));
    const auto& window = clip (id);
    EXPECT_EQ (window.timelineStartTick, 384);
    EXPECT_EQ (window.timelineLengthTicks, 384);
    EXPECT_EQ (window.sourceStartTick, 384);
    EXPECT_EQ (window.sourceLengthTicks, 1536);
    EXPECT_EQ (noteStarts (window), (std::vector<Tick>{1000}));

    struct Case
    {
        const char* what;
        Tick start, end, origin, contentEnd;
    };

    // The last two rows test overflow. With the smallest Tick as origin, start - origin doesn't
    // fit. With origin maxTick - 10 and start 0, the content would grow left by maxTick - 10, and
    // the note at 1000 can't be shifted that far.
    const Case refusals[] = {
        {"unchanged", 384, 768, 0, 1536},
        {"negative start", -1, 768, 0, 1536},
        {"empty window", 768, 768, 0, 1536},
        {"empty content", 384, 768, 1536, 1536},
        {"content too far away", 384, 768, std::numeric_limits<Tick>::min(), 1536},
        {"notes pushed past 64 bits", 0, 768, maxTick - 10, maxTick},
    };

    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.what);
        const MidiState before (arrangement);
        EXPECT_FALSE (arrangement.setMidiClipBounds (id, r.start, r.end, r.origin, r.contentEnd));
        EXPECT_EQ (MidiState (arrangement), before);
    }
}

TEST_F (SequencerArrangementMidi, SplitGivesBothHalvesTheWholeContent)
{
    const auto id = addClip (0, 1536);

    for (const Tick start : {0, 400, 800, 1200})
        ASSERT_NE (arrangement.addMidiNote (id, start, 96, 60, 100), 0u);

    // Muted beforehand, to show that the right half takes over the flag.
    ASSERT_TRUE (arrangement.setMidiClipMuted (id, true));
    // A plain auto makes a copy here, which the split can't alter. The comparisons below need the
    // clip as it was.
    const auto original = clip (id);

    // The split point must lie strictly inside the window. At either edge (0 or 1536) one half
    // would be empty.
    for (const Tick at : {Tick (0), Tick (1536), Tick (-5), Tick (2000)})
    {
        const MidiState before (arrangement);
        std::uint64_t out = 5;
        EXPECT_FALSE (arrangement.splitMidiClip (id, at, out));
        // A refused split overwrites the 5 with 0, so a caller can't mistake an old value for a
        // new clip.
        EXPECT_EQ (out, 0u);
        EXPECT_EQ (MidiState (arrangement), before);
    }

    const auto revision = arrangement.revision();
    std::uint64_t rightId = 0;
    ASSERT_TRUE (arrangement.splitMidiClip (id, 768, rightId));
    EXPECT_EQ (arrangement.revision(), revision + 1);

    const auto& left = clip (id);
    EXPECT_EQ (left.timelineStartTick, 0);
    EXPECT_EQ (left.timelineLengthTicks, 768);
    EXPECT_EQ (left.sourceStartTick, 0);
    // The left half keeps its notes as they were, including those at 800 and 1200 beyond its new
    // end.
    EXPECT_EQ (left.notes, original.notes);

    const auto& right = clip (rightId);
    EXPECT_EQ (right.timelineStartTick, 768);
    EXPECT_EQ (right.timelineLengthTicks, 768);
    // The right half holds the same full content and merely starts reading it at 768. Its note
    // starts therefore match the original's and are not reduced by 768.
    EXPECT_EQ (right.sourceStartTick, 768);
    EXPECT_EQ (right.sourceLengthTicks, 1536);
    EXPECT_TRUE (right.muted);
    EXPECT_EQ (right.audioTrackId, track);
    EXPECT_EQ (noteStarts (right), noteStarts (original));

    // Checks each pair, because a right-hand note must differ from every original note and not
    // just from the one at the same index.
    for (std::size_t i = 0; i < right.notes.size(); ++i)
        for (const auto& note : original.notes)
            EXPECT_NE (right.notes[i].noteId, note.noteId);
}

TEST_F (SequencerArrangementMidi, DuplicateGivesEveryNoteANewId)
{
    const auto id = addClip (0, 384);
    ASSERT_NE (arrangement.addMidiNote (id, 0, 96, 60, 100), 0u);
    ASSERT_NE (arrangement.addMidiNote (id, 96, 96, 62, 100), 0u);
    const auto original = clip (id);

    const MidiState before (arrangement);
    // These three are refused before any id is taken, as the copy's id of id + 1 shows further
    // down.
    EXPECT_EQ (arrangement.duplicateMidiClip (id, -1), 0u);
    EXPECT_EQ (arrangement.duplicateMidiClipToTrack (id, 0, 0), 0u);
    EXPECT_EQ (arrangement.duplicateMidiClipToTrack (id, track, -1), 0u);
    EXPECT_EQ (MidiState (arrangement), before);

    const auto copyId = arrangement.duplicateMidiClip (id, 768);
    EXPECT_EQ (copyId, id + 1);
    EXPECT_EQ (arrangement.revision(), before.revision + 1);
    EXPECT_EQ (clip (id), original);

    const auto& copy = clip (copyId);
    EXPECT_EQ (copy.timelineStartTick, 768);
    EXPECT_EQ (copy.audioTrackId, track);
    ASSERT_EQ (copy.notes.size(), 2u);
    // The original's notes have ids 1 and 2, so the copies continue with 3 and 4 in the same
    // order.
    EXPECT_EQ (copy.notes[0].noteId, 3u);
    EXPECT_EQ (copy.notes[1].noteId, 4u);
    EXPECT_EQ (noteStarts (copy), noteStarts (original));

    const auto onOtherTrack = arrangement.duplicateMidiClipToTrack (id, 9, 0);
    ASSERT_NE (onOtherTrack, 0u);
    EXPECT_EQ (clip (onOtherTrack).audioTrackId, 9u);
    // The third clip's notes take 5 and 6.
    EXPECT_EQ (clip (onOtherTrack).notes[0].noteId, 5u);

    // A copy that fails validation (its end would not fit in 64 bits) still uses up its ids.
    const MidiState beforeInvalid (arrangement);
    EXPECT_EQ (arrangement.duplicateMidiClip (id, maxTick - 10), 0u);
    EXPECT_EQ (MidiState (arrangement), beforeInvalid);
    const auto next = arrangement.duplicateMidiClip (id, 0);
    // The failed copy used one clip id and note ids 7 and 8. The next clip is therefore two after
    // onOtherTrack, and its first note is 9.
    EXPECT_EQ (next, onOtherTrack + 2);
    EXPECT_EQ (clip (next).notes[0].noteId, 9u);
}

TEST_F (SequencerArrangementMidi, RemoveClipsOfATrack)
{
    addClip (0, 384);
    addClip (384, 384);
    const auto other = arrangement.addMidiClip (9, 0, 384);

    const MidiState before (arrangement);
    // Track 0 and a track without clips both return false, and neither raises the revision.
    EXPECT_FALSE (arrangement.removeMidiClipsForAudioTrack (0));
    EXPECT_FALSE (arrangement.removeMidiClipsForAudioTrack (77));
    EXPECT_EQ (MidiState (arrangement), before);

    EXPECT_TRUE (arrangement.removeMidiClipsForAudioTrack (track));
    // Removing both clips of the track in one call raises the revision once, not once per clip.
    EXPECT_EQ (arrangement.revision(), before.revision + 1);
    ASSERT_EQ (arrangement.midiClipCount(), 1);
    EXPECT_EQ (arrangement.midiClipAt (0)->midiClipId, other);

    EXPECT_TRUE (arrangement.removeMidiClip (other));
    EXPECT_EQ (arrangement.midiClipCount(), 0);
}

TEST_F (SequencerArrangementMidi, MoveAndMuteRefuseTheCurrentValue)
{
    const auto id = addClip (384, 384);
    ASSERT_NE (arrangement.addMidiNote (id, 384, 96, 60, 100), 0u);

    const MidiState before (arrangement);
    // Moving to the current start and setting the current mute state are refused in the same way
    // as the negative start.
    EXPECT_FALSE (arrangement.moveMidiClip (id, 384));
    EXPECT_FALSE (arrangement.moveMidiClip (id, -1));
    EXPECT_FALSE (arrangement.setMidiClipMuted (id, false));
    EXPECT_EQ (MidiState (arrangement), before);

    // The content moves with the clip.
    EXPECT_TRUE (arrangement.moveMidiClip (id, 0));
    EXPECT_EQ (clip (id).timelineStartTick, 0);
    // The note's start is still 0 because it is relative to the content. Its timeline position
    // went from 384 to 0 along with the clip.
    EXPECT_EQ (clip (id).notes[0].startTick, 0);
    EXPECT_TRUE (arrangement.setMidiClipMuted (id, true));
    EXPECT_EQ (arrangement.revision(), before.revision + 2);
}

//==============================================================================
TEST_F (SequencerArrangementMidi, NoteEditsGrowTheContentButNotTheWindow)
{
    // The clip starts at 0, so timeline and content positions are the same number throughout this
    // test.
    const auto id = addClip (0, 384);
    const auto a = arrangement.addMidiNote (id, 0, 96, 60, 100);
    const auto b = arrangement.addMidiNote (id, 192, 96, 62, 100);

    auto revision = arrangement.revision();
    EXPECT_TRUE (arrangement.setMidiNotePosition (id, a, 500, 72));
    EXPECT_EQ (arrangement.revision(), revision + 1);
    EXPECT_EQ (clip (id).timelineLengthTicks, 384);
    // The note now covers 500..596, so the content grows to 596 while the window stays at 384.
    // Adding a note past the end would have lengthened the window as well.
    EXPECT_EQ (clip (id).sourceLengthTicks, 596);
    // Notes are sorted again after the move: b at 192 now comes before a at 500.
    EXPECT_EQ (clip (id).notes[0].noteId, b);
    EXPECT_EQ (clip (id).notes[1].noteId, a);
    EXPECT_EQ (clip (id).notes[1].key, 72);

    revision = arrangement.revision();
    EXPECT_TRUE (arrangement.setMidiNoteTiming (id, b, 700, 100));
    EXPECT_EQ (arrangement.revision(), revision + 1);
    EXPECT_EQ (clip (id).sourceLengthTicks, 800);
    // b moves to 700..800, which puts it behind a again and takes the content to 800.
    EXPECT_EQ (clip (id).notes[1].noteId, b);
    EXPECT_EQ (clip (id).notes[1].lengthTicks, 100);

    struct Case
    {
        const char* what;
        std::function<bool()> edit;
    };

    // The rows depend on the edits above: a is at 500 with key 72 and velocity 100, b at 700 with
    // length 100. Changing those edits means changing the "unchanged" rows too, or they would
    // become real edits.
    const Case refusals[] = {
        {"position unchanged", [&] { return arrangement.setMidiNotePosition (id, a, 500, 72); }},
        {"position note 0", [&] { return arrangement.setMidiNotePosition (id, 0, 0, 60); }},
        {"position missing note", [&] { return arrangement.setMidiNotePosition (id, 99, 0, 60); }},
        {"position negative", [&] { return arrangement.setMidiNotePosition (id, a, -1, 60); }},
        {"position key 128", [&] { return arrangement.setMidiNotePosition (id, a, 0, 128); }},
        {"position past 64 bits", [&] { return arrangement.setMidiNotePosition (id, a, maxTick - 10, 60); }},
        {"timing unchanged", [&] { return arrangement.setMidiNoteTiming (id, b, 700, 100); }},
        {"timing note 0", [&] { return arrangement.setMidiNoteTiming (id, 0, 0, 96); }},
        {"timing no length", [&] { return arrangement.setMidiNoteTiming (id, b, 0, 0); }},
        {"timing negative", [&] { return arrangement.setMidiNoteTiming (id, b, -1, 96); }},
        {"timing past 64 bits", [&] { return arrangement.setMidiNoteTiming (id, b, maxTick, 1); }},
        {"velocity 128", [&] { return arrangement.setMidiNoteVelocity (id, a, 128); }},
        {"velocity 0", [&] { return arrangement.setMidiNoteVelocity (id, a, 0); }},
        {"velocity unchanged", [&] { return arrangement.setMidiNoteVelocity (id, a, 100); }},
        {"velocity note 0", [&] { return arrangement.setMidiNoteVelocity (id, 0, 90); }},
        {"remove note 0", [&] { return arrangement.removeMidiNote (id, 0); }},
        {"remove missing note", [&] { return arrangement.removeMidiNote (id, 99); }},
    };

    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.what);
        const MidiState before (arrangement);
        EXPECT_FALSE (r.edit());
        EXPECT_EQ (MidiState (arrangement), before);
    }

    revision = arrangement.revision();
    EXPECT_TRUE (arrangement.setMidiNoteVelocity (id, a, 90));
    // Index 0 is a, since b was moved behind it.
    EXPECT_EQ (clip (id).notes[0].velocity, 90);
    EXPECT_TRUE (arrangement.removeMidiNote (id, a));
    // One step for the velocity and one for the removal.
    EXPECT_EQ (arrangement.revision(), revision + 2);
    ASSERT_EQ (clip (id).notes.size(), 1u);
    EXPECT_EQ (clip (id).notes[0].noteId, b);
}
