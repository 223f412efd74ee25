/*
 * The tests paint into small images filled with the theme's background and read pixels back, so
 * they judge the drawn result. Expected colours come from the same theme object that the painters
 * receive, which lets the expectations follow a change of palette.
 */
#include "desktop/timeline/painting/TimelineFramePainter.h"
#include "desktop/timeline/painting/TimelineGridPainter.h"

#include "tests/desktop/timeline/support/TimelineImageProbes.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

// The song playhead line at the edges of its overlay, and the grid's subdivision lines as the
// zoom brings them in.

using qo::ui::ThemeColourRole;

TEST (TimelineFramePainter, ThePlayheadIsDrawnOnBothEdgesButNeverLeftOfTheOverlay)
{
    const qo::ui::ThemeSettings theme;
    const auto background = theme.getColour (ThemeColourRole::timelineBackground);
    const auto line = theme.getColour (ThemeColourRole::primaryText);

    struct Case
    {
        double x;
        int column;
        bool drawn;
    };
    // An x equal to the width still counts as inside and lands in the last column, 100.0 in column
    // 99, while half a pixel beyond either edge draws nothing.
    const Case cases[] = {{0.0, 0, true}, {100.0, 99, true}, {50.0, 50, true}, {-0.5, 0, false}, {100.5, 99, false}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.x);
        auto image = qo::test::filledImage (100, 40, background);
        {
            juce::Graphics g (image);
            qo::desktop::paintSongPlayheadLine (g, 100, 40, test.x, theme);
        }
        EXPECT_EQ (qo::test::inkPixels (image, {test.column, 0, 1, 40}, line, 60) > 0, test.drawn);
        // Comparing the whole image also catches a refused playhead that leaves ink in some other
        // column.
        EXPECT_EQ (qo::test::imagesDiffer (image, qo::test::filledImage (100, 40, background)), test.drawn);
    }
}

TEST (TimelineGridPainter, QuarterLinesAppearAt48PixelsPerBarNotAt47)
{
    const qo::ui::ThemeSettings theme;
    const auto background = theme.getColour (ThemeColourRole::timelineBackground);
    const auto barLine =
        background.overlaidWith (theme.getColour (ThemeColourRole::timelineGridMajor).withAlpha (0.66f));
    const auto beatLine =
        background.overlaidWith (theme.getColour (ThemeColourRole::timelineGridMajor).withAlpha (0.36f));

    // A quarter is 48 / 4 = 12 pixels wide at the limit. At 47 it would be 11.75, which rounds to
    // the same column 12, so the probe looks where the line would fall if it were drawn.
    for (const auto& [pixelsPerBar, quarterX, drawn] : {std::tuple (48, 12, true), std::tuple (47, 12, false)})
    {
        SCOPED_TRACE (pixelsPerBar);
        qo::desktop::TimelineViewState view;
        view.pixelsPerBar = pixelsPerBar;
        auto image = qo::test::filledImage (200, 50, background);
        {
            juce::Graphics g (image);
            qo::desktop::paintTimelineGrid (g, {0, 10, 200, 40}, view, 384, 3, theme);
        }
        EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (0, 20), barLine));
        EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (pixelsPerBar, 20), barLine));
        EXPECT_EQ (qo::test::nearColour (image.getPixelAt (quarterX, 20), beatLine), drawn);
        EXPECT_EQ (image.getPixelAt (quarterX, 5), background) << "nothing outside the lanes";
    }
}
