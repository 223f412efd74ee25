/*
 * Pins the problem overlay's geometry as a pure function of its bounds, from a full-size window
 * down to one too narrow to hold a panel.
 */
#include "desktop/overlays/ProblemOverlayLayout.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;

TEST (ProblemOverlayLayout, PanelAndOkButtonFollowTheOverlaysWidth)
{
    struct Case
    {
        Rect bounds, panel, okButton;
    };

    // Panel min(W - 36, 520) x 236 centred; OK min(P - 56, 112) x 38 right-aligned 28 px inside,
    // at panel top + 174.
    for (const auto& c : std::vector<Case>{
             {{0, 0, 300, 720}, {18, 242, 264, 236}, {142, 416, 112, 38}},
             {{0, 0, 80, 400}, {18, 82, 44, 236}, {46, 256, 0, 38}},
             {{0, 0, 1280, 720}, {380, 242, 520, 236}, {760, 416, 112, 38}},
             {{0, 0, 200, 400}, {18, 82, 164, 236}, {46, 256, 108, 38}},
             {{0, 0, 100, 300}, {18, 32, 64, 236}, {46, 206, 8, 38}},
             {{0, 0, 30, 300}, {15, 32, 0, 236}, {15 + 28, 206, 0, 38}},
         })
    {
        // At 300 wide the panel is 264 and OK starts at 18 + 264 - 28 - 112 = 142. At 80 wide 44 -
        // 56 is negative, so the width becomes 0 and the button stays at the left padding, 18 + 28
        // = 46, rather than moving left of it.
        const auto layout = qo::desktop::computeProblemOverlayLayout (c.bounds);
        EXPECT_EQ (layout.panel, c.panel) << c.bounds.toString();
        EXPECT_EQ (layout.okButton, c.okButton) << c.bounds.toString();
    }
}

TEST (ProblemOverlayLayout, TheTextsSitInTheColumnAtTheirOffsetsFromThePanelTop)
{
    const auto layout = qo::desktop::computeProblemOverlayLayout ({0, 0, 1280, 720});
    // The column is the 520 panel less 28 on each side. The heading follows the title directly,
    // and the message starts 8 below the heading.
    EXPECT_EQ (layout.title, Rect (408, 266, 464, 16));
    EXPECT_EQ (layout.heading, Rect (408, 282, 464, 34));
    EXPECT_EQ (layout.message, Rect (408, 324, 464, 74));
}
