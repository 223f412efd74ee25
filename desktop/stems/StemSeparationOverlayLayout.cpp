/*
 * Works out the card from the overlay's size, then sets the button in from the card's lower right
 * corner and cuts the title, message and bar off one column from the top down. Each size is
 * clamped, so a tiny overlay gives empty parts rather than negative ones.
 */
#include "desktop/stems/StemSeparationOverlayLayout.h"

#include <algorithm>

namespace qo::desktop
{

StemSeparationOverlayLayout computeStemSeparationOverlayLayout (int width, int height)
{
    StemSeparationOverlayLayout layout;
    // An 800 x 600 overlay gives a 520 x 176 card at (140, 212).
    const auto cardWidth = std::max (1, std::min (width - 36, 520));
    const auto cardHeight = std::max (1, std::min (height, 176));
    layout.card = {(width - cardWidth) / 2, (height - cardHeight) / 2, cardWidth, cardHeight};
    const auto& card = layout.card;

    const auto buttonWidth = std::min (std::max (0, cardWidth - 36), 118);
    const auto buttonHeight = std::min (std::max (0, cardHeight - 28), 34);
    layout.button = {card.getRight() - 18 - buttonWidth, card.getBottom() - 14 - buttonHeight, buttonWidth,
                     buttonHeight};

    // The content column; its lowest 48 px stay free for the button.
    const auto columnHeight = std::max (0, cardHeight - 28);
    juce::Rectangle<int> column (card.getX() + 18, card.getY() + 14, std::max (0, cardWidth - 36), columnHeight);
    // At full height this leaves 100 of 148 px, of which the parts below use 84.
    column.removeFromBottom (std::min (48, column.getHeight()));
    layout.title = column.removeFromTop (std::min (24, column.getHeight()));
    column.removeFromTop (std::min (8, column.getHeight()));
    layout.message = column.removeFromTop (std::min (42, column.getHeight()));
    layout.bar = column.removeFromTop (std::min (10, column.getHeight()));
    return layout;
}

} // namespace qo::desktop
