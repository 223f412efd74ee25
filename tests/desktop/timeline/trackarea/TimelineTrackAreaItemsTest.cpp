/*
 * Clips and blocks are put into the engine's arrangement, and the track area is then asked at
 * fixed pixel positions what it finds, so the tests pin the mapping from ticks and rows to pixels
 * along with the hit rules. A bar is 384 ticks and 88 px wide unless a test changes
 * `view.pixelsPerBar`. Most edits are followed by `commit()`, which brings the area up to date
 * before it is queried; the last test leaves it out on purpose. Items found by a hit are passed
 * back to ask for their range and bounds, and selection changes are counted through the fixture's
 * callback.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"

#include "tests/desktop/timeline/support/TimelineImageProbes.h"
#include "tests/support/UiEvents.h"

// The items of the song timeline as the track area finds them: under a point (the one drawn
// on top first, small clips widened), under a rectangle, their ranges and bounds, the
// selection store, and the index that stays as it is while nothing changed.

using Item = qo::desktop::SelectedTimelineItem;
using qo::sequencer::Tick;
using TimelineTrackAreaItems = qo::test::TimelineTrackAreaFixture;

TEST_F (TimelineTrackAreaItems, ATwoPixelMidiClipIsHitOverEightPixelsAndTheTopmostClipWins)
{
    const auto track = addInstrumentTrack();
    auto& arrangement = engine.getArrangement();
    // 9 ticks at 88 px a bar: 2 px, from x 220 + 88 = 308.
    const auto thin = arrangement.addMidiClip (track, 384, 9);
    // Two clips overlapping from x 440 to 484: the later one is drawn over the other.
    const auto under = arrangement.addMidiClip (track, 768, 384);
    // Tick 960 is 2.5 bars, so this clip runs from x 440 to 528 while the one below runs from x
    // 396 to 484; x 450 and 480 lie in both.
    const auto over = arrangement.addMidiClip (track, 960, 384);
    commit();
    ASSERT_EQ (area.getRows().size(), 1u);
    const auto rowTop = 42;

    struct Case
    {
        int x, y;
        // 0 means that nothing may be found at the point.
        std::uint64_t clip;
    };
    // The thin clip answers from x 308 to 315, 8 px to the right of its start and none to the
    // left. Vertically the row is 44 px high and the clip keeps 3 px free at both edges, so
    // offsets 3 to 40 hit while 2 and 41 miss.
    const Case cases[] = {
        {308, rowTop + 20, thin},  {315, rowTop + 20, thin}, {316, rowTop + 20, 0},    {307, rowTop + 20, 0},
        {308, rowTop + 3, thin},   {308, rowTop + 2, 0},     {308, rowTop + 40, thin}, {308, rowTop + 41, 0},
        {400, rowTop + 20, under}, {450, rowTop + 20, over}, {480, rowTop + 20, over}, {520, rowTop + 20, over},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (std::to_string (test.x) + ", " + std::to_string (test.y));
        const auto hit = area.findItemAt ({test.x, test.y});

        if (test.clip == 0)
        {
            EXPECT_FALSE (hit.has_value());
            continue;
        }

        ASSERT_TRUE (hit.has_value());
        EXPECT_EQ (hit->kind, Item::midiClip);
        EXPECT_EQ (hit->midiClipId, test.clip);
    }
}

TEST_F (TimelineTrackAreaItems, ANarrowSequenceBlockIsHitOver28PixelsAwayFromTheBandsEdges)
{
    auto& patterns = engine.getPatternEngine();
    auto& sequences = engine.getSequenceEngine();
    const auto pattern = patterns.createPattern (0, "VERSE");
    patterns.addEvent (pattern, 0, 0, {});
    const auto number = sequences.createSequence ("PART");
    ASSERT_TRUE (sequences.addPatternSlot (patterns, number, 0, pattern, 0));
    const auto block = engine.getArrangement().placeSequence (patterns, sequences, number, 384);
    ASSERT_NE (block, 0u);
    // 160 ticks at 24 px a bar: 10 px wide, from x 220 + 24 = 244.
    ASSERT_TRUE (engine.getArrangement().setSequenceBlockBounds (block, 384, 544));
    // The area reads the same view state, so the zoom set here moves the block: tick 384 is one
    // bar, now 24 px from the lanes' left edge.
    view.pixelsPerBar = 24;
    commit();

    struct Case
    {
        int x, y;
        bool hit;
    };
    // The 10 px block answers over 28 px, x 244 to 271, again widened to the right only. Its
    // height is not widened: y 6 to 35 hits, one pixel further on either side misses.
    const Case cases[] = {{244, 20, true}, {271, 20, true}, {272, 20, false}, {243, 20, false},
                          {250, 6, true},  {250, 5, false}, {250, 35, true},  {250, 36, false}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE (std::to_string (test.x) + ", " + std::to_string (test.y));
        const auto hit = area.findItemAt ({test.x, test.y});
        ASSERT_EQ (hit.has_value(), test.hit);

        if (test.hit)
        {
            EXPECT_EQ (hit->kind, Item::sequenceBlock);
            EXPECT_EQ (hit->sequenceBlockId, block);
        }
    }

    EXPECT_FALSE (area.findHeaderRowAt ({10, 41}).has_value()) << "the track list's rows start at y 42";
    EXPECT_TRUE (area.findHeaderRowAt ({10, 42}).has_value());
}

TEST_F (TimelineTrackAreaItems, PatternClipsAreHitOnCollapsedGroupsAndPadClipsOnPadRows)
{
    const auto pattern = placePattern (0, {0, 1}, 384);
    // Group A's header from y 42, 32 px; the clip from x 308 for 88 px.
    const auto onGroup = area.findItemAt ({350, 60});
    ASSERT_TRUE (onGroup.has_value());
    EXPECT_EQ (onGroup->kind, Item::patternClip);
    EXPECT_EQ (onGroup->patternId, pattern);
    EXPECT_EQ (onGroup->startTick, 384);
    EXPECT_EQ (area.getItemTickRange (*onGroup), std::pair (Tick{384}, Tick{768}));
    // The header row covers y 42 to 73 and the clip leaves 3 px free above and below: 45 = 42 + 3
    // and 26 = 32 - 6.
    EXPECT_EQ (area.getItemBounds (*onGroup), juce::Rectangle<int> (308, 45, 88, 26));

    // This call counts groups from 1, whereas `placePattern` took index 0 for the same group.
    area.setGroupExpanded (1, true);
    EXPECT_FALSE (area.findItemAt ({350, 60}).has_value()) << "an expanded group's clips lie on its pad rows";
    EXPECT_FALSE (area.getItemBounds (*onGroup).has_value());

    // Pad rows of 26 px from y 74: pad 1, then pad 2.
    const auto onPad = area.findItemAt ({350, 110});
    ASSERT_TRUE (onPad.has_value());
    EXPECT_EQ (onPad->kind, Item::padClip);
    const auto* clip = engine.getArrangement().findPadClip (onPad->padClipId);
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->globalPadIndex, 1);
    // The second pad row starts at y 74 + 26 = 100; with the 3 px inset the clip lies at y 103 and
    // is 26 - 6 = 20 px high.
    EXPECT_EQ (area.getItemBounds (*onPad), juce::Rectangle<int> (308, 103, 88, 20));
}

TEST_F (TimelineTrackAreaItems, ARectangleCollectsEveryItemItMeetsOnce)
{
    placePattern (0, {0, 1}, 0);
    const auto track = addInstrumentTrack();
    const auto midi = engine.getArrangement().addMidiClip (track, 0, 384);
    commit();

    // Everything from the band down.
    auto items = area.findItemsInRectangle ({220, 0, 700, 300});
    ASSERT_EQ (items.size(), 2u) << "the pattern clip on the group row and the MIDI clip";
    // The MIDI clip comes first although its row lies below the group's, so the result is not
    // sorted from top to bottom.
    EXPECT_EQ (items[0].kind, Item::midiClip);
    EXPECT_EQ (items[0].midiClipId, midi);
    EXPECT_EQ (items[1].kind, Item::patternClip);

    area.setGroupExpanded (1, true);
    items = area.findItemsInRectangle ({220, 0, 700, 300});
    EXPECT_EQ (items.size(), 3u) << "two pad clips and the MIDI clip";
    // A rectangle without width meets nothing, even though its x is where the clips start.
    EXPECT_TRUE (area.findItemsInRectangle ({220, 0, 0, 300}).empty());
}

TEST_F (TimelineTrackAreaItems, RangesComeFromTheArrangementWhileNoGestureRuns)
{
    const auto pattern = engine.getPatternEngine().createPattern (0, "");
    engine.getPatternEngine().addEvent (pattern, 0, 0, {});
    engine.getPatternEngine().addEvent (pattern, 1, 0, {});
    ASSERT_NE (engine.addPatternToArrangement (pattern, 96, 384), 0u);
    const auto track = addInstrumentTrack();
    const auto midi = engine.getArrangement().addMidiClip (track, 200, 100);
    commit();

    // The pad clips of one pattern clip with two lengths: the range covers both.
    const auto& clips = area.getArrangementIndex().getPadClips();
    ASSERT_EQ (clips.size(), 2u);
    // One pad clip is cut to ticks 96 to 300 while the other still ends at 480. The pattern clip's
    // range must be the union, 96 to 480; reading the shortened clip alone would give 300.
    ASSERT_TRUE (engine.getArrangement().setPadClipBounds (clips[1]->clipId, 96, 300, 96, 96 + 384));
    commit();

    EXPECT_EQ (area.getItemTickRange (Item::makePatternClip (0, pattern, 96)), std::pair (Tick{96}, Tick{480}));
    // The item is made with tick 0 but the clip starts at 200: the clip is looked up by its id and
    // the range is read from the arrangement.
    EXPECT_EQ (area.getItemTickRange (Item::makeMidiClip (0, midi)), std::pair (Tick{200}, Tick{300}));
    EXPECT_EQ (area.getItemStartTick (Item::makeMidiClip (0, midi)), 200);
    // The start tick is part of what identifies a pattern clip, so being one tick off matches
    // nothing.
    EXPECT_FALSE (area.getItemTickRange (Item::makePatternClip (0, pattern, 97)).has_value());
    EXPECT_FALSE (area.getItemTickRange (Item::makeAudioClip (0, 42)).has_value());

    area.setAuditionEngine (nullptr);
    EXPECT_FALSE (area.getItemTickRange (Item::makeMidiClip (0, midi)).has_value()) << "no engine, no items";
    EXPECT_FALSE (area.findItemAt ({230, 80}).has_value());
}

TEST_F (TimelineTrackAreaItems, TheSelectionStoreTellsOfChangesOnlyAndANewEngineClearsIt)
{
    // No such audio clips exist in the arrangement; the store keeps the items it is given without
    // looking them up.
    const auto a = Item::makeAudioClip (0, 1);
    const auto b = Item::makeAudioClip (0, 2);

    area.selectItems ({a, b});
    area.selectItems ({a, b});
    EXPECT_EQ (selectionChanges, 1);
    area.setSelection ({a, b}, b);
    EXPECT_EQ (selectionChanges, 2) << "the primary item changed";
    area.toggleItemSelection (b);
    EXPECT_EQ (area.getSelection().getItems().size(), 1u);
    area.clearSelection();
    area.clearSelection();
    // Toggling the selected `b` off was the third change and the first clear the fourth; clearing
    // an empty selection reports nothing.
    EXPECT_EQ (selectionChanges, 4);

    area.selectItems ({a});
    // Setting the engine that is already in use clears the selection too: selecting `a` was change
    // five, this is change six.
    area.setAuditionEngine (&engine);
    EXPECT_TRUE (area.getSelection().isEmpty());
    EXPECT_EQ (selectionChanges, 6);
}

TEST_F (TimelineTrackAreaItems, APlainPressSelectsTheItemUnderItAndAPressOnNothingClears)
{
    const auto pattern = placePattern (0, {0}, 384);
    const auto track = addInstrumentTrack();
    const auto midi = engine.getArrangement().addMidiClip (track, 0, 384);
    commit();
    // Group A's header from y 42 (its clip from x 308), the instrument track from y 74.
    const auto midiClip = Item::makeMidiClip (0, midi);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    qo::test::pressAt (area, {350.0f, 60.0f});
    ASSERT_EQ (area.getSelection().getItems().size(), 1u);
    const auto patternClip = area.getSelection().getPrimary();
    EXPECT_EQ (patternClip.kind, Item::patternClip);
    EXPECT_EQ (patternClip.patternId, pattern);
    EXPECT_EQ (selectionChanges, 1);

    // Both items are selected with the pattern clip as primary, so the press on the MIDI clip can
    // show that it moves the primary role and keeps the pair.
    area.setSelection ({patternClip, midiClip}, patternClip);
    qo::test::pressAt (area, {250.0f, 90.0f});
    EXPECT_EQ (area.getSelection().getItems().size(), 2u) << "a selected item stays selected";
    EXPECT_TRUE (area.getSelection().getPrimary().isSameItem (midiClip));

    struct Case
    {
        const char* what;
        juce::Point<float> point;
        juce::ModifierKeys modifiers;
        bool keeps;
    };
    // The lanes span x 220 to 985 and y 42 to 385, so x 990 falls in the strip to their right and
    // y 393 in the bar below. At x 600 the track is empty, as its clip ends at x 308. Of the two
    // marquee starts, only SHIFT keeps what was selected.
    const Case cases[] = {
        {"the right button on a selected item", {250, 90}, juce::ModifierKeys::rightButtonModifier, true},
        {"SHIFT on empty lanes (an additive marquee)",
         {600, 90},
         left.withFlags (juce::ModifierKeys::shiftModifier),
         true},
        {"CTRL on empty lanes (a marquee)", {600, 90}, left.withFlags (juce::ModifierKeys::ctrlModifier), false},
        {"the vertical strip without a thumb (the rows fit)", {990, 200}, left, false},
        {"the horizontal scroll bar", {600, 393}, left, true},
        {"empty lanes", {600, 90}, left, false},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        // Each case starts from the same two items, since the previous press may have cleared
        // them.
        area.setSelection ({patternClip, midiClip}, midiClip);
        qo::test::pressAt (area, test.point, test.modifiers);
        EXPECT_EQ (area.getSelection().getItems().size(), test.keeps ? 2u : 0u);
    }

    area.selectItems ({midiClip});
    view.editTool = qo::desktop::TimelineEditTool::draw;
    // The same point selected the pattern clip earlier; with DRAW it selects nothing, and no clip
    // is added.
    qo::test::pressAt (area, {350.0f, 60.0f});
    EXPECT_TRUE (area.getSelection().isEmpty()) << "DRAW off an instrument track's row only clears the selection";
    EXPECT_EQ (engine.getArrangement().midiClipCount(), 1);
}

TEST_F (TimelineTrackAreaItems, AnUnchangedSongIsPaintedWithoutRebuildingItsIndex)
{
    placePattern (0, {0, 1, 2}, 0);
    juce::Image image (juce::Image::RGB, 1000, 400, true, juce::SoftwareImageType());

    {
        juce::Graphics g (image);
        area.paint (g);
    }

    // The count is taken after the first paint, so building the index for the committed pattern is
    // not held against the second one.
    const auto built = area.getIndexBuildCount();

    {
        juce::Graphics g (image);
        area.paint (g);
    }

    EXPECT_EQ (area.getIndexBuildCount(), built);

    // There is deliberately no `commit()` here: the next paint has to notice the changed
    // arrangement by itself and rebuild exactly once.
    engine.getArrangement().addMidiClip (77, 0, 96);
    {
        juce::Graphics g (image);
        area.paint (g);
    }
    EXPECT_EQ (area.getIndexBuildCount(), built + 1) << "an edit the session was not told of still shows";
}
