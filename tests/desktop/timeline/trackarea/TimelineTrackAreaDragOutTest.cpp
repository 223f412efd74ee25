/*
 * Selects items in a song timeline, asks the track area for the bounce selection and starts
 * outgoing drags from it, then decodes the recorded drag descriptions and probes the drag image. A
 * drag needs a DragAndDropContainer among the area's parents, so those tests put the area into a
 * local window and take it out again at the end. A replaced outgoingDragStarter records or counts
 * the drags instead of starting them.
 */
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaEditingFixture.h"

#include "desktop/timeline/drags/TimelineDragPayloads.h"
#include "tests/support/UiEvents.h"

// Material dragged out of the song timeline on a real engine and session: the bounce selection
// the track area derives from its selection, and the outgoing drags it starts.
//
// Geometry of the fixture: lanes from x 220, y 42; 88 px a bar of 384 ticks.

using Item = qo::desktop::SelectedTimelineItem;
using qo::sequencer::Tick;
using TimelineTrackAreaDragOut = qo::test::TimelineTrackAreaEditingFixture;

namespace
{
/** A one-pad sequence placed as a block at `start`; the block's id. */
std::uint64_t placeOnePadSequence (qo::audio::PadAuditionEngine& engine, Tick start)
{
    auto& patterns = engine.getPatternEngine();
    auto& sequences = engine.getSequenceEngine();
    const auto pattern = patterns.createPattern (0, "VERSE");
    patterns.addEvent (pattern, 0, 0, {});
    const auto number = sequences.createSequence ("PART");
    // EXPECT and not ASSERT, because Google Test's ASSERT macros return without a value and this
    // function answers an id.
    EXPECT_TRUE (sequences.addPatternSlot (patterns, number, 0, pattern, 0));
    // Callers commit() afterwards themselves, once the rest of their song is in place. An id of 0
    // would mean that nothing was placed.
    return engine.getArrangement().placeSequence (patterns, sequences, number, start);
}
} // namespace

TEST_F (TimelineTrackAreaDragOut, TheBounceSelectionTakesABlockWholeAndSpansEveryRange)
{
    const auto block = placeOnePadSequence (engine, 384);
    ASSERT_NE (block, 0u);
    const auto audio = addAudioClipOnNewTrack (3 * 384, 48000);
    commit();
    const auto& padClip = engine.getArrangement().padClips().front();
    const auto padItem = Item::makePadClip (block, padClip.sourcePatternId, padClip.timelineStartTick, padClip.clipId);

    EXPECT_EQ (area.computeBounceSelection(), std::nullopt) << "nothing selected";

    // The pad clip is selected along with the block it belongs to, so the same material is picked
    // twice; the bounce must name it once, through the block.
    area.setSelection ({padItem, Item::makeSequenceBlock (block), Item::makeAudioClip (3 * 384, audio)}, padItem);
    const auto bounce = area.computeBounceSelection();
    ASSERT_TRUE (bounce.has_value());
    EXPECT_EQ (bounce->sequenceBlockIds, std::set<std::uint64_t>{block});
    EXPECT_TRUE (bounce->padClipIds.empty()) << "the block covers its own pad clip";
    EXPECT_EQ (bounce->audioClipIds, std::set<std::uint64_t>{audio});
    // The item carries tick 0 although the clip starts at 1152, and the end still lies past 1152:
    // the range is found by the clip's id.
    const auto audioEnd = area.getItemTickRange (Item::makeAudioClip (0, audio))->second;
    EXPECT_EQ (bounce->startTick, 384);
    // The start comes from the block and the end from the audio clip, so the range is the union of
    // both and includes the gap between them.
    EXPECT_EQ (bounce->endTick, audioEnd);
    EXPECT_GT (audioEnd, 3 * 384);

    area.setAuditionEngine (nullptr);
    // An audio clip is selected here, so the empty answer comes from the missing engine and not
    // from an empty selection.
    area.setSelection ({Item::makeAudioClip (0, audio)}, Item::makeAudioClip (0, audio));
    EXPECT_EQ (area.computeBounceSelection(), std::nullopt) << "no engine";
}

namespace
{
/** The window's drag container around the area; its drags are recorded, not started. */
struct DragWindow final : juce::Component, juce::DragAndDropContainer
{
};

struct StartedDrag
{
    juce::var description;
    juce::Image image;
};

juce::Point<float> at (int x, int y)
{
    return {static_cast<float> (x), static_cast<float> (y)};
}
} // namespace

TEST_F (TimelineTrackAreaDragOut, OneAudioClipGoesAsItselfAnythingElseAsABounceLabelledByItsCount)
{
    const auto block = placeOnePadSequence (engine, 0);
    const auto audio = addAudioClipOnNewTrack (384, 48000);
    const auto instrument = addInstrumentTrack();
    const auto midiA = engine.getArrangement().addMidiClip (instrument, 0, 96);
    const auto midiB = engine.getArrangement().addMidiClip (instrument, 768, 96);
    commit();
    const auto audioItem = Item::makeAudioClip (384, audio);
    const auto event = qo::test::makeMouseEvent (area, at (300, 60));
    std::vector<StartedDrag> started;
    // Takes the place of the real drag. The area still builds description and image and marks the
    // drag as running, which is what the checks below read.
    area.outgoingDragStarter = [&started] (juce::DragAndDropContainer&, const juce::var& description,
                                           const juce::Image& image, const juce::MouseEvent&) {
        started.push_back ({description, image});
    };

    // Has to come before the window exists: the container is looked for among the area's parents,
    // and here it has none.
    EXPECT_FALSE (area.startSelectionDrag (audioItem, event)) << "no drag container around the area";

    DragWindow window;
    window.setBounds (area.getBounds());
    window.addAndMakeVisible (area);
    // The container is there now, so it is the empty item that is refused.
    EXPECT_FALSE (area.startSelectionDrag (Item{}, event));

    // An unselected clip pressed: it alone is selected and dragged as itself.
    area.setSelection ({Item::makeMidiClip (0, midiA)}, Item::makeMidiClip (0, midiA));
    ASSERT_TRUE (area.startSelectionDrag (audioItem, event));
    EXPECT_TRUE (area.isOutgoingDragRunning());
    ASSERT_EQ (area.getSelection().getItems().size(), 1u);
    EXPECT_TRUE (area.getSelection().getItems()[0].isSameItem (audioItem));
    ASSERT_EQ (started.size(), 1u);
    // Decoding the description the way a drop target would shows that the clip's id and label
    // survive the trip through juce::var.
    const auto clipDrag = qo::desktop::timelineAudioClipDragFromDescription (started[0].description);
    ASSERT_TRUE (clipDrag.has_value());
    EXPECT_EQ (clipDrag->audioClipId, audio);
    EXPECT_EQ (clipDrag->label, area.getArrangementIndex().getAudioClipName (audio));
    EXPECT_EQ (started[0].image.getWidth(), 180);
    EXPECT_EQ (started[0].image.getHeight(), 44);

    // A block alone: "BOUNCE"; three clips: "BOUNCE 3 CLIPS" over the range they span.
    area.setSelection ({Item::makeSequenceBlock (block)}, Item::makeSequenceBlock (block));
    ASSERT_TRUE (area.startSelectionDrag (Item::makeSequenceBlock (block), event));
    const auto blockDrag = qo::desktop::timelineBounceDragFromDescription (started.back().description);
    ASSERT_TRUE (blockDrag.has_value());
    EXPECT_EQ (blockDrag->label, "BOUNCE");
    EXPECT_EQ (blockDrag->sequenceBlockIds, std::vector<std::uint64_t>{block});

    // Listed neither by time nor by kind, so the ordered ids and the range below can't simply
    // follow the order of selection.
    const std::vector<Item> three{Item::makeMidiClip (768, midiB), audioItem, Item::makeMidiClip (0, midiA)};
    area.setSelection (three, three[0]);
    ASSERT_TRUE (area.startSelectionDrag (three[0], event));
    const auto bounce = qo::desktop::timelineBounceDragFromDescription (started.back().description);
    ASSERT_TRUE (bounce.has_value());
    EXPECT_EQ (bounce->label, "BOUNCE 3 CLIPS");
    // The ids come out ascending whatever order they were selected in; min and max spare the test
    // from assuming which clip got the lower id.
    EXPECT_EQ (bounce->midiClipIds, (std::vector<std::uint64_t>{std::min (midiA, midiB), std::max (midiA, midiB)}));
    EXPECT_EQ (bounce->audioClipIds, std::vector<std::uint64_t>{audio});
    EXPECT_EQ (bounce->startTick, 0);
    // midiB ends at 768 + 96 = 864. The audio clip starts earlier, at 384, but may reach further,
    // so the later of the two ends counts.
    EXPECT_EQ (bounce->endTick, std::max<Tick> (768 + 96, area.getItemTickRange (audioItem)->second));
    EXPECT_EQ (area.getSelection().getItems().size(), 3u) << "a selected pressed item keeps the selection";

    // The area belongs to the fixture and outlives this local window, so it is taken out before
    // the window goes.
    window.removeChildComponent (&area);
}

TEST_F (TimelineTrackAreaDragOut, AClipWhoseStretchRunsIsNotDraggedAndSaysSo)
{
    const auto audio = addAudioClipOnNewTrack (0, 48000);
    DragWindow window;
    window.addAndMakeVisible (area);
    int started = 0;
    area.outgoingDragStarter = [&started] (auto&, auto&, auto&, auto&) { ++started; };
    juce::StringArray messages;
    area.onAudioImportFailed = [&messages] (const juce::String& message) { messages.add (message); };

    // Stands in for a running stretch: the refusal depends on the pending mark alone, and no job
    // has to run.
    area.setAudioClipJobPending (audio, true);
    EXPECT_FALSE (
        area.startSelectionDrag (Item::makeAudioClip (0, audio), qo::test::makeMouseEvent (area, at (240, 60))));
    EXPECT_EQ (messages, juce::StringArray ("TIMESTRETCH IS STILL RUNNING FOR THIS CLIP."));
    EXPECT_EQ (started, 0);
    EXPECT_FALSE (area.isOutgoingDragRunning());

    // Once the job is done, a SHIFT drag of 8 px from the clip starts the drag out.
    area.setAudioClipJobPending (audio, false);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // x 240 lies 20 px into the lanes, about tick 87 at 88 px a bar, and so inside the clip that
    // starts at 0; y 60 is 18 px below the lanes' top.
    qo::test::pressAt (area, at (240, 60), shift);
    qo::test::dragAt (area, at (240, 60), at (248, 60), shift);
    EXPECT_EQ (started, 1);
    EXPECT_TRUE (area.isOutgoingDragRunning());
    qo::test::releaseAt (area, at (248, 60), shift, at (240, 60));
    // Releasing the mouse clears the running state, although the replaced starter never began a
    // real drag.
    EXPECT_FALSE (area.isOutgoingDragRunning());

    window.removeChildComponent (&area);
}

TEST_F (TimelineTrackAreaDragOut, TheDragImageIsAFramedBoxWithTheLabelOverTwentyBars)
{
    const auto image = area.createClipDragImage ("BOUNCE 4 CLIPS");
    // The pixel positions below rest on this size, so a wrong one ends the test here.
    ASSERT_EQ (image.getWidth(), 180);
    ASSERT_EQ (image.getHeight(), 44);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "outside the rounded box";
    EXPECT_GT (image.getPixelAt (90, 40).getAlpha(), 200) << "inside the box";

    // Bar 0 (height 8) stands at x 10..13 from y 27; between bars 0 and 1 there is box only.
    const auto bar = image.getPixelAt (11, 30);
    // x 11 falls inside bar 0 and x 16 to the right of it. y 30 lies within the bar's 27 to 35, so
    // the two pixels differ only if the bar is drawn.
    const auto gap = image.getPixelAt (16, 30);
    EXPECT_NE (bar, gap);
    // y 38 is below the bar's foot at 35. The same colour there and at y 30 means that nothing is
    // painted between the bars.
    EXPECT_EQ (gap, image.getPixelAt (16, 38)) << "the gap is the box's own fill";
}
