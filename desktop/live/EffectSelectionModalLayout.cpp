/*
 * Computes the chooser's rectangles and its scroll offset from sizes alone, keeping no state. Each
 * size is limited by the space left after the ones before it, so a small window shrinks the parts
 * instead of giving negative sizes.
 */
#include "desktop/live/EffectSelectionModalLayout.h"

#include "audio/live/LiveEffectTypes.h"

#include <algorithm>

namespace qo::desktop
{

EffectSelectionModalLayout computeEffectSelectionModalLayout (juce::Rectangle<int> bounds)
{
    // A 1000 x 700 window gives a 470 x 560 panel at 265, 70. Inside its 16 px margins remain 438
    // x 528, and the list gets 438 x 478 below the 40 px button and 10 px gap.
    const auto panelWidth = std::max (1, std::min (bounds.getWidth() - 40, 470));
    const auto panelHeight = std::max (1, std::min (bounds.getHeight() - 40, 560));

    EffectSelectionModalLayout layout;
    layout.panel = {bounds.getX() + (bounds.getWidth() - panelWidth) / 2,
                    bounds.getY() + (bounds.getHeight() - panelHeight) / 2, panelWidth, panelHeight};

    const auto px = layout.panel.getX();
    const auto py = layout.panel.getY();
    const auto innerWidth = std::max (0, panelWidth - 32);
    const auto innerHeight = std::max (0, panelHeight - 32);
    const auto buttonSize = std::min (innerHeight, 40);
    const auto gap = std::min (10, innerHeight - buttonSize);

    layout.title = {px + 20, py + 16, std::max (0, panelWidth - 40), std::min (32, innerHeight)};
    layout.closeButton = {px + 16 + innerWidth - std::min (innerWidth, 40), py + 16, std::min (innerWidth, 40),
                          buttonSize};
    layout.viewport = {px + 16, py + 16 + buttonSize + gap, innerWidth, innerHeight - buttonSize - gap};
    return layout;
}

juce::Rectangle<int> effectRowsBounds (juce::Rectangle<int> viewport, int rowCount)
{
    return {0, 0, std::max (1, viewport.getWidth() - 12),
            std::max (viewport.getHeight(), effectRowPitch * std::max (0, rowCount))};
}

juce::Rectangle<int> effectRowBounds (int rowsWidth, int row)
{
    // The 3 px offset centres a 44 px row in its 50 px slot: row 2 spans 103 to 147.
    return {0, effectRowPitch * row + 3, std::max (0, rowsWidth), effectRowHeight};
}

int effectListScrollFor (int selectedValue, int viewportHeight)
{
    // The value doubles as row number, which holds while the table stays in value order. Row 6 in
    // a 400 px view scrolls to 300 - 200 = 100.
    const auto row = selectedValue >= 0 && selectedValue < audio::live::liveEffectTypeCount ? selectedValue : 0;
    return std::max (0, row * effectRowPitch - viewportHeight / 2);
}

} // namespace qo::desktop
