#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qo::desktop
{

/** The mode bar's buttons in its local coordinates. */
struct WorkspaceModeBarLayout
{
    /** KEYBOARD, METRONOME, HISTORY, MIDI. */
    std::array<juce::Rectangle<int>, 4> utilityButtons;
    /** One per page, in page order; empty while the page buttons are hidden. */
    std::array<juce::Rectangle<int>, 8> pageButtons;
    juce::Rectangle<int> toggleButton;
};

/**
    The mode bar's own layout: a row 6 px in from top and bottom and 12 px
    from the sides; four utility toggles one twelfth of the row wide with 4 px
    between them; a 34 x 34 toggle centred in the last 36 px; the eight page
    buttons sharing what lies between MIDI and 8 px before the toggle's slot
    (equal whole widths, leftover pixels left empty). Hidden page buttons
    leave everything else in place. Pure; any thread.
*/
WorkspaceModeBarLayout computeWorkspaceModeBarLayout (juce::Rectangle<int> bounds, bool pageButtonsVisible) noexcept;

} // namespace qo::desktop
