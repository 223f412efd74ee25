/*
 * Paints clips into images and samples single pixels or counts text-coloured ones, comparing them
 * with colours computed by the same blending steps. The fixture keeps one clip and one name; a
 * test may change them first, then paintClip sets position, length and mute state and returns a
 * new image. At one pixel per tick, tick numbers can be read directly as x positions. Bounds, gain
 * text, the placeholder and the visible rectangle are tested by calling their functions directly.
 */
#include "desktop/timeline/painting/AudioClipPainter.h"

#include "tests/desktop/timeline/support/TimelineImageProbes.h"
#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

// One audio clip painted into a software image with the default theme: its body, the muted
// look, the badges and the placeholder words, probed where the drawing rules put them.

using qo::desktop::AudioClipDisplaySpan;
using qo::ui::ThemeColourRole;

namespace audio_clip_painter_test
{
struct AudioClipPainting : ::testing::Test
{
    AudioClipPainting() { view.pixelsPerBar = 384; } // one pixel per tick

    /** The clip from tick `start`, `length` ticks long, on a row `rowHeight` high at the top. */
    juce::Image paintClip (qo::sequencer::Tick start, qo::sequencer::Tick length, int rowHeight, bool muted,
                           std::optional<float> gain = std::nullopt, bool selected = false)
    {
        // Only these four clip fields are overwritten on each call. Anything else a test sets on
        // the clip, such as its fades, stays in place for the painting.
        clip.timelineStartTick = start;
        clip.timelineLengthTicks = length;
        clip.sourceLengthSamples = 1000;
        clip.muted = muted;

        qo::desktop::AudioClipPaint paint;
        paint.lanes = {0, 0, 400, 200};
        paint.row = {0, 0, 400, rowHeight};
        paint.clip = &clip;
        paint.span = AudioClipDisplaySpan::ofClip (clip);
        paint.name = name;
        paint.selected = selected;
        paint.trackColour = colour (ThemeColourRole::accent);
        // An empty optional means that no gain drag is running, so no gain badge is drawn.
        paint.gainDragDb = gain;

        auto image = qo::test::filledImage (400, 200, background());
        juce::Graphics g (image);
        qo::desktop::drawAudioClip (g, view, 384, theme, paint, nullptr);
        return image;
    }

    juce::Colour colour (ThemeColourRole role) const { return theme.getColour (role); }
    juce::Colour background() const { return colour (ThemeColourRole::timelineBackground); }

    qo::ui::ThemeSettings theme;
    qo::desktop::TimelineViewState view;
    qo::sequencer::AudioClip clip;
    juce::String name = "TAKE";
};
} // namespace audio_clip_painter_test

using namespace audio_clip_painter_test;

TEST_F (AudioClipPainting, TheBodyIsTheTrackColourAtAFifthAndAMutedOneIsVeiled)
{
    const auto accent = colour (ThemeColourRole::accent);
    const auto plain = paintClip (10, 100, 60, false);
    // The pixel (60, 45) lies inside the clip, which spans x 10 to 110 and y 4 to 56, and well
    // below the name, so only the body colour is there.
    EXPECT_TRUE (qo::test::nearColour (plain.getPixelAt (60, 45), background().overlaidWith (accent.withAlpha (0.2f))))
        << plain.getPixelAt (60, 45).toString();

    // The muted look has three steps: the colour moves 58 % towards the background, is laid on at
    // 0.1, then is covered by background at 0.36. About 0.42 * 0.1 * 0.64 = 2.7 % of the accent
    // remains, against 20 % for a plain clip.
    const auto blended = accent.interpolatedWith (background(), 0.58f);
    const auto muted = paintClip (10, 100, 60, true);
    const auto expected =
        background().overlaidWith (blended.withAlpha (0.1f)).overlaidWith (background().withAlpha (0.36f));
    EXPECT_TRUE (qo::test::nearColour (muted.getPixelAt (60, 45), expected)) << muted.getPixelAt (60, 45).toString();

    // The outline: the clip colour at 0.92 on the left edge's pixel column.
    EXPECT_TRUE (qo::test::nearColour (
        plain.getPixelAt (10, 30),
        background().overlaidWith (accent.withAlpha (0.2f)).overlaidWith (accent.withAlpha (0.92f)), 8));
}

TEST_F (AudioClipPainting, TheMuteBadgeNeedsMoreThan21PixelsAndTheNameMoreThan54)
{
    const auto text = colour (ThemeColourRole::primaryText);

    // The two widths sit on either side of the limit, so a change from "more than" to "at least"
    // would fail one of them.
    for (const auto& [width, badge] : {std::pair (22, true), std::pair (21, false)})
    {
        SCOPED_TRACE (width);
        const auto image = paintClip (100, width, 60, true);
        // The badge ends 4 px before the clip's right edge: for a width of 22 it covers x 104 to
        // 118. It is probed 2 px inside its border, so only the letter counts.
        const juce::Rectangle<int> box (100 + width - 18, 4 + 3, 14, 13);
        EXPECT_EQ (qo::test::inkPixels (image, box.reduced (2), text, 40) > 0, badge);
    }

    // The area ends at x 57, inside both the 55 px clip (to 65) and the 54 px clip (to 64).
    // Missing ink therefore comes from the width rule, not from text cut off at the edge.
    const juce::Rectangle<int> nameArea (17, 5, 40, 12);
    EXPECT_GT (qo::test::inkPixels (paintClip (10, 55, 60, false), nameArea, text, 40), 0);
    EXPECT_EQ (qo::test::inkPixels (paintClip (10, 54, 60, false), nameArea, text, 40), 0);
}

TEST_F (AudioClipPainting, AShortClipIsTenPixelsWideAndALowRowShowsNoClip)
{
    const auto bounds = qo::desktop::audioClipBounds (view, 384, {0, 0, 400, 200}, {0, 20, 400, 44},
                                                      AudioClipDisplaySpan::ofClip (
                                                          []
                                                          {
                                                              qo::sequencer::AudioClip shortClip;
                                                              shortClip.timelineStartTick = 30;
                                                              // Two ticks would be 2 px wide; the bounds are
                                                              // widened to 10 px while the start stays at x 30.
                                                              shortClip.timelineLengthTicks = 2;
                                                              return shortClip;
                                                          }()));
    // The clip is inset 4 px from the top and bottom of its row: y 20 + 4 = 24 and height 44 - 8 =
    // 36.
    EXPECT_EQ (bounds, juce::Rectangle<int> (30, 24, 10, 36));

    const auto empty = qo::test::filledImage (400, 200, background());
    // The same inset leaves 5 px of a 13 px row, where nothing is drawn, and 6 px of a 14 px row,
    // where the clip appears.
    EXPECT_FALSE (qo::test::imagesDiffer (paintClip (10, 100, 13, false), empty)) << "a 13 px row leaves 5 px";
    EXPECT_TRUE (qo::test::imagesDiffer (paintClip (10, 100, 14, false), empty));
}

TEST_F (AudioClipPainting, TheGainBadgeShowsTheGainToATenth)
{
    struct Case
    {
        float gain;
        const char* text;
    };
    // The gain is rounded to a tenth before the sign and decimals are chosen: 2.96 becomes 3.0 and
    // loses its decimal, and -0.04 becomes 0 and loses its minus.
    const Case cases[] = {{0.04f, "0 dB"},    {-0.04f, "0 dB"}, {2.96f, "+3 dB"},   {2.94f, "+2.9 dB"},
                          {-4.5f, "-4.5 dB"}, {3.0f, "+3 dB"},  {-12.0f, "-12 dB"}, {24.0f, "+24 dB"}};

    for (const auto& test : cases)
        EXPECT_EQ (qo::desktop::gainBadgeText (test.gain), test.text) << test.gain;

    const auto text = colour (ThemeColourRole::primaryText);
    const auto withBadge = paintClip (10, 100, 60, false, 2.96f);
    // The probe starts at y 20, below the name row, so the clip's name cannot be counted as badge
    // text.
    EXPECT_GT (qo::test::inkPixels (withBadge, {25, 20, 70, 20}, text, 40), 0) << "drawn while a gain drag runs";
    EXPECT_EQ (qo::test::inkPixels (paintClip (10, 27, 60, false, 2.96f), {10, 20, 27, 20}, text, 40), 0)
        << "not on a clip 27 px wide";
}

TEST_F (AudioClipPainting, ThePlaceholderNamesTheWaveformsStateWhereItFits)
{
    struct Case
    {
        int status, width;
        bool word;
    };
    // The last two cases are wide enough for a word, so their status alone keeps it away. Status 3
    // appears at 42 and 41 px to fix the width limit.
    const Case cases[] = {{1, 42, true},  {4, 42, true},   {3, 42, true},
                          {3, 41, false}, {0, 100, false}, {2, 100, false}};
    const auto clipColour = colour (ThemeColourRole::accent);

    for (const auto& test : cases)
    {
        SCOPED_TRACE ("status " + std::to_string (test.status) + " width " + std::to_string (test.width));
        auto image = qo::test::filledImage (200, 60, background());
        {
            juce::Graphics g (image);
            qo::desktop::drawAudioClipPlaceholder (g, {10, 10, test.width, 30}, clipColour, test.status, theme);
        }
        // Anything but the background off the centre line's row is the word.
        auto wordPixels = 0;

        // The line runs through the middle at y 10 + 30 / 2 = 25. Skipping that row keeps it from
        // being counted as part of the word.
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 10 + test.width; ++x)
                if (y != 25 && qo::test::colourDistance (image.getPixelAt (x, y), background()) > 30)
                    ++wordPixels;

        EXPECT_EQ (wordPixels > 0, test.word);
        EXPECT_TRUE (
            qo::test::nearColour (image.getPixelAt (12, 25), background().overlaidWith (clipColour.withAlpha (0.3f))))
            << "the centre line";
    }
}

TEST_F (AudioClipPainting, FadesDrawTheirHandlesAtTheFadeEnds)
{
    clip.fadeInTicks = 20;
    clip.fadeOutTicks = 30;
    // The name would be drawn over x 17 to 57 near the top, which includes the handle probed at
    // (33, 8), so it is removed.
    name = {};
    const auto image = paintClip (10, 200, 60, false);
    // Content from x 13 to 207, top at y 8: handles at 33 and 177.
    const auto handleFill = colour (ThemeColourRole::accent).withAlpha (0.98f);
    // 13 + 20 = 33 for the fade in, and 207 - 30 = 177 for the fade out. The expected colour
    // ignores the clip body under the handle, which shows through at only 2 %; the tolerance of 12
    // covers it.
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (33, 8), background().overlaidWith (handleFill), 12))
        << image.getPixelAt (33, 8).toString();
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (177, 8), background().overlaidWith (handleFill), 12))
        << image.getPixelAt (177, 8).toString();
}

TEST (AudioClipVisibleDrawRect, TheWaveformMayShowWhereClipContentAndGraphicsClipMeet)
{
    auto image = qo::test::filledImage (400, 200, juce::Colours::black);
    juce::Graphics g (image);
    // Drawing is limited to x 100 to 300, which lets the cases below be cut by the graphics clip
    // as well as by the clip's own bounds.
    g.reduceClipRegion (100, 0, 200, 200);

    struct Case
    {
        const char* what;
        juce::Rectangle<float> clipBounds, content, expected;
    };
    // In the second case the content runs from 53 to 147 and the graphics clip starts at 100,
    // leaving 47 px. In the third the clip ends at 170, so content starting at 150 keeps 20 px.
    const Case cases[] = {
        {"inside everything", {120, 10, 50, 30}, {123, 14, 44, 22}, {123, 14, 44, 22}},
        {"cut by the graphics clip", {50, 10, 100, 30}, {53, 14, 94, 22}, {100, 14, 47, 22}},
        {"content past the clip's end", {120, 10, 50, 30}, {150, 14, 80, 22}, {150, 14, 20, 22}},
        {"touching: no size, same place", {120, 10, 50, 30}, {170, 14, 10, 22}, {170, 14, 0, 22}},
        {"apart: the empty rectangle at the origin", {120, 10, 50, 30}, {200, 14, 10, 22}, {}},
        {"left of the graphics clip", {10, 10, 50, 30}, {13, 14, 44, 22}, {}},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        EXPECT_EQ (qo::desktop::visibleDrawRect (g, test.clipBounds, test.content), test.expected);
    }
}
