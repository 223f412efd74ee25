/*
 * Tests the close button by what it paints: the button is rendered into an image and the pixels of
 * its "X" are examined. One test compares the ink colour with the theme for the idle, hovered and
 * pressed states. The other looks at which pixel columns are inked in a button too narrow for the
 * glyph. Both run with the two label fits, which must agree on colour but differ in how they treat
 * the narrow width.
 */
#include "desktop/overlays/OverlayCloseButton.h"

#include "tests/support/ColourMatch.h"
#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using qo::desktop::OverlayCloseButton;
using qo::ui::ThemeColourRole;

namespace
{
/** The most opaque pixel of the button drawn over nothing: the ink of its "X". */
juce::Colour inkOf (OverlayCloseButton& button)
{
    const auto image = button.createComponentSnapshot (button.getLocalBounds());
    // Starts fully transparent, so a button that draws nothing yields alpha 0 and fails the
    // caller's opacity check.
    juce::Colour ink;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > ink.getAlpha())
                ink = image.getPixelAt (x, y);

    return ink;
}
} // namespace

TEST (OverlayCloseButton, InkIsPrimaryTextHalfwayToTheAccentUnderTheMouseAndTheAccentWhilePressedForBothFits)
{
    qo::ui::ThemeSettings theme;
    const auto primary = theme.getColour (ThemeColourRole::primaryText);
    const auto accent = theme.getColour (ThemeColourRole::accent);

    enum class Pointer
    {
        away,
        over,
        pressing
    };

    struct Case
    {
        Pointer pointer;
        juce::Colour ink;
    };

    for (const auto fit : {OverlayCloseButton::LabelFit::ellipsis, OverlayCloseButton::LabelFit::shrink})
    {
        // The hover colour lies 45 percent of the way from the primary text colour to the accent.
        for (const auto& c :
             {Case{Pointer::away, primary}, Case{Pointer::over, primary.interpolatedWith (accent, 0.45f)},
              Case{Pointer::pressing, accent}})
        {
            // A fresh button for each case keeps hover and press state from leaking into the next
            // one.
            OverlayCloseButton button (theme, "Close", fit);
            button.setBounds (0, 0, 40, 40);
            button.setVisible (true);

            // The pressing case passes through here too: the pointer enters first and then
            // presses, so the accent has to win over the hover mix.
            if (c.pointer != Pointer::away)
                qo::test::hover (button);

            if (c.pointer == Pointer::pressing)
                qo::test::pressAt (button, qo::test::centreOf (button));

            const auto ink = inkOf (button);
            // Full opacity matters for the colour check below, since a half-covered edge pixel
            // would not carry the plain ink colour.
            EXPECT_EQ (ink.getAlpha(), 255) << "an X is drawn";
            EXPECT_TRUE (qo::test::nearColour (ink, c.ink))
                << static_cast<int> (fit) << " " << static_cast<int> (c.pointer) << ": " << ink.toDisplayString (true);
        }
    }
}

TEST (OverlayCloseButton, ShrinkingFitsTheWholeXInsideANarrowButtonWhereTheUnfittedOneIsCutAtBothEdges)
{
    qo::ui::ThemeSettings theme;

    /** Which of the button's columns hold ink of the "X". */
    const auto inkedColumns = [&theme] (OverlayCloseButton::LabelFit fit)
    {
        OverlayCloseButton button (theme, "Close", fit);
        button.setBounds (0, 0, 11, 40);
        const auto image = button.createComponentSnapshot (button.getLocalBounds());
        std::vector<bool> inked (static_cast<size_t> (image.getWidth()), false);

        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                inked[static_cast<size_t> (x)] =
                    inked[static_cast<size_t> (x)] || image.getPixelAt (x, y).getAlpha() > 96;

        return inked;
    };

    // An 18 px bold "X" is wider than 11 px.
    const auto shrunk = inkedColumns (OverlayCloseButton::LabelFit::shrink);
    EXPECT_FALSE (shrunk.front());
    EXPECT_FALSE (shrunk.back());
    // With both edge columns clear, at most 9 of the 11 can be inked. Requiring 6 rules out a fit
    // that passes by shrinking the mark to almost nothing.
    EXPECT_GE (std::count (shrunk.begin(), shrunk.end(), true), 6) << "still a full-size mark";

    const auto unfitted = inkedColumns (OverlayCloseButton::LabelFit::ellipsis);
    EXPECT_TRUE (unfitted.front() && unfitted.back()) << "the glyph runs past both edges";
}
