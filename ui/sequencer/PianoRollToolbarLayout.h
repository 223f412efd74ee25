#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace qo::ui::sequencer
{

/** Where a piano-roll toolbar sits: heading the PIANO page, or the MIDI clip editor, which
    also has zoom and grid steppers at its right. */
enum class PianoRollToolbarVariant
{
    pianoPage = 0,
    clipEditor = 1
};

/** The toolbar's rectangles; the steppers' rectangles are empty on the PIANO page. */
struct PianoRollToolbarLayout
{
    juce::Rectangle<int> buttonArea;
    std::vector<juce::Rectangle<int>> buttons;
    juce::Rectangle<int> zoomPlus;
    juce::Rectangle<int> zoomMinus;
    juce::Rectangle<int> zoomValue;
    juce::Rectangle<int> snapPlus;
    juce::Rectangle<int> snapMinus;
    juce::Rectangle<int> snapValue;
};

/** Lays out `buttonCount` equal buttons left to right with 6 px gaps (at most 132 px each on
    the PIANO page, 76 px in the clip editor, whose steppers take the right end first); every
    element takes at most what is left, so a narrow toolbar clips rather than overlaps. */
PianoRollToolbarLayout computePianoRollToolbarLayout (juce::Rectangle<int> bounds, PianoRollToolbarVariant variant,
                                                      int buttonCount);

} // namespace qo::ui::sequencer
