/*
 * Checks the routine that draws single lines of text, through its rule for when a line counts as
 * cut and through the observer that is told of drawn lines. The observer is a free function, so
 * what it hears goes into a static list that the test reads afterwards. `ObservedLines` ties the
 * installation to a scope.
 */
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"

#include <gtest/gtest.h>

#include <vector>

// The one routine that hands lines of text to JUCE: its cut rule is JUCE's own, and an
// observer hears exactly the lines drawn where the clip region lets them show.

using namespace qo::ui;

namespace qo::test::textline
{

struct HeardLine
{
    juce::String text;
    float width;
    juce::Rectangle<float> area;
    bool ellipsis;
};

std::vector<HeardLine>& heardLines()
{
    static std::vector<HeardLine> lines;
    return lines;
}

void hear (const DrawnTextLine& line)
{
    heardLines().push_back ({line.text, line.width, line.area, line.useEllipsis});
}

/** Installs `hear` for one test and removes it after. */
struct ObservedLines
{
    // The list outlives each test, so it is emptied before the observer goes in. The destructor
    // leaves the contents alone, and the last check below still reads them after removal.
    ObservedLines()
    {
        heardLines().clear();
        setDrawnTextObserver (hear);
    }

    ~ObservedLines() { setDrawnTextObserver (nullptr); }
};

} // namespace qo::test::textline

using namespace qo::test::textline;

TEST (TextLine, ALineIsCutExactlyWhereJuceDropsItsGlyphs)
{
    const auto font = makeUiFont (11.0f, juce::Font::bold).withHorizontalScale (1.06f);
    const juce::String text ("ADD STEREO TRACK");
    const auto width = font.getStringWidthFloat (text);

    // The widths lie closely on both sides of one pixel below the full width, where a rule that
    // merely compared the two widths could part from JUCE. The ellipsis is off, so dropped glyphs
    // show as a lower glyph count.
    for (const auto areaWidth :
         {width + 5.0f, width + 0.5f, width - 0.5f, width - 0.9f, width - 1.1f, width - 20.0f, width * 0.5f})
    {
        juce::GlyphArrangement arrangement;
        arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, areaWidth, false);
        const auto juceCuts = arrangement.getNumGlyphs() < text.length();
        EXPECT_EQ (isTextLineCut (width, areaWidth), juceCuts) << width << " px in " << areaWidth;
    }
}

TEST (TextLine, TheObserverHearsTheLinesDrawnWhereTheClipLetsThemShow)
{
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    const auto font = makeUiFont (11.0f, juce::Font::bold);
    g.setFont (font);
    const juce::Rectangle<int> box (10, 10, 30, 14);

    drawTextLine (g, "UNHEARD", box, juce::Justification::centredLeft);

    {
        ObservedLines observed;
        drawTextLine (g, "NO INSTRUMENTS LOADED", box, juce::Justification::centredLeft);
        drawTextLine (g, "", box, juce::Justification::centredLeft);
        drawTextLine (g, "OFF", box.toFloat(), juce::Justification::centred, true);

        {
            // The box ends at x = 40 and the clip starts at 100, so nothing can show. The saved
            // state restores the clip at the end of the block; otherwise the last line would go
            // unheard because of the clip and prove nothing about the removed observer.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (100, 0, 100, 40);
            drawTextLine (g, "HIDDEN", box, juce::Justification::centredLeft);
        }

        ASSERT_EQ (heardLines().size(), 2u) << "an empty line and one outside the clip are not drawn";
        EXPECT_EQ (heardLines()[0].text, "NO INSTRUMENTS LOADED");
        // The width heard is that of the full text, not of the 30 px box.
        EXPECT_FLOAT_EQ (heardLines()[0].width, font.getStringWidthFloat ("NO INSTRUMENTS LOADED"));
        EXPECT_EQ (heardLines()[0].area, box.toFloat());
        EXPECT_FALSE (heardLines()[0].ellipsis);
        EXPECT_EQ (heardLines()[1].text, "OFF");
        EXPECT_TRUE (heardLines()[1].ellipsis);
    }

    drawTextLine (g, "UNHEARD", box, juce::Justification::centredLeft);
    EXPECT_EQ (heardLines().size(), 2u) << "the observer removed hears nothing more";
}
