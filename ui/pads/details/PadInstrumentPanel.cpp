/*
 * Paints a clickable card with an instrument's title and subtitle, each shrunk to fit its width.
 * setTexts stores the cleaned texts and asks for a repaint; paintButton then works out the areas
 * and font sizes afresh, so they follow both the texts and the current size without any cached
 * layout. The card listens to the theme for as long as it lives.
 */
#include "ui/pads/details/PadInstrumentPanel.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace qo::ui
{
namespace
{
    // The largest size from `start` down in steps of 1 at which the text fits the width, but not below `floor`.
    float fittingSize (const juce::String& text, float start, float floor, int width)
    {
        // Measures with the same bold font and 1.0 tracking that paintButton draws with; if the
        // two differed, text could be cut off. Starting at 32, a text that first fits at 27 is
        // measured six times. At the floor the size is returned even if the text is still too
        // wide.
        auto size = start;

        while (size > floor && spacedTextWidth (makeUiFont (size, juce::Font::bold), text, 1.0f) > width)
            size -= 1.0f;

        return size;
    }
} // namespace

PadInstrumentPanel::PadInstrumentPanel (ThemeSettings& themeToUse)
    : juce::Button ("Edit instrument")
    , theme (themeToUse)
{
    setTooltip ("Edit instrument");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

PadInstrumentPanel::~PadInstrumentPanel()
{
    // Without this the theme would keep a pointer to a destroyed listener.
    theme.removeListener (this);
}

void PadInstrumentPanel::setTexts (const juce::String& newTitle, const juce::String& newSubtitle)
{
    auto trimmedTitle = newTitle.trim();
    auto trimmedSubtitle = newSubtitle.trim();

    if (trimmedTitle.isEmpty())
        trimmedTitle = defaultTitle;

    if (trimmedSubtitle.isEmpty())
        trimmedSubtitle = defaultSubtitle;

    // Compared after trimming and filling in defaults, so setting a blank title while the default
    // is showing causes no repaint.
    if (trimmedTitle == title && trimmedSubtitle == subtitle)
        return;

    title = trimmedTitle;
    subtitle = trimmedSubtitle;
    setTooltip ("Edit " + title);
    repaint();
}

// The height is only capped: a 200 by 100 card that is not compact leaves 152 by 64 after the
// insets, and the title gets 152 by 44.
juce::Rectangle<int> PadInstrumentPanel::titleArea() const
{
    const auto compact = isCompact();
    const auto area = getLocalBounds().reduced (compact ? 16 : 24, compact ? 12 : 18);
    return area.withHeight (std::min (area.getHeight(), compact ? 34 : 44));
}

// Inset from the whole card, not from what the title leaves, so changing the title's height does
// not move the subtitle.
juce::Rectangle<int> PadInstrumentPanel::subtitleArea() const
{
    return getLocalBounds().reduced (isCompact() ? 18 : 30);
}

float PadInstrumentPanel::titleFontSize() const
{
    return fittingSize (title, isCompact() ? 24.0f : 32.0f, 12.0f, titleArea().getWidth());
}

float PadInstrumentPanel::subtitleFontSize() const
{
    return fittingSize (subtitle, isCompact() ? 18.0f : 25.0f, 10.0f, subtitleArea().getWidth());
}

void PadInstrumentPanel::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.getColour (ThemeColourRole::accent);
    auto fill = theme.getColour (ThemeColourRole::groupSelectorBackground);

    if (highlighted)
        fill = fill.interpolatedWith (accent, 0.1f);

    // Builds on the hover blend: with both active the accent's share is 1 - 0.9 * 0.82, about 26
    // percent.
    if (down)
        fill = fill.interpolatedWith (accent, 0.18f);

    // Half a pixel is taken off each side because the outline is centred on the card's edge; at
    // full size half of its width would be clipped.
    const auto card = getLocalBounds().toFloat().withSizeKeepingCentre (static_cast<float> (getWidth()) - 1.0f,
                                                                        static_cast<float> (getHeight()) - 1.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (card, 5.0f);
    g.setColour (accent.withAlpha (highlighted ? 0.72f : 0.38f));
    g.drawRoundedRectangle (card, 5.0f, 1.2f);

    g.setColour (theme.getColour (ThemeColourRole::primaryText));
    drawSpacedTextLeft (g, title, titleArea(), makeUiFont (titleFontSize(), juce::Font::bold), 1.0f);

    g.setColour (theme.getColour (ThemeColourRole::secondaryText).withAlpha (highlighted ? 0.72f : 0.52f));
    drawSpacedText (g, subtitle, subtitleArea(), makeUiFont (subtitleFontSize(), juce::Font::bold), 1.0f);
}

void PadInstrumentPanel::themeChanged()
{
    // Colours are read from the theme at each paint, so a repaint is all a change needs.
    repaint();
}

} // namespace qo::ui
