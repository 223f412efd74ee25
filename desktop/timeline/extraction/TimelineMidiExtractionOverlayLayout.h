#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** Where the extraction overlay puts its panel and what lies in it, relative to the overlay. */
struct TimelineMidiExtractionOverlayLayout
{
    juce::Rectangle<int> panel;
    /** The panel inset by 18 across and 14 down. */
    juce::Rectangle<int> inner;
    /** CANCEL or CLOSE, in the inner area's bottom-right corner. */
    juce::Rectangle<int> button;
    juce::Rectangle<int> title;
    juce::Rectangle<int> message;
    juce::Rectangle<int> progressBar;
    /** "CANCEL REQUESTED", left of the button on its row. */
    juce::Rectangle<int> cancelNote;

    bool operator== (const TimelineMidiExtractionOverlayLayout&) const = default;
};

/** The panel is at most 520 x 176 (18 px short of the sides), centred in the bounds; the text
    column above the 48 px button row is filled from the top with the title (24), a gap (8), the
    message (42) and the progress bar (10), each cut to what is left. */
TimelineMidiExtractionOverlayLayout computeTimelineMidiExtractionOverlayLayout (juce::Rectangle<int> bounds) noexcept;

} // namespace qo::desktop
