/*
 * Turns the transport's position into an x inside the playhead overlay and shows, moves or hides
 * the line to match. syncSongPlayheadOverlay does this work, both from the vertical blank callback
 * and directly when visibility, parents or the held state change. It takes seconds, while both
 * clocks used here count milliseconds, hence the divisions by 1000.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/SequencePlayheadPosition.h"

#include <cmath>

namespace qo::desktop
{

// The song playhead: an overlay over the band and the lanes whose line follows the transport,
// moved on every vertical blank while the area shows and has an engine.

void TimelineTrackArea::syncSongPlayheadOverlay (double nowSeconds)
{
    const auto content = getClipArea().getIntersection (getLocalBounds());

    if (content.isEmpty())
    {
        playheadOverlay.hidePlayhead();
        return;
    }

    if (playheadOverlay.getBounds() != content)
    {
        // The line's strip is repainted where it was before the overlay moves.
        if (playheadOverlay.isPlayheadVisible())
            playheadOverlay.hidePlayhead();

        playheadOverlay.setBounds (content);
    }

    // Without an engine there is no song to follow: no line at all.
    std::optional<double> tick;

    // The held state comes before the playback target, so the line stands at tick 0 even when the
    // engine plays something other than the song. With another target and no hold, tick stays
    // empty and the line is hidden.
    if (engine == nullptr)
        tick = std::nullopt;
    else if (playheadHeldAtStart)
        tick = 0.0;
    else if (engine->getPlaybackTarget() == audio::EnginePlaybackTarget::song)
        tick = songPlayheadTickAt (*engine, nowSeconds);

    if (! tick.has_value())
    {
        playheadOverlay.hidePlayhead();
        return;
    }

    // With 100 pixels per bar, 1920 ticks per bar, tick 2880, content at x 200 and scrollX 50, the
    // line is at 150 + 200 - 50 = 300, and the overlay gets 300 - 200 = 100.
    const auto x = static_cast<double> (view.pixelsPerBar) * *tick / static_cast<double> (getBarTicks()) +
                   content.getX() - view.scrollX;

    // The finite test is needed for NaN, which would pass both comparisons. A line exactly on
    // either edge still shows.
    if (! std::isfinite (x) || x < content.getX() || x > content.getRight())
    {
        playheadOverlay.hidePlayhead();
        return;
    }

    playheadOverlay.showPlayhead (x - content.getX());
}

void TimelineTrackArea::updatePlayheadAnimationState()
{
    if (engine != nullptr && isShowing())
    {
        // An attachment that already runs is kept, so repeated calls are harmless.
        if (vblank == nullptr)
            vblank = std::make_unique<juce::VBlankAttachment> (
                this, [this] { syncSongPlayheadOverlay (juce::Time::getMillisecondCounterHiRes() / 1000.0); });

        return;
    }

    // With the callback gone nothing would move the line any more, so it is hidden too.
    vblank.reset();
    playheadOverlay.hidePlayhead();
}

void TimelineTrackArea::setPlayheadHeldAtStart (bool held)
{
    playheadHeldAtStart = held;
    syncSongPlayheadOverlay (now() / 1000.0);
    repaint();
}

// Repaints the union of both rectangles plus a margin; if neither has a size, the whole area. From
// (100, 0, 10, 50) and (130, 0, 10, 50) comes (100, 0, 40, 50), widened to (82, -12, 76, 74) and
// then cut to the local bounds.
void TimelineTrackArea::repaintPlayheadRegion (std::optional<juce::Rectangle<int>> previous,
                                               std::optional<juce::Rectangle<int>> next)
{
    std::optional<juce::Rectangle<int>> area;

    for (const auto& rectangle : {previous, next})
        if (rectangle.has_value() && rectangle->getWidth() > 0 && rectangle->getHeight() > 0)
            area = area.has_value() ? area->getUnion (*rectangle) : *rectangle;

    if (! area.has_value())
    {
        repaint();
        return;
    }

    const auto widened = area->expanded (18, 12).getIntersection (getLocalBounds());

    if (! widened.isEmpty())
        repaint (widened);
}

void TimelineTrackArea::visibilityChanged()
{
    updatePlayheadAnimationState();
    syncSongPlayheadOverlay (now() / 1000.0);
}

// isShowing() depends on the parents as well, so a change among them can start or stop the
// animation.
void TimelineTrackArea::parentHierarchyChanged()
{
    updatePlayheadAnimationState();
    syncSongPlayheadOverlay (now() / 1000.0);
}

} // namespace qo::desktop
