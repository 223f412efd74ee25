/*
 * Draws the takes in progress as boxes with one peak line per pixel column, and repaints their
 * span as it grows. Everything hangs on the borrowed liveTakes pointer and on getRecordingRange:
 * without a range nothing is drawn or repainted, and paintAudioLanes cuts nothing out of the
 * clips. Ticks become x positions through tickToX in drawing, cutting and repainting alike, which
 * keeps the three aligned.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/clips/TimelineClipPainters.h"
#include "desktop/timeline/rows/TimelineRowStack.h"

namespace qo::desktop
{

// The takes of a running recording, drawn over the audio lanes as they grow from the input
// recorder's live peaks. Message thread (the recorder fills the peaks on its timer there).

void TimelineTrackArea::setLiveTakes (const TimelineLiveTakes* takes)
{
    // Only the pointer is kept, so the object must stay alive until another one or null is set
    // here.
    liveTakes = takes;
    repaint();
}

// A value here implies that both liveTakes and engine are set; drawRecordingTakes relies on that
// when it uses liveTakes without a test.
std::optional<TimelineRecordingRange> TimelineTrackArea::getRecordingRange() const
{
    if (liveTakes == nullptr || engine == nullptr)
        return std::nullopt;

    return timelineRecordingRange (*liveTakes, engine->getTempoBpm());
}

bool TimelineTrackArea::isRecordingTrack (std::uint64_t trackId) const
{
    return liveTakes != nullptr && liveTakes->isRecording() && liveTakes->findLivePeaks (trackId) != nullptr;
}

void TimelineTrackArea::drawRecordingTakes (juce::Graphics& g, juce::Rectangle<int> lanes) const
{
    const auto range = getRecordingRange();

    if (! range.has_value())
        return;

    const auto startX = tickToX (lanes, range->startTick);
    const auto endX = tickToX (lanes, range->startTick + range->lengthTicks);
    const auto recordedFrames = liveTakes->getRecordedFrames();
    const auto background = theme.getColour (ui::ThemeColourRole::transportRecordArmedBackground);
    const auto peakColour = theme.getColour (ui::ThemeColourRole::transportRecordArmedText).withAlpha (0.9f);

    const TimelineClipLayer layer (g, lanes, view.showAutomation);
    const auto visible = g.getClipBounds();

    forEachRowInView (
        rows, lanes, view.scrollY, visible,
        [&] (const TimelineRow& row, juce::Rectangle<int> rowArea)
        {
            if (row.kind != TimelineRowKind::audioTrack)
                return;

            // Only tracks with live peaks are being recorded; other audio rows are passed over.
            const auto* peaks = liveTakes->findLivePeaks (row.trackId);

            if (peaks == nullptr)
                return;

            const auto box = liveTakeBox (startX, endX, rowArea, lanes);

            if (box.isEmpty())
                return;

            g.setColour (background.withAlpha (0.3f));
            g.fillRect (box);
            g.setColour (background.withAlpha (0.85f));
            g.drawRect (box, 1);

            // The columns count from the take's own inner start, wherever the lanes clip it.
            const auto unclipped =
                juce::Rectangle<int> (startX, box.getY(), std::max (2, endX - startX), box.getHeight());
            // Columns are counted over the unclipped width, so scrolling does not shift the peaks.
            // With startX 100 and endX 300, inner starts at x 101 and is 198 wide, and x 150 is
            // column 49 of 198. At the minimum width of 2, inner is 0 wide and no column is drawn.
            const auto inner = unclipped.reduced (1, 3);
            const auto shown = inner.getIntersection (box).getIntersection (visible);

            if (shown.isEmpty())
                return;

            g.setColour (peakColour);

            for (auto x = shown.getX(); x < shown.getRight(); ++x)
            {
                // A column without a peak value leaves just the box background.
                if (const auto peak = liveTakeColumnPeak (*peaks, recordedFrames, inner.getWidth(), x - inner.getX()))
                {
                    const auto line = liveTakePeakLine (*peak, inner, x);
                    g.fillRect (static_cast<float> (x), line.getStartY(), 1.0f, line.getEndY() - line.getStartY());
                }
            }
        });
}

void TimelineTrackArea::repaintRecordingTakes()
{
    const auto range = getRecordingRange();

    if (! range.has_value())
        return;

    // The whole recorded span: its columns are re-spread over a wider box as it grows.
    const auto lanes = getLanesViewport();
    const auto startX = tickToX (lanes, range->startTick);
    const auto endX = tickToX (lanes, range->startTick + range->lengthTicks);
    // The margin takes in the box outline and the minimum width: for startX and endX both at 100
    // the area runs from 99 to 102, which holds a box 2 pixels wide. It spans the full height of
    // the lanes rather than single rows.
    const auto area = juce::Rectangle<int>::leftTopRightBottom (startX - 1, lanes.getY(), endX + 2, lanes.getBottom())
                          .getIntersection (lanes);

    if (! area.isEmpty())
        repaint (area);
}

} // namespace qo::desktop
