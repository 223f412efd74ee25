#include "desktop/timeline/headers/TimelineHeaderPainter.h"

#include "tests/desktop/timeline/support/TimelineImageProbes.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

// A row's meter drawn into an image and probed: the lit part of each bar from its bottom.

using qo::ui::ThemeColourRole;

namespace timeline_header_painter_test
{
struct RowMeterPixels : ::testing::Test
{
    /** The meter (0, 0, 22, 36) on black: bars at x 3..9 and 13..19, y 4..32. */
    juce::Image paint (qo::audio::EngineMeterPair levels, bool mono)
    {
        auto image = qo::test::filledImage (22, 36, juce::Colours::black);
        juce::Graphics g (image);
        qo::desktop::paintRowMeter (g, levels, mono, {0, 0, 22, 36}, theme);
        return image;
    }

    /** Lit rows of one pixel column of a bar. */
    int litRows (const juce::Image& image, int x) const
    {
        auto lit = 0;

        for (int y = 4; y < 32; ++y)
            lit += qo::test::colourDistance (image.getPixelAt (x, y), idle (image)) > 20 ? 1 : 0;

        return lit;
    }

    /** The colour of an unlit bar: its top row at a level below 1. */
    static juce::Colour idle (const juce::Image& image) { return image.getPixelAt (5, 4); }

    qo::ui::ThemeSettings theme;
};
} // namespace timeline_header_painter_test

using namespace timeline_header_painter_test;

TEST_F (RowMeterPixels, AQuarterFillsHalfTheBarAndATinyLevelOnePixel)
{
    const auto image = paint ({0.25f, 0.00001f}, false);
    EXPECT_EQ (litRows (image, 5), 14) << "square root scaling: half of 28 px";
    EXPECT_EQ (litRows (image, 15), 1) << "a level above 0 shows at least 1 px";
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (11, 20), juce::Colours::black)) << "the gap";

    const auto silent = paint ({}, false);
    EXPECT_EQ (litRows (silent, 5), 0);
    EXPECT_EQ (litRows (silent, 15), 0);
}

TEST_F (RowMeterPixels, AMonoTrackShowsOneCentredBarAtTheLouderSide)
{
    const auto image = paint ({0.0f, 1.0f}, true);
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (11, 20), image.getPixelAt (11, 6))) << "lit to the top";
    EXPECT_GT (qo::test::colourDistance (image.getPixelAt (11, 20), juce::Colours::black), 20);
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (4, 20), juce::Colours::black)) << "no left bar";
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (18, 20), juce::Colours::black)) << "no right bar";
}
