#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::desktop
{

/**
    The bold "X" at the right end of a modal's title row: primary text, halfway
    to the accent under the mouse, the accent while pressed, with a pointing
    hand. It repaints when the theme changes. Message thread.
*/
class OverlayCloseButton final : public juce::Button, private ui::ThemeListener
{
public:
    OverlayCloseButton (ui::ThemeSettings& theme, const juce::String& name);
    ~OverlayCloseButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;

    JUCE_DECLARE_NON_COPYABLE (OverlayCloseButton)
};

} // namespace qo::desktop
