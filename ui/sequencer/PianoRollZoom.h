#pragma once

#include "ui/sequencer/PianoRollGeometry.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace qo::ui::sequencer
{

/*
    The piano roll's zoom: the FIT, 1, 2, 4 ladder of the zoom button and
    the keyboard steps, the continuous zoom about the pointer of pinches and
    command-wheel steps, and the zoom's text. Zoom 0 is FIT. Pure; any thread.
*/

inline constexpr double pianoRollMaximumZoom = 4.0;

/** The zoom button's next value: 1 below 1 (FIT included), 2 from 1, 4 from 1.5, FIT from 3. */
double cycledPianoRollZoom (double zoom) noexcept;

/** The ladder entry nearest to the zoom (FIT counting as 0, a tie going to the lower entry),
    moved by `delta` entries and kept on the ladder. */
double steppedPianoRollZoom (double zoom, int delta) noexcept;

/** The bar-based zoom that shows the whole range: ticksPerBar / lengthTicks, clamped to 0.05..1. */
double pianoRollFitZoom (std::int64_t lengthTicks, std::int64_t ticksPerBar) noexcept;

/**
    Zooms by `factor` (clamped to 0.75..1.35) about the pointer x (clamped into
    the grid) so the tick under the pointer stays where it is. From FIT the
    zoom starts at the fit zoom and a factor of 1 or less does nothing; a
    target within 2 % of the fit zoom returns to FIT and no zoom passes 4.
    Nothing when the factor is not finite or not above 0, when the grid has no
    width or height, or when the zoom would move by less than 1e-4. Otherwise
    the new view, its scroll clamped.
*/
std::optional<PianoRollView> zoomPianoRollAboutPointer (juce::Rectangle<int> localBounds, const PianoRollView& view,
                                                        double factor, int pointerX) noexcept;

/** "FIT"; below 1 the value with two decimals; within 0.05 of a whole number that number;
    else one decimal; trailing zeros and a trailing point removed, then "x" ("0.5x", "2x", "1.5x"). */
juce::String pianoRollZoomLabel (double zoom);

} // namespace qo::ui::sequencer
