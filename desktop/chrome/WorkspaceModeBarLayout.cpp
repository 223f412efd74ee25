/*
 * Lays out the mode bar from left to right, tracking the next x and the width still free; the
 * toggle's slot is taken from the right before the page buttons divide the rest.
 */
#include "desktop/chrome/WorkspaceModeBarLayout.h"

#include <algorithm>

namespace qo::desktop
{

WorkspaceModeBarLayout computeWorkspaceModeBarLayout (juce::Rectangle<int> bounds, bool pageButtonsVisible) noexcept
{
    WorkspaceModeBarLayout layout;
    const auto top = bounds.getY() + 6;
    const auto rowHeight = std::max (bounds.getHeight() - 12, 0);
    const auto rowWidth = std::max (bounds.getWidth() - 24, 0);
    const auto unit = rowWidth / 12;

    auto x = bounds.getX() + 12;
    auto remaining = rowWidth;

    for (size_t i = 0; i < layout.utilityButtons.size(); ++i)
    {
        if (i > 0)
        {
            const auto gap = std::min (remaining, 4);
            x += gap;
            remaining -= gap;
        }

        const auto width = std::min (remaining, unit);
        layout.utilityButtons[i] = {x, top, width, rowHeight};
        x += width;
        remaining -= width;
    }

    const auto slot = std::min (remaining, 36);
    // The toggle keeps its size even when the slot or row is smaller; a 30 px row lets it stand
    // out 2 px above and below.
    layout.toggleButton = {x + (remaining - slot) + (slot - 34) / 2, top + (rowHeight - 34) / 2, 34, 34};

    if (pageButtonsVisible)
    {
        // A 1000 px bar has 640 px left after the utilities: less 36 and 8 that is 596, so each
        // page button gets 74 and 4 px stay empty.
        const auto shared = remaining - slot - std::min (remaining - slot, 8);
        const auto width = shared / 8;

        for (size_t i = 0; i < layout.pageButtons.size(); ++i)
            layout.pageButtons[i] = {x + static_cast<int> (i) * width, top, width, rowHeight};
    }

    return layout;
}

} // namespace qo::desktop
