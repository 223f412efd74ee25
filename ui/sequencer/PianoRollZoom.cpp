/*
 * Computes piano-roll zoom levels, from cycling and stepping through fixed values to scaling about
 * the pointer, and formats them as labels. A zoom of 0.0 or less means fit, so
 * zoomPianoRollAboutPointer first replaces it with a real scale from pianoRollFitZoom. It returns
 * nullopt when nothing would change.
 */
#include "ui/sequencer/PianoRollZoom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qo::ui::sequencer
{
namespace
{
    constexpr std::array<double, 4> zoomLadder{0.0, 1.0, 2.0, 4.0};
    constexpr double zoomTolerance = 1.0e-4;

    juce::String trimmedDecimals (double value, int decimals)
    {
        auto text = juce::String (value, decimals);

        // Without this check, trimming zeros would turn a whole number such as "10" into "1".
        // "2.50" becomes "2.5" and "1.00" becomes "1".
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return text;
    }
} // namespace

double cycledPianoRollZoom (double zoom) noexcept
{
    // Limits between the steps let free zoom values join the cycle: 1.4 goes to 2, 1.5 goes to 4,
    // and 3 or more returns to fit.
    if (zoom < 1.0)
        return 1.0;
    if (zoom < 1.5)
        return 2.0;
    if (zoom < 3.0)
        return 4.0;
    return 0.0;
}

double steppedPianoRollZoom (double zoom, int delta) noexcept
{
    const auto current = std::max (0.0, zoom);
    auto nearest = 0;

    // On a tie the lower step stays: 3.0 counts as 2.0, so a delta of 1 leads to 4.0.
    for (int index = 1; index < static_cast<int> (zoomLadder.size()); ++index)
        if (std::abs (zoomLadder[static_cast<size_t> (index)] - current) <
            std::abs (zoomLadder[static_cast<size_t> (nearest)] - current))
            nearest = index;

    const auto target = std::clamp (nearest + delta, 0, static_cast<int> (zoomLadder.size()) - 1);
    return zoomLadder[static_cast<size_t> (target)];
}

double pianoRollFitZoom (std::int64_t lengthTicks, std::int64_t ticksPerBar) noexcept
{
    // Four bars of 384 ticks give 384 / 1536 = 0.25. The lower limit of 0.05 applies beyond 20
    // bars.
    return std::clamp (static_cast<double> (std::max<std::int64_t> (1, ticksPerBar)) /
                           static_cast<double> (std::max<std::int64_t> (1, lengthTicks)),
                       0.05, 1.0);
}

std::optional<PianoRollView> zoomPianoRollAboutPointer (juce::Rectangle<int> localBounds, const PianoRollView& view,
                                                        double factor, int pointerX) noexcept
{
    const PianoRollGeometry before (localBounds, view);
    const auto& grid = before.getGrid();

    if (! std::isfinite (factor) || factor <= 0.0 || grid.getWidth() <= 0 || grid.getHeight() <= 0)
        return std::nullopt;

    const auto x = std::clamp (pointerX, grid.getX(), grid.getRight());
    factor = std::clamp (factor, 0.75, 1.35);

    const auto fit = view.zoom <= 0.0;
    const auto fitZoom = pianoRollFitZoom (view.lengthTicks, view.ticksPerBar);

    // Fit is the smallest zoom here, so zooming out from it has no effect.
    if (fit && factor <= 1.0)
        return std::nullopt;

    const auto target = (fit ? fitZoom : view.zoom) * factor;
    // A target within 2 % above fit, or below it, snaps to fit: with a fit zoom of 0.25, anything
    // up to 0.255 becomes 0.0.
    const auto newZoom = fitZoom * 1.02 >= target ? 0.0 : std::min (target, pianoRollMaximumZoom);

    if (std::abs (newZoom - std::max (0.0, view.zoom)) < zoomTolerance)
        return std::nullopt;

    auto zoomed = view;
    zoomed.zoom = newZoom;
    const PianoRollGeometry after (localBounds, zoomed);
    const auto offset = static_cast<double> (x - grid.getX());
    // Keeps the tick under the pointer in place. At 200 px from the grid's left edge, going from
    // 0.5 to 1 px per tick moves the scroll from 0 to 0 + 400 - 200 = 200.
    zoomed.scrollTick = std::llround (static_cast<double> (view.scrollTick) + offset / before.getPixelsPerTick() -
                                      offset / after.getPixelsPerTick());
    return PianoRollGeometry (localBounds, zoomed).clampedView();
}

juce::String pianoRollZoomLabel (double zoom)
{
    if (zoom <= 0.0)
        return "FIT";

    if (zoom < 1.0)
        return trimmedDecimals (zoom, 2) + "x";

    const auto whole = std::round (zoom);

    // Near-whole values drop their decimals: 2.04 reads "2x", while 2.3 reads "2.3x".
    if (std::abs (zoom - whole) <= 0.05)
        return juce::String (static_cast<juce::int64> (whole)) + "x";

    return trimmedDecimals (zoom, 1) + "x";
}

} // namespace qo::ui::sequencer
