#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::ui::sequencer
{

/** The editor area under a piano-roll toolbar: the roll, the optional velocity lane under it
    and the lane's toggle in the roll's bottom-right corner. */
struct PianoRollLaneLayout
{
    juce::Rectangle<int> roll;
    /** Empty while the lane is hidden. */
    juce::Rectangle<int> lane;
    juce::Rectangle<int> toggle;
};

/** The roll starts 10 px under the toolbar, 2 px in from the editor's sides, and ends 10 px
    above the editor's bottom. A shown lane takes up to 132 px of that at the bottom, as wide as
    the roll so its stems stand under the roll's notes, with a gap of up to 8 px above it; the
    roll keeps the rest. The toggle
    is a square of up to 22 px centred in the roll's 26 x 26 bottom-right corner. */
PianoRollLaneLayout computePianoRollLaneLayout (juce::Rectangle<int> editor, juce::Rectangle<int> toolbar,
                                                bool laneVisible);

} // namespace qo::ui::sequencer
