/*
 * Draws the pool's panels, pattern cards and sequence rows, and works out the note bars shown on
 * them. Items are named by pattern id or sequence number and looked up in the engine at each call,
 * so no pattern or sequence pointer is kept between calls. The same card and row functions serve
 * the lists, the ghost and the drag image; the ghost flag selects the fainter look. Note geometry
 * is computed by functions apart from the drawing, in the coordinates of the bounds passed in.
 */
#include "desktop/pool/PoolItemPainting.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/SequencerDisplayNames.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/GroupPalette.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    using Role = ui::ThemeColourRole;

    /** The pool outlines its cards 0.9 px thick, in the drag image too. */
    constexpr float cardOutlineThickness = 0.9f;

    // Null covers both a missing engine and an unknown id, so callers need a single check.
    const sequencer::Pattern* findPattern (const audio::PadAuditionEngine* engine, std::uint64_t patternId)
    {
        return engine == nullptr ? nullptr : engine->getPatternEngine().findPattern (patternId);
    }

    /** Bold text at horizontal scale 1.06, left-aligned and vertically centred, clipped to the area. */
    void drawScaledText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height)
    {
        if (area.isEmpty())
            return;

        g.setFont (ui::makeUiFont (height, juce::Font::bold).withHorizontalScale (1.06f));
        ui::drawTextLine (g, text, area, juce::Justification::centredLeft, false);
    }

    /** The distinct global pads of the phrases with events of every pattern, ascending. */
    std::vector<int> padRows (const std::vector<const sequencer::Pattern*>& patterns)
    {
        std::vector<int> rows;

        for (const auto* pattern : patterns)
            for (const auto& phrase : pattern->padPhrases)
                if (! phrase.events.empty())
                    rows.push_back (phrase.globalPadIndex);

        // The sorted order without duplicates is what lets poolSequenceStripNotes() find a pad's
        // row by binary search.
        std::sort (rows.begin(), rows.end());
        rows.erase (std::unique (rows.begin(), rows.end()), rows.end());
        return rows;
    }
} // namespace

// Each event of the pattern becomes one span, with its global pad index as the row key. The length
// is held at 1 tick or more, so a pattern without length still gives the layout a positive range.
PatternPreviewNoteLayout poolCardNoteLayout (juce::Rectangle<int> bounds, const sequencer::Pattern& pattern)
{
    std::vector<PreviewNoteSpan> spans;

    for (const auto& phrase : pattern.padPhrases)
        for (const auto& event : phrase.events)
            spans.push_back ({event.startTick, event.lengthTicks, phrase.globalPadIndex});

    return layoutPreviewNoteBars (bounds, std::max<sequencer::Tick> (1, pattern.lengthTicks()), spans);
}

void drawPoolPatternCard (juce::Graphics& g, juce::Rectangle<int> bounds, const audio::PadAuditionEngine* engine,
                          std::uint64_t patternId, int group, const ui::ThemeSettings& theme, bool ghost)
{
    const auto* pattern = findPattern (engine, patternId);
    // A pattern that no longer exists is still drawn, as a one-bar card without notes.
    const auto bars = pattern != nullptr ? pattern->bars : 1;
    drawPatternCard (g, bounds, poolPatternDisplayName (engine, patternId), ui::barCountText (bars),
                     ui::groupColour (std::clamp (group, 0, 7)),
                     pattern != nullptr ? poolCardNoteLayout (bounds, *pattern) : PatternPreviewNoteLayout{}, theme,
                     ghost, cardOutlineThickness);
}

// Lays the notes of a sequence's patterns out on one strip: time runs across the whole sequence,
// and each pad in use gets one row shared by the patterns. The result is empty without an engine
// or sequence, or when the strip is under 9 px high or 19 px wide.
std::vector<SequenceStripNote>
poolSequenceStripNotes (juce::Rectangle<int> strip, const audio::PadAuditionEngine* engine, std::uint8_t sequenceNumber)
{
    std::vector<SequenceStripNote> notes;
    const auto* sequence = engine != nullptr ? engine->getSequenceEngine().findSequence (sequenceNumber) : nullptr;

    if (sequence == nullptr || strip.getHeight() < 9 || strip.getWidth() < 19)
        return notes;

    const auto& patterns = engine->getPatternEngine();
    std::vector<const sequencer::Pattern*> slotPatterns;

    // Missing patterns stay in as null, so this list keeps the same indices as patternSlots; the
    // loop further down depends on that. The filtered copy is for padRows(), which dereferences
    // its entries unchecked.
    for (const auto& slot : sequence->patternSlots)
        slotPatterns.push_back (patterns.findPattern (slot.patternId));

    std::vector<const sequencer::Pattern*> existing;
    std::copy_if (slotPatterns.begin(), slotPatterns.end(), std::back_inserter (existing),
                  [] (const auto* pattern) { return pattern != nullptr; });
    const auto rows = padRows (existing);

    // Used as a divisor below, so it must not be 0.
    const auto total =
        std::max<sequencer::Tick> (1, engine->getSequenceEngine().sequenceLengthTicks (patterns, sequenceNumber));
    const auto length = static_cast<float> (total);
    const auto width = static_cast<float> (strip.getWidth());
    // A strip 29 px high with 4 pads gives rows of 7.25 px and bars of round(3.625) = 4 px. With
    // many pads the 3 px minimum can exceed the row height, and neighbouring rows then overlap.
    const auto rowHeight =
        static_cast<float> (strip.getHeight()) / static_cast<float> (std::max<size_t> (1, rows.size()));
    const auto noteHeight = std::clamp (juce::roundToInt (rowHeight * 0.5f), 3, 8);

    for (size_t i = 0; i < sequence->patternSlots.size(); ++i)
    {
        const auto* pattern = slotPatterns[i];

        if (pattern == nullptr)
            continue;

        const auto& slot = sequence->patternSlots[i];
        const auto patternLength = std::max<sequencer::Tick> (1, pattern->lengthTicks());

        for (const auto& phrase : pattern->padPhrases)
        {
            if (phrase.events.empty())
                continue;

            // The pad is sure to be in the list, since padRows() collected it from the same
            // phrases. With pads 3, 17 and 40, pad 17 lands on row 1.
            const auto row = static_cast<float> (
                std::lower_bound (rows.begin(), rows.end(), static_cast<int> (phrase.globalPadIndex)) - rows.begin());
            const auto centre = juce::roundToInt (row * rowHeight + rowHeight * 0.5f);

            for (const auto& event : phrase.events)
            {
                // An event starting before its pattern is moved to the slot's start, one starting
                // beyond the pattern to its end.
                const auto start = slot.startTick + std::clamp<sequencer::Tick> (event.startTick, 0, patternLength);

                if (start >= total)
                    continue;

                // The check above guarantees that total - start is at least 1, which std::clamp
                // needs for a valid range. A note is cut at the end of the sequence, not at the
                // end of its pattern.
                const auto extent = std::clamp<sequencer::Tick> (event.lengthTicks, 1, total - start);
                const auto left = juce::roundToInt (static_cast<float> (start) * width / length);
                // Short notes are widened to 4 px to stay visible, then 1 or 2 px are taken off as
                // a gap to the next bar. In a 200 px strip of 3840 ticks, 480 ticks give 25 px
                // drawn as 23, and 120 ticks give 6 px drawn as 5.
                const auto pixels = std::max (4, juce::roundToInt (static_cast<float> (extent) * width / length));
                const auto drawnWidth = std::max (1, pixels > 6 ? pixels - 2 : pixels - 1);
                notes.push_back ({{strip.getX() + left, strip.getY() + centre - noteHeight / 2, drawnWidth, noteHeight},
                                  slot.groupIndex});
            }
        }
    }

    return notes;
}

// Fits the strip between the row's name and its bar count. A row 76 px high gets a strip from y +
// 26 to y + 55, 3 px above the bar count. Rows lower than 56 px leave less than the 9 px that
// notes need.
juce::Rectangle<int> poolSequenceStripArea (juce::Rectangle<int> row)
{
    const auto inner = std::max (0, row.getHeight() - 10);
    return {row.getX() + 8, row.getY() + 26, std::max (0, row.getWidth() - 16), std::max (0, inner - 37)};
}

void drawPoolSequenceStrip (juce::Graphics& g, juce::Rectangle<int> strip, const audio::PadAuditionEngine* engine,
                            std::uint8_t sequenceNumber, bool ghost)
{
    const auto notes = poolSequenceStripNotes (strip, engine, sequenceNumber);

    if (notes.empty())
        return;

    // The clip is needed because the minimum bar width can carry a note at the very end past the
    // strip's right edge.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (strip);

    for (const auto& note : notes)
    {
        g.setColour (ui::groupColour (std::clamp (note.group, 0, 7)).withAlpha (ghost ? 0.45f : 0.72f));
        g.fillRect (note.bounds);
    }
}

void drawPoolSequenceRow (juce::Graphics& g, juce::Rectangle<int> bounds, const audio::PadAuditionEngine* engine,
                          std::uint8_t sequenceNumber, const ui::ThemeSettings& theme, bool ghost)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto inner = std::max (0, h - 10);
    // The half-pixel inset keeps the 0.9 px outline, which is centred on the frame's edge, inside
    // the bounds.
    const juce::Rectangle<float> frame (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f,
                                        static_cast<float> (std::max (0, w - 1)),
                                        static_cast<float> (std::max (0, h - 1)));

    g.setColour (theme.getColour (Role::inactiveControlBackground).withAlpha (ghost ? 0.68f : 1.0f));
    g.fillRoundedRectangle (frame, 3.0f);
    g.setColour (theme.getColour (Role::accent).withAlpha (ghost ? 0.78f : 0.94f));
    g.drawRoundedRectangle (frame, 3.0f, 0.9f);

    const auto textWidth = std::max (0, w - 16);
    g.setColour (theme.getColour (Role::primaryText).withAlpha (ghost ? 0.82f : 1.0f));
    drawScaledText (g, sequenceDisplayName (engine, sequenceNumber), {x + 8, y + 5, textWidth, std::min (16, inner)},
                    11.0f);

    // The bar count is anchored to the bottom: in a row 76 px high it starts at y + 5 + 66 - 13 =
    // y + 58. In a row of 10 px or less the height becomes 0 and the text is skipped.
    const auto subtitleHeight = std::min (13, inner);
    g.setColour (theme.getColour (Role::secondaryText).withAlpha (ghost ? 0.7f : 1.0f));
    drawScaledText (g, ui::barCountText (sequenceBarCount (engine, sequenceNumber)),
                    {x + 8, y + 5 + inner - subtitleHeight, textWidth, subtitleHeight}, 9.5f);

    drawPoolSequenceStrip (g, poolSequenceStripArea (bounds), engine, sequenceNumber, ghost);
}

// Draws just the frame and the title; the caller paints the contents on top afterwards. An empty
// panel draws nothing, not even its title.
void drawPoolPanel (juce::Graphics& g, juce::Rectangle<int> panel, const juce::String& title,
                    const ui::ThemeSettings& theme)
{
    if (panel.isEmpty())
        return;

    g.setColour (theme.getColour (Role::panelBackground).withAlpha (0.34f));
    g.fillRoundedRectangle (panel.toFloat(), 8.0f);
    g.setColour (theme.getColour (Role::panelBorder));
    g.drawRoundedRectangle (panel.toFloat().reduced (0.5f), 8.0f, 1.0f);

    g.setColour (theme.getColour (Role::desktopWorkspaceSectionHeading));
    drawScaledText (g, title,
                    {panel.getX() + 10, panel.getY() + 8, std::max (0, panel.getWidth() - 20),
                     std::min (18, std::max (0, panel.getHeight() - 16))},
                    11.0f);
}

} // namespace qo::desktop
