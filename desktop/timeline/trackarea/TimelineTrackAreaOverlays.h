#pragma once

#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::desktop
{

/** A child of the track area that paints through the callback its owner installs and lets
    every mouse event through to the track area below. Message thread. */
class TimelinePaintCallbackOverlay : public juce::Component
{
public:
    TimelinePaintCallbackOverlay() { setInterceptsMouseClicks (false, false); }

    /** Gets the graphics context and the overlay's local bounds. */
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> onPaint;

    void paint (juce::Graphics& g) override
    {
        if (onPaint != nullptr)
            onPaint (g, getLocalBounds());
    }
};

/** The track meters' column at the right of the track list (painted by the track headers). */
class TimelineSidebarMeterOverlay final : public TimelinePaintCallbackOverlay
{
};

/** The drag and gesture feedback above the lanes (drop placement, split line, marquee). */
class DesktopTimelineInteractionOverlays final : public TimelinePaintCallbackOverlay
{
};

/**
    The moving song playhead: a line over the band and the lanes that lets
    every click through. It keeps the line's x (pixels from its own left edge)
    and whether it shows; a change repaints only the strips the line leaves
    and enters. Message thread only; the theme outlives it.
*/
class TimelineSongPlayheadOverlay final : public juce::Component
{
public:
    static constexpr int lineWidth = 4;
    static constexpr int repaintMargin = 3;

    explicit TimelineSongPlayheadOverlay (const ui::ThemeSettings& theme);

    /** Shows the line at x: repaints its old and new strips when it was hidden or moved. */
    void showPlayhead (double x);
    /** Repaints the line's strip when it showed, then hides it. */
    void hidePlayhead();

    double getPlayheadX() const noexcept { return playheadX; }
    bool isPlayheadVisible() const noexcept { return playheadVisible; }

    void paint (juce::Graphics& g) override;

private:
    const ui::ThemeSettings& theme;
    double playheadX = 0.0;
    bool playheadVisible = false;
};

} // namespace qo::desktop
