/*
 * Paints the clips of the timeline from the arrangement index, the view's scroll and zoom, and the
 * selection. The lane drawers walk the rows in view, turn each clip's tick span into a box, draw
 * the box and then hand the same span to a note drawer, which maps note ticks to pixels inside it.
 * The clip being drawn and the pattern drop preview come from transient state of the track area
 * instead of the arrangement. Painting changes none of that state; only setPatternDropPreview
 * does, and it asks for a repaint.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/PatternPreview.h"
#include "desktop/timeline/painting/TimelineClipBodyPainter.h"
#include "desktop/timeline/painting/TimelineColours.h"
#include "desktop/timeline/painting/TimelineGridPainter.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "runtime/ProjectSession.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace qo::desktop
{

// The clip drawers: pattern and pad clips, MIDI clips, the MIDI clip being drawn and the
// sequence band. Rows and boxes outside the graphics clip are skipped before any colour, text
// or note work, so a repaint of a strip of a long song visits only what shows. Message thread.

namespace
{
    using Item = SelectedTimelineItem;

    /** Each channel 255 - (255 - c) / 1.35: the colour of the notes held while recording. */
    juce::Colour brightened (juce::Colour colour)
    {
        // The distance to white shrinks by the factor 1.35, so 0 becomes 67 (255 / 1.35 is cut to
        // 188) and 255 stays 255. The result is opaque whatever the alpha of the input, so the
        // caller has to put the alpha back.
        const auto lift = [] (juce::uint8 c)
        { return static_cast<juce::uint8> (255 - static_cast<int> ((255 - c) / 1.35)); };
        return juce::Colour (lift (colour.getRed()), lift (colour.getGreen()), lift (colour.getBlue()));
    }
} // namespace

// Draws the same pad clips in one of two ways: on the header row of a collapsed group as pattern
// clips, or on pad rows as single pad clips.
void TimelineTrackArea::drawPatternClipLanes (juce::Graphics& g, juce::Rectangle<int> lanes) const
{
    if (engine == nullptr || lanes.isEmpty() || ! g.clipRegionIntersects (lanes))
        return;

    const TimelineClipLayer layer (g, lanes, false);
    const auto ink = clipInk();
    const auto visible = g.getClipBounds().getIntersection (lanes);
    const auto barTicks = getBarTicks();
    const auto& items = getArrangementIndex();

    forEachRowInView (
        rows, lanes, view.scrollY, visible,
        [&] (const TimelineRow& row, juce::Rectangle<int> rowArea)
        {
            const auto onGroup = row.kind == TimelineRowKind::groupHeader;

            // An expanded group shows its clips on the pad rows below, so its header row draws
            // none. Without this test they would appear twice.
            if ((! onGroup && row.kind != TimelineRowKind::padTrack) || (onGroup && isGroupExpanded (row.groupId)))
                return;

            // Rows of 11 pixels or less have no room for a box once 6 pixels are taken off.
            if (rowArea.getHeight() - 6 <= 5)
                return;

            // A pad row has one colour for all its clips, so it is looked up once. On a group row
            // the colour is found per clip.
            const auto padColour = onGroup ? juce::Colour() : getPadTrackColour (row.padTrackId);

            // In start order: the first clip starting right of what shows ends the row.
            for (const auto* clip : rowClips (row))
            {
                // The three values are the start and length on the timeline and the source tick at
                // which the content begins. A clip without a range, or with a length of zero or
                // less, is skipped.
                const auto shown = getPadClipDisplayRange (*clip);

                if (! shown.has_value() || (*shown)[1] <= 0)
                    continue;

                const auto box = rowClipBounds (view, barTicks, lanes, rowArea, (*shown)[0], (*shown)[1]);

                // This test must come before the intersection test, and it relies on the start
                // order of rowClips; with unordered clips the break would drop visible ones.
                if (box.getX() >= visible.getRight())
                    break;

                if (! box.intersects (visible))
                    continue;

                // Sixteen pads make a group and group numbers start at 1: pad 15 gives 1, pad 16
                // gives 2 and pad 35 gives 3.
                const auto colour =
                    onGroup ? getGroupColour (static_cast<std::uint16_t> (clip->globalPadIndex / 16 + 1)) : padColour;
                // The selection is asked with the kind of item this row stands for, so a collapsed
                // group highlights a whole pattern clip and a pad row a single pad clip.
                const auto item = onGroup ? Item::makePatternClip (clip->sequenceBlockId, clip->sourcePatternId,
                                                                   clip->timelineStartTick)
                                          : Item::makePadClip (clip->sequenceBlockId, clip->sourcePatternId,
                                                               clip->timelineStartTick, clip->clipId);
                // The name is fetched only when the box is wide enough to show it.
                const auto label = patternClipShowsLabel (box.getWidth(), ! onGroup)
                                       ? items.getPadClipName (clip->clipId)
                                       : juce::String();

                drawPatternClipBox (g, box, rowArea, colour, ! onGroup, selection.contains (item), label, theme, ink);
                drawPatternClipNotes (g, *clip, (*shown)[0], (*shown)[1], (*shown)[2], box, lanes, ! onGroup, ink);
            }
        });
}

// Draws a pad clip's events as bars in a single strip, whose place depends on the clip's pad among
// its sibling pads. The engine is used without a test, so the caller must have checked it.
void TimelineTrackArea::drawPatternClipNotes (juce::Graphics& g, const sequencer::PadClip& clip,
                                              sequencer::Tick spanStart, sequencer::Tick spanLength,
                                              sequencer::Tick sourceStart, juce::Rectangle<int> box,
                                              juce::Rectangle<int> lanes, bool onPadRow, TimelineClipInk ink) const
{
    const auto noteArea = patternClipNoteArea (box, onPadRow);

    if (noteArea.getHeight() <= 3 || spanLength <= 0)
        return;

    const auto& arrangement = engine->getArrangement();
    const auto& patterns = engine->getPatternEngine();
    const auto noteRow = patternClipNoteRow (noteArea, onPadRow, getArrangementIndex().getSiblingPads (clip.clipId),
                                             clip.globalPadIndex);

    // The span is measured again from ticks rather than taken from the box, so the clipping
    // follows the clip's true extent. It is at least one pixel wide.
    const auto spanLeft = tickToX (lanes, spanStart);
    const juce::Rectangle<int> spanPixels (spanLeft, noteArea.getY(), std::max (ticksToWidth (spanLength), 1),
                                           noteArea.getHeight());
    const auto visible = g.getClipBounds().getIntersection (spanPixels);

    if (visible.isEmpty())
        return;

    // Restores the clip region and colour on return; without it the narrowed region would cut off
    // the clips drawn next.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (spanPixels);
    g.setColour (ink (theme.getColour (ui::ThemeColourRole::primaryText).withAlpha (onPadRow ? 0.78f : 0.58f)));

    // Only a clip linked to a pattern that can still be found gets that pattern's length as its
    // loop length; the others pass 0.
    const auto loopLength = clip.contentKind == sequencer::PadClipContentKind::linkedPatternPhrase &&
                                    patterns.findPattern (clip.sourcePatternId) != nullptr
                                ? patterns.patternLengthTicks (clip.sourcePatternId)
                                : sequencer::Tick{0};

    std::vector<PatternPreviewEvent> events;
    const auto count = arrangement.padClipEventCount (patterns, clip.clipId);
    // The clamp keeps a negative count from turning into a huge size in the cast.
    events.reserve (static_cast<std::size_t> (std::max (count, 0)));

    for (int i = 0; i < count; ++i)
        if (sequencer::PhraseEvent event; arrangement.padClipEventAt (patterns, clip.clipId, i, event))
            events.push_back ({event.startTick, event.lengthTicks});

    // Only the ticks that show, one tick of slack either side for the rounding of x.
    const auto windowFrom = std::max<sequencer::Tick> (tickAtX (visible.getX()) - spanStart - 1, 0);
    // Both window ends are relative to the span's start, like the event ticks passed to the
    // callback. With a span from 3840 and a left edge at tick 4800, windowFrom is 959.
    const auto windowTo = tickAtX (visible.getRight()) - spanStart + 2;

    forEachPatternPreviewBar (
        events, sourceStart, loopLength, spanLength,
        [&] (sequencer::Tick from, sequencer::Tick to)
        {
            const auto x1 = tickToX (lanes, spanStart + from);
            const auto x2 = tickToX (lanes, spanStart + to);
            const auto width = std::max (x2 - x1, 1);
            // The gap keeps neighbouring bars apart without making short ones vanish: a width of
            // 10 is painted as 8, a width of 2 as 1, and a width of 1 stays 1.
            const auto gap = width > 6 ? 2 : 1;
            g.fillRect (x1, noteRow.top, std::max (width - gap, 1), noteRow.height);
        },
        windowFrom, windowTo);
}

// Draws the clips of the instrument tracks, each as a box with its notes on top. Muted clips pass
// their notes an alpha of 0.42 instead of 1.
void TimelineTrackArea::drawMidiClipLanes (juce::Graphics& g, juce::Rectangle<int> lanes) const
{
    if (engine == nullptr || lanes.isEmpty() || ! g.clipRegionIntersects (lanes))
        return;

    const TimelineClipLayer layer (g, lanes, false);
    const auto ink = clipInk();
    const auto visible = g.getClipBounds().getIntersection (lanes);
    const auto barTicks = getBarTicks();
    const auto& items = getArrangementIndex();

    forEachRowInView (rows, lanes, view.scrollY, visible,
                      [&] (const TimelineRow& row, juce::Rectangle<int> rowArea)
                      {
                          if (row.kind != TimelineRowKind::instrumentTrack || row.trackId == 0 ||
                              rowArea.getHeight() - 6 <= 5)
                              return;

                          // Filled by the first clip that shows, so a row without visible clips
                          // costs no colour lookup and the others look it up once.
                          std::optional<juce::Colour> colour;

                          for (const auto* clip : items.midiClipsOfTrack (row.trackId))
                          {
                              const auto shown = getMidiClipDisplaySpan (*clip);

                              if (! shown.has_value())
                                  continue;

                              const auto box = rowClipBounds (view, barTicks, lanes, rowArea, (*shown)[0], (*shown)[1]);

                              // Goes on to the next clip instead of ending the row, so this loop
                              // does not depend on the order of the track's clips.
                              if (! box.intersects (visible))
                                  continue;

                              if (! colour.has_value())
                                  colour = getAudioTrackColour (row.trackId);

                              const auto selected =
                                  selection.contains (Item::makeMidiClip (clip->timelineStartTick, clip->midiClipId));
                              drawMidiClipBox (g, box, rowArea, *colour, clip->muted, selected, theme, ink);

                              // The note area depends on whether the label shows, so the same
                              // width test has to decide both.
                              drawMidiClipNotes (g, *clip, (*shown)[0], (*shown)[1], (*shown)[2],
                                                 midiClipNoteArea (box, midiClipShowsLabel (box.getWidth())), lanes,
                                                 ink (colour->withAlpha (clip->muted ? 0.42f : 1.0f)));
                          }
                      });
}

// Draws the stored notes of a clip, then the held notes on top in a brighter colour. Stored notes
// are in source ticks and need shifting; held notes are used as timeline ticks directly.
void TimelineTrackArea::drawMidiClipNotes (juce::Graphics& g, const sequencer::MidiClip& clip,
                                           sequencer::Tick spanStart, sequencer::Tick spanLength,
                                           sequencer::Tick sourceStart, juce::Rectangle<int> noteArea,
                                           juce::Rectangle<int> lanes, juce::Colour colour) const
{
    if (noteArea.getHeight() < 4 || spanLength < 1 || ! g.clipRegionIntersects (noteArea))
        return;

    std::vector<TimelineHeldNote> held;

    if (getMidiNotePreviews != nullptr)
    {
        held = getMidiNotePreviews();
        // The callback delivers held notes for more than this clip, so those with another clip id
        // are dropped.
        held.erase (std::remove_if (held.begin(), held.end(),
                                    [&] (const TimelineHeldNote& note) { return note.midiClipId != clip.midiClipId; }),
                    held.end());
    }

    // Stored and held notes share one key range, so both are placed on the same vertical scale.
    // Without a range there is nothing to draw.
    const auto keys = midiClipKeyRange (clip.notes, held);

    if (! keys.has_value())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (noteArea);
    const auto visible = g.getClipBounds();
    const auto barHeight = midiNoteBarHeight (noteArea.getHeight());
    const auto spanEnd = spanStart + spanLength;
    // One extra tick allows for the rounding between pixels and ticks, so a note at the right edge
    // is not lost.
    const auto lastShownTick = tickAtX (visible.getRight()) + 1;

    // Cuts a note to the clip's span and drops it if nothing remains. A note from x 10 to 20 is
    // painted 9 wide, leaving a one pixel gap; one from 10 to 11 still gets the minimum of 2.
    const auto drawNote = [&] (sequencer::Tick start, sequencer::Tick end, int key)
    {
        start = std::max (start, spanStart);
        end = std::min (end, spanEnd);

        if (start >= end)
            return;

        const auto x1 = tickToX (lanes, start);
        const auto x2 = tickToX (lanes, end);
        const auto width = std::max (x2 - x1 - 1, 2);

        if (x1 >= visible.getRight() || x1 + width <= visible.getX())
            return;

        g.fillRect (x1, midiNoteBarTop (noteArea, *keys, key), width, barHeight);
    };

    // Moves source ticks to the timeline. With spanStart 3840 and sourceStart 960 the offset is
    // 2880, so a note at source tick 1920 is drawn at 4800. Notes that begin before the source
    // start become negative relative to the span and are trimmed by drawNote.
    const auto offset = spanStart - sourceStart;
    g.setColour (colour.withMultipliedAlpha (0.82f));

    // Notes are kept in start order: the first starting right of what shows ends the walk.
    for (const auto& note : clip.notes)
    {
        const auto start = offset + note.startTick;

        if (start > lastShownTick)
            break;

        drawNote (start, start + note.lengthTicks, note.key);
    }

    // withAlpha replaces the alpha, and brightened returns an opaque colour, so the incoming alpha
    // is multiplied in here. Otherwise held notes in a muted clip would lose their dimming.
    g.setColour (brightened (colour).withAlpha (0.95f * colour.getFloatAlpha()));

    // Held notes without a positive length are left out.
    for (const auto& note : held)
        if (note.startTick < note.endTick)
            drawNote (note.startTick, note.endTick, note.key);
}

// Shows the clip while it is being drawn, as long as it has a positive length.
void TimelineTrackArea::drawDrawnMidiClip (juce::Graphics& g, juce::Rectangle<int> lanes) const
{
    if (! drawState.active || drawState.start >= drawState.end)
        return;

    // The row comes from the press position, so the box stays on the track where the drawing began
    // even if the pointer moves to another row.
    const auto row = findInstrumentTrackRowAt (pressPosition);

    if (! row.has_value())
        return;

    const auto barTicks = getBarTicks();
    const auto box =
        rowClipBounds (view, barTicks, lanes, row->second, drawState.start, drawState.end - drawState.start);

    if (! g.clipRegionIntersects (box))
        return;

    drawDrawnMidiClipBox (g, box, row->second, ticksToWidth (drawState.end - drawState.start),
                          getAudioTrackColour (row->first));
}

// Stores the preview to show, or removes it when given no value, and repaints the component either
// way.
void TimelineTrackArea::setPatternDropPreview (std::optional<PatternDropPreview> preview)
{
    patternDropPreview = std::move (preview);
    repaint();
}

void TimelineTrackArea::drawPatternDropPreviews (juce::Graphics& g, juce::Rectangle<int> lanes) const
{
    if (! patternDropPreview.has_value() || lanes.isEmpty() || ! g.clipRegionIntersects (lanes))
        return;

    const auto& preview = *patternDropPreview;
    const auto barTicks = getBarTicks();
    const auto* stored = engine != nullptr ? engine->getPatternEngine().findPattern (preview.drag.patternId) : nullptr;
    // The length of the pattern in the engine wins over the one carried by the drag; the drag's
    // value serves when there is no engine or the pattern is not found.
    const auto bars = stored != nullptr ? static_cast<int> (stored->bars) : preview.drag.bars;
    const auto length = std::max<sequencer::Tick> (sequencer::patternLengthTicks (bars, barTicks), 1);
    // The box sits 3 pixels inside the row at top and bottom but keeps a minimum size, so a short
    // pattern stays visible when zoomed out. A row of 40 gives a height of 34, a row of 20 gives
    // 16 instead of 14, and the width is at least 48.
    const juce::Rectangle<int> box (tickToX (lanes, preview.dropTick), preview.rowTop + 3,
                                    std::max (ticksToWidth (length), 48), std::max (preview.rowHeight - 6, 16));

    if (! g.clipRegionIntersects (box))
        return;

    const TimelineClipLayer layer (g, lanes, view.showAutomation);
    // The drag's group index counts from 0 while the colour lookup takes a number counting from 1,
    // hence the + 1.
    drawPatternPreview (g, box, preview.drag.name, preview.drag.bars, preview.drag.signatureNumerator,
                        preview.drag.signatureDenominator, preview.drag.groupIndex, preview.drag.notes, theme, true,
                        timelineGroupColour (session.getProject(), preview.drag.groupIndex + 1));
}

// Paints the corner over the track list and the band over the lanes. Either may be empty and is
// then skipped, and each is painted only if it needs repainting.
void TimelineTrackArea::drawSequenceLane (juce::Graphics& g, juce::Rectangle<int> corner,
                                          juce::Rectangle<int> band) const
{
    if (! corner.isEmpty() && g.clipRegionIntersects (corner))
    {
        g.setColour (theme.getColour (ui::ThemeColourRole::timelineTrackListBackground).withAlpha (0.94f));
        g.fillRect (corner);
        g.setColour (theme.getColour (ui::ThemeColourRole::timelineGroupText));
        // The text has 12 pixels of margin on both sides. A corner of 200 leaves 176; at 24 or
        // less the width is 0 rather than negative.
        ui::drawSpacedTextLeft (g, "SEQUENCES",
                                {corner.getX() + 12, corner.getY(), corner.getWidth() < 25 ? 0 : corner.getWidth() - 24,
                                 corner.getHeight()},
                                ui::makeUiFont (11.0f, juce::Font::bold), 1.0f);
    }

    if (! band.isEmpty() && g.clipRegionIntersects (band))
    {
        g.setColour (theme.getColour (ui::ThemeColourRole::timelineRulerBackground).withAlpha (0.92f));
        g.fillRect (band);
        // The grid goes down after the background and before the blocks, so the blocks cover its
        // lines. It is drawn even without an engine.
        paintTimelineGrid (g, band, view, getBarTicks(), getSongGrid(), theme, {0.52f, 0.28f, 0.16f});

        if (engine != nullptr)
        {
            const TimelineClipLayer layer (g, band, false);
            const auto ink = clipInk();
            const auto visible = g.getClipBounds().getIntersection (band);
            const auto barTicks = getBarTicks();
            const auto sequenceColour = theme.getColour (ui::ThemeColourRole::accent);
            const auto patternColour = theme.getColour (ui::ThemeColourRole::timelineGroupText);

            for (const auto& label : getArrangementIndex().getSequenceBlockLabels())
            {
                // A label may come without a block, and then has no position to draw at.
                if (label.block == nullptr)
                    continue;

                const auto box = sequenceBlockBounds (view, barTicks, band, label.block->timelineStartTick,
                                                      label.block->timelineLengthTicks);

                if (! box.intersects (visible))
                    continue;

                // Blocks with a source sequence number take the accent colour; those with number 0
                // take the group text colour.
                drawSequenceBlockBox (g, box, label.block->sourceSequenceNumber != 0 ? sequenceColour : patternColour,
                                      selection.contains (Item::makeSequenceBlock (label.block->blockId)), false,
                                      label.label, theme, ink);
            }
        }
    }

    // The separating line runs under both areas, from the corner's left edge if there is one, to
    // the band's right edge. It is drawn last so that neither background covers it, on the lowest
    // pixel row of the taller area.
    const auto left = corner.isEmpty() ? band.getX() : corner.getX();
    const auto bottom = std::max (corner.getBottom(), band.getBottom()) - 1;
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineGridMajor).withAlpha (0.7f));
    g.fillRect (left, bottom, band.getRight() - left, 1);

    if (! corner.isEmpty())
    {
        // The border takes the corner's own last pixel column, so it does not reach into the band.
        g.setColour (theme.getColour (ui::ThemeColourRole::timelineTrackListBorder));
        g.fillRect (corner.getRight() - 1, corner.getY(), 1, corner.getHeight());
    }
}

} // namespace qo::desktop
