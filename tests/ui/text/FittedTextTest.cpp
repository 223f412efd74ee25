/*
 * Checks how text is made to fit a width or an area. A line is shrunk down to a share of its font
 * height, here 0.76, and then loses its end to an ellipsis; a label may also break at a space onto
 * two lines. The expected widths are measured with the same font and spacing functions as the
 * results, so the cases do not depend on pixel sizes of one typeface.
 */
#include "ui/text/FittedText.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <gtest/gtest.h>

// Fitted labels shrink first, then end with an ellipsis, and never show part of a number.

using namespace qo::ui;

namespace
{
// Measures bold text at tracking 1, the spacing the fitted results are measured with. Passing 11 *
// 0.76 as the height gives the width at the shrink limit, which is where shortening begins.
float widthOf (const juce::String& text, float height = 11.0f)
{
    return spacedTextWidth (makeUiFont (height, juce::Font::bold), text, 1.0f);
}
} // namespace

TEST (FittedText, ShrinksWithinItsLimitThenShortensWithoutCuttingANumber)
{
    const auto font = makeUiFont (11.0f, juce::Font::bold);
    const auto e = fittedTextEllipsis;

    // The third width has room for "VEL 10" at the limit, but that would read as another value, so
    // the whole number goes. "120.5" likewise goes as one piece, while "SUS4" may lose its digit
    // because "SU" is no number. When even the ellipsis is too wide the result is empty.
    const struct
    {
        const char* text;
        float width;
        juce::String shown;
        bool smallerFont;
    } cases[] = {
        {"VEL 102", widthOf ("VEL 102") + 2.0f, "VEL 102", false},
        {"VEL 102", widthOf ("VEL 102") * 0.85f, "VEL 102", true},
        {"VEL 102", widthOf ("VEL 10", 11.0f * 0.76f) + 1.0f, "VEL" + e, true},
        {"C3 SUS4", widthOf ("C3 SU" + e, 11.0f * 0.76f) + 0.5f, "C3 SU" + e, true},
        {"TEMPO 120.5", widthOf ("TEMPO 120.", 11.0f * 0.76f) + 1.0f, "TEMPO" + e, true},
        {"drumloop", widthOf ("drum", 11.0f * 0.76f) + widthOf (e, 11.0f * 0.76f) + 0.5f, "drum" + e, true},
        {"12", widthOf (e, 11.0f * 0.76f) + 0.5f, e, true},
        {"VEL 102", 1.0f, "", true},
        {"", 10.0f, "", false},
    };

    for (const auto& c : cases)
    {
        const auto line = fitTextToWidth (font, c.text, c.width, 0.76f);
        EXPECT_EQ (line.text, c.shown) << c.text << " in " << c.width;
        EXPECT_EQ (line.shortened, line.text != c.text) << c.text;
        EXPECT_EQ (line.font.getHeight() < font.getHeight(), c.smallerFont) << c.text << " in " << c.width;
        EXPECT_GT (line.font.getHeight(), font.getHeight() * 0.76f - 0.5f) << "one step past the limit at most";

        if (line.text.isNotEmpty())
        {
            EXPECT_LE (spacedTextWidth (line.font, line.text, 1.0f), std::max (c.width, 0.0f)) << c.text;
        }
    }
}

TEST (FittedText, ADrawnLineStaysInsideItsArea)
{
    // The area covers columns 10 to 69, so 9 and 70 are the first columns outside it; 0 and 119
    // are the image's own edges.
    juce::Image image (juce::Image::RGB, 120, 20, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    drawFittedLine (g, "A VERY LONG SAMPLE NAME THAT RUNS ON", {10, 0, 60, 20}, makeUiFont (13.0f, juce::Font::bold),
                    0.76f, juce::Justification::centredLeft);

    for (int y = 0; y < 20; ++y)
        for (int x : {0, 9, 70, 119})
            EXPECT_LT (image.getPixelAt (x, y).getBrightness(), 0.2f) << x << "," << y;
}

TEST (FittedText, ALabelTooWideForOneLineBreaksAtASpaceOntoTwoWholeLines)
{
    const auto font = makeUiFont (10.0f, juce::Font::bold);
    // 7.6 is 10 * 0.76, the smallest height. The width holds one "SUS2" at that size, so "C3 SUS2"
    // cannot stay on one line however far it shrinks.
    const auto width = spacedTextWidth (font.withHeight (7.6f), "SUS2", 1.0f) + 1.0f;

    // Two lines at 7.6 need 15.2 px of height, so 12 px forces the ellipsis. The last text has
    // four words, and wherever it is broken once, one line still holds two or more words including
    // a "SUS".
    const struct
    {
        const char* text;
        float height;
        juce::StringArray lines;
        bool shortened;
    } cases[] = {
        {"C3", 40.0f, {"C3"}, false},                              // fits one line: unchanged
        {"C3 SUS2", 40.0f, {"C3", "SUS2"}, false},                 // one space: "C3" over "SUS2"
        {"C3 SUS4", 40.0f, {"C3", "SUS4"}, false},                 // told apart from SUS2
        {"C3 SUS4", 12.0f, {"C3 SUS4"}, true},                     // no room for two lines: ellipsis
        {"SUSPENDED4", 40.0f, {"SUSPENDED4"}, true},               // no space to break at
        {"C3 SUS4 SUS2 SUS4", 40.0f, {"C3 SUS4 SUS2 SUS4"}, true}, // two lines are not enough
    };

    for (const auto& c : cases)
    {
        const auto label = fitLabelToArea (font, c.text, {0.0f, 0.0f, width, c.height}, 0.76f);
        EXPECT_EQ (label.shortened, c.shortened) << c.text << " in " << c.height;

        if (c.shortened)
        {
            EXPECT_TRUE (label.text.endsWith (fittedTextEllipsis)) << c.text;
            // A shortened label stays on a single line, even in an area tall enough for two.
            EXPECT_EQ (label.lines, juce::StringArray (label.text)) << c.text;
            continue;
        }

        EXPECT_EQ (label.text, c.text);
        EXPECT_EQ (label.lines, c.lines) << c.text;
        EXPECT_LE (label.font.getHeight() * static_cast<float> (label.lines.size()), c.height) << c.text;
        EXPECT_GT (label.font.getHeight(), 7.6f - 0.5f) << "one step past the limit at most: " << c.text;

        for (const auto& line : label.lines)
            EXPECT_LE (spacedTextWidth (label.font, line, 1.0f), width) << line;
    }
}
