#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** The settings gear: an eight-toothed outline (inner radius 0.3, outer 0.46 of the smaller
    side, each tooth 20 degrees wide, the first straight up) and a ring of 0.26 of that side
    around the centre, stroked 1.4 px in `colour`. */
void drawGearIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

/**
    The header's gear ("Settings", tooltip "Settings"), which opens the
    settings modal through `onClick`: `navigationInactiveIcon`, toward `accent`
    when hovered, `accent` while pressed, the gear inset 10.5 px.
    Message thread only; the theme outlives it.
*/
class GearSettingsButton final : public juce::Button, private ui::ThemeListener
{
public:
    explicit GearSettingsButton (ui::ThemeSettings& theme);
    ~GearSettingsButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;

    JUCE_DECLARE_NON_COPYABLE (GearSettingsButton)
};

} // namespace qo::desktop
