/*
 * Plays presses, drags, releases and keys into the track area and compares what it shows during a
 * gesture with what the arrangement holds after it. A drag changes only the area's own preview
 * state; the release turns it into an edit, which the fixture passes through the begin and commit
 * callbacks into the undo history. Tests that change the arrangement directly call commit() before
 * the next gesture, and such changes add no step, so `steps()` lists just what the area did. Clips
 * are found by x from their ticks: x = 220 + ticks x 88 / 384 at the default zoom, or 220 + ticks
 * at 384 px a bar, less any scroll.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaEditingFixture.h"

#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/support/UiEvents.h"

#include <algorithm>
#include <cmath>

// Editing on the song timeline with hand-made mouse and key events, a real engine and session
// and the controller's undo machinery: moves (snapping, limits, rows, blocks), resizes, fades,
// gain, the CUT, DRAW and ERASE tools, the marquee, the SHIFT and CTRL click rules, the track
// list's releases, pinches, the clipboard, duplicate and delete, and the audio clip commands.
// Each gesture is one named undo step, and none when nothing changed.
//
// Geometry of the fixture: lanes from x 220, y 42; 88 px a bar of 384 ticks unless a test sets
// 384 px a bar (one tick a pixel). Group headers are 32 px, track rows 44 px.

using Item = qo::desktop::SelectedTimelineItem;
using qo::sequencer::Tick;
using TimelineTrackAreaEditing = qo::test::TimelineTrackAreaEditingFixture;
using juce::ModifierKeys;

namespace
{
const auto timelineTrackAreaEditingLeft = ModifierKeys::leftButtonModifier;
// The button flag has to be part of the set, because these modifiers replace the plain left button
// in the events.
const auto withCtrl = ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier);
const auto timelineTrackAreaEditingWithShift =
    ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::shiftModifier);

// Lets the tests write whole pixels; it is also used for distances, which are added to a press
// position.
juce::Point<float> timelineTrackAreaEditingAt (int x, int y)
{
    return {static_cast<float> (x), static_cast<float> (y)};
}
} // namespace

// A pattern on two pads is two pad clips in the arrangement but one item on its collapsed group
// row, so the move has to carry both clips along.
TEST_F (TimelineTrackAreaEditing, MovingAPatternClipIsOneStepThatUndoPutsBack)
{
    placePattern (0, {0, 1}, 0);
    // Counting at the end keeps an empty arrangement from passing, since the loop alone would find
    // nothing wrong there.
    const auto clipsAt = [this] (Tick start)
    {
        for (const auto& clip : engine.getArrangement().padClips())
            if (clip.timelineStartTick != start)
                return false;

        return engine.getArrangement().padClipCount() == 2;
    };

    // Pressed and released in place: selected, nothing moved, no step.
    qo::test::clickAt (area, timelineTrackAreaEditingAt (250, 60));
    EXPECT_TRUE (steps().empty());
    // One item for two pad clips: the collapsed row selects the pattern clip as a whole.
    EXPECT_EQ (area.getSelection().getItems().size(), 1u);

    // 176 px right at 88 px a bar: two bars.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (250, 60), timelineTrackAreaEditingAt (426, 60));
    EXPECT_TRUE (clipsAt (768));
    EXPECT_EQ (steps(), std::vector<juce::String>{"Move timeline clip"});
    // A pattern clip is identified by its start as well as its pattern, so the selection has to be
    // given the new start or it would point at nothing after the move.
    EXPECT_EQ (area.getSelection().getPrimary().startTick, 768) << "the pattern clip keeps its identity";
    EXPECT_EQ (opened.size(), static_cast<std::size_t> (closed)) << "every step opened is closed";
    EXPECT_FALSE (area.getMoveState().active);

    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (clipsAt (0));
}

// With one tick a pixel the drag distance in pixels is the raw tick distance, which lets the table
// put cases one pixel either side of the snapping limit.
TEST_F (TimelineTrackAreaEditing, AMoveSnapsAtThreeQuartersOfAStepFollowsThePointerWithCtrlAndNotAtGridNo)
{
    const auto track = addInstrumentTrack();
    const auto clip = engine.getArrangement().addMidiClip (track, 384, 96);
    commit();
    view.pixelsPerBar = 384;
    // Tick 400, inside the clip that runs from 384 to 480 and away from its edges, where a press
    // would resize it.
    const auto press = timelineTrackAreaEditingAt (220 + 400, 60);

    struct Case
    {
        int grid, dx;
        ModifierKeys mods;
        Tick delta;
    };
    // Grid 5 steps by 24 ticks and grid 3 by 96. A step is taken at three quarters of its length:
    // 18 of 24 and 72 of 96, so 17 and 71 still give 0. The same holds to the left. CTRL and grid
    // 0 pass the distance through as it is.
    const Case cases[] = {
        {5, 17, timelineTrackAreaEditingLeft, 0},    {5, 18, timelineTrackAreaEditingLeft, 24},
        {5, -18, timelineTrackAreaEditingLeft, -24}, {5, 17, withCtrl, 17},
        {0, 17, timelineTrackAreaEditingLeft, 17},   {0, -5, timelineTrackAreaEditingLeft, -5},
        {3, 71, timelineTrackAreaEditingLeft, 0},    {3, 72, timelineTrackAreaEditingLeft, 96},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (std::to_string (test.grid) + ": " + std::to_string (test.dx));
        // Cases in a row share a grid, and a set that changes nothing may report false; the second
        // half accepts that as long as the grid is the wanted one.
        ASSERT_TRUE (engine.getArrangement().setSongTimelineGrid (test.grid) ||
                     engine.getArrangement().songTimelineGrid() == test.grid);
        qo::test::pressAt (area, press, test.mods);
        qo::test::dragAt (area, press, press + timelineTrackAreaEditingAt (test.dx, 0), test.mods);
        EXPECT_EQ (area.getMoveState().tickDelta, test.delta);
        EXPECT_EQ (engine.getArrangement().findMidiClip (clip)->timelineStartTick, 384) << "a drag only previews";
        // The item is still named by its stored start, 384, while the range given for it includes
        // the drag in progress.
        EXPECT_EQ (area.getItemTickRange (Item::makeMidiClip (384, clip))->first, 384 + test.delta);
        // Released where it was pressed, so the offset is 0 again and the clip is at 384 for the
        // next case.
        qo::test::releaseAt (area, press, test.mods, press);
    }

    EXPECT_TRUE (steps().empty()) << "moves back to where they started record nothing";
}

// A selection moves as a block: the limit is set by its earliest clip and applies to all, so that
// the distances between clips survive.
TEST_F (TimelineTrackAreaEditing, ASelectionStartingAt96StopsAtTheTimelineStart)
{
    const auto track = addInstrumentTrack();
    auto& arrangement = engine.getArrangement();
    const auto first = arrangement.addMidiClip (track, 96, 48);
    const auto second = arrangement.addMidiClip (track, 500, 48);
    commit();
    view.pixelsPerBar = 384;
    area.selectItems ({Item::makeMidiClip (96, first), Item::makeMidiClip (500, second)});

    // The press is at tick 520, inside the second clip, and the pointer goes 515 ticks left. The
    // first clip has just 96 ticks of room, so both move by 96: 96 to 0 and 500 to 404.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (220 + 520, 60), timelineTrackAreaEditingAt (225, 60));
    EXPECT_EQ (arrangement.findMidiClip (first)->timelineStartTick, 0);
    EXPECT_EQ (arrangement.findMidiClip (second)->timelineStartTick, 404);
    EXPECT_EQ (steps(), std::vector<juce::String>{"Move timeline clip"});
    EXPECT_EQ (area.getSelection().getItems().size(), 2u) << "the pressed selected item kept the others";
}

// The row offset is clamped separately from the time offset, and the last row that can take the
// clip is the limit.
TEST_F (TimelineTrackAreaEditing, AnAudioClipDraggedBelowTheLastAudioRowLandsOnTheLastRow)
{
    const auto clip = addAudioClipOnNewTrack (0);
    // The other two clips start eight bars later, out of the way of the one that is dragged down
    // at the start of the song.
    addAudioClipOnNewTrack (3072);
    addAudioClipOnNewTrack (3072);
    const auto lastLane = area.getRows().back().audioLaneId;
    ASSERT_EQ (area.getRows().size(), 3u);

    // Rows at y 42, 86 and 130; down past the last row to y 300.
    qo::test::pressAt (area, timelineTrackAreaEditingAt (250, 60));
    qo::test::dragAt (area, timelineTrackAreaEditingAt (250, 60), timelineTrackAreaEditingAt (250, 150));
    // y 150 is in the third row, which runs from 130 to 174: two rows below the pressed one.
    EXPECT_EQ (area.getMoveState().rowDelta, 2);
    qo::test::dragAt (area, timelineTrackAreaEditingAt (250, 60), timelineTrackAreaEditingAt (250, 300));
    EXPECT_EQ (area.getMoveState().rowDelta, 2) << "below the audio rows the row offset stays";
    qo::test::releaseAt (area, timelineTrackAreaEditingAt (250, 300), timelineTrackAreaEditingLeft,
                         timelineTrackAreaEditingAt (250, 60));

    // The pointer was left in empty space, and the clip still goes to the last offset shown, not
    // back to its own row.
    EXPECT_EQ (engine.getArrangement().findAudioClip (clip)->audioLaneId, lastLane);
    EXPECT_EQ (steps(), std::vector<juce::String>{"Move timeline clip"});
}

// Moving a block takes its pad clips with it. When one of those clips is selected as well, its own
// move has to be left out or it would travel twice as far.
TEST_F (TimelineTrackAreaEditing, APadClipWhoseBlockIsSelectedMovesOnce)
{
    auto& patterns = engine.getPatternEngine();
    auto& sequences = engine.getSequenceEngine();
    const auto pattern = patterns.createPattern (0, "VERSE");
    patterns.addEvent (pattern, 0, 0, {});
    const auto number = sequences.createSequence ("PART");
    ASSERT_TRUE (sequences.addPatternSlot (patterns, number, 0, pattern, 0));
    const auto block = engine.getArrangement().placeSequence (patterns, sequences, number, 0);
    ASSERT_NE (block, 0u);
    commit();
    const auto& clip = engine.getArrangement().padClips().front();
    // The id is copied before the drag, and the clip is looked up by it afterwards, so nothing
    // depends on the reference above still being good.
    const auto clipId = clip.clipId;
    const auto padItem = Item::makePadClip (block, clip.sourcePatternId, clip.timelineStartTick, clipId);
    // The pad item carries the block's id, which is how the area can tell that the two belong
    // together. The block is the primary item because it is the one pressed below.
    area.setSelection ({Item::makeSequenceBlock (block), padItem}, Item::makeSequenceBlock (block));

    // The block in the band, moved one bar right.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (240, 20), timelineTrackAreaEditingAt (328, 20));
    EXPECT_EQ (engine.getArrangement().findSequenceBlock (block)->timelineStartTick, 384);
    // 384 like the block. Moved once with the block and once for itself, it would be at 768.
    EXPECT_EQ (engine.getArrangement().findPadClip (clipId)->timelineStartTick, 384);
}

// The selection is 56 items, 40 pattern clips and 16 audio clips, which stand for 96 clips in the
// arrangement. It moves in time and by a row at once, although the row offset applies to the audio
// clips alone.
TEST_F (TimelineTrackAreaEditing, ABigSelectionAcrossAudioTracksMovesInOneChangeAndOneStep)
{
    // 40 two-pad pattern clips (80 pad clips), and eight audio clips on each of three tracks;
    // all but the third track's are selected.
    const auto pattern = engine.getPatternEngine().createPattern (0, "BEAT");
    engine.getPatternEngine().addEvent (pattern, 0, 0, {});
    engine.getPatternEngine().addEvent (pattern, 1, 0, {});
    std::vector<Item> selected;

    for (int bar = 0; bar < 40; ++bar)
    {
        ASSERT_NE (engine.addPatternToArrangement (pattern, bar * 384, 384), 0u);
        selected.push_back (Item::makePatternClip (0, pattern, bar * 384));
    }

    commit();
    const auto file = qo::test::writeSineBurstWav ("many-take.wav", 48000, 48000.0);
    std::vector<std::uint64_t> lanes;
    std::vector<std::vector<std::uint64_t>> clipsOfTrack;

    for (int track = 0; track < 3; ++track)
    {
        addAudioTrack();
        lanes.push_back (area.getRows().back().audioLaneId);
        clipsOfTrack.emplace_back();

        for (int clip = 0; clip < 8; ++clip)
        {
            // Starts are two bars apart and 48,000 frames are one second, 192 ticks at 120 BPM, so
            // the clips of a lane do not touch before the move.
            const auto added = session.addAudioClipFromFile (engine, file, clip * 768, lanes.back(), 0, "TAKE");
            ASSERT_TRUE (added.ok) << added.message;
            clipsOfTrack.back().push_back (added.audioClipId);

            // The third track is left unselected: it receives the second track's clips and has no
            // row below it to move to.
            if (track < 2)
                selected.push_back (Item::makeAudioClip (clip * 768, added.audioClipId));
        }
    }

    ASSERT_EQ (engine.getArrangement().padClipCount(), 80);
    const auto pressed = Item::makeAudioClip (0, clipsOfTrack[0][0]);
    // The pressed item is already in the selection, so pressing it keeps the others; a press on an
    // unselected clip would have replaced them.
    area.setSelection (selected, pressed);
    const auto bounds = area.getItemBounds (pressed);
    ASSERT_TRUE (bounds.has_value());
    // A full copy of the arrangement, kept for its revision, its start ticks and the comparison
    // after the undo.
    const auto before = engine.getArrangement();

    // Two bars right (176 px at 88 px a bar) and one track row (44 px) down.
    const auto press = bounds->getCentre();
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (press.x, press.y),
                          timelineTrackAreaEditingAt (press.x + 176, press.y + 44));

    const auto& arrangement = engine.getArrangement();
    // The revision goes up with each change, so a move made clip by clip would show as a larger
    // number even if every clip ended in the right place.
    EXPECT_EQ (arrangement.revision(), before.revision() + 1) << "one change for 96 items, not one per item";
    EXPECT_EQ (steps(), std::vector<juce::String>{"Move timeline clip"});
    EXPECT_EQ (opened.size(), static_cast<std::size_t> (closed));

    for (const auto& clip : before.padClips())
        EXPECT_EQ (arrangement.findPadClip (clip.clipId)->timelineStartTick, clip.timelineStartTick + 768);

    for (std::size_t track = 0; track < 3; ++track)
    {
        for (std::size_t clip = 0; clip < 8; ++clip)
        {
            SCOPED_TRACE ("track " + std::to_string (track) + ", clip " + std::to_string (clip));
            const auto* moved = arrangement.findAudioClip (clipsOfTrack[track][clip]);
            const auto shifted = track < 2;
            // The index times 768 is the start the clip was given; the selected tracks add the two
            // bars of the move.
            EXPECT_EQ (moved->timelineStartTick, static_cast<int> (clip) * 768 + (shifted ? 768 : 0));
            EXPECT_EQ (moved->audioLaneId, lanes[track + (shifted ? 1 : 0)]);
        }
    }

    EXPECT_TRUE (arrangement.findAudioLane (lanes[0])->audioClipIds.empty());
    // Eight of its own and eight from the second track. The arrivals land over clips that are
    // already there, so a move accepts an overlap, unlike a duplicate.
    EXPECT_EQ (arrangement.findAudioLane (lanes[2])->audioClipIds.size(), 16u);
    EXPECT_EQ (area.getSelection().getItems().size(), selected.size()) << "the moved items stay selected";

    ASSERT_TRUE (history.undo());
    // The arrangement is fetched again and the lists are compared whole, so lengths, lanes and ids
    // have to be back as well as the starts.
    EXPECT_EQ (engine.getArrangement().padClips(), before.padClips());
    EXPECT_EQ (engine.getArrangement().audioClips(), before.audioClips());
}

// findResizeEdge answers 0 for no edge, 1 for the left and 2 for the right. The cases probe the
// first and last pixel of each zone and the one just outside.
TEST_F (TimelineTrackAreaEditing, ResizeZonesDependOnTheClipsWidthAndExistForOneSelectedItemOnly)
{
    const auto track = addInstrumentTrack();
    auto& arrangement = engine.getArrangement();
    const auto narrow = arrangement.addMidiClip (track, 384, 20);
    const auto wider = arrangement.addMidiClip (track, 768, 30);
    commit();
    view.pixelsPerBar = 384;

    // The narrow clip from x 604 to 624: 10 px zones centred on its edges.
    area.selectItems ({Item::makeMidiClip (384, narrow)});
    // 10 px around 604 are 599 to 608 and around 624 they are 619 to 628, the lower end included
    // and the upper not. Between them 609 to 618 stays free for moving the clip.
    const std::pair<int, int> narrowCases[] = {{598, 0}, {599, 1}, {608, 1}, {609, 0},
                                               {618, 0}, {619, 2}, {628, 2}, {629, 0}};

    for (const auto& [x, edge] : narrowCases)
        EXPECT_EQ (area.findResizeEdge ({x, 60}), edge) << x;

    // The wider one, scrolled to x 604 to 634: 12 px zones.
    view.scrollX = 384;
    area.selectItems ({Item::makeMidiClip (768, wider)});
    // 12 px around 604 are 598 to 609 and around 634 they are 628 to 639. x 598 was outside the
    // narrow clip's zone and is inside this one.
    const std::pair<int, int> widerCases[] = {{597, 0}, {598, 1}, {609, 1}, {610, 0}, {628, 2}, {639, 2}, {640, 0}};

    for (const auto& [x, edge] : widerCases)
        EXPECT_EQ (area.findResizeEdge ({x, 60}), edge) << x;

    area.selectItems ({Item::makeMidiClip (768, wider), Item::makeMidiClip (384, narrow)});
    // The same point was the left edge a moment ago, with the same clip selected alone.
    EXPECT_EQ (area.findResizeEdge ({598, 60}), 0) << "two items selected";
}

// The three drags build on each other: each starts from the length the one before left, and so
// from where the right edge is drawn by then.
TEST_F (TimelineTrackAreaEditing, ARightEdgeStopsOneStepOrOneTickAfterTheStartAndMidiClipsGrowAnywhere)
{
    const auto track = addInstrumentTrack();
    auto& arrangement = engine.getArrangement();
    const auto clip = arrangement.addMidiClip (track, 384, 384);
    commit();
    // From x 308 to 396.
    qo::test::clickAt (area, timelineTrackAreaEditingAt (350, 60));

    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (396, 60), timelineTrackAreaEditingAt (250, 60));
    // The pointer ends left of the clip's start, which would give a negative length; the end is
    // held one 1/16 step, 24 ticks, after the start.
    EXPECT_EQ (arrangement.findMidiClip (clip)->timelineLengthTicks, 24);
    EXPECT_EQ (steps(), std::vector<juce::String>{"Resize timeline clip"});

    // Now drawn 8 px wide from 308: its right edge with CTRL far left.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (314, 60), timelineTrackAreaEditingAt (230, 60), 4,
                          withCtrl);
    // CTRL turns the grid off, and the shortest length becomes a single tick. 24 ticks would be
    // 5.5 px wide, so the edge is grabbed where the 8 px minimum width puts it.
    EXPECT_EQ (arrangement.findMidiClip (clip)->timelineLengthTicks, 1);

    // A MIDI clip may grow past its content: to x 836, bar 7 at 88 px a bar.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (315, 60), timelineTrackAreaEditingAt (836, 60));
    EXPECT_EQ (arrangement.findMidiClip (clip)->timelineStartTick, 384);
    // x 836 is 616 px or seven bars into the lanes, tick 2688, less the start at 384.
    EXPECT_EQ (arrangement.findMidiClip (clip)->timelineLengthTicks, 2304);
    EXPECT_EQ (steps().size(), 3u);
}

// The counterpart of the MIDI clip above: a pad clip plays its pattern, so its end cannot pass the
// pattern's, and the user is told why it stopped.
TEST_F (TimelineTrackAreaEditing, APadClipStopsAtItsPatternsContent)
{
    const auto pattern = placePattern (0, {0}, 0);
    // Asked of the engine and not written as a number, so the limit follows whatever length the
    // pattern gets.
    const auto content = engine.getPatternEngine().patternLengthTicks (pattern);
    area.setGroupExpanded (1, true);
    const auto clipId = engine.getArrangement().padClips().front().clipId;
    // Pad 1's row from y 74, 26 px; the clip from x 220 to 308.
    qo::test::clickAt (area, timelineTrackAreaEditingAt (260, 85));
    // With the group expanded a press picks the single pad clip, not the pattern clip that the
    // collapsed row would give.
    ASSERT_EQ (area.getSelection().getPrimary().padClipId, clipId);

    std::vector<juce::String> messages;
    // The callback is not limited to imports: the area uses the same one for its message about the
    // pattern's length.
    area.onAudioImportFailed = [&messages] (const juce::String& message) { messages.push_back (message); };

    // Shortened by half a bar, within the pattern: nothing to say.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (308, 85), timelineTrackAreaEditingAt (264, 85));
    // 44 px are half of an 88 px bar: 384 less 192 ticks.
    ASSERT_EQ (engine.getArrangement().findPadClip (clipId)->timelineLengthTicks, 192);
    EXPECT_TRUE (messages.empty());

    // x 900 is tick 2976 on the grid; the clip ends where its pattern does, and says why.
    ASSERT_LT (content, 2976);
    // x 900 is 680 px into the lanes, tick 2967, and the nearest 1/16 line is 2976. That is past
    // the content, so the drag reaches the limit.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (264, 85), timelineTrackAreaEditingAt (900, 85));
    EXPECT_EQ (engine.getArrangement().findPadClip (clipId)->timelineLengthTicks, content);
    EXPECT_EQ (opened.back(), "Resize timeline clip");
    EXPECT_EQ (closed, static_cast<int> (opened.size()));
    EXPECT_EQ (messages, std::vector<juce::String>{"A PATTERN CLIP CANNOT BE LONGER THAN ITS PATTERN. LENGTHEN THE "
                                                   "PATTERN OR PLACE IT AGAIN."});
}

// The clip is 384 ticks long. Its two fades share that length and may meet but not cross, so each
// is limited by the other.
TEST_F (TimelineTrackAreaEditing, FadesStopAtTheOtherFadeAndGainFollowsTheStripInTenthsOfADecibel)
{
    const auto clip = addAudioClipOnNewTrack (0);
    auto& arrangement = engine.getArrangement();
    ASSERT_TRUE (arrangement.setAudioClipFades (clip, 0, 100));
    commit();

    // The fade-in corner at the clip's top left, dragged far right: it
    // stops at the fade-out.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (222, 50), timelineTrackAreaEditingAt (900, 50));
    // 384 less the 100 of the fade-out, which itself stays as it was.
    EXPECT_EQ (arrangement.findAudioClip (clip)->fadeInTicks, 284);
    EXPECT_EQ (arrangement.findAudioClip (clip)->fadeOutTicks, 100);
    // Left of the clip's start gives 0.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (222, 50), timelineTrackAreaEditingAt (120, 50));
    // This drag presses the same point as the first although the fade was 284 ticks long by then:
    // the handle stays in the clip's corner and does not follow the end of the fade.
    EXPECT_EQ (arrangement.findAudioClip (clip)->fadeInTicks, 0);

    // The gain strip between the corners: 35 px up from 0 dB.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (250, 50), timelineTrackAreaEditingAt (250, 15));
    // A tenth of a decibel for each pixel, so 35 px are 3.5 dB, with up meaning louder.
    EXPECT_FLOAT_EQ (arrangement.findAudioClip (clip)->gainDb, 3.5f);
    ASSERT_TRUE (arrangement.setAudioClipGainDb (clip, -95.0f));
    commit();
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (250, 50), timelineTrackAreaEditingAt (250, 70));
    // 20 px down would be 2 dB less than -95, or -97; the gain stops at its lower limit of -96.
    EXPECT_FLOAT_EQ (arrangement.findAudioClip (clip)->gainDb, -96.0f);

    const std::vector<juce::String> expected{
        "Change FADE IN for timeline audio clip", "Change FADE IN for timeline audio clip",
        "Change GAIN for timeline audio clip", "Change GAIN for timeline audio clip"};
    // Four entries for four drags. The fades and the gain set directly on the arrangement above
    // are not among them.
    EXPECT_EQ (steps(), expected);

    qo::test::moveTo (area, timelineTrackAreaEditingAt (250, 50));
    // The pointer shape follows the same zones that the presses above used: gain strip, fade
    // corner, and empty lane space below the one row.
    EXPECT_EQ (area.getCurrentCursorType(), juce::MouseCursor::UpDownResizeCursor);
    qo::test::moveTo (area, timelineTrackAreaEditingAt (222, 50));
    EXPECT_EQ (area.getCurrentCursorType(), juce::MouseCursor::TopLeftCornerResizeCursor);
    qo::test::moveTo (area, timelineTrackAreaEditingAt (600, 200));
    EXPECT_EQ (area.getCurrentCursorType(), juce::MouseCursor::NormalCursor);
}

// Two values are followed through the gesture: what the engine plays, read from its published
// state, and what the arrangement stores. They differ during the drag and must agree again after a
// release or a cancel.
TEST_F (TimelineTrackAreaEditing, FadeAndGainDragsAreHeardLiveAtMostThirtyTimesASecondAndTakenBackWhenCancelled)
{
    const auto clip = addAudioClipOnNewTrack (0);
    // The controller publishes the song's audio clips; here the take is published by hand.
    const auto take = qo::test::writeSineBurstWav ("editing-take.wav", 96000, 48000.0);
    // Every reference is answered with the same file, which is enough because the song has one
    // clip.
    engine.publishTimelineAudioClips ([take] (const qo::domain::AudioAssetReference&) { return take; });
    // Reads the clip's entry from the state the engine published last. Without a state both
    // pointers are null and so equal, which gives the same empty entry as a clip that is not
    // found; the assert below rules out both before the gesture starts.
    const auto published = [this, clip]
    {
        const auto* state = qo::audio::PadAuditionEngineTestAccess::getTimelineAudio (engine).getPublishedState();
        const auto* end = state == nullptr ? nullptr : state->entries.data() + state->clipCount;
        const auto* entry =
            state == nullptr ? nullptr
                             : std::find_if (state->entries.data(), end,
                                             [clip] (const auto& candidate) { return candidate.audioClipId == clip; });
        return entry == end ? qo::audio::TimelineAudioClipEntry{} : *entry;
    };
    ASSERT_EQ (published().audioClipId, clip);
    // A reference, so each later read shows the arrangement's value at that moment, including the
    // one the release writes.
    const auto& stored = *engine.getArrangement().findAudioClip (clip);

    // The gain strip 10 px up: the engine hears +1 dB at once while the arrangement waits.
    qo::test::pressAt (area, timelineTrackAreaEditingAt (250, 50));
    qo::test::dragAt (area, timelineTrackAreaEditingAt (250, 50), timelineTrackAreaEditingAt (250, 40));
    // 10 px are 1 dB, and the engine works with a factor: 10 to the power of 1/20, about 1.122.
    EXPECT_NEAR (published().gain, std::pow (10.0f, 1.0f / 20.0f), 1.0e-5f);
    EXPECT_FLOAT_EQ (stored.gainDb, 0.0f);
    // 10 px more within the same thirtieth of a second waits; the resting pointer's timer sends it.
    nowMs += 10.0;
    qo::test::dragAt (area, timelineTrackAreaEditingAt (250, 50), timelineTrackAreaEditingAt (250, 30));
    EXPECT_NEAR (published().gain, std::pow (10.0f, 1.0f / 20.0f), 1.0e-5f);
    nowMs += 30.0;
    // 40 ms have passed since the first value was sent, more than a thirtieth of a second. The
    // pointer has not moved again, so without this tick the last value would stay unheard.
    area.upkeepTick (nowMs);
    EXPECT_NEAR (published().gain, std::pow (10.0f, 2.0f / 20.0f), 1.0e-5f);
    qo::test::releaseAt (area, timelineTrackAreaEditingAt (250, 30), timelineTrackAreaEditingLeft,
                         timelineTrackAreaEditingAt (250, 50));
    // The release stores the 2 dB of the full 20 px as one edit, whatever was sent to the engine
    // on the way.
    EXPECT_FLOAT_EQ (stored.gainDb, 2.0f);

    // A fade-in drag heard live and then cancelled gives the engine back the press's fades.
    nowMs += 1000.0;
    qo::test::pressAt (area, timelineTrackAreaEditingAt (222, 50));
    qo::test::dragAt (area, timelineTrackAreaEditingAt (222, 50), timelineTrackAreaEditingAt (266, 50));
    // 44 px are half a bar, 192 ticks. The clock was put forward a second so that the limit of the
    // gain drag cannot hold this value back.
    EXPECT_EQ (published().fadeInTicks, 192);
    EXPECT_EQ (stored.fadeInTicks, 0);
    area.cancelInteractions();
    // The arrangement had not changed, so it is the engine that has to be given the old value
    // again, or the cancelled fade would go on sounding.
    EXPECT_EQ (published().fadeInTicks, 0);
    EXPECT_EQ (stored.fadeInTicks, 0);

    const std::vector<juce::String> expected{"Change GAIN for timeline audio clip"};
    EXPECT_EQ (steps(), expected);
}

// The CUT tool uses the nearest grid line, or the pointer's own tick when the grid is off, and a
// click that would leave an empty piece does nothing.
TEST_F (TimelineTrackAreaEditing, CutSplitsAtThePointerAtGridNoOnTheNearestLineAt16thsAndNotAtAnEdge)
{
    const auto track = addInstrumentTrack();
    auto& arrangement = engine.getArrangement();
    arrangement.addMidiClip (track, 384, 384);
    commit();
    view.editTool = qo::desktop::TimelineEditTool::cut;
    // Starts in the arrangement's own order, so the lists compared below also require the pieces
    // to stay in time order.
    const auto starts = [&arrangement]
    {
        std::vector<Tick> found;

        for (const auto& clip : arrangement.midiClips())
            found.push_back (clip.timelineStartTick);

        return found;
    };

    // x 350: tick 567.27 under the pointer.
    qo::test::clickAt (area, timelineTrackAreaEditingAt (308, 60));
    EXPECT_EQ (starts(), std::vector<Tick>{384}) << "a clip's edge does not split";
    // Checked on `opened`, not on the history: the split is ruled out before an edit is begun.
    EXPECT_TRUE (opened.empty());

    qo::test::clickAt (area, timelineTrackAreaEditingAt (350, 60));
    EXPECT_EQ (starts(), (std::vector<Tick>{384, 576}));

    ASSERT_TRUE (arrangement.setSongTimelineGrid (0));
    commit();
    // x 331: tick 484 exactly, not on a line.
    qo::test::clickAt (area, timelineTrackAreaEditingAt (331, 60));
    // 111 px into the lanes come to tick 484 in whole ticks; with the 1/16 grid still on, the
    // split would have been at 480.
    EXPECT_EQ (starts(), (std::vector<Tick>{384, 484, 576}));
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Split timeline clip", "Split timeline clip"}));
}

// Drawing rounds down where cutting rounds to the nearest line, so that the new clip lies under
// the pointer.
TEST_F (TimelineTrackAreaEditing, DrawMakesAGridStepClipOnTheQuarterLeftOfThePointer)
{
    const auto track = addInstrumentTrack();
    ASSERT_TRUE (engine.getArrangement().setSongTimelineGrid (3));
    commit();
    view.editTool = qo::desktop::TimelineEditTool::draw;

    // x 350: tick 567; the quarter left of it starts at 480.
    qo::test::clickAt (area, timelineTrackAreaEditingAt (350, 60));
    ASSERT_EQ (engine.getArrangement().midiClipCount(), 1);
    const auto* clip = engine.getArrangement().midiClipAt (0);
    // Grid 3 steps by 96. 567 is between 480 and 576 and much nearer to the second, but a clip
    // starting there would begin right of the pointer.
    EXPECT_EQ (clip->timelineStartTick, 480);
    EXPECT_EQ (clip->timelineLengthTicks, 96);
    EXPECT_EQ (steps(), std::vector<juce::String>{"Draw MIDI clip on MIDI TRACK " + juce::String (track)});
    EXPECT_EQ (area.getSelection().getPrimary().midiClipId, clip->midiClipId);
}

// All three clips are selected, which for a delete command would mean all three go; the tool takes
// just the one under the pointer.
TEST_F (TimelineTrackAreaEditing, EraseDeletesExactlyThePressedClipAndUnselectsTheRest)
{
    const auto track = addInstrumentTrack();
    auto& arrangement = engine.getArrangement();
    const auto a = arrangement.addMidiClip (track, 0, 96);
    const auto b = arrangement.addMidiClip (track, 384, 96);
    const auto c = arrangement.addMidiClip (track, 768, 96);
    commit();
    area.selectItems ({Item::makeMidiClip (0, a), Item::makeMidiClip (384, b), Item::makeMidiClip (768, c)});
    view.editTool = qo::desktop::TimelineEditTool::erase;

    // x 315 is tick 414, inside the second clip, which covers 384 to 480.
    qo::test::clickAt (area, timelineTrackAreaEditingAt (315, 60));
    EXPECT_EQ (arrangement.findMidiClip (b), nullptr);
    EXPECT_NE (arrangement.findMidiClip (a), nullptr);
    EXPECT_NE (arrangement.findMidiClip (c), nullptr);
    // The other two are still in the song but no longer selected, so a DELETE key pressed next
    // would not take them.
    EXPECT_TRUE (area.getSelection().isEmpty());
    EXPECT_EQ (steps(), std::vector<juce::String>{"Delete timeline clip"});
}

// One sequence of gestures on two clips, where each part starts from the selection the one before
// left. On the default zoom A covers x 220 to 242 and B 308 to 330.
TEST_F (TimelineTrackAreaEditing, ClickRulesWithShiftAndCtrl)
{
    const auto track = addInstrumentTrack();
    auto& arrangement = engine.getArrangement();
    const auto a = arrangement.addMidiClip (track, 0, 96);
    const auto b = arrangement.addMidiClip (track, 384, 96);
    commit();
    const auto itemA = Item::makeMidiClip (0, a);
    const auto itemB = Item::makeMidiClip (384, b);
    int dragOuts = 0;
    area.onDragOutRequested = [&dragOuts] (const std::vector<Item>&)
    {
        // Returning false refuses the drag out. Counting the calls shows when it was asked for,
        // which the selection alone would not.
        ++dragOuts;
        return false;
    };

    // A SHIFT marquee from empty space over B keeps A in front.
    qo::test::clickAt (area, timelineTrackAreaEditingAt (230, 60));
    // The press at x 300 is in the gap between the clips, so it starts a marquee and not a move.
    // Its rectangle reaches from 300 to 340 and covers B but not A.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (300, 50), timelineTrackAreaEditingAt (340, 70), 2,
                          timelineTrackAreaEditingWithShift);
    ASSERT_EQ (area.getSelection().getItems().size(), 2u);
    EXPECT_TRUE (area.getSelection().getItems()[0].isSameItem (itemA));
    // SHIFT adds to the selection at its end, and the item that was primary before stays so.
    EXPECT_TRUE (area.getSelection().getPrimary().isSameItem (itemA));

    // CTRL+click and release on a selected item deselects it.
    qo::test::clickAt (area, timelineTrackAreaEditingAt (320, 60), withCtrl);
    EXPECT_EQ (area.getSelection().getItems().size(), 1u);
    EXPECT_FALSE (area.getSelection().contains (itemB));

    // A SHIFT drag of 7 px toggles on release; one of 8 px asks for the drag out, which refuses.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (320, 60), timelineTrackAreaEditingAt (327, 60), 1,
                          timelineTrackAreaEditingWithShift);
    // B had just been deselected by the CTRL click, so the toggle brings it back. Below 8 px the
    // gesture still counts as a click.
    EXPECT_TRUE (area.getSelection().contains (itemB));
    EXPECT_EQ (dragOuts, 0);
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (320, 60), timelineTrackAreaEditingAt (328, 60), 1,
                          timelineTrackAreaEditingWithShift);
    EXPECT_EQ (dragOuts, 1);
    EXPECT_TRUE (area.getSelection().contains (itemB)) << "a refused drag out toggles nothing";

    // CTRL+drag on a selected item moves the whole selection unsnapped.
    view.pixelsPerBar = 384;
    // Pressed at tick 400, inside B at the new zoom. The selection changes that CTRL makes wait
    // for the release, so a drag can still move both clips, by 17 ticks and off the grid.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (220 + 400, 60), timelineTrackAreaEditingAt (220 + 417, 60),
                          2, withCtrl);
    EXPECT_EQ (arrangement.findMidiClip (a)->timelineStartTick, 17);
    EXPECT_EQ (arrangement.findMidiClip (b)->timelineStartTick, 401);
    // The clicks, the marquee and the refused drag out are all missing here: changing the
    // selection is not an undo step.
    EXPECT_EQ (steps(), std::vector<juce::String>{"Move timeline clip"});
}

// None of these gestures edits the song: opening groups, row heights and the zoom of the rows are
// view state, and the history stays empty.
TEST_F (TimelineTrackAreaEditing, TrackListReleasesRowHeightsAndPinches)
{
    placePattern (0, {0}, 0);
    const auto track = addAudioTrack();

    // GROUP A's header from y 42: a release at x 27 toggles it, at 28
    // only selects it.
    qo::test::clickAt (area, timelineTrackAreaEditingAt (28, 50));
    EXPECT_FALSE (area.isGroupExpanded (1));
    // The click past the toggle still gives the group the focus, so it is not lost, just not a
    // toggle.
    EXPECT_EQ (area.getFocusedGroupId(), 1);
    qo::test::clickAt (area, timelineTrackAreaEditingAt (27, 50));
    EXPECT_TRUE (area.isGroupExpanded (1));
    qo::test::clickAt (area, timelineTrackAreaEditingAt (27, 50));
    // An assert because the positions below need it: with the group closed its header ends at y 74
    // and the audio row follows directly.
    ASSERT_FALSE (area.isGroupExpanded (1));

    // The audio track's row from y 74 to 118: its bottom edge drags its height within 26..250.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (100, 116), timelineTrackAreaEditingAt (100, 0));
    // The edge at 118 is grabbed 2 px above it and pulled far past the row's top, which would be a
    // negative height.
    EXPECT_EQ (area.getTrackRowHeight (track), 26);
    // The row is now 26 px high and ends at y 100, so its edge is grabbed at 98 this time.
    qo::test::dragFromTo (area, timelineTrackAreaEditingAt (100, 98), timelineTrackAreaEditingAt (100, 400));
    EXPECT_EQ (area.getTrackRowHeight (track), 250);
    EXPECT_TRUE (steps().empty());

    area.setRowHeightScale (3.3f);
    area.mouseMagnify (
        qo::test::makeMouseEvent (area, timelineTrackAreaEditingAt (500, 100), ModifierKeys::ctrlModifier), 1.35f);
    // 3.3 x 1.35 would be 4.455; the scale stops at its upper limit of 3.4.
    EXPECT_FLOAT_EQ (area.getRowHeightScale(), 3.4f);
    area.setRowHeightScale (1.0f);
    area.mouseMagnify (
        qo::test::makeMouseEvent (area, timelineTrackAreaEditingAt (500, 100), ModifierKeys::ctrlModifier), 2.0f);
    // From 1.0 a factor of 2 would stay below that limit, so it is the single pinch that is held
    // to 1.35 here.
    EXPECT_FLOAT_EQ (area.getRowHeightScale(), 1.35f);
}

// Three commands that each place or remove several clips at once. Duplicate and paste select their
// results, which is how the test finds the new clips and what the delete at the end acts on.
TEST_F (TimelineTrackAreaEditing, DuplicatePasteAndDeleteAreOneStepEach)
{
    const auto track = addInstrumentTrack();
    auto& arrangement = engine.getArrangement();
    const auto a = arrangement.addMidiClip (track, 100, 100);
    const auto b = arrangement.addMidiClip (track, 250, 100);
    const auto c = arrangement.addMidiClip (track, 400, 100);
    commit();
    // Selected in another order: the offset is the same.
    area.selectItems ({Item::makeMidiClip (400, c), Item::makeMidiClip (100, a), Item::makeMidiClip (250, b)});

    // The group runs from 100 to 500. Its copy starts on the first bar line after the end, 768, so
    // each clip moves by 768 less 100, or 668.
    ASSERT_TRUE (area.duplicateSelectedItems());
    std::vector<Tick> copies;

    for (const auto& item : area.getSelection().getItems())
        copies.push_back (arrangement.findMidiClip (item.midiClipId)->timelineStartTick);

    // The copies come in the order of the selection, C, A, B, and not in time order.
    EXPECT_EQ (copies, (std::vector<Tick>{1068, 768, 918})) << "668 later: the group starts on bar line 768";
    EXPECT_EQ (steps().back(), "Duplicate timeline clips");

    // Copy two clips at 1000 and 1200; paste with the playhead at 0.
    const auto d = arrangement.addMidiClip (track, 1000, 50);
    const auto e = arrangement.addMidiClip (track, 1200, 50);
    commit();
    area.selectItems ({Item::makeMidiClip (1000, d), Item::makeMidiClip (1200, e)});
    EXPECT_FALSE (
        qo::test::pressKey (area, juce::KeyPress ('c', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 'C')));
    // The refused shortcut must not have filled the clipboard, or the real copy below would prove
    // nothing.
    EXPECT_FALSE (area.canPaste());
    ASSERT_TRUE (qo::test::pressKey (area, juce::KeyPress ('c', ModifierKeys::ctrlModifier, 'c')));
    ASSERT_TRUE (qo::test::pressKey (area, juce::KeyPress ('v', ModifierKeys::ctrlModifier, 'v')));
    EXPECT_EQ (steps().back(), "Paste timeline clips");
    std::vector<Tick> pasted;

    for (const auto& item : area.getSelection().getItems())
        pasted.push_back (arrangement.findMidiClip (item.midiClipId)->timelineStartTick);

    // The earliest copied clip goes to the playhead and the others keep their distance from it:
    // 1000 becomes 0 and 1200 becomes 200.
    EXPECT_EQ (pasted, (std::vector<Tick>{0, 200}));

    // Delete with a modifier is not consumed; without one the selection goes as one step.
    EXPECT_FALSE (
        qo::test::pressKey (area, juce::KeyPress (juce::KeyPress::deleteKey, ModifierKeys::shiftModifier, 0)));
    // Counted now because the duplicates and pasted clips have been added since the start.
    const auto before = arrangement.midiClipCount();
    ASSERT_TRUE (qo::test::pressKey (area, juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (arrangement.midiClipCount(), before - 2);
    EXPECT_EQ (steps().back(), "Delete timeline clips");
    // Duplicate, paste and delete. Copying leaves the song alone and records nothing.
    EXPECT_EQ (steps().size(), 3u);
}

// A duplicate is refused as a whole when its place is taken, instead of being moved further along.
// Clips that merely touch do not count as overlapping.
TEST_F (TimelineTrackAreaEditing, AnAudioClipDuplicateNeverLandsOnAnotherClipOfItsLane)
{
    // Two 384-tick clips at 384 and 768 on one lane: the first's copy would start at 768.
    const auto first = addAudioClipOnNewTrack (384);
    const auto lane = area.getRows().back().audioLaneId;
    const auto file = qo::test::writeSineBurstWav ("editing-take.wav", 96000, 48000.0);
    const auto second = session.addAudioClipFromFile (engine, file, 768, lane, 0, "TAKE");
    ASSERT_TRUE (second.ok) << second.message;
    commit();
    auto& arrangement = engine.getArrangement();
    // The whole setup rests on this length: the copy of the first clip would fill 768 to 1152,
    // exactly where the second one is.
    ASSERT_EQ (arrangement.findAudioClip (first)->timelineLengthTicks, 384);
    const auto stepsBefore = steps().size();

    area.selectItems ({Item::makeAudioClip (384, first)});
    EXPECT_FALSE (area.duplicateSelectedItems());
    EXPECT_EQ (arrangement.audioClipCount(), 2);
    // Compared with the count from before, as the test cares about what the refused command added.
    EXPECT_EQ (steps().size(), stepsBefore) << "nothing duplicated, nothing recorded";
    EXPECT_EQ (area.getSelection().getItems().front().audioClipId, first);

    // The second's copy starts where it ends, touching it: nothing is in the way.
    area.selectItems ({Item::makeAudioClip (768, second.audioClipId)});
    ASSERT_TRUE (area.duplicateSelectedItems());
    ASSERT_EQ (arrangement.audioClipCount(), 3);
    const auto copy = area.getSelection().getItems().front().audioClipId;
    // 768 plus the length of 384.
    EXPECT_EQ (arrangement.findAudioClip (copy)->timelineStartTick, 1152);
    EXPECT_EQ (arrangement.findAudioClip (copy)->audioLaneId, lane);
    EXPECT_EQ (steps().back(), "Duplicate timeline clip");
}

// Copying a pad clip cuts its tie to the pattern, so that editing the copy or the pattern does not
// change the other.
TEST_F (TimelineTrackAreaEditing, ADuplicatedPadClipPlaysItsOwnPhraseAndIsLabelledACopy)
{
    const auto pattern = placePattern (0, {0}, 0, "pattern 1");
    area.setGroupExpanded (1, true);
    auto& arrangement = engine.getArrangement();
    // A copy of the clip, because the duplicate adds to the same list and a reference into it
    // might not survive that.
    const auto original = arrangement.padClips().front();
    area.selectItems ({Item::makePadClip (0, pattern, original.timelineStartTick, original.clipId)});

    ASSERT_TRUE (area.duplicateSelectedItems());
    const auto copyId = area.getSelection().getPrimary().padClipId;
    const auto* copy = arrangement.findPadClip (copyId);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->timelineStartTick, 384);
    EXPECT_EQ (copy->contentKind, qo::sequencer::PadClipContentKind::localPhrase);
    EXPECT_EQ (steps().back(), "Duplicate timeline clip");

    // A new hit in the pattern reaches the original only: the copy left it, and says so.
    engine.getPatternEngine().addEvent (pattern, 0, 192, {});
    commit();
    // The original reads its events from the pattern and so has the new hit at tick 192 as well;
    // the copy keeps the one event it had when it was made.
    EXPECT_EQ (arrangement.padClipEventCount (engine.getPatternEngine(), original.clipId), 2);
    EXPECT_EQ (arrangement.padClipEventCount (engine.getPatternEngine(), copyId), 1);
    EXPECT_EQ (area.getArrangementIndex().getPadClipName (original.clipId), "PATTERN 1");
    // The label is built from the pattern's name in capitals, and the suffix is what tells the two
    // clips apart on screen.
    EXPECT_EQ (area.getArrangementIndex().getPadClipName (copyId), "PATTERN 1 COPY");
}

// Deleting the block already removes the pad clips it owns. The one selected beside it must be
// neither deleted a second time nor counted.
TEST_F (TimelineTrackAreaEditing, ABlockWithItsOwnPadClipDeletesAsOneClip)
{
    auto& patterns = engine.getPatternEngine();
    auto& sequences = engine.getSequenceEngine();
    const auto pattern = patterns.createPattern (0, "VERSE");
    patterns.addEvent (pattern, 0, 0, {});
    const auto number = sequences.createSequence ("PART");
    ASSERT_TRUE (sequences.addPatternSlot (patterns, number, 0, pattern, 0));
    const auto block = engine.getArrangement().placeSequence (patterns, sequences, number, 0);
    commit();
    const auto& clip = engine.getArrangement().padClips().front();
    // The pad clip comes first in the selection, so a delete that simply went through the list
    // would meet it before its block.
    area.selectItems ({Item::makePadClip (block, clip.sourcePatternId, clip.timelineStartTick, clip.clipId),
                       Item::makeSequenceBlock (block)});

    ASSERT_TRUE (area.deleteSelectedItems());
    EXPECT_EQ (engine.getArrangement().findSequenceBlock (block), nullptr);
    // The singular name is the evidence: two items were selected but they count as one clip.
    EXPECT_EQ (steps(), std::vector<juce::String>{"Delete timeline clip"});
}

// Both commands take a list of clips and the one that was clicked. A clip with a job running is
// skipped by the tempo switch, and the step's name counts what really changed.
TEST_F (TimelineTrackAreaEditing, HoldTempoOffGivesTheSourcesLengthAndBusyClipsAreLeftOutOfTheCount)
{
    const auto first = addAudioClipOnNewTrack (0);
    const auto second = addAudioClipOnNewTrack (0);
    auto& arrangement = engine.getArrangement();
    ASSERT_TRUE (arrangement.setAudioClipHoldTempo (first, true));
    // With the tempo held the clip may have any length; 500 differs from the source's 384, so the
    // return to it can be seen.
    ASSERT_TRUE (arrangement.setAudioClipLength (first, 500));
    ASSERT_TRUE (arrangement.setAudioClipHoldTempo (second, true));
    commit();
    area.setAudioClipJobPending (second, true);

    ASSERT_TRUE (area.toggleAudioClipHoldTempo ({first, second}, first));
    // 96,000 samples are two seconds, which at 120 BPM are four beats, one bar of 384 ticks.
    EXPECT_EQ (arrangement.findAudioClip (first)->timelineLengthTicks, 384) << "96,000 samples at 48 kHz, 120 BPM";
    EXPECT_FALSE (arrangement.findAudioClip (first)->holdTempo);
    EXPECT_TRUE (arrangement.findAudioClip (second)->holdTempo) << "its job runs";
    EXPECT_EQ (steps().back(), "Change HOLD TEMPO to OFF for timeline audio clip");

    ASSERT_TRUE (area.toggleAudioClipReverse ({first, second}, first));
    // The running job does not keep the second clip out of this command, so the name gives the
    // number of both.
    EXPECT_EQ (steps().back(), "Change REVERSE to ON for 2 timeline audio clips");
    // For a single clip the text has no number, which is why the HOLD TEMPO step above reads
    // without one.
    EXPECT_EQ (qo::desktop::audioClipCountText (1), "timeline audio clip");
}
