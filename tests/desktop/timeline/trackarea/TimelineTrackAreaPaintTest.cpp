#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"

#include "desktop/timeline/painting/TimelineTrackHeaderPainter.h"
#include "tests/desktop/timeline/support/TimelineImageProbes.h"
#include "tests/support/ColourMatch.h"

// What the track area paints lies where its hit tests find it: each clip's body inside the
// bounds its item has, on its own row as the rows scroll, only inside the lanes and wherever the
// graphics clip reaches; each row's title beside it in the track list.

using Item = qo::desktop::SelectedTimelineItem;
using qo::ui::ThemeColourRole;

namespace timeline_track_area_paint_test
{
struct TimelineTrackAreaPaint : qo::test::TimelineTrackAreaFixture
{
    /** A pattern clip on group A's row (bar 2), a MIDI clip on the instrument track (bar 3) and
        an audio clip on the audio track (bar 4), each one bar long, on rows of 64, 88 and 88 px:
        taller than the lanes with the space below them, so the rows scroll. */
    TimelineTrackAreaPaint()
    {
        const auto pattern = placePattern (0, {0, 1}, 384);
        const auto instrument = addInstrumentTrack();
        addAudioTrack();
        auto& arrangement = engine.getArrangement();
        const auto midi = arrangement.addMidiClip (instrument, 768, 384);

        qo::sequencer::ArrangementAudioAsset asset;
        asset.audioAssetId = 1;
        asset.sourceLengthSamples = 96000;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        asset.asset.assetId = "paint-take";
        asset.asset.packageRelativeAssetPath = "assets/paint-take.wav";
        EXPECT_TRUE (arrangement.addAudioAsset (asset));
        const auto audio = arrangement.addAudioClip (area.getRows().back().audioLaneId, 1, 1152, 384, 0, 96000);
        commit();
        area.setRowHeightScale (2.0f);

        items = {Item::makePatternClip (0, pattern, 384), Item::makeMidiClip (768, midi),
                 Item::makeAudioClip (1152, audio)};
    }

    /** The area painted into a fresh image through a graphics clip. */
    juce::Image paintThrough (juce::Rectangle<int> clip)
    {
        auto image = qo::test::filledImage (1000, 400, juce::Colours::magenta);
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        area.paint (g);
        return image;
    }

    juce::Colour lanesFill() const { return theme.getColour (ThemeColourRole::timelineBackground); }

    std::vector<Item> items;
};
} // namespace timeline_track_area_paint_test

using namespace timeline_track_area_paint_test;

TEST_F (TimelineTrackAreaPaint, EachClipIsPaintedInsideItsBoundsOnItsRowAsTheRowsScroll)
{
    ASSERT_EQ (area.getRows().size(), 3u);
    const auto lanes = area.getLanesViewport();
    const auto corner = area.getRegions().corner;
    juce::Image cornerUnscrolled;

    for (const auto scrollY : {0, 50})
    {
        SCOPED_TRACE ("scrolled " + std::to_string (scrollY));
        view.scrollY = scrollY;
        area.updateScrollLimits();
        ASSERT_EQ (view.scrollY, scrollY);
        const auto image = paintThrough (area.getLocalBounds());

        for (const auto& item : items)
        {
            SCOPED_TRACE (item.kind);
            const auto bounds = area.getItemBounds (item);
            ASSERT_TRUE (bounds.has_value());
            const auto shown = bounds->getIntersection (lanes);
            ASSERT_FALSE (shown.isEmpty());

            // The body at its centre; the row's own fill 2 px above the box.
            const auto centre = shown.getCentre();
            EXPECT_GT (qo::test::colourDistance (image.getPixelAt (centre.x, centre.y), lanesFill()), 8);

            if (bounds->getY() - 2 >= lanes.getY())
                EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (centre.x, bounds->getY() - 2), lanesFill()));
            else
                EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (centre.x, 21), lanesFill()))
                    << "a clip scrolled under the band is cut at the lanes' top";
        }

        // Each title where its row shows in the track list, and none above it.
        const auto body = area.getRegions().trackListBody;
        auto top = body.getY() - scrollY;

        for (const auto& row : area.getRows())
        {
            const auto title = qo::desktop::trackHeaderTitleBounds (row, {0, top, body.getWidth(), row.height});
            const auto ink = theme.getColour (row.kind == qo::desktop::TimelineRowKind::groupHeader
                                                  ? ThemeColourRole::timelineGroupText
                                                  : ThemeColourRole::accent);
            top += row.height;

            if (body.contains (title))
            {
                EXPECT_GT (qo::test::inkPixels (image, title, ink, 40), 0) << row.title;
            }
        }

        // The corner shows its "SEQUENCES" label and nothing of the rows scrolled under it.
        EXPECT_GT (qo::test::inkPixels (image, corner, theme.getColour (ThemeColourRole::timelineGroupText), 40), 0);

        if (cornerUnscrolled.isNull())
            cornerUnscrolled = image.getClippedImage (corner).createCopy();
        else
            EXPECT_FALSE (qo::test::imagesDiffer (image.getClippedImage (corner).createCopy(), cornerUnscrolled));
    }
}

TEST_F (TimelineTrackAreaPaint, APartialRepaintDrawsWhatItsClipReaches)
{
    const auto lanes = area.getLanesViewport();
    const auto audio = area.getItemBounds (items[2]);
    const auto pattern = area.getItemBounds (items[0]);
    ASSERT_TRUE (audio.has_value() && pattern.has_value());

    // The audio track's row alone: its clip and its title, not the group's clip above.
    const auto audioRow = area.findRowAt (audio->getCentre());
    ASSERT_TRUE (audioRow.has_value());
    auto image = paintThrough (audioRow->bounds.withLeft (0));
    EXPECT_GT (qo::test::colourDistance (image.getPixelAt (audio->getCentreX(), audio->getCentreY()), lanesFill()), 8);
    EXPECT_GT (qo::test::inkPixels (image, audioRow->bounds.withLeft (0).withWidth (lanes.getX()),
                                    theme.getColour (ThemeColourRole::accent), 40),
               0);
    EXPECT_EQ (image.getPixelAt (pattern->getCentreX(), pattern->getCentreY()), juce::Colours::magenta);

    // A 40 px strip across every row, as the playhead repaints: the clip under it only.
    image = paintThrough ({audio->getCentreX() - 20, 0, 40, 400});
    EXPECT_GT (qo::test::colourDistance (image.getPixelAt (audio->getCentreX(), audio->getCentreY()), lanesFill()), 8);
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (audio->getCentreX(), pattern->getCentreY()), lanesFill()));
}
