#include "ui/widgets/SettingsScrollBarLookAndFeel.h"

#include "ui/theme/ThemeSettings.h"

namespace qo::ui
{

SettingsScrollBarLookAndFeel::SettingsScrollBarLookAndFeel (const ThemeSettings& themeToUse)
    : theme (themeToUse)
{
}

void SettingsScrollBarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                                  int height, bool isVertical, int thumbStartPosition, int thumbSize,
                                                  bool isMouseOver, bool isMouseDown)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    const auto thickness = std::max (2.0f, (isVertical ? area.getWidth() : area.getHeight()) - 4.0f);
    const auto track = isVertical ? area.withSizeKeepingCentre (thickness, area.getHeight())
                                  : area.withSizeKeepingCentre (area.getWidth(), thickness);
    g.setColour (theme.getColour (ThemeColourRole::timelineBackground).withAlpha (0.38f));
    g.fillRoundedRectangle (track, thickness / 2.0f);

    if (thumbSize <= 0)
        return;

    const auto thumb =
        isVertical ? track.withY (static_cast<float> (thumbStartPosition)).withHeight (static_cast<float> (thumbSize))
                   : track.withX (static_cast<float> (thumbStartPosition)).withWidth (static_cast<float> (thumbSize));
    g.setColour (theme.getColour (ThemeColourRole::accent)
                     .withAlpha (isMouseDown   ? 0.86f
                                 : isMouseOver ? 0.72f
                                               : 0.58f));
    g.fillRoundedRectangle (thumb, thickness / 2.0f);
}

} // namespace qo::ui
