#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace qo::ui::sequencer
{

/*
    The repaint of a moving playhead line: only the strip the line leaves and
    the strip it enters are repainted, never the whole overlay, so a line
    moving at display rate costs two thin rectangles a frame. Every page
    playhead uses it with its own line width and margin. Message thread.
*/

/** The strip of a line at `x` in an overlay of the given size: one line width wide, starting
    half a line width (rounded down) left of round(x) clamped into the overlay, widened by the
    margin on both sides and clipped to the overlay. Nothing for a position that is not finite
    or lies more than a line width outside the overlay, or when the strip is empty. */
std::optional<juce::Rectangle<int>> playheadStrip (int overlayWidth, int overlayHeight, std::optional<double> x,
                                                   int lineWidth, int margin);

/** Repaints the old strip when it is not empty and the new one when it is not empty and
    differs from the old. */
void repaintPlayheadOverlay (juce::Component& overlay, std::optional<double> oldX, std::optional<double> newX,
                             int lineWidth, int margin);

} // namespace qo::ui::sequencer
