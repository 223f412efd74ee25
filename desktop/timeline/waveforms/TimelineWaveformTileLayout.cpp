#include "desktop/timeline/waveforms/TimelineWaveformTileLayout.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

int waveformZoomStep (double pixelsPerBar) noexcept
{
    // The floor of 1 keeps the logarithm finite for a zero or negative zoom, so the lowest step is
    // -52.
    return static_cast<int> (std::lround (std::log2 (std::max (pixelsPerBar, 1.0) / 88.0) * 8.0));
}

double quantisedPixelsPerBar (int zoomStep) noexcept
{
    return std::exp2 (static_cast<double> (zoomStep) / 8.0) * 88.0;
}

int waveformStripColumns (double layoutWidth, double pixelsPerBar, int zoomStep) noexcept
{
    // At 100 px per bar, step 1 stands for about 95.96, so a layout 1000 px wide gets 960 columns.
    const auto scale = quantisedPixelsPerBar (zoomStep) / std::max (pixelsPerBar, 1.0);
    return std::max (2, static_cast<int> (std::lround (std::max (2.0, layoutWidth * scale))));
}

int waveformTileWidth (int stripColumns, int tileIndex) noexcept
{
    // A strip of 1200 columns gives widths 512, 512 and 176, then 0.
    const auto left = stripColumns - tileIndex * waveformTileColumns;
    return tileIndex < 0 || left <= 0 ? 0 : std::min (waveformTileColumns, left);
}

std::pair<int, int> waveformVisibleColumns (juce::Rectangle<float> visible, juce::Rectangle<float> layout,
                                            int stripColumns) noexcept
{
    if (layout.getWidth() <= 0.0f)
        return {0, 0};

    const auto perPixel = static_cast<double> (stripColumns) / static_cast<double> (layout.getWidth());
    // Rounding outwards includes partly visible columns: with two columns per pixel, 10.2 to 20.3
    // px becomes columns 20 to 41.
    const auto first = std::floor ((visible.getX() - layout.getX()) * perPixel);
    const auto last = std::ceil ((visible.getRight() - layout.getX()) * perPixel);
    const auto limit = static_cast<double> (stripColumns);
    // Clamping comes before the cast to int, and a span wholly outside the layout collapses to an
    // empty range at one end.
    return {static_cast<int> (std::clamp (first, 0.0, limit)), static_cast<int> (std::clamp (last, 0.0, limit))};
}

juce::Rectangle<int> waveformTileScreenBounds (juce::Rectangle<float> layout, int stripColumns, int firstColumn,
                                               int width, int height) noexcept
{
    const auto perColumn = static_cast<double> (layout.getWidth()) / std::max (1, stripColumns);
    // Edges round outwards so that neighbouring tiles leave no gap, though they may overlap by a
    // pixel.
    const auto x0 = static_cast<int> (std::floor (firstColumn * perColumn + layout.getX()));
    const auto x1 = static_cast<int> (std::ceil ((firstColumn + width) * perColumn + layout.getX()));
    return {x0, juce::roundToInt (layout.getY()), std::max (1, x1 - x0), height};
}

bool waveformTileFitsImage (int width, int height) noexcept
{
    // Four bytes per pixel, multiplied in 64 bits to avoid int overflow: a tile 512 wide may be up
    // to 4096 high.
    return width > 0 && height > 0 &&
           static_cast<std::uint64_t> (width) * static_cast<std::uint64_t> (height) * 4u <= waveformTileMaxImageBytes;
}

std::optional<int> waveformPreviousLevelTile (int previousColumns, int columns, int firstColumn) noexcept
{
    if (previousColumns < 2 || columns <= 0)
        return std::nullopt;

    // Scales the column to the other strip: column 1024 of 1200 is column 512 of 600, which lies
    // in tile 1.
    const auto index = static_cast<int> (
        std::floor (static_cast<double> (previousColumns) * firstColumn / columns / waveformTileColumns));
    const auto clamped = std::clamp (index, 0, (previousColumns - 1) / waveformTileColumns);

    if (waveformTileWidth (previousColumns, clamped) <= 0)
        return std::nullopt;

    return clamped;
}

} // namespace qo::desktop
