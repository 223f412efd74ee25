/*
 * Changes the session, the arrangement or the view and checks that the area's row list, heights,
 * armed sets and repaints follow without the test asking for a rebuild. Rows come in display
 * order, a group first, then its pads while it is expanded, then the tracks, so the tests address
 * them by index. Counters on the area's callbacks show how often a change is reported, and they
 * are reset just before the step under test.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"
#include "tests/support/UiEvents.h"

// The track area's rows as the session and the engine change them, their vertical zoom, and
// the record arming that a deleted track must not outlive.

using qo::desktop::TimelineRowKind;
using TimelineTrackAreaRows = qo::test::TimelineTrackAreaFixture;

// Follows the row list from empty through a collapsed and an expanded group, then checks how zoom
// and a custom height turn into pixels.
TEST_F (TimelineTrackAreaRows, PlacedPatternsShowTheirGroupAndExpandingItShowsItsPads)
{
    EXPECT_TRUE (area.getRows().empty()) << "no clips and no tracks: no rows";

    placePattern (0, {0, 1, 2}, 0);
    const auto track = addAudioTrack();
    ASSERT_EQ (area.getRows().size(), 2u);
    EXPECT_EQ (area.getRows()[0].subtitle, "3 PAD TRACKS");
    EXPECT_EQ (area.getRows()[1].trackId, track);
    EXPECT_NE (area.getRows()[1].audioLaneId, 0u) << "the track's lane from the arrangement";

    viewChanges = 0;
    area.setGroupExpanded (1, true);
    // One group, its three pads and the audio track, which moves from index 1 to index 4.
    ASSERT_EQ (area.getRows().size(), 5u);
    EXPECT_EQ (area.getRows()[1].kind, TimelineRowKind::padTrack);
    EXPECT_EQ (area.getRows()[3].padTrackId.toGlobalPadIndex(), 2);
    EXPECT_EQ (area.getRows()[4].kind, TimelineRowKind::audioTrack);
    EXPECT_EQ (viewChanges, 1);

    area.setRowHeightScale (0.5f);
    EXPECT_EQ (area.getRowHeightScale(), 0.72f) << "held at the smallest zoom";
    area.setRowHeightScale (3.4f);
    // Each height is the row's base times the zoom, rounded: a group 32 x 3.4 = 108.8, a track 44
    // x 3.4 = 149.6.
    EXPECT_EQ (area.getRows()[0].height, 109);
    EXPECT_EQ (area.getRows()[1].height, 88);
    EXPECT_EQ (area.getRows()[4].height, 150);

    area.setCustomTrackHeight (track, 300);
    // A custom height has an upper limit: 300 is asked for and 250 is what the row gets.
    EXPECT_EQ (area.getRows()[4].height, 250);
}

TEST_F (TimelineTrackAreaRows, DeletingArmedTracksDisarmsThemAndTellsTheController)
{
    // The fault mended here: a deleted audio track stayed in the armed set that recording
    // reads. Now the row rebuild drops it and reports the change, as it does for the armed
    // instrument track.
    const auto kept = addAudioTrack();
    const auto doomed = addAudioTrack();
    const auto instrument = addInstrumentTrack();
    auto armedTracksChanges = 0;
    auto armedInstrumentChanges = 0;
    juce::StringArray steps;
    area.onArmedTracksChanged = [&] { ++armedTracksChanges; };
    area.onArmedInstrumentChanged = [&] { ++armedInstrumentChanges; };
    area.onBeginProjectEdit = [&] (const juce::String& name) { steps.add (name); };

    // The song must not be the target yet, otherwise arming would have no target to change and
    // record no step.
    ASSERT_FALSE (session.getActivePlaybackTarget().isSong());
    area.setAudioTrackArmed (kept, true);
    area.setAudioTrackArmed (doomed, true);
    ASSERT_EQ (area.getArmedAudioTracks(), (std::set<std::uint64_t>{kept, doomed}));
    EXPECT_TRUE (session.getActivePlaybackTarget().isSong()) << "arming makes the song the target";
    // Two tracks were armed but only the first found another target, so the second added no step.
    ASSERT_EQ (steps.size(), 1) << "once, as its own step";
    EXPECT_TRUE (steps[0].startsWith ("Change playback target to SONG for AUDIO TRACK "));
    EXPECT_TRUE (steps[0].endsWith (" record arm"));

    area.setCustomTrackHeight (doomed, 120);
    // Arming and resizing came before this, so the count restarts to measure the removal alone.
    armedTracksChanges = 0;
    ASSERT_TRUE (session.removeAudioTrack (engine, doomed));
    EXPECT_EQ (area.getArmedAudioTracks(), (std::set<std::uint64_t>{kept}));
    EXPECT_EQ (armedTracksChanges, 1);
    EXPECT_EQ (area.getTrackRowHeight (doomed), 44) << "its custom height went with it";

    area.setInstrumentTrackArmed (instrument, true);
    EXPECT_TRUE (area.getArmedAudioTracks().empty()) << "never both kinds at once";
    // Arming the instrument has just emptied the audio set, so both counters restart here. The
    // removal below must then report the instrument change only.
    armedInstrumentChanges = 0;
    armedTracksChanges = 0;
    ASSERT_TRUE (session.removeAudioTrack (engine, instrument));
    EXPECT_EQ (area.getArmedInstrumentTrack(), 0u);
    EXPECT_EQ (armedInstrumentChanges, 1);
    EXPECT_EQ (armedTracksChanges, 0) << "no audio track was armed any more";
}

TEST_F (TimelineTrackAreaRows, TheWheelZoomsScrollsAndScalesRows)
{
    placePattern (0, {0}, 0);
    const auto at = [this] (int x, juce::ModifierKeys mods = {})
    {
        return qo::test::makeTimedMouseEvent (area, {static_cast<float> (x), 100.0f}, mods, std::nullopt, juce::Time(),
                                              juce::Time());
    };
    juce::MouseWheelDetails wheel{};

    // Each wheel step sets one axis and clears the other, so zoom, scroll and row scale are tested
    // apart.
    wheel.deltaY = 0.4f;
    area.mouseWheelMove (at (500), wheel);
    EXPECT_EQ (view.pixelsPerBar, 116) << "0.8 x 0.4 + 1 held at 1.32";

    wheel.deltaY = 0.0f;
    wheel.deltaX = -0.5f;
    area.mouseWheelMove (at (500), wheel);
    // The bar under the pointer stays in place: 280 px in at 88 px per bar becomes 280 x 116 / 88
    // = 369 px, so the view scrolls by 369 - 280 = 89.
    EXPECT_EQ (view.scrollX, 89 + 80) << "zoomed about x 280 of the lanes, then 80 px right";

    wheel.deltaX = 0.0f;
    wheel.deltaY = 1.0f;
    area.mouseWheelMove (at (500, juce::ModifierKeys::ctrlModifier), wheel);
    EXPECT_FLOAT_EQ (area.getRowHeightScale(), 1.2f);
    // 32 x 1.2 = 38.4, rounded to 38.
    EXPECT_EQ (area.getRows()[0].height, 38);
}

TEST_F (TimelineTrackAreaRows, AnotherPadRepaintsTheRowsWhoseFocusMovedAndNotTheWholeView)
{
    placePattern (0, {0, 1, 2}, 0);
    area.setGroupExpanded (1, true);
    ASSERT_EQ (area.getRows().size(), 4u);
    // Focus is put on the second pad before the recorder goes in, so only the move to the first
    // pad is recorded.
    ASSERT_TRUE (session.selectPadTrack (area.getRows()[2].padTrackId));
    ASSERT_EQ (area.getFocusedPadId(), area.getRows()[2].padTrackId);
    viewChanges = 0;
    auto& repaints = qo::test::RepaintRecorder::installOn (area);

    ASSERT_TRUE (session.selectPadTrack (area.getRows()[1].padTrackId));

    EXPECT_EQ (area.getFocusedPadId(), area.getRows()[1].padTrackId);
    EXPECT_EQ (viewChanges, 0) << "the ruler and the toolbar are not repainted";
    EXPECT_EQ (fullRepaints (repaints), 0);
    const auto regions = area.getRegions();
    const auto& rows = area.getRows();
    // Rows 0 to 2 from the header's left edge to the lanes' right edge. The third pad's row is
    // left out, since its focus did not change.
    const juce::Rectangle<int> groupAndTwoPads (regions.trackListBody.getX(), regions.trackListBody.getY(),
                                                regions.lanes.getRight() - regions.trackListBody.getX(),
                                                rows[0].height + rows[1].height + rows[2].height);
    // The area may repaint in several pieces, so their union is compared and not the single calls.
    juce::Rectangle<int> repainted;

    for (const auto& repaintedArea : repaints.areas)
        repainted = repainted.isEmpty() ? repaintedArea : repainted.getUnion (repaintedArea);

    EXPECT_EQ (repainted, groupAndTwoPads) << "the group's row and the two pads' rows";
}
