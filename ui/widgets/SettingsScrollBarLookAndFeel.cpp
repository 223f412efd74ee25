/*
 * Draws a scroll bar as a faint rounded track with an accent thumb over it, more opaque under the
 * mouse and most opaque while pressed.
 */
#include "ui/widgets/SettingsScrollBarLookAndFeel.h"

#include "ui/theme/ThemeSettings.h"

namespace qo::ui
{

SettingsScrollBarLookAndFeel::SettingsScrollBarLookAndFeel (const ThemeSettings& themeToUse)
    : theme (themeToUse)
{
}

void SettingsScrollBarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                                  int height, bool vertical, int thumbStart, int thumbSize,
                                                  bool mouseOver, bool mouseDown)
{
    const auto fx = static_cast<float> (x);
    const auto fy = static_cast<float> (y);
    const auto fw = static_cast<float> (width);
    const auto fh = static_cast<float> (height);
    const auto start = static_cast<float> (thumbStart);
    const auto size = static_cast<float> (thumbSize);

    // A bar too small for a shape draws nothing rather than a rectangle of negative size.
    const auto fill = [&g] (juce::Rectangle<float> area, float corner)
    {
        if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
            g.fillRoundedRectangle (area, corner);
    };

    g.setColour (theme.getColour (ThemeColourRole::border).withMultipliedAlpha (0.24f));
    // Insets are 1.5 px across the bar and 1 px at its ends: a vertical bar of 8 x 100 gets a 5 x
    // 98 track.
    fill (vertical ? juce::Rectangle<float> (fx + 1.5f, fy + 1.0f, fw - 3.0f, fh - 2.0f)
                   : juce::Rectangle<float> (fx + 1.0f, fy + 1.5f, fw - 2.0f, fh - 3.0f),
          2.0f);

    g.setColour (theme.getColour (ThemeColourRole::accent)
                     .withMultipliedAlpha (mouseDown ? 0.96f : (mouseOver ? 0.82f : 0.62f)));
    // The thumb offset counts from the bar's origin: start 20 and size 30 cover 20.5 to 49.5 along
    // the bar. A size of 0 gives a length of -1, which the lambda leaves undrawn.
    fill (vertical ? juce::Rectangle<float> (fx + 1.5f, fy + start + 0.5f, fw - 3.0f, size - 1.0f)
                   : juce::Rectangle<float> (fx + start + 0.5f, fy + 1.5f, size - 1.0f, fh - 3.0f),
          3.0f);
}

} // namespace qo::ui
