#pragma once

#include "desktop/settings/SettingsModalPanels.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** Seconds as "MM:SS": rounded to whole seconds (negative counts as 0), minutes and seconds
    each padded to two digits; minutes above 99 keep all their digits. Pure. */
juce::String formatRenderDuration (double seconds);

/** Where the progress card draws within its overlay's bounds (x, y, w, h): the card
    min(430, w - 36) x 188 centred; the texts from (card + 22, card top + 18), m = max(0, c - 44)
    wide: RENDERING (28 high), the status (22 high, 28 below), the bar track 64 below (16 high)
    and its fill inset 2, the percentage right-aligned p = min(m, 70) wide and the times left of
    it, both 92 below. Pure. */
struct RenderProgressCardLayout
{
    juce::Rectangle<int> card, title, status, barTrack, barFill, percentage, times;
};

RenderProgressCardLayout computeRenderProgressCardLayout (juce::Rectangle<int> bounds, double fraction);

/** done / total clamped to 0..1; 0 when total is below 1. Pure. */
double renderProgressFraction (int done, int total) noexcept;
/** The fraction as a rounded whole percentage and "%". Pure. */
juce::String renderProgressPercentText (double fraction);
/** "ELAPSED 00:10", and while the fraction lies strictly between 0.02 and 0.98
    "   ETA " and the time the same pace still needs. Pure. */
juce::String renderProgressTimesText (double elapsedSeconds, double fraction);

/**
    The card over the settings modal's panel while a song render runs: RENDERING, the step
    under way, a bar with its percentage, the elapsed time and, once the pace is known, the
    time left. The render flow changes what it shows (`start`, `setProgress`) and hides it; it
    repaints itself at 4 Hz while shown so the times move.

    Message thread only; the theme outlives it. `nowMilliseconds` is the clock the times are
    read from (a test's own; `juce::Time::getMillisecondCounterHiRes` by default).
*/
class RenderProgressOverlay final : public SettingsModalPanel, private ui::ThemeListener, private juce::Timer
{
public:
    static constexpr const char* preparingText = "Preparing render";
    static constexpr int repaintHz = 4;

    explicit RenderProgressOverlay (ui::ThemeSettings& theme, std::function<double()> nowMilliseconds = {});
    ~RenderProgressOverlay() override;

    bool isAvailable() const override { return true; }
    /** Hides it and stops its repaints. */
    void closePanel() override;

    /** A render of `total` files begins now: nothing done, "Preparing render"; shown in front
        with its repaints running. */
    void start (int total);
    /** total = max(1, total), done clamped to 0..total; a non-empty text becomes the status. */
    void setProgress (int done, int total, const juce::String& text);

    const juce::String& getStatusText() const noexcept { return statusText; }
    int getDoneCount() const noexcept { return doneCount; }
    int getTotalCount() const noexcept { return totalCount; }
    /** The times line as painted now. */
    juce::String getTimesText() const;

    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }
    void timerCallback() override { repaint(); }

    ui::ThemeSettings& theme;
    std::function<double()> now;
    juce::String statusText{preparingText};
    int doneCount = 0;
    int totalCount = 1;
    double startTimeMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (RenderProgressOverlay)
};

} // namespace qo::desktop
