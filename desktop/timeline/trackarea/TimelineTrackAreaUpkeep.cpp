#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/waveforms/TimelineWaveformDetail.h"

#include <algorithm>

namespace qo::desktop
{

// View upkeep: zoom, the view-changed step, the waveform detail level, and the 30 Hz timer
// that serves waveform models, polls the meters, repaints once when the view comes to rest and
// repaints the takes of a running recording as they grow.

void TimelineTrackArea::zoomAt (float factor, int anchorX)
{
    if (zoomTimelineViewAt (view, factor, anchorX, getLanesViewport().getWidth()))
        notifyTimelineViewChanged();
}

void TimelineTrackArea::zoomAroundCentre (float factor)
{
    zoomAt (factor, getLanesViewport().getWidth() / 2);
}

void TimelineTrackArea::notifyTimelineViewChanged()
{
    const auto time = now();
    lastViewChangeMs = time;
    lastInteractionMs = time;
    settlePending = true;

    updateScrollLimits();
    updateWaveformZoomState();
    syncSongPlayheadOverlay (time / 1000.0);
    repaint();
    meterOverlay.repaint();
    interactionOverlay.repaint();

    if (onViewChanged != nullptr)
        onViewChanged();
}

bool TimelineTrackArea::isTimelineViewMoving (double nowMilliseconds) const noexcept
{
    return lastViewChangeMs > 0.0 && nowMilliseconds - lastViewChangeMs < settleMilliseconds;
}

int TimelineTrackArea::currentWaveformDetailLevel (double nowMilliseconds) const
{
    return computeWaveformPaintState (nowMilliseconds).drawStep;
}

void TimelineTrackArea::setWaveformLodSwitches (const TimelineWaveformLodSwitches& switches)
{
    if (switches == lodSwitches)
        return;

    lodSwitches = switches;
    lastInteractionMs = now();
    settlePending = true;
    repaint();
}

bool TimelineTrackArea::processPendingWaveformModelRequests (double nowMilliseconds)
{
    if (waveformModels.queuedRequestCount() == 0)
        return false;

    // Loads start between paints and never while the song plays or the view moves, when
    // their decoding would compete with the audio or the drawing.
    if (engine != nullptr && engine->isPlaying())
        return false;

    if (lodSwitches.onMovement && isTimelineViewMoving (nowMilliseconds))
        return false;

    if (lodSwitches.onAudioClipEdit && isAudioClipEditActive())
        return false;

    return waveformModels.serveQueuedRequests();
}

void TimelineTrackArea::upkeepTick (double nowMilliseconds)
{
    const auto modelsArrived = processPendingWaveformModelRequests (nowMilliseconds);
    // A fade or gain preview held back by the hand-over interval reaches the engine once the
    // pointer rests.
    sendLiveClipSoundToEngine (nowMilliseconds);
    upkeepMidiExtraction (nowMilliseconds);

    const auto playing = engine != nullptr && engine->isPlaying();
    const auto lastActivity = std::max (lastViewChangeMs, lastInteractionMs);
    const auto recent = lastActivity > 0.0 && nowMilliseconds - lastActivity < settleMilliseconds;
    const auto busy = ! settlePending || playing || recent;
    const auto justSettled = ! busy;

    if (justSettled)
        settlePending = false;

    if (pollMeters() && ! meterOverlay.getBounds().isEmpty())
        meterOverlay.repaint();

    if (modelsArrived || justSettled)
        repaint();
    else
        repaintRecordingTakes();
}

void TimelineTrackArea::timerCallback()
{
    upkeepTick (now());
}

} // namespace qo::desktop
