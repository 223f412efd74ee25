/*
 * Draws the sequence page's playhead line and, when it moves, passes its old and new positions on
 * so that just those strips are repainted.
 */
#include "desktop/sequencer/DesktopSequencePlayheadOverlay.h"

#include "desktop/sequencer/PlayheadOverlayRepaint.h"

namespace qo::desktop
{

DesktopSequencePlayheadOverlay::DesktopSequencePlayheadOverlay (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setInterceptsMouseClicks (false, false);
}

void DesktopSequencePlayheadOverlay::setPlayhead (double x, bool visible)
{
    // A changed x does not count while the line stays hidden.
    if (visible == playheadVisible && (! visible || x == playheadX))
        return;

    // Taken before the fields change, since the old strip must be erased; a hidden line has none.
    const auto before = playheadVisible ? std::optional<double> (playheadX) : std::nullopt;
    playheadVisible = visible;

    if (visible)
        playheadX = x;

    repaintPlayheadOverlay (*this, before, visible ? std::optional<double> (x) : std::nullopt, lineWidth,
                            repaintMargin);
}

void DesktopSequencePlayheadOverlay::paint (juce::Graphics& g)
{
    if (! playheadVisible || playheadX < 0.0 || playheadX > getWidth())
        return;

    const auto x = static_cast<float> (playheadX);
    const auto height = static_cast<float> (getHeight());
    const auto colour = theme.getColour (ui::ThemeColourRole::primaryText);
    g.setColour (colour.withAlpha (0.34f));
    // With lineWidth 4 and x at 100, the faint strip covers 99 to 103 and the solid one 99 to 101,
    // leaving a soft edge on the right.
    g.fillRect (juce::Rectangle<float>{x + 1.0f - lineWidth / 2.0f, 0.0f, static_cast<float> (lineWidth), height});
    g.setColour (colour);
    g.fillRect (juce::Rectangle<float>{x - 1.0f, 0.0f, 2.0f, height});
}

} // namespace qo::desktop
