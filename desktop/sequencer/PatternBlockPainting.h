#pragma once

#include "sequencer/SequencerPatternEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace qo::desktop
{

/*
    The look of a pattern placed in a sequence lane: a rounded block in the
    group's colour with the pattern's title, its bars, a mini preview of its
    events on one row per pad, and (for slots) the remove button's mark
    square. Message thread (it reads the pattern store).
*/

/** The pattern's own name when it is not empty and differs from "PATTERN " and its 1-based place
    among its group's patterns; else that default text; "PATTERN" for an unknown pattern. */
juce::String patternBlockTitle (const sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId);

struct PatternBlockLook
{
    /** Drawn fainter (a pattern being dragged). */
    bool dimmed = false;
    /** The square at the bottom right, which is a slot's remove button. */
    bool markSquare = false;
};

/** Draws the block of the pattern (null: an unknown one, "PATTERN", 1 bar) in the colour of
    `groupIndex`; its events are placed over its bars of `barTicks` each. */
void drawPatternBlock (juce::Graphics& g, juce::Rectangle<int> bounds, const sequencer::Pattern* pattern,
                       const juce::String& title, int groupIndex, sequencer::Tick barTicks, PatternBlockLook look,
                       const ui::ThemeSettings& theme);

} // namespace qo::desktop
