/*
 * Checks the pixel arithmetic of the crash prompt without creating a component. A window rectangle
 * goes into computeCrashRecoveryOverlayLayout, and the button row and report box it returns go on
 * to the functions that split them into buttons and text lines. Expected positions are written out
 * as numbers, so a changed margin, gap or nominal width fails here. Width and height are varied in
 * separate tests, with the other dimension held fixed.
 */
#include "desktop/overlays/CrashRecoveryOverlayLayout.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

TEST (CrashRecoveryOverlayLayout, ButtonRowWidthsAtTheLargestPanelAndInANarrowWindow)
{
    struct Case
    {
        int windowWidth;
        int panelWidth;
        std::array<int, 5> widths;
    };

    // The largest panel fills the first 736 of its 752 pixels with the nominal widths; a window
    // 700 wide leaves a 596 budget: the four widths scaled by 556/696, CONTINUE the rest.
    const Case cases[] = {
        {1280, 820, {188, 104, 142, 150, 112}},
        {700, 664, {150, 83, 113, 120, 90}},
    };

    for (const auto& c : cases)
    {
        const auto layout = computeCrashRecoveryOverlayLayout ({0, 0, c.windowWidth, 720});
        EXPECT_EQ (layout.panel.getWidth(), c.panelWidth) << c.windowWidth;

        const auto buttons = layoutCrashRecoveryButtons (layout.buttonRow);
        auto expectedX = layout.buttonRow.getX();

        for (size_t index = 0; index < buttons.size(); ++index)
        {
            // In the narrow case 188 * 556 / 696 = 150.2 gives 150 and 150 * 556 / 696 = 119.8
            // gives 120, so widths round to the nearest pixel. The first four add up to 466, and
            // the last button gets 556 - 466 = 90 so that rounding leaves no slack.
            EXPECT_EQ (buttons[index].getWidth(), c.widths[index]) << c.windowWidth << " button " << index;
            EXPECT_EQ (buttons[index].getX(), expectedX) << c.windowWidth << " button " << index;
            EXPECT_EQ (buttons[index].getHeight(), 34);
            expectedX += c.widths[index] + 10;
        }
    }
}

TEST (CrashRecoveryOverlayLayout, PanelIsCentredAndItsRowsStackFromTheTop)
{
    const auto layout = computeCrashRecoveryOverlayLayout ({0, 0, 1280, 720});

    // Centring gives (1280 - 820) / 2 = 230 and (720 - 336) / 2 = 192. The rows sit 34 pixels in
    // from the panel's sides and start 24 below its top.
    EXPECT_EQ (layout.panel, juce::Rectangle<int> (230, 192, 820, 336));
    EXPECT_EQ (layout.title, juce::Rectangle<int> (264, 216, 752, 36));
    EXPECT_EQ (layout.message, juce::Rectangle<int> (264, 252, 752, 44));
    EXPECT_EQ (layout.reportBox, juce::Rectangle<int> (264, 296, 752, 96));
    EXPECT_EQ (layout.statusStrip, juce::Rectangle<int> (264, 402, 752, 24));
    EXPECT_EQ (layout.separatorY, 436);
    EXPECT_EQ (layout.buttonRow, juce::Rectangle<int> (264, 450, 752, 34));

    const auto rows = computeCrashRecoveryReportRows (layout.reportBox);
    EXPECT_EQ (rows.reportLabel, juce::Rectangle<int> (282, 307, 716, 16));
    EXPECT_EQ (rows.reportId, juce::Rectangle<int> (282, 323, 716, 21));
    EXPECT_EQ (rows.markerLabel, juce::Rectangle<int> (282, 347, 716, 14));
    EXPECT_EQ (rows.markerText, juce::Rectangle<int> (282, 361, 716, 20));
}

TEST (CrashRecoveryOverlayLayout, ALowWindowShrinksTheRowsFromTheBottom)
{
    struct Case
    {
        int windowHeight;
        int buttonRowHeight;
        int statusStripHeight;
    };

    // 348 high leaves exactly the 268 pixels of all rows; below that the button row gives way
    // first, then the gaps, then the status strip.
    const Case cases[] = {{348, 34, 24}, {330, 16, 24}, {300, 0, 24}, {280, 0, 14}, {262, 0, 0}};

    for (const auto& c : cases)
    {
        // The rows get the window height minus 80. At 300 that is 220, 48 short of 268: the button
        // row gives up its 34 and the gap above it its 14, so the status strip stays whole.
        const auto layout = computeCrashRecoveryOverlayLayout ({0, 0, 1280, c.windowHeight});
        EXPECT_EQ (layout.buttonRow.getHeight(), c.buttonRowHeight) << c.windowHeight;
        EXPECT_EQ (layout.statusStrip.getHeight(), c.statusStripHeight) << c.windowHeight;
        EXPECT_EQ (layout.reportBox.getHeight(), 96) << c.windowHeight;
    }
}
