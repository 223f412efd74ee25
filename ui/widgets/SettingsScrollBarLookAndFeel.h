#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{

class ThemeSettings;

/**
    The scroll bars of the settings pages' lists: a faint rounded track in
    `border` and an `accent` thumb, stronger when hovered and pressed. Only
    the scroll bar's drawing differs from JUCE's V4 look (its width of 8
    included). Set on the lists' vertical scroll bars and taken off them
    before it goes. Message thread only; the theme outlives it.
*/
class SettingsScrollBarLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    explicit SettingsScrollBarLookAndFeel (const ThemeSettings& theme);

    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;

private:
    const ThemeSettings& theme;
};

} // namespace qo::ui
