/*
 * Checks the arithmetic from zoom to tiles. The pixels per bar are rounded to a zoom step, the
 * step fixes the number of columns in a clip's strip, and the strip is cut into tiles of at most
 * 512 columns. The later checks map columns to screen pixels and back, and find a tile from
 * another zoom to stand in.
 */
#include "desktop/timeline/waveforms/TimelineWaveformTileLayout.h"

#include <gtest/gtest.h>

// How a clip's waveform strip is quantised and cut into tiles.

TEST (TimelineWaveformTileLayout, TheZoomIsQuantisedToEighthsOfAnOctaveAround88PixelsPerBar)
{
    // The step is 8 x log2(px / 88), rounded: 100 gives 1.48 and so 1, 92 gives 0.51 and also 1.
    // Zero and negative widths share -52, the step of 1 px per bar.
    const struct
    {
        double pixelsPerBar;
        int step;
    } zooms[] = {{88.0, 0}, {176.0, 8}, {44.0, -8}, {100.0, 1}, {0.0, -52}, {-5.0, -52}, {92.0, 1}};

    for (const auto& z : zooms)
        EXPECT_EQ (qo::desktop::waveformZoomStep (z.pixelsPerBar), z.step) << z.pixelsPerBar;

    EXPECT_NEAR (qo::desktop::quantisedPixelsPerBar (1), 95.96, 0.01);

    // At 100 px per bar a clip 1000 px wide has 960 columns: tiles of 512 and 448.
    const auto columns = qo::desktop::waveformStripColumns (1000.0, 100.0, 1);
    EXPECT_EQ (columns, 960);
    EXPECT_EQ (qo::desktop::waveformTileWidth (columns, 0), 512);
    EXPECT_EQ (qo::desktop::waveformTileWidth (columns, 1), 448);
    EXPECT_EQ (qo::desktop::waveformTileWidth (columns, 2), 0);
    EXPECT_EQ (qo::desktop::waveformTileWidth (columns, -1), 0);
    EXPECT_EQ (qo::desktop::waveformStripColumns (0.5, 88.0, 0), 2) << "never fewer than 2";
}

TEST (TimelineWaveformTileLayout, TilesLieOverTheLayoutAndTallOnesAreNotRendered)
{
    const juce::Rectangle<float> layout (100.0f, 50.0f, 1000.0f, 40.0f);

    // Column 512 lies at 100 + 512 / 960 x 1000 = 633.3. The first tile ends at 634 and the second
    // starts at 633, so they overlap by a pixel and leave no gap.
    EXPECT_EQ (qo::desktop::waveformTileScreenBounds (layout, 960, 0, 512, 40),
               juce::Rectangle<int> (100, 50, 534, 40));
    EXPECT_EQ (qo::desktop::waveformTileScreenBounds (layout, 960, 512, 448, 40),
               juce::Rectangle<int> (633, 50, 467, 40));

    // The view starts 500 px into the layout and ends at 600, which at 0.96 columns per pixel
    // gives 480 and 576. A view larger than the layout is held to 0 and 960.
    const auto [first, last] = qo::desktop::waveformVisibleColumns ({600.0f, 50.0f, 100.0f, 40.0f}, layout, 960);
    EXPECT_EQ (first, 480);
    EXPECT_EQ (last, 576);
    const auto [none, whole] = qo::desktop::waveformVisibleColumns ({0.0f, 50.0f, 5000.0f, 40.0f}, layout, 960);
    EXPECT_EQ (none, 0);
    EXPECT_EQ (whole, 960);

    EXPECT_TRUE (qo::desktop::waveformTileFitsImage (512, 4096));
    EXPECT_FALSE (qo::desktop::waveformTileFitsImage (512, 4097));
    EXPECT_FALSE (qo::desktop::waveformTileFitsImage (512, 0));

    // The previous bucket's tile that stands in: its strip of 880 columns for the tile of the
    // 960-column strip starting at column 512.
    EXPECT_EQ (qo::desktop::waveformPreviousLevelTile (880, 960, 512), 0);
    // Column 512 of 960 is column 1024 of 1920, the first of tile 2. Column 5000 is held to the
    // strip's end, in tile 3.
    EXPECT_EQ (qo::desktop::waveformPreviousLevelTile (1920, 960, 512), 2);
    EXPECT_EQ (qo::desktop::waveformPreviousLevelTile (1920, 960, 5000), 3);
    EXPECT_FALSE (qo::desktop::waveformPreviousLevelTile (1, 960, 0).has_value());
}
