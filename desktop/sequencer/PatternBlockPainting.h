#pragma once

#include "desktop/sequencer/PatternPreview.h"
#include "sequencer/TickRules.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::desktop
{

/*
    The look of a pattern placed in a sequence lane: a rounded block in the
    group's colour with the pattern's title, its bars, a mini preview of its
    events on one row per pad, and (for slots) the remove button's mark
    square. Message thread.
*/

/** The pattern's own name when it is not empty and differs from "PATTERN " and its 1-based place
    among its group's patterns; else that default text; "PATTERN" for an unknown pattern. */
juce::String patternBlockTitle (const audio::PadAuditionEngine* engine, std::uint64_t patternId);

struct PatternBlockLook
{
    /** Drawn fainter (a pattern being dragged). */
    bool dimmed = false;
    /** The square at the bottom right, which is a slot's remove button. */
    bool markSquare = false;
};

/** Draws the block of a pattern of `bars` bars in the colour of `groupIndex`; its notes
    (`collectPatternPreviewNotes`) lie on one row per pad along its bars of `barTicks` each. */
void drawPatternBlock (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title, int bars,
                       const std::vector<PatternPreviewNote>& notes, int groupIndex, sequencer::Tick barTicks,
                       PatternBlockLook look, const ui::ThemeSettings& theme);

} // namespace qo::desktop
