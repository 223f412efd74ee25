/*
 * Checks drawing and measuring of letter-spaced text, wrapping, and the bar count text. Drawing is
 * judged in two ways: by white pixels on a black image, inside and outside the area given, or by
 * the lines handed to the drawn-text observer. Pixel checks look at whole regions and not at glyph
 * shapes, so they hold for different typefaces.
 */
#include "ui/text/UiText.h"
#include "ui/text/FittedText.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qo::ui;

namespace
{

juce::Image makeBlackImage (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics (image).fillAll (juce::Colours::black);
    return image;
}

// Ignores faint pixels: a brightness of 0.2 or less counts as black. The right and bottom edges
// are exclusive, so neighbouring areas share no pixel.
bool anyLitPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.2f)
                return true;

    return false;
}

} // namespace

TEST (UiText, WidensTextByTheTrackingFactor)
{
    struct Case
    {
        float tracking;
        float scale;
    };

    // Each unit of tracking adds 0.06 to the scale, so 2.5 gives 1 + 0.15 = 1.15. Tracking is held
    // to 0..4, which is why 10 gives the 1.24 of 4 and -2 gives 1.
    const Case cases[]{{1.0f, 1.06f}, {0.0f, 1.0f}, {-2.0f, 1.0f}, {2.5f, 1.15f}, {4.0f, 1.24f}, {10.0f, 1.24f}};

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (spacedTextHorizontalScale (c.tracking), c.scale) << c.tracking;

    const auto font = makeUiFont (14.0f);
    const auto plain = spacedTextWidth (font, "GROUP A", 0.0f);
    EXPECT_GT (plain, 0.0f);
    EXPECT_NEAR (spacedTextWidth (font, "GROUP A", 4.0f), plain * 1.24f, 0.5f);
    EXPECT_GT (spacedTextWidth (font, "A B", 1.0f), spacedTextWidth (font, "AB", 1.0f));
}

TEST (UiText, SpacedTextIsClippedToItsArea)
{
    auto image = makeBlackImage (240, 60);
    const juce::Rectangle<int> area{80, 10, 60, 30};

    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        drawSpacedText (g, "WWWWWWWWWWWWWWWWWWWWWWWWWWWW", area, makeUiFont (20.0f), 1.0f);
    }

    EXPECT_TRUE (anyLitPixel (image, area));
    // These four regions together cover the image outside the area: left of x = 80, right of 140,
    // above 10 and below 40.
    EXPECT_FALSE (anyLitPixel (image, {0, 0, 80, 60}));
    EXPECT_FALSE (anyLitPixel (image, {140, 0, 100, 60}));
    EXPECT_FALSE (anyLitPixel (image, {80, 0, 60, 10}));
    EXPECT_FALSE (anyLitPixel (image, {80, 40, 60, 20}));
}

namespace qo::test::uitext
{
// Static so that `hearLine`, a free function with no state of its own, can reach it. Its contents
// outlast a test, so a test clears it first.
std::vector<std::pair<juce::String, float>>& handedLines()
{
    static std::vector<std::pair<juce::String, float>> lines;
    return lines;
}

void hearLine (const DrawnTextLine& line)
{
    handedLines().push_back ({line.text, line.width});
}
} // namespace qo::test::uitext

TEST (UiText, ALabelTooWideForItsBoxIsFittedNeverCut)
{
    using qo::test::uitext::handedLines;
    auto image = makeBlackImage (300, 40);
    juce::Graphics g (image);
    const auto font = makeUiFont (10.0f, juce::Font::bold);
    const auto full = spacedTextWidth (font, "NO INSTRUMENTS LOADED", 1.0f);
    handedLines().clear();
    setDrawnTextObserver (qo::test::uitext::hearLine);

    // Whole where it fits; smaller where shrinking is enough; shortened with an ellipsis below.
    const auto shrunk = juce::roundToInt (full * 0.9f);
    const auto halved = juce::roundToInt (full * 0.5f);
    // The 2 px on top of the rounded width keep rounding from making the box narrower than the
    // text, which would shrink it.
    drawSpacedTextLeft (g, "NO INSTRUMENTS LOADED", {0, 0, juce::roundToInt (full) + 2, 20}, font, 1.0f);
    drawSpacedTextLeft (g, "NO INSTRUMENTS LOADED", {0, 0, shrunk, 20}, font, 1.0f);
    drawSpacedText (g, "NO INSTRUMENTS LOADED", {0, 0, halved, 20}, font, 1.0f);
    // Removed before the checks, because a failing ASSERT leaves the test at once and the observer
    // would stay installed for later tests.
    setDrawnTextObserver (nullptr);

    ASSERT_EQ (handedLines().size(), 3u);
    EXPECT_EQ (handedLines()[0].first, "NO INSTRUMENTS LOADED");
    EXPECT_FLOAT_EQ (handedLines()[0].second, full);
    EXPECT_EQ (handedLines()[1].first, "NO INSTRUMENTS LOADED");
    EXPECT_LE (handedLines()[1].second, static_cast<float> (shrunk));
    EXPECT_TRUE (handedLines()[2].first.endsWith (fittedTextEllipsis)) << handedLines()[2].first;
    EXPECT_LE (handedLines()[2].second, static_cast<float> (halved));
}

TEST (UiText, LeftVariantStartsAtTheLeftEdge)
{
    auto image = makeBlackImage (300, 40);

    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        drawSpacedTextLeft (g, "HI", {0, 0, 300, 40}, makeUiFont (20.0f), 1.0f);
    }

    EXPECT_TRUE (anyLitPixel (image, {0, 0, 40, 40}));
    EXPECT_FALSE (anyLitPixel (image, {100, 0, 200, 40}));
}

TEST (UiText, WrappedTextJoinsLinesThatFitAndBreaksLinesThatDoNot)
{
    // A line is 16 * 1.5 = 24 px high, and the regions below are cut at 24 and 48 to tell the
    // lines apart.
    const auto font = makeUiFont (16.0f);

    // A line feed between two short words does not force a second line.
    auto joined = makeBlackImage (400, 80);
    {
        juce::Graphics g (joined);
        g.setColour (juce::Colours::white);
        drawWrappedText (g, "HELLO\nTHERE", {0, 0, 400, 80}, font, 1.0f, 1.5f);
    }

    EXPECT_TRUE (anyLitPixel (joined, {0, 0, 400, 24}));
    EXPECT_FALSE (anyLitPixel (joined, {0, 24, 400, 56}));

    // Too narrow for both words: the second word moves to the next 24-pixel line.
    const auto narrowWidth = juce::roundToInt (spacedTextWidth (font, "HELLO", 1.0f)) + 10;
    auto broken = makeBlackImage (400, 80);
    {
        juce::Graphics g (broken);
        g.setColour (juce::Colours::white);
        // The tab and the extra spaces must not take up width or lines: the 10 px to spare beside
        // "HELLO" are too few for "THERE", and below the second line, from y = 48, the image stays
        // black.
        drawWrappedText (g, "  HELLO \t THERE  ", {0, 0, narrowWidth, 80}, font, 1.0f, 1.5f);
    }

    EXPECT_TRUE (anyLitPixel (broken, {0, 0, narrowWidth, 24}));
    EXPECT_TRUE (anyLitPixel (broken, {0, 24, narrowWidth, 24}));
    EXPECT_FALSE (anyLitPixel (broken, {0, 48, 400, 32}));
    EXPECT_FALSE (anyLitPixel (broken, {narrowWidth, 0, 400 - narrowWidth, 80}));
}

TEST (UiText, ABarCountSaysBarForOneAndBarsOtherwise)
{
    // Just 1 takes the singular; 0 takes the plural.
    const std::pair<int, const char*> cases[] = {{1, "1 BAR"}, {2, "2 BARS"}, {0, "0 BARS"}, {64, "64 BARS"}};

    for (const auto& [bars, text] : cases)
        EXPECT_EQ (qo::ui::barCountText (bars), text) << bars;
}
