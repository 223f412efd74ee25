#include "desktop/timeline/trackarea/TimelineTrackAreaOverlays.h"

#include "desktop/sequencer/PlayheadOverlayRepaint.h"
#include "desktop/timeline/painting/TimelineFramePainter.h"

namespace qo::desktop
{

TimelineSongPlayheadOverlay::TimelineSongPlayheadOverlay (const ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setInterceptsMouseClicks (false, false);
}

void TimelineSongPlayheadOverlay::showPlayhead (double x)
{
    if (playheadVisible && x == playheadX && isVisible())
        return;

    const auto previous = playheadVisible ? std::optional<double> (playheadX) : std::nullopt;
    playheadX = x;
    playheadVisible = true;
    setVisible (true);
    repaintPlayheadOverlay (*this, previous, x, lineWidth, repaintMargin);
}

void TimelineSongPlayheadOverlay::hidePlayhead()
{
    // The strip is repainted while the overlay still shows: a hidden component passes no
    // repaint on to what lies below it.
    if (playheadVisible)
        repaintPlayheadOverlay (*this, playheadX, std::nullopt, lineWidth, repaintMargin);

    playheadVisible = false;
    setVisible (false);
}

void TimelineSongPlayheadOverlay::paint (juce::Graphics& g)
{
    if (playheadVisible)
        paintSongPlayheadLine (g, getWidth(), getHeight(), playheadX, theme);
}

} // namespace qo::desktop
