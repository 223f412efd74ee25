#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "desktop/timeline/painting/AudioClipPainter.h"
#include "desktop/timeline/painting/TimelineClipBodyPainter.h"
#include "desktop/timeline/painting/TimelineColours.h"
#include "desktop/timeline/painting/TimelineFramePainter.h"
#include "desktop/timeline/painting/TimelineGridPainter.h"
#include "desktop/timeline/painting/TimelineTrackHeaderPainter.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

// Painting: the regions in their order, each only where the graphics clip reaches. Audio clips
// are drawn whole; pattern, pad and MIDI clips and sequence blocks as plain bodies until their
// drawers come; meters, automation, recording takes and drop previews draw nothing yet.

void TimelineTrackArea::paint (juce::Graphics& g)
{
    const auto regions = getRegions();

    g.setColour (theme.getColour (ui::ThemeColourRole::timelineTrackListBackground));
    g.fillRect (regions.trackList);
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineBackground));
    g.fillRect (regions.clipArea());

    const auto lanesVisible = ! regions.lanes.isEmpty() && g.clipRegionIntersects (regions.lanes);

    if (g.clipRegionIntersects (regions.trackListBody) || lanesVisible)
        paintTrackHeaders (g, regions.trackListBody, regions.lanes);

    if (lanesVisible)
    {
        paintTimelineGrid (g, regions.lanes, view, getBarTicks(), getSongGrid(), theme);
        paintPatternClipBodies (g, regions.lanes);
        paintAudioLanes (g, regions.lanes);
        paintMidiClipBodies (g, regions.lanes);
    }

    if (! regions.band.isEmpty() && g.clipRegionIntersects (regions.band))
        paintSequenceBlockBodies (g, regions.band);

    if (g.clipRegionIntersects (regions.rightStrip) || g.clipRegionIntersects (regions.bottomStrip))
        paintTimelineScrollBars (g,
                                 computeScrollBarLayout (getLocalBounds(), trackHeaderWidth,
                                                         static_cast<std::int64_t> (view.pixelsPerBar) * view.barCount,
                                                         contentHeight(), view.scrollX, view.scrollY),
                                 theme);

    paintTimelineFrame (g, getLocalBounds(), regions, theme);
}

void TimelineTrackArea::paintPatternClipBodies (juce::Graphics& g, juce::Rectangle<int> lanes) const
{
    if (engine == nullptr)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (lanes);
    const auto visible = g.getClipBounds();
    const auto barTicks = getBarTicks();

    forEachRowInView (
        rows, lanes, view.scrollY, visible,
        [&] (const TimelineRow& row, juce::Rectangle<int> rowArea)
        {
            const auto onGroup = row.kind == TimelineRowKind::groupHeader;

            if ((! onGroup && row.kind != TimelineRowKind::padTrack) || (onGroup && isGroupExpanded (row.groupId)))
                return;

            const auto colour = onGroup ? getGroupColour (row.groupId) : getPadTrackColour (row.padTrackId);

            // In start order: the first clip starting right of what shows ends the row.
            for (const auto* clip : rowClips (row))
            {
                if (const auto shown = getPadClipDisplayRange (*clip))
                {
                    const auto box = rowClipBounds (view, barTicks, lanes, rowArea, (*shown)[0], (*shown)[1]);

                    if (box.getX() >= visible.getRight())
                        break;

                    fillTimelineItemBody (g, box, visible, colour, onGroup ? 0.18f : 0.24f, 2.0f);
                }
            }
        });
}

void TimelineTrackArea::paintMidiClipBodies (juce::Graphics& g, juce::Rectangle<int> lanes) const
{
    if (engine == nullptr)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (lanes);
    const auto visible = g.getClipBounds();
    const auto barTicks = getBarTicks();
    const auto& items = getArrangementIndex();

    forEachRowInView (rows, lanes, view.scrollY, visible,
                      [&] (const TimelineRow& row, juce::Rectangle<int> rowArea)
                      {
                          if (row.kind != TimelineRowKind::instrumentTrack || row.trackId == 0)
                              return;

                          const auto colour = getAudioTrackColour (row.trackId);

                          for (const auto* clip : items.midiClipsOfTrack (row.trackId))
                              if (const auto shown = getMidiClipDisplaySpan (*clip))
                                  fillTimelineItemBody (
                                      g, rowClipBounds (view, barTicks, lanes, rowArea, (*shown)[0], (*shown)[1]),
                                      visible, colour, clip->muted ? 0.08f : 0.2f, 2.0f);
                      });
}

void TimelineTrackArea::paintSequenceBlockBodies (juce::Graphics& g, juce::Rectangle<int> band) const
{
    if (engine == nullptr)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (band);
    const auto barTicks = getBarTicks();
    const auto sequenceColour = theme.getColour (ui::ThemeColourRole::accent);
    const auto patternColour = theme.getColour (ui::ThemeColourRole::timelineGroupText);

    for (const auto& label : getArrangementIndex().getSequenceBlockLabels())
        fillTimelineItemBody (g,
                              sequenceBlockBounds (view, barTicks, band, label.block->timelineStartTick,
                                                   label.block->timelineLengthTicks),
                              band, label.block->sourceSequenceNumber != 0 ? sequenceColour : patternColour, 0.28f,
                              2.5f);
}

void TimelineTrackArea::paintAudioLanes (juce::Graphics& g, juce::Rectangle<int> lanes)
{
    if (engine == nullptr)
        return;

    const auto& items = getArrangementIndex();
    const auto detailLevel = currentWaveformDetailLevel (now());
    const auto barTicks = getBarTicks();

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (lanes);

    if (view.showAutomation)
        g.setOpacity (0.25f);

    const auto visible = g.getClipBounds();

    forEachRowInView (
        rows, lanes, view.scrollY, visible,
        [&] (const TimelineRow& row, juce::Rectangle<int> rowArea)
        {
            if (row.kind != TimelineRowKind::audioTrack || row.audioLaneId == 0)
                return;

            const auto colour = getAudioTrackColour (row.trackId);

            for (const auto* clip : items.audioClipsOfLane (row.audioLaneId))
            {
                AudioClipPaint clipPaint;
                clipPaint.lanes = lanes;
                clipPaint.row = rowArea;
                clipPaint.clip = clip;
                clipPaint.span = getAudioClipDisplaySpan (*clip);
                clipPaint.trackColour = colour;
                clipPaint.selected = selection.contains (
                    SelectedTimelineItem::makeAudioClip (clip->timelineStartTick, clip->audioClipId));

                // Only what shows gets its name copied and its content drawn.
                if (! audioClipBounds (view, barTicks, lanes, rowArea, clipPaint.span).intersects (visible))
                    continue;

                clipPaint.name = items.getAudioClipName (clip->audioClipId);
                drawAudioClip (g, view, barTicks, theme, clipPaint,
                               [this, clip, detailLevel] (juce::Graphics& graphics, juce::Rectangle<int> content,
                                                          juce::Rectangle<int> layout, juce::Colour clipColour)
                               { drawAudioClipContent (graphics, content, layout, *clip, clipColour, detailLevel); });
            }
        });
}

void TimelineTrackArea::drawAudioClipContent (juce::Graphics& g, juce::Rectangle<int> content,
                                              juce::Rectangle<int> layout, const sequencer::AudioClip& clip,
                                              juce::Colour colour, int detailLevel)
{
    if (content.getWidth() <= 3 || content.getHeight() <= 3 || layout.getWidth() <= 3 || layout.getHeight() <= 3)
        return;

    const auto* entry =
        waveformModels.resolve (clip, getArrangementIndex(), engine->getArrangement().revision(), assetRoots());

    if (entry == nullptr)
        return;

    waveformModels.refreshIfFileChanged (*entry);
    const auto* model = waveformModels.findModel (*entry);

    if (model == nullptr)
    {
        waveformModels.queueRequest (*entry, detailLevel);
        return;
    }

    // A ready model shows its centre line until the waveform tiles draw the peaks.
    drawAudioClipPlaceholder (g, content, colour, static_cast<int> (model->getStatus()), theme);
}

} // namespace qo::desktop
