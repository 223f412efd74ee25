/*
 * Draws one vertical line over the grid, from state that setPlayhead stores and paint reads later.
 * Nothing is drawn in the setter itself; it only marks the affected strips for repainting.
 */
#include "ui/sequencer/PianoRollPlayheadOverlay.h"

#include "ui/sequencer/PlayheadOverlayRepaint.h"

#include <optional>

namespace qo::ui::sequencer
{

PianoRollPlayheadOverlay::PianoRollPlayheadOverlay (ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setInterceptsMouseClicks (false, false);
}

void PianoRollPlayheadOverlay::setPlayhead (double x, bool visible)
{
    if (x == playheadX && visible == playheadVisible)
        return;

    // Taken before the fields are overwritten. nullopt stands for no line, so hiding a line at x =
    // 40 passes 40 and nullopt.
    const auto before = playheadVisible ? std::optional<double> (playheadX) : std::nullopt;
    playheadX = x;
    playheadVisible = visible;
    repaintPlayheadOverlay (*this, before, visible ? std::optional<double> (x) : std::nullopt, lineWidth,
                            repaintMargin);
}

void PianoRollPlayheadOverlay::paint (juce::Graphics& g)
{
    if (! playheadVisible || playheadX < 0.0 || playheadX > getWidth())
        return;

    g.setColour (theme.getColour (ThemeColourRole::primaryText));
    g.fillRect (juce::Rectangle<float>{static_cast<float> (playheadX), 0.0f, static_cast<float> (lineWidth),
                                       static_cast<float> (getHeight())});
}

} // namespace qo::ui::sequencer
