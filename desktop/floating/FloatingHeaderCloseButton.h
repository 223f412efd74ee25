#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The cross in the header of a window floating over the player (keyboard,
    metronome): named "Close" with the tooltip "Close" and the pointing-hand
    cursor, an 11 x 11 px cross of two 1.55 px lines in `primaryText`, mixed
    0.18 toward `accent` under the pointer and a further 0.28 while pressed.
    Message thread only; the theme outlives it.
*/
class FloatingHeaderCloseButton final : public juce::Button, private ui::ThemeListener
{
public:
    explicit FloatingHeaderCloseButton (ui::ThemeSettings& theme);
    ~FloatingHeaderCloseButton() override;

private:
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;

    JUCE_DECLARE_NON_COPYABLE (FloatingHeaderCloseButton)
};

} // namespace qo::desktop
