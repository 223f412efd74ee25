/*
 * Turns a render's progress and a clock into the text and geometry of a card, and paints that card
 * over the panel below. The overlay stores a done count, a total, a status and a start time, and
 * works out the bar, percentage and times from them at each paint. A run goes through `start`,
 * then `setProgress` as work advances, then `closePanel`; between progress calls the timer
 * repaints, so the clock alone moves the times line.
 */
#include "desktop/render/RenderProgressOverlay.h"

#include "desktop/settings/SettingsText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

// Rounding comes before the split into minutes and seconds, so the seconds part stays within 0 to
// 59: 59.6 becomes 60 and reads 01:00. An infinite or NaN input reads 00:00.
juce::String formatRenderDuration (double seconds)
{
    const auto whole = std::isfinite (seconds) ? std::max<long long> (0, std::llround (seconds)) : 0LL;
    return juce::String (whole / 60).paddedLeft ('0', 2) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

// An 800 wide overlay gives a 430 wide card, m = 386, a 70 wide percentage and 316 for the times.
// Narrow bounds bring the widths down to 0, not below it.
RenderProgressCardLayout computeRenderProgressCardLayout (juce::Rectangle<int> bounds, double fraction)
{
    RenderProgressCardLayout layout;
    const auto cardWidth = std::max (0, std::min (430, bounds.getWidth() - 36));
    layout.card = {bounds.getX() + (bounds.getWidth() - cardWidth) / 2, bounds.getY() + (bounds.getHeight() - 188) / 2,
                   cardWidth, 188};

    const auto left = layout.card.getX() + 22;
    const auto top = layout.card.getY() + 18;
    const auto width = std::max (0, cardWidth - 44);
    const auto percentWidth = std::min (width, 70);

    layout.title = {left, top, width, 28};
    layout.status = {left, top + 28, width, 22};
    layout.barTrack = {left, top + 64, width, 16};
    // The fill is cut to whole pixels: at m = 386 the inset leaves 382, so 0.5 gives 191 and 0.001
    // gives 0.
    layout.barFill = {
        left + 2, top + 66,
        static_cast<int> (static_cast<double> (std::max (0, width - 4)) * std::clamp (fraction, 0.0, 1.0)), 12};
    layout.percentage = {left + width - percentWidth, top + 92, percentWidth, 22};
    layout.times = {left, top + 92, width - percentWidth, 22};
    return layout;
}

double renderProgressFraction (int done, int total) noexcept
{
    if (total < 1)
        return 0.0;

    return std::clamp (static_cast<double> (done) / static_cast<double> (total), 0.0, 1.0);
}

juce::String renderProgressPercentText (double fraction)
{
    return juce::String (std::llround (std::clamp (fraction, 0.0, 1.0) * 100.0)) + "%";
}

// The estimate assumes a steady pace: 10 s at 0.25 means 40 s in total, so ETA 00:30. The lower
// bound also keeps a fraction of 0 out of the division.
juce::String renderProgressTimesText (double elapsedSeconds, double fraction)
{
    auto text = "ELAPSED " + formatRenderDuration (elapsedSeconds);

    // Too little done says nothing of the pace; nearly all done leaves nothing worth guessing.
    if (fraction > 0.02 && fraction < 0.98)
        text << "   ETA " << formatRenderDuration (elapsedSeconds / fraction - elapsedSeconds);

    return text;
}

//==============================================================================
RenderProgressOverlay::RenderProgressOverlay (ui::ThemeSettings& themeToUse, std::function<double()> nowMilliseconds)
    : theme (themeToUse)
    , now (nowMilliseconds != nullptr
               ? std::move (nowMilliseconds)
               : std::function<double()> ([] { return juce::Time::getMillisecondCounterHiRes(); }))
{
    theme.addListener (this);
    setVisible (false);
}

RenderProgressOverlay::~RenderProgressOverlay()
{
    stopTimer();
    theme.removeListener (this);
}

void RenderProgressOverlay::closePanel()
{
    stopTimer();
    setVisible (false);
}

// Resets what an earlier run left before the panel opens. The elapsed time counts from here;
// `setProgress` does not restart it.
void RenderProgressOverlay::start (int total)
{
    doneCount = 0;
    totalCount = std::max (1, total);
    statusText = preparingText;
    startTimeMs = now();
    openPanel();
    startTimerHz (repaintHz);
    repaint();
}

void RenderProgressOverlay::setProgress (int done, int total, const juce::String& text)
{
    // The total comes first because the done count is clamped against it: 7 of 5 is kept as 5 of
    // 5.
    totalCount = std::max (1, total);
    doneCount = std::clamp (done, 0, totalCount);

    if (text.isNotEmpty())
        statusText = text;

    repaint();
}

juce::String RenderProgressOverlay::getTimesText() const
{
    return renderProgressTimesText ((now() - startTimeMs) / 1000.0, renderProgressFraction (doneCount, totalCount));
}

void RenderProgressOverlay::paint (juce::Graphics& g)
{
    const auto fraction = renderProgressFraction (doneCount, totalCount);
    const auto layout = computeRenderProgressCardLayout (getLocalBounds(), fraction);

    g.fillAll (theme.getColour (ui::ThemeColourRole::appBackground).withAlpha (0.86f));

    const auto card = layout.card.toFloat();
    g.setColour (theme.getColour (ui::ThemeColourRole::modalBackground));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::modalBorder));
    g.drawRoundedRectangle (card, 8.0f, 1.0f);

    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    drawSettingsTextLeft (g, "RENDERING", layout.title, ui::makeUiFont (16.0f, juce::Font::bold));
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    drawSettingsTextLeft (g, statusText.toUpperCase(), layout.status, ui::makeUiFont (11.0f, juce::Font::bold));

    const auto track = layout.barTrack.toFloat();
    g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBackground));
    g.fillRoundedRectangle (track, 5.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBorder));
    g.drawRoundedRectangle (track, 5.0f, 1.0f);

    if (! layout.barFill.isEmpty())
    {
        g.setColour (theme.getColour (ui::ThemeColourRole::accent).withAlpha (0.86f));
        g.fillRoundedRectangle (layout.barFill.toFloat(), 4.0f);
    }

    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    drawSettingsTextRight (g, renderProgressPercentText (fraction), layout.percentage,
                           ui::makeUiFont (12.0f, juce::Font::bold));
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    drawSettingsTextLeft (g, getTimesText(), layout.times, ui::makeUiFont (10.5f));
}

} // namespace qo::desktop
