#pragma once

#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace qo::ui
{

/**
    The playhead line of the waveform view, in a child of its own that
    covers the view's content area and lets clicks through. Moving the
    playhead repaints two narrow strips of this child (around the old and the
    new line) instead of the waveform under it.

    The waveform view owns one, sets its bounds and feeds it through
    `setPlayhead`; it repaints it when the theme changes. Message thread.
*/
class WaveformPlaybackOverlayComponent : public juce::Component
{
public:
    explicit WaveformPlaybackOverlayComponent (ThemeSettings& theme);

    /**
        Position and window start clamped to 0..1, window end to window
        start..1. Nothing happens when all four are unchanged; otherwise only
        the strips around the old and the new line are repainted.
    */
    void setPlayhead (bool visible, double position, double windowStart, double windowEnd);

    bool isPlayheadVisible() const noexcept { return playheadVisible; }
    double getPosition() const noexcept { return position; }
    double getWindowStart() const noexcept { return windowStart; }
    double getWindowEnd() const noexcept { return windowEnd; }

    /** The line's x, or nothing when no line is drawn (hidden, no width, or outside the window). */
    std::optional<float> getPlayheadX() const noexcept;

    void paint (juce::Graphics& g) override;

private:
    void repaintStripAround (std::optional<float> x);

    ThemeSettings& theme;
    bool playheadVisible = false;
    double position = 0.0;
    double windowStart = 0.0;
    double windowEnd = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformPlaybackOverlayComponent)
};

} // namespace qo::ui
