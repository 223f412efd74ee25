/*
 * Draws the workspace's page and utility glyphs, the bar background and the icon tiles from JUCE
 * vector calls, keeping no state between calls. The glyph functions set the colour once on the
 * graphics context, and the small helpers then draw with whatever colour is current. Shapes are
 * mostly fractions of the given square, while line widths and corner radii are fixed pixels. The
 * tile painter gets its glyph as a callback, so it only decides the glyph's square and colour.
 */
#include "desktop/chrome/WorkspacePageGlyphs.h"

#include "ui/text/FittedText.h"
#include "ui/text/UiFont.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    juce::PathStrokeType roundedStroke (float width)
    {
        return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
    }

    void line (juce::Graphics& g, float x1, float y1, float x2, float y2, float width)
    {
        g.drawLine (x1, y1, x2, y2, width);
    }

    void dot (juce::Graphics& g, float cx, float cy, float diameter)
    {
        g.fillEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter);
    }

    void drawPiano (juce::Graphics& g, float X, float Y, float W, float H)
    {
        const juce::Rectangle<float> keys (X, Y + 0.16f * H, W, 0.68f * H);
        g.drawRoundedRectangle (keys, 2.0f, 1.2f);

        // Three dividers make four white keys.
        for (const auto fraction : {0.25f, 0.5f, 0.75f})
            line (g, X + W * fraction, keys.getY(), X + W * fraction, keys.getBottom(), 1.0f);

        // Black keys sit on the first and third dividers only. Taking off 0.065 W, half the key's
        // 0.13 W width, centres each one: with W = 18 they are 2.34 wide around 4.5 and 13.5.
        for (const auto fraction : {0.25f, 0.75f})
            g.fillRect (X + W * fraction - 0.065f * W, keys.getY(), 0.13f * W, keys.getHeight() * 0.56f);
    }
} // namespace

void drawWorkspacePageIcon (juce::Graphics& g, int page, juce::Rectangle<float> square, juce::Colour colour)
{
    // Must come before the cast: the default branch of the switch would otherwise draw the browser
    // window for an unknown value.
    if (! isKnownPage (page))
        return;

    g.setColour (colour);
    const auto X = square.getX() + 1.0f;
    const auto Y = square.getY() + 1.0f;
    // A 1 px margin on each side, so a 20 px square leaves W = 18. The clamp keeps a square under
    // 2 px from giving a negative size.
    const auto W = std::max (square.getWidth() - 2.0f, 0.0f);
    const auto H = std::max (square.getHeight() - 2.0f, 0.0f);
    const auto cx = X + W / 2.0f;
    const auto cy = Y + H / 2.0f;

    switch (static_cast<Page> (page))
    {
    case Page::pads:
        // Both axes scale with W, so the cells stay square. Cells of 0.4 W at a step of 0.56 W
        // leave a gap of 0.16 W and span -0.48 W to +0.48 W around the centre.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                g.fillRoundedRectangle (cx - 0.48f * W + 0.56f * W * static_cast<float> (column),
                                        cy - 0.48f * W + 0.56f * W * static_cast<float> (row), 0.4f * W, 0.4f * W,
                                        2.2f);
        break;

    case Page::steps:
    {
        const float heights[] = {0.5f, 0.9f, 0.62f, 1.0f};

        for (int k = 0; k < 4; ++k)
        {
            // The bars share a bottom edge at cy + 0.39 H, which centres the tallest one (0.78 H)
            // vertically. Subtracting 1.5 from k puts the bar centres at -0.39, -0.13, 0.13 and
            // 0.39 W from the middle.
            const auto height = 0.78f * H * heights[k];
            const auto centre = cx + (static_cast<float> (k) - 1.5f) * 0.26f * W;
            g.fillRoundedRectangle (centre - 0.065f * W, cy + 0.39f * H - height, 0.13f * W, height, 1.4f);
        }
        break;
    }

    case Page::piano:
        drawPiano (g, X, Y, W, H);
        break;

    case Page::sequence:
        for (int row = -1; row <= 1; ++row)
        {
            const auto lineY = cy + 0.27f * H * static_cast<float> (row);
            line (g, X + 2.0f, lineY, X + W - 2.0f, lineY, 1.2f);
            // The middle block starts later, at 0.42 W rather than 0.22 W, so it ends at 0.78 W
            // against 0.58 W for the others. Its 6 px height is centred on the line.
            g.fillRoundedRectangle (X + (row == 0 ? 0.42f : 0.22f) * W, lineY - 3.0f, 0.36f * W, 6.0f, 2.0f);
        }
        break;

    case Page::pool:
        for (int row = 0; row < 3; ++row)
        {
            // Rows fall at 0.22, 0.50 and 0.78 of the height. The dot's centre is its 1.8 px
            // radius from X, so its edge touches X.
            const auto rowY = Y + (0.22f + 0.28f * static_cast<float> (row)) * H;
            dot (g, X + 1.8f, rowY, 3.6f);
            line (g, X + 7.0f, rowY, X + W, rowY, 1.4f);
        }
        break;

    case Page::mixer:
    {
        const float knobs[] = {0.34f, 0.62f, 0.46f};

        for (int fader = 0; fader < 3; ++fader)
        {
            const auto faderX = cx + 0.3f * W * static_cast<float> (fader - 1);
            line (g, faderX, Y + 1.0f, faderX, Y + H - 1.0f, 1.3f);
            // Knob positions are measured from the top, so 0.34 is the highest of the three.
            dot (g, faderX, Y + knobs[fader] * H, 6.0f);
        }
        break;
    }

    case Page::live:
    {
        juce::Path wave;

        // Nine points an eighth of the width apart. The angle runs from 0 to 7.36 radians, a
        // little over one full turn; the sine is subtracted because y grows downwards, so the
        // first hump rises.
        for (int i = 0; i <= 8; ++i)
        {
            const juce::Point<float> point (X + 0.125f * static_cast<float> (i) * W,
                                            cy - std::sin (0.92f * static_cast<float> (i)) * 0.32f * H);
            if (i == 0)
                wave.startNewSubPath (point);
            else
                wave.lineTo (point);
        }

        g.strokePath (wave, roundedStroke (1.5f));
        break;
    }

    case Page::browser:
    default:
    {
        const juce::Rectangle<float> window (X + 1.0f, Y + 2.0f, std::max (W - 2.0f, 0.0f), std::max (H - 4.0f, 0.0f));
        g.drawRoundedRectangle (window, 2.0f, 1.2f);
        const auto titleHeight = 0.28f * window.getHeight();
        line (g, window.getX(), window.getY() + titleHeight, window.getRight(), window.getY() + titleHeight, 1.1f);
        dot (g, window.getX() + 3.0f, window.getY() + titleHeight / 2.0f, 3.4f);
        dot (g, window.getX() + 9.0f, window.getY() + titleHeight / 2.0f, 3.4f);
        break;
    }
    }
}

void drawWorkspaceUtilityIcon (juce::Graphics& g, int kind, juce::Rectangle<float> square, juce::Colour colour)
{
    // Handled before the inset below, because the page glyph sets the colour and takes its own
    // margin from the full square.
    if (kind == 0)
    {
        drawWorkspacePageIcon (g, static_cast<int> (Page::piano), square, colour);
        return;
    }

    g.setColour (colour);
    const auto inner = square.reduced (kind == 2 ? 2.2f : 2.0f);
    const auto X = inner.getX();
    const auto Y = inner.getY();
    const auto W = inner.getWidth();
    const auto H = inner.getHeight();
    const auto cx = inner.getCentreX();
    const auto cy = inner.getCentreY();

    // A kind outside 0 to 3 matches no branch here and draws nothing.
    if (kind == 1)
    {
        g.drawEllipse (inner, 1.35f);
        dot (g, cx, cy, 4.4f);
        line (g, cx, cy, cx, Y + 3.0f, 1.35f);
        line (g, cx, cy, X + W - 3.0f, cy, 1.35f);
        // The base line lies 1 px below the ellipse, still inside the square because of the 2 px
        // inset.
        line (g, X + 0.2f * W, Y + H + 1.0f, X + 0.8f * W, Y + H + 1.0f, 1.2f);
    }
    else if (kind == 2)
    {
        g.drawEllipse (inner, 1.35f);
        line (g, cx, cy, cx, Y + 0.28f * H, 1.35f);
        line (g, cx, cy, X + 0.3f * W, cy, 1.35f);
        // The path is left open after its third point, so the arrow head shows two strokes, not a
        // closed triangle.
        juce::Path arrow;
        arrow.startNewSubPath (X + 0.22f * W, Y + 0.38f * H);
        arrow.lineTo (X + 0.08f * W, Y + 0.38f * H);
        arrow.lineTo (X + 0.15f * W, Y + 0.24f * H);
        g.strokePath (arrow, roundedStroke (1.45f));
    }
    else if (kind == 3)
    {
        g.drawEllipse (inner, 1.4f);
        const auto r = 0.22f * W;
        const auto v = 0.2f * H;
        // The 2.2 px floor keeps the dots visible at small sizes: a 20 px square gives W = 16,
        // where 0.12 W would be only 1.92.
        const auto diameter = std::max (0.12f * W, 2.2f);
        dot (g, cx - r, cy - v, diameter);
        dot (g, cx + r, cy - v, diameter);
        dot (g, cx - 0.72f * r, cy + v, diameter);
        dot (g, cx, cy + 1.32f * v, diameter);
        dot (g, cx + 0.72f * r, cy + v, diameter);
        line (g, cx - 1.55f * r, Y + 0.3f * H, cx + 1.55f * r, Y + 0.3f * H, 1.1f);
    }
}

void paintWorkspaceBarBackground (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> bounds)
{
    g.setColour (theme.getColour (ui::ThemeColourRole::desktopTransportFooterBackground));
    g.fillRect (bounds);
    g.setColour (theme.getColour (ui::ThemeColourRole::desktopTransportFooterBorder));
    // Drawn after the background, which would otherwise cover it; bounds of zero height get no
    // line.
    g.fillRect (bounds.withHeight (std::min (1, bounds.getHeight())));
}

void paintWorkspaceTile (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> bounds, bool lit,
                         bool isMouseOver, bool isButtonDown, const WorkspaceTileLook& look,
                         const std::function<void (juce::Rectangle<float>, juce::Colour)>& drawGlyph,
                         const juce::String& label)
{
    const auto x = static_cast<float> (bounds.getX());
    const auto y = static_cast<float> (bounds.getY());
    const auto w = static_cast<float> (bounds.getWidth());
    const auto h = static_cast<float> (bounds.getHeight());

    // A lit tile gets no fill. When hovered and pressed at once, the stronger press tint wins.
    if (! lit && (isMouseOver || isButtonDown))
    {
        g.setColour (
            theme.getColour (ui::ThemeColourRole::navigationItemBackground)
                .interpolatedWith (theme.getColour (ui::ThemeColourRole::accent), isButtonDown ? 0.14f : 0.07f));
        g.fillRoundedRectangle (x + 3.0f, y + 4.0f, std::max (w - 6.0f, 0.0f), std::max (h - 8.0f, 0.0f), 6.0f);
    }

    const auto side = look.iconSide;
    // The callback must not be empty, as calling an empty std::function throws. In a 60 by 52 tile
    // a 20 px icon lands at 20, 11 and ends at 31, above a label that starts at 36.
    drawGlyph ({x + (w - side) / 2.0f, y + (h - side) / 2.0f - 5.0f, side, side},
               theme.getColour (lit ? ui::ThemeColourRole::navigationSelectedIcon
                                    : ui::ThemeColourRole::navigationInactiveIcon));

    const juce::Rectangle<int> labelArea (bounds.getX() + 1, bounds.getY() + look.labelTop,
                                          std::max (bounds.getWidth() - 2, 0),
                                          std::max (bounds.getHeight() - look.labelTop, 0));

    // A tile no taller than labelTop has no room for text and shows its glyph alone.
    if (labelArea.isEmpty())
        return;

    // Restores the caller's clip region on return, so the label's clip does not affect later
    // drawing.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (labelArea);
    g.setColour (theme.getColour (lit ? ui::ThemeColourRole::navigationSelectedText
                                      : ui::ThemeColourRole::navigationInactiveText));
    // A narrow tile shrinks a long name ("METRONOME") rather than cutting it.
    ui::drawFittedLine (g, label, labelArea, ui::makeUiFont (look.fontHeight, juce::Font::bold), 0.76f,
                        juce::Justification::centred);
}

} // namespace qo::desktop
