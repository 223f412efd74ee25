#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qo::desktop
{

/** Gap between the transport footer's controls: 6 px below 390 px of width, else 8 px. */
int transportFooterGap (int width) noexcept;

/**
    The five controls of the transport footer (STOP, PLAY, REC, LOOP, the playback mode
    toggle) across the footer's local bounds: equal shares of the width less four gaps, the
    first (rest mod 5) one pixel wider, 6 px free above and below (no height below 13 px).
    Pure; any thread.
*/
std::array<juce::Rectangle<int>, 5> computeTransportFooterLayout (juce::Rectangle<int> bounds) noexcept;

} // namespace qo::desktop
