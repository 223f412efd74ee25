#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{

class ThemeSettings;

/**
    Draws the program's thin scroll bars in theme colours: a faint track and a
    rounded accent thumb, no buttons. Colours are read at every paint, so a
    palette change shows at the next repaint. Set it on a scroll bar and take it
    off before this goes. Message thread.
*/
class SettingsScrollBarLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    explicit SettingsScrollBarLookAndFeel (const ThemeSettings& theme);

    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getScrollbarButtonSize (juce::ScrollBar&) override { return 0; }
    bool areScrollbarButtonsVisible() override { return false; }
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override { return 16; }

private:
    const ThemeSettings& theme;
};

} // namespace qo::ui
