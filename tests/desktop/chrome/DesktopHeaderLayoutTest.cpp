/*
 * Checks the header's layout arithmetic in exact pixels, without creating any component. Controls
 * are cut from the right edge inwards and the title gets what remains on the left, so each
 * position depends on the controls to its right.
 */
#include "desktop/chrome/DesktopHeaderLayout.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

TEST (DesktopHeaderLayout, A1280PixelHeaderPlacesTheControlsFromTheRight)
{
    const auto layout = computeDesktopHeaderLayout ({0, 0, 1280, 64});
    const struct
    {
        const char* name;
        juce::Rectangle<int> area;
        int left, right;
    } cases[] = {
        {"Settings", layout.settingsButton, 1220, 1260},    {"MCP", layout.mcpButton, 1174, 1214},
        {"Import", layout.importFromAppButton, 1128, 1168}, {"SIG", layout.signatureStepper, 1018, 1122},
        {"TEMPO", layout.tempoStepper, 908, 1012},          {"title", layout.title, 24, 894},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.area.getX(), c.left) << c.name;
        EXPECT_EQ (c.area.getRight(), c.right) << c.name;
    }

    // Everything is centred in the height of 64: (64 - 40) / 2 = 12 for the buttons and (64 - 36)
    // / 2 = 14 for the steppers.
    EXPECT_EQ (layout.settingsButton.getY(), 12);
    EXPECT_EQ (layout.tempoStepper.getY(), 14);
    EXPECT_EQ (layout.tempoStepper.getHeight(), 36);
    EXPECT_EQ (layout.title.getHeight(), 64);
}

TEST (DesktopHeaderLayout, TheTitleWidthGrowsThenHoldsAt180ThenGrowsAgain)
{
    // Up to 228 the title is the header width less 48, never below 0. It then stays at 180 until
    // the width less 410 exceeds that: 590 - 410 = 180, and 1000 - 410 = 590.
    const struct
    {
        int headerWidth, titleWidth;
    } cases[] = {{0, 0}, {40, 0}, {200, 152}, {228, 180}, {400, 180}, {590, 180}, {1000, 590}};

    for (const auto& c : cases)
        EXPECT_EQ (computeDesktopHeaderLayout ({0, 0, c.headerWidth, 64}).title.getWidth(), c.titleWidth)
            << c.headerWidth;
}

TEST (DesktopHeaderLayout, StripsCutLastShrinkButTheirBoxesKeepSizeCentredOnThem)
{
    // Control area 20..180: the SIG strip is 20..42, TEMPO's is empty at 20.
    const auto layout = computeDesktopHeaderLayout ({0, 0, 200, 64});
    EXPECT_EQ (layout.importFromAppButton, juce::Rectangle<int> (48, 12, 40, 40));
    // The strip's centre is 31, and half of 104 is 52, so the box starts at 31 - 52 = -21. The
    // empty tempo strip gives 20 - 52 = -32 in the same way.
    EXPECT_EQ (layout.signatureStepper, juce::Rectangle<int> (-21, 14, 104, 36));
    EXPECT_EQ (layout.tempoStepper, juce::Rectangle<int> (-32, 14, 104, 36));
}

TEST (DesktopHeaderLayout, TheCollapsedValueButtonFollowsItsAlignment)
{
    const juce::Rectangle<int> stepper (0, 0, 104, 36);
    // The flag selects a width of 102 or 58. Alignment 2 puts the button against the right edge, 0
    // against the left, and 1 centres it: (104 - 58) / 2 = 23.
    EXPECT_EQ (inlineStepperButtonBounds (stepper, 2, true), juce::Rectangle<int> (2, 0, 102, 36));
    EXPECT_EQ (inlineStepperButtonBounds (stepper, 0, true), juce::Rectangle<int> (0, 0, 102, 36));
    EXPECT_EQ (inlineStepperButtonBounds (stepper, 1, false), juce::Rectangle<int> (23, 0, 58, 36));
    // A box narrower than the button limits its width to 80, and the spare height is split: (50 -
    // 36) / 2 = 7.
    EXPECT_EQ (inlineStepperButtonBounds ({0, 0, 80, 50}, 1, true), juce::Rectangle<int> (0, 7, 80, 36));
}
