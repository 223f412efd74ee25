#pragma once

#include "desktop/sequencer/PatternPreview.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::sequencer
{
struct Pattern;
}

namespace qo::ui
{
class ThemeSettings;
}

/*
    How the POOL page draws its items: a pattern card (the preview's card
    with "n BARS" alone under the title and one note row per global pad),
    a sequence row with a strip of its slots' notes, and the two panels'
    frames. The page, its drag images and the benchmark share them. Message
    thread (the engine's stores are read here).
*/
namespace qo::desktop
{

/** A card's note bars: one row per distinct global pad (0..127) of the phrases with events,
    every event of them (zero-length ones at the minimum width) over max(1, pattern length). */
PatternPreviewNoteLayout poolCardNoteLayout (juce::Rectangle<int> bounds, const sequencer::Pattern& pattern);

/** A pattern card of the pool: the pool's name, the pattern's bars (1 when it is missing) and
    " BARS", the group's colour, notes only for a pattern the engine holds. */
void drawPoolPatternCard (juce::Graphics& g, juce::Rectangle<int> bounds, const audio::PadAuditionEngine* engine,
                          std::uint64_t patternId, int group, const ui::ThemeSettings& theme, bool ghost);

/** One note bar of a sequence strip, in the colour of its slot's group. */
struct SequenceStripNote
{
    juce::Rectangle<int> bounds;
    int group = 0;
};

/** The note bars of a sequence's strip: its slots' patterns laid along the sequence's length,
    one row per distinct global pad; nothing without engine or sequence, or for a strip lower
    than 9 or narrower than 19 px. */
std::vector<SequenceStripNote> poolSequenceStripNotes (juce::Rectangle<int> strip,
                                                       const audio::PadAuditionEngine* engine,
                                                       std::uint8_t sequenceNumber);

/** The strip of a row whose bounds are `row`: (x + 8, y + 26, w - 16, h - 10 - 37). */
juce::Rectangle<int> poolSequenceStripArea (juce::Rectangle<int> row);

void drawPoolSequenceStrip (juce::Graphics& g, juce::Rectangle<int> strip, const audio::PadAuditionEngine* engine,
                            std::uint8_t sequenceNumber, bool ghost);

/** A sequence row: frame, the pool's name, "n BARS" and the strip. */
void drawPoolSequenceRow (juce::Graphics& g, juce::Rectangle<int> bounds, const audio::PadAuditionEngine* engine,
                          std::uint8_t sequenceNumber, const ui::ThemeSettings& theme, bool ghost);

/** A pool's panel: rounded fill and outline and its title ("PATTERN POOL", "SEQUENCE POOL"). */
void drawPoolPanel (juce::Graphics& g, juce::Rectangle<int> panel, const juce::String& title,
                    const ui::ThemeSettings& theme);

} // namespace qo::desktop
