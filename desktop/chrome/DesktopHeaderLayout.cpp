/*
 * Computes the header's rectangles by arithmetic alone, consuming one shrinking area from the
 * right so that the order of the cuts is the order of the controls on screen. The title is sized
 * separately, from the full width.
 */
#include "desktop/chrome/DesktopHeaderLayout.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    constexpr int sideMargin = 20;
    constexpr int stripGap = 6;
    constexpr int buttonSize = 40;
    constexpr int stepperWidth = 104;
    constexpr int stepperHeight = 36;

    /** A box of the given size centred on the strip horizontally and on the header vertically. */
    juce::Rectangle<int> centredBox (juce::Rectangle<int> strip, juce::Rectangle<int> header, int width, int height)
    {
        // With a strip narrower than the box the offset turns negative and the box overhangs the
        // strip evenly on both sides.
        return {strip.getX() + (strip.getWidth() - width) / 2,
                header.getY() + (std::max (header.getHeight(), 0) - height) / 2, width, height};
    }
} // namespace

DesktopHeaderLayout computeDesktopHeaderLayout (juce::Rectangle<int> bounds) noexcept
{
    DesktopHeaderLayout layout;
    auto controls = bounds.withTrimmedLeft (std::min (sideMargin, bounds.getWidth()));
    controls.setWidth (std::max (0, bounds.getWidth() - 2 * sideMargin));

    const auto cut = [&controls, bounds] (int stripWidth, int width, int height)
    {
        // `removeFromRight` gives at most what is left, so in a narrow header the later strips
        // shrink to nothing.
        const auto strip = controls.removeFromRight (stripWidth);
        controls.removeFromRight (stripGap);
        return centredBox (strip, bounds, width, height);
    };

    // In a header 1000 px wide starting at 0, the left edges come out as 940, 894, 848, 738 and
    // 628.
    layout.settingsButton = cut (buttonSize, buttonSize, buttonSize);
    layout.mcpButton = cut (buttonSize, buttonSize, buttonSize);
    layout.importFromAppButton = cut (buttonSize, buttonSize, buttonSize);
    layout.signatureStepper = cut (stepperWidth, stepperWidth, stepperHeight);
    layout.tempoStepper = cut (stepperWidth, stepperWidth, stepperHeight);

    const auto room = std::max (bounds.getWidth() - 48, 0);
    // At 1000 px wide, room is 952 and the full 362 is reserved, so the title is 590 wide and ends
    // at 614, 14 px before the tempo box. With room 300, 120 is reserved and 180 remains.
    const auto reserved = std::clamp (room - 180, 0, 362);
    layout.title = {bounds.getX() + 24, bounds.getY(), room - reserved, bounds.getHeight()};
    return layout;
}

juce::Rectangle<int> inlineStepperButtonBounds (juce::Rectangle<int> bounds, int alignment, bool expandOnHover) noexcept
{
    const auto width = std::min (bounds.getWidth(), expandOnHover ? 102 : 58);
    const auto height = std::min (bounds.getHeight(), 36);
    const auto y = bounds.getY() + (bounds.getHeight() - height) / 2;
    const auto x = alignment == 0   ? bounds.getX()
                   : alignment == 2 ? bounds.getRight() - width
                                    : bounds.getX() + (bounds.getWidth() - width) / 2;
    return {x, y, width, height};
}

} // namespace qo::desktop
