/*
 * Paints the track area from the bottom layer to the top, working from one set of regions taken at
 * the start. The audio lanes are drawn row by row: paintAudioLanes takes the clips from the
 * arrangement index, and drawAudioClip calls back into drawAudioClipContent for the inside of each
 * clip. That step draws a waveform, a placeholder or nothing, depending on what the waveform
 * models hold. A missing model is only queued from here, so a clip can be painted without its
 * content at first.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "desktop/timeline/painting/AudioClipPainter.h"
#include "desktop/timeline/painting/TimelineColours.h"
#include "desktop/timeline/painting/TimelineFramePainter.h"
#include "desktop/timeline/painting/TimelineGridPainter.h"
#include "desktop/timeline/painting/TimelineTrackHeaderPainter.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

// Painting: the regions in their order, each only where the graphics clip reaches: grid, clips
// (each thing of a clip laid on at a quarter of its opacity in automation mode), the automation
// lanes over them, the sequence band, scroll bars and frame; the takes being recorded over the
// audio lanes, whose clips leave their span out.

void TimelineTrackArea::paint (juce::Graphics& g)
{
    const auto regions = getRegions();

    g.setColour (theme.getColour (ui::ThemeColourRole::timelineTrackListBackground));
    g.fillRect (regions.trackList);
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineBackground));
    g.fillRect (regions.clipArea());

    // An empty lanes area counts as not visible. The result also lets the headers be painted when
    // only the lanes need it, because paintTrackHeaders draws into both rectangles.
    const auto lanesVisible = ! regions.lanes.isEmpty() && g.clipRegionIntersects (regions.lanes);

    if (g.clipRegionIntersects (regions.trackListBody) || lanesVisible)
        paintTrackHeaders (g, regions.trackListBody, regions.lanes);

    if (lanesVisible)
    {
        paintTimelineGrid (g, regions.lanes, view, getBarTicks(), getSongGrid(), theme);
        drawPatternClipLanes (g, regions.lanes);
        paintAudioLanes (g, regions.lanes);
        drawMidiClipLanes (g, regions.lanes);

        // Takes being recorded lie over the clips, in a faded layer of their own.
        drawRecordingTakes (g, regions.lanes);
        drawPatternDropPreviews (g, regions.lanes);

        if (view.showAutomation)
        {
            // Each row's automation lies over the clips drawn above; the value callout follows
            // after the loop, so that no later row covers it.
            forEachRowInView (rows, regions.lanes, view.scrollY, g.getClipBounds(),
                              [&] (const TimelineRow& row, juce::Rectangle<int> rowArea)
                              { drawAutomationLane (g, regions.lanes, rowArea, row); });
            drawAutomationValueCallout (g, regions.lanes);
        }
    }

    if (g.clipRegionIntersects (regions.corner) || g.clipRegionIntersects (regions.band))
        drawSequenceLane (g, regions.corner, regions.band);

    // Called without a clip test here, and only after the lanes and the sequence band are drawn,
    // since a preview may lie on either and would be painted over if it came sooner.
    drawDropPreviews (g, regions.lanes, regions.band);

    // The content width is multiplied in 64 bits: 3000 pixels per bar over 1,000,000 bars gives
    // 3,000,000,000, more than a 32-bit int holds.
    if (g.clipRegionIntersects (regions.rightStrip) || g.clipRegionIntersects (regions.bottomStrip))
        paintTimelineScrollBars (g,
                                 computeScrollBarLayout (getLocalBounds(), trackHeaderWidth,
                                                         static_cast<std::int64_t> (view.pixelsPerBar) * view.barCount,
                                                         contentHeight(), view.scrollX, view.scrollY),
                                 theme);

    paintTimelineFrame (g, getLocalBounds(), regions, theme);
}

void TimelineTrackArea::paintAudioLanes (juce::Graphics& g, juce::Rectangle<int> lanes)
{
    // This guard also covers drawAudioClipContent, which uses the engine without a test of its
    // own.
    if (engine == nullptr)
        return;

    const auto& items = getArrangementIndex();
    // Taken once per call, so that all clips of this paint share one waveform state.
    const auto waveformState = computeWaveformPaintState (now());
    const auto barTicks = getBarTicks();

    // The layer lasts until the method returns and so spans every row below. It gets false where
    // drawRecordingTakes passes view.showAutomation, because clips fade thing by thing and takes
    // fade as a whole.
    const TimelineClipLayer layer (g, lanes, false);
    const auto ink = clipInk();
    const auto visible = g.getClipBounds();
    const auto recordingRange = getRecordingRange();

    forEachRowInView (
        rows, lanes, view.scrollY, visible,
        [&] (const TimelineRow& row, juce::Rectangle<int> rowArea)
        {
            // Lane id 0 is what audioLaneOfTrack returns when no lane of the arrangement is routed
            // to the track, so there are no clips to look up.
            if (row.kind != TimelineRowKind::audioTrack || row.audioLaneId == 0)
                return;

            // No clip shows through the take being recorded on this row, drawn there later.
            const juce::Graphics::ScopedSaveState rowClip (g);

            // The span is cut out for this row only, as rowClip restores the clip region when the
            // row ends. A range from x 300 to x 420 on a row at y 80 with height 60 excludes the
            // rectangle (300, 80, 120, 60); one that is less than a pixel wide on screen excludes
            // nothing.
            if (recordingRange.has_value() && isRecordingTrack (row.trackId))
            {
                const auto fromX = tickToX (lanes, recordingRange->startTick);
                const auto toX = tickToX (lanes, recordingRange->startTick + recordingRange->lengthTicks);

                if (toX > fromX)
                    g.excludeClipRegion (
                        juce::Rectangle<int> (fromX, rowArea.getY(), toX - fromX, rowArea.getHeight()));
            }

            const auto colour = getAudioTrackColour (row.trackId);

            for (const auto* clip : items.audioClipsOfLane (row.audioLaneId))
            {
                AudioClipPaint clipPaint;
                clipPaint.lanes = lanes;
                clipPaint.row = rowArea;
                clipPaint.clip = clip;
                clipPaint.span = getAudioClipDisplaySpan (*clip);
                clipPaint.trackColour = colour;
                clipPaint.ink = ink;
                // The lookup uses the clip's stored start tick, not the start of its display span.
                clipPaint.selected = selection.contains (
                    SelectedTimelineItem::makeAudioClip (clip->timelineStartTick, clip->audioClipId));

                // Only what shows gets its name copied and its content drawn.
                if (! audioClipBounds (view, barTicks, lanes, rowArea, clipPaint.span).intersects (visible))
                    continue;

                clipPaint.name = items.getAudioClipName (clip->audioClipId);
                // The callback holds clipPaint.span and waveformState by reference, so it must run
                // before drawAudioClip returns and must not be kept: clipPaint ends with this pass
                // of the loop.
                drawAudioClip (
                    g, view, barTicks, theme, clipPaint,
                    [this, clip, &waveformState,
                     &span = clipPaint.span] (juce::Graphics& graphics, juce::Rectangle<int> content,
                                              juce::Rectangle<int> layout, juce::Colour clipColour)
                    { drawAudioClipContent (graphics, content, layout, *clip, span, clipColour, waveformState); });
            }
        });
}

void TimelineTrackArea::drawAudioClipContent (juce::Graphics& g, juce::Rectangle<int> content,
                                              juce::Rectangle<int> layout, const sequencer::AudioClip& clip,
                                              const AudioClipDisplaySpan& span, juce::Colour colour,
                                              const TimelineWaveformPaintState& waveformState)
{
    // A clip this small gets no content and asks for no model either; 4 by 4 pixels is the least
    // that goes on.
    if (content.getWidth() <= 3 || content.getHeight() <= 3 || layout.getWidth() <= 3 || layout.getHeight() <= 3)
        return;

    const auto* entry =
        waveformModels.resolve (clip, getArrangementIndex(), engine->getArrangement().revision(), assetRoots());

    if (entry == nullptr)
        return;

    // The file check comes before the lookup, so that findModel sees whatever the check changed.
    waveformModels.refreshIfFileChanged (*entry);
    const auto* model = waveformModels.findModel (*entry);

    if (model == nullptr)
    {
        // Painting does not wait for the model: the request is queued at this paint's detail level
        // and the content stays empty for now.
        waveformModels.queueRequest (*entry, waveformState.detailLevel);
        return;
    }

    // Any status other than Ready draws the placeholder, which gets the status as a number.
    if (model->getStatus() == audio::WaveformPreviewModel::Status::Ready)
        drawClipWaveform (g, *entry, span, content, layout, *model, clip, colour, waveformState);
    else
        drawAudioClipPlaceholder (g, content, colour, static_cast<int> (model->getStatus()), theme, clipInk());
}

} // namespace qo::desktop
