#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace qo::desktop
{

/**
    How the song timeline cuts a clip's waveform into tiles. The zoom is
    quantised to eighths of an octave around 88 px per bar, so a small zoom
    change keeps the tiles (stretched by at most 2^(1/16)); a clip's strip has
    one column per quantised pixel and is cut into tiles of 512 columns.
    Pure functions; message thread.
*/

constexpr int waveformTileColumns = 512;
/** The largest tile image (8 MiB); taller content is drawn directly. */
constexpr std::uint64_t waveformTileMaxImageBytes = 8388608;

/** round(8 x log2(max(pixelsPerBar, 1) / 88)): 88 -> 0, 176 -> 8, 44 -> -8, 100 -> 1. */
int waveformZoomStep (double pixelsPerBar) noexcept;

/** 2^(step / 8) x 88. */
double quantisedPixelsPerBar (int zoomStep) noexcept;

/** The strip's columns for a layout `layoutWidth` px wide at `pixelsPerBar`, laid out at the
    bucket `zoomStep`: at least 2. */
int waveformStripColumns (double layoutWidth, double pixelsPerBar, int zoomStep) noexcept;

/** Tile i's width: 512, what is left at the strip's end, or 0 past it. */
int waveformTileWidth (int stripColumns, int tileIndex) noexcept;

/** The columns [first, last) of the strip a visible span shows, within [0, columns]. */
std::pair<int, int> waveformVisibleColumns (juce::Rectangle<float> visible, juce::Rectangle<float> layout,
                                            int stripColumns) noexcept;

/** Where tile columns [firstColumn, firstColumn + width) lie on screen over the layout. */
juce::Rectangle<int> waveformTileScreenBounds (juce::Rectangle<float> layout, int stripColumns, int firstColumn,
                                               int width, int height) noexcept;

/** Whether a tile of that size is rendered at all (its image stays within 8 MiB). */
bool waveformTileFitsImage (int width, int height) noexcept;

/** The tile of the strip of `previousColumns` columns that stands in for the tile starting at
    `firstColumn` of the strip of `columns`; none when that strip is too short. */
std::optional<int> waveformPreviousLevelTile (int previousColumns, int columns, int firstColumn) noexcept;

} // namespace qo::desktop
