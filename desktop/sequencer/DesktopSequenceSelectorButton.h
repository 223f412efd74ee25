#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::desktop
{

/**
    The SEQUENCE page's selector: shows the current sequence number and opens
    or closes the popup with the SEQUENCE and BARS steppers. Hovered or
    pressed it lays a rounded highlight under the number, which is drawn in
    the accent colour; its tooltip is a `juce::Button`'s own. Message thread only; the theme
    outlives it.
*/
class DesktopSequenceSelectorButton final : public juce::Button, private ui::ThemeListener
{
public:
    explicit DesktopSequenceSelectorButton (ui::ThemeSettings& theme);
    ~DesktopSequenceSelectorButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
};

} // namespace qo::desktop
