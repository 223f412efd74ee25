#pragma once

#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui::sequencer
{

/**
    The piano roll's playhead line, a child covering the roll's grid that
    lets clicks through. A move repaints only the strip the line leaves and
    the strip it enters (`repaintPlayheadOverlay`, 1 px line, 5 px margin),
    so the notes under it are not redrawn at display rate. The roll owns one
    and feeds it; it repaints it when the theme changes. Message thread.
*/
class PianoRollPlayheadOverlay : public juce::Component
{
public:
    static constexpr int lineWidth = 1;
    static constexpr int repaintMargin = 5;

    explicit PianoRollPlayheadOverlay (ThemeSettings& theme);

    /** Stores x (relative to the overlay's left edge) and the flag only when one of them changed,
        then repaints the old and the new strip. */
    void setPlayhead (double x, bool visible);

    double getPlayheadX() const noexcept { return playheadX; }
    bool isPlayheadVisible() const noexcept { return playheadVisible; }

    /** A 1-px line from top to bottom in primaryText when visible and 0 <= x <= width. */
    void paint (juce::Graphics& g) override;

private:
    ThemeSettings& theme;
    double playheadX = 0.0;
    bool playheadVisible = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollPlayheadOverlay)
};

} // namespace qo::ui::sequencer
