#pragma once

#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::desktop
{

/**
    The SEQUENCE page's playhead: a line across the lane area, over the page's
    other children, that lets every click through. It keeps the line's x
    (pixels from its left edge) and whether it shows; a change repaints only
    the strips the line leaves and enters (line width 4, margin 5).
    Message thread only; the theme outlives it.
*/
class DesktopSequencePlayheadOverlay final : public juce::Component
{
public:
    static constexpr int lineWidth = 4;
    static constexpr int repaintMargin = 5;

    explicit DesktopSequencePlayheadOverlay (ui::ThemeSettings& theme);

    /** Nothing when neither the visibility nor (for a shown line) the x changed. */
    void setPlayhead (double x, bool visible);

    double getPlayheadX() const noexcept { return playheadX; }
    bool isPlayheadVisible() const noexcept { return playheadVisible; }

    void paint (juce::Graphics& g) override;

private:
    ui::ThemeSettings& theme;
    double playheadX = 0.0;
    bool playheadVisible = false;
};

} // namespace qo::desktop
