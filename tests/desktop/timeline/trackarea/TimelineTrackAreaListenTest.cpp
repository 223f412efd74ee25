/*
 * Listening is checked on two levels: `makeListenRequest` is called directly to see which clips
 * and start tick a point yields, then real mouse events show when a request is sent and when it is
 * ended. The area reports both through callbacks, which the fixture below records, so no sound has
 * to be played. A request that was started is ended exactly once, by the release or by
 * `cancelInteractions`.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"

#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

#include <vector>

// The LISTEN tool in the track area: the request a press makes (where it starts, which items it
// plays) and the press, drag and release that bracket it.

using Item = qo::desktop::SelectedTimelineItem;
using qo::desktop::TimelineEditTool;
using qo::desktop::TimelineListenRequest;
using qo::sequencer::Tick;

namespace timeline_track_area_listen_test
{
// Keeps the requests in the order they arrive and counts the stops, so a test can compare both
// after each mouse event.
struct TimelineListen : qo::test::TimelineTrackAreaFixture
{
    TimelineListen()
    {
        area.onListenRequest = [this] (const TimelineListenRequest& request) { requests.push_back (request); };
        area.onListenStop = [this] { ++stops; };
    }

    /** A point on the item's row at the tick's x. */
    juce::Point<int> pointAt (const Item& item, Tick tick)
    {
        // Only the row's height position is taken from the item; x follows the tick, which may lie
        // outside the clip. An item without bounds fails the test here and yields an empty
        // rectangle instead of reading a missing value.
        const auto bounds = area.getItemBounds (item);
        EXPECT_TRUE (bounds.has_value());
        return {area.tickToX (area.getLanesViewport(), tick), bounds.value_or (juce::Rectangle<int>()).getCentreY()};
    }

    std::vector<TimelineListenRequest> requests;
    int stops = 0;
};
} // namespace timeline_track_area_listen_test

using namespace timeline_track_area_listen_test;

TEST_F (TimelineListen, AClipIsHeardFromInsideItsRangeAndNeverBeforeItsStart)
{
    const auto track = addInstrumentTrack();
    const auto clip = engine.getArrangement().addMidiClip (track, 96, 96);
    commit();
    const auto item = Item::makeMidiClip (96, clip);

    struct Case
    {
        Tick pressed;
        Tick start;
    };
    // The clip covers ticks 96 to 191, as its end at 192 is exclusive. A press at 10 is moved up
    // to 96 and one at 300 down to 191, the last tick inside.
    const Case cases[] = {{10, 96}, {300, 191}};

    for (const auto& c : cases)
    {
        const auto request = area.makeListenRequest (item, pointAt (item, c.pressed));
        ASSERT_TRUE (request.has_value());
        EXPECT_EQ (request->mode, TimelineListenRequest::midiClip);
        EXPECT_EQ (request->midiClipId, clip);
        EXPECT_EQ (request->startTick, c.start) << "pressed at " << c.pressed;
    }

    const auto inside = area.makeListenRequest (item, pointAt (item, 150));
    ASSERT_TRUE (inside.has_value());
    // One pixel is 384 / 88, about 4.4 ticks, so the way from tick to pixel and back may lose
    // nearly that much; the tolerance of 5 covers it.
    EXPECT_NEAR (static_cast<double> (inside->startTick), 150.0, 5.0) << "unsnapped";

    EXPECT_FALSE (area.makeListenRequest (Item::makeMidiClip (96, 0), pointAt (item, 150)).has_value());
    area.setAuditionEngine (nullptr);
    EXPECT_FALSE (area.makeListenRequest (item, {400, 100}).has_value()) << "no engine";
}

TEST_F (TimelineListen, ABlockOrPatternClipPlaysEachOfItsPadClipsOnce)
{
    // A sequence of one pattern (pads 1 to 3) laid on the song at bar 2.
    auto& patterns = engine.getPatternEngine();
    auto& sequences = engine.getSequenceEngine();
    const auto pattern = patterns.createPattern (0, "VERSE");
    for (const auto pad : {0, 1, 2})
        patterns.addEvent (pattern, pad, 0, {});
    const auto number = sequences.createSequence ("PART");
    ASSERT_TRUE (sequences.addPatternSlot (patterns, number, 0, pattern, 0));
    const auto blockId = engine.getArrangement().placeSequence (patterns, sequences, number, 384);
    ASSERT_NE (blockId, 0u);
    commit();
    // The reference is taken after the commit, and the arrangement is not edited again while it is
    // in use.
    const auto& block = *engine.getArrangement().findSequenceBlock (blockId);
    ASSERT_EQ (block.padClipIds.size(), 3u);

    const auto fromBlock = area.makeListenRequest (Item::makeSequenceBlock (block.blockId), {400, 20});
    ASSERT_TRUE (fromBlock.has_value());
    EXPECT_EQ (fromBlock->mode, TimelineListenRequest::padClips);
    EXPECT_EQ (fromBlock->padClipIds, block.padClipIds);
    // x 400 is about tick 785; the check only demands that listening does not begin before the
    // block's start.
    EXPECT_GE (fromBlock->startTick, 384);

    const auto fromPattern = area.makeListenRequest (Item::makePatternClip (block.blockId, pattern, 384), {400, 60});
    ASSERT_TRUE (fromPattern.has_value());
    EXPECT_EQ (fromPattern->padClipIds.size(), 3u);

    // With a pad clip's id the request narrows to that one clip, although block, pattern and tick
    // are the same as above.
    const auto one =
        area.makeListenRequest (Item::makePadClip (block.blockId, pattern, 384, block.padClipIds[1]), {400, 60});
    ASSERT_TRUE (one.has_value());
    EXPECT_EQ (one->padClipIds, std::vector<std::uint64_t>{block.padClipIds[1]});

    EXPECT_FALSE (area.makeListenRequest (Item::makeSequenceBlock (12345), {400, 20}).has_value())
        << "a block without pad clips";
}

TEST_F (TimelineListen, ThePressAsksTheDragDoesNothingAndTheReleaseStops)
{
    const auto track = addInstrumentTrack();
    const auto clip = engine.getArrangement().addMidiClip (track, 384, 384);
    commit();
    view.editTool = TimelineEditTool::listen;
    area.handleEditToolChanged();
    const auto item = Item::makeMidiClip (384, clip);
    const auto bounds = area.getItemBounds (item);
    ASSERT_TRUE (bounds.has_value());
    const auto press = bounds->getCentre().toFloat();

    qo::test::pressAt (area, press);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].midiClipId, clip);
    EXPECT_TRUE (area.isListening());

    // A drag of 200 px would move the clip by about 873 ticks if this tool moved items.
    qo::test::dragAt (area, press, press + juce::Point<float> (200.0f, 0.0f));
    EXPECT_EQ (engine.getArrangement().findMidiClip (clip)->timelineStartTick, 384) << "the clip stays";
    EXPECT_EQ (stops, 0);

    // The release lies outside the clip and still ends the listening, so it does not depend on
    // what is under the pointer.
    qo::test::releaseAt (area, press + juce::Point<float> (200.0f, 0.0f));
    EXPECT_EQ (stops, 1);
    EXPECT_FALSE (area.isListening());

    // A press on empty lane makes no request, and its release stops nothing.
    const auto empty = juce::Point<float> (static_cast<float> (area.getLanesViewport().getRight() - 10), press.y);
    ASSERT_FALSE (area.findItemAt (empty.toInt()).has_value());
    qo::test::clickAt (area, empty);
    // Still one request in total, which also shows that the drag sent no second one.
    EXPECT_EQ (requests.size(), 1u);
    EXPECT_EQ (stops, 1);

    // A press whose release never comes (the gestures cancelled) stops too, once.
    qo::test::pressAt (area, press);
    ASSERT_TRUE (area.isListening());
    area.cancelInteractions();
    EXPECT_EQ (stops, 2);
    EXPECT_FALSE (area.isListening());
    // With nothing being listened to any more, cancelling again must not report another stop.
    area.cancelInteractions();
    EXPECT_EQ (stops, 2);
}
