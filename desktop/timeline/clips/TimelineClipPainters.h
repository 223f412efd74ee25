#pragma once

#include "desktop/timeline/painting/TimelineClipInk.h"
#include "sequencer/ArrangementMidiRecords.h"
#include "sequencer/TickRules.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace qo::desktop
{

/**
    The looks of the song timeline's pattern clips, MIDI clips, the MIDI clip
    being drawn and sequence blocks: boxes, outlines, labels and the small
    note previews inside them, with the arithmetic that places them as pure
    functions. The track area decides the boxes and the order; these draw
    one item each. Callable without a window; message thread (or any thread
    drawing into its own image).
*/

/** The graphics state the clips of the lanes or the band are drawn in: saved and clipped to the
    area, restored when it ends. With `faded` (automation mode) it also opens a transparency layer
    of opacity 0.25 over everything drawn inside: for drawers that cannot take a
    `TimelineClipInk` (the pattern drop preview) and the takes being recorded; the clip drawers
    fade through their ink. */
class TimelineClipLayer
{
public:
    TimelineClipLayer (juce::Graphics& graphics, juce::Rectangle<int> area, bool faded);
    ~TimelineClipLayer();

private:
    juce::Graphics& g;
    juce::Graphics::ScopedSaveState saved;
    bool faded;

    JUCE_DECLARE_NON_COPYABLE (TimelineClipLayer)
};

/** The rectangle an outline at `inset` is stroked on: moved right and down by the inset and
    shrunk by twice it, never below 0. */
juce::Rectangle<float> timelineOutlineRectangle (juce::Rectangle<int> box, float inset) noexcept;

/** A pattern clip's label shows only on pad rows and only in a box wider than 58 px. */
bool patternClipShowsLabel (int boxWidth, bool onPadRow) noexcept;

/** A MIDI clip's label ("MIDI", "MIDI MUTE") shows in a box at least 55 px wide. */
bool midiClipShowsLabel (int boxWidth) noexcept;

/** Where the notes of a pattern clip lie inside its box: the box's x and width, 5 px (pad row)
    or 3 px (group row) in from the top and the bottom. */
juce::Rectangle<int> patternClipNoteArea (juce::Rectangle<int> box, bool onPadRow) noexcept;

/** Where a MIDI clip's notes lie inside its box: 13 px below its top with the label (18 px
    less high), else 5 px below (10 px less high). */
juce::Rectangle<int> midiClipNoteArea (juce::Rectangle<int> box, bool withLabel) noexcept;

/** The one bar row of a pattern clip's note preview. */
struct PatternNoteRow
{
    int top = 0;
    int height = 0;
};

/** The note row of a clip's pad in a note area: on a pad row one lane; on a group row one lane
    per sibling pad (at least one), the clip's lane being the first sibling not below its own
    pad. Bars round(k x lane height) high (k 0.42 pad row, 0.54 group row), 2 when that is 1 or
    less, else at most 5 (pad row) or 8 (group row), centred in the lane. */
PatternNoteRow patternClipNoteRow (juce::Rectangle<int> noteArea, bool onPadRow,
                                   const std::vector<std::uint8_t>& siblingPads, int ownPad) noexcept;

/** One phrase event of a pad clip as the preview reads it. */
struct PatternPreviewEvent
{
    sequencer::Tick startTick = 0;
    sequencer::Tick lengthTicks = 0;
};

/** The relative ticks [from, to) a pad clip's events are drawn at in a span of `spanLength`
    ticks: without a loop length each event once at (start - sourceStart); with one only events
    starting inside the loop, at ((start - sourceStart) mod loop, non-negative) and every loop
    after it while inside the span. Events of length 0 or less and ranges wholly outside the
    span are left out; the rest are clamped to 0..spanLength. Only bars meeting the relative
    window [windowFrom, windowTo) are visited, so a long looped clip seen through a narrow
    repaint walks only the loops that show. */
void forEachPatternPreviewBar (const std::vector<PatternPreviewEvent>& events, sequencer::Tick sourceStart,
                               sequencer::Tick loopLength, sequencer::Tick spanLength,
                               const std::function<void (sequencer::Tick from, sequencer::Tick to)>& visit,
                               sequencer::Tick windowFrom = 0,
                               sequencer::Tick windowTo = std::numeric_limits<sequencer::Tick>::max());

/** The key range a MIDI clip's preview spans: the lowest key and the range (highest - lowest,
    1 when below 2), over the clip's notes and the held notes whose start lies before their
    end. None when there are no such keys. */
struct MidiKeyRange
{
    int lowest = 0;
    int range = 1;
};

/** A held note of a recording, in timeline ticks. */
struct TimelineHeldNote
{
    std::uint64_t midiClipId = 0;
    sequencer::Tick startTick = 0;
    sequencer::Tick endTick = 0;
    int key = 0;
};

std::optional<MidiKeyRange> midiClipKeyRange (const std::vector<sequencer::MidiNote>& notes,
                                              const std::vector<TimelineHeldNote>& held) noexcept;

/** The height of a note bar in a note area h px high: h / 6 held within 2..6. */
int midiNoteBarHeight (int noteAreaHeight) noexcept;

/** The top of a key's bar: area bottom - round(max(h - f, 1) x (key - lowest) / range) - f, so
    the highest key sits on top and the lowest on the bottom edge. */
int midiNoteBarTop (juce::Rectangle<int> noteArea, const MidiKeyRange& keys, int key) noexcept;

/** Box, outline and label of a pattern clip (fill 0.18 on group rows, 0.24 on pad rows;
    outline 0.88; the selection outline in `primaryText`; the label only where it shows). */
void drawPatternClipBox (juce::Graphics& g, juce::Rectangle<int> box, juce::Rectangle<int> row, juce::Colour colour,
                         bool onPadRow, bool selected, const juce::String& label, const ui::ThemeSettings& theme,
                         TimelineClipInk ink = {});

/** Box, outline and label of a MIDI clip in its track colour (fainter when muted). */
void drawMidiClipBox (juce::Graphics& g, juce::Rectangle<int> box, juce::Rectangle<int> row, juce::Colour colour,
                      bool muted, bool selected, const ui::ThemeSettings& theme, TimelineClipInk ink = {});

/** The MIDI clip the DRAW tool is drawing: fill 0.16, outline 0.92 at 1.5 px and "MIDI" once
    the box is wider than 54 px. Nothing on a row under 7 px. */
void drawDrawnMidiClipBox (juce::Graphics& g, juce::Rectangle<int> box, juce::Rectangle<int> row, int pixelWidth,
                           juce::Colour colour);

/** A sequence block (or the drop preview of one) with its name. */
void drawSequenceBlockBox (juce::Graphics& g, juce::Rectangle<int> box, juce::Colour base, bool selected, bool preview,
                           const juce::String& name, const ui::ThemeSettings& theme, TimelineClipInk ink = {});

/** The text of the sequence drop preview: the sequence's trimmed name in upper case, else
    "SEQUENCE " and its number, "SEQUENCE" without a number (0). */
juce::String sequenceDropPreviewName (const juce::String& sequenceName, int sequenceNumber);

} // namespace qo::desktop
