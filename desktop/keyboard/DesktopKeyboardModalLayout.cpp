/*
 * Maps typed characters to key indices and computes every rectangle of the window from its width
 * and height alone. Both functions read the same key table, so the index found for a character
 * also picks that key's rectangle. Nothing is stored between calls.
 */
#include "desktop/keyboard/DesktopKeyboardModalLayout.h"

#include "desktop/floating/FloatingWindowFrame.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

int keyboardModalKeyIndex (juce::juce_wchar character) noexcept
{
    const auto upper = juce::CharacterFunctions::toUpperCase (character);

    for (int i = 0; i < keyboardModalKeyCount; ++i)
        if (static_cast<juce::juce_wchar> (keyboardModalKeys[static_cast<size_t> (i)].character) == upper)
            return i;

    return -1;
}

KeyboardModalLayout computeKeyboardModalLayout (int width, int height)
{
    const auto w = std::max (0, width);
    const auto h = std::max (0, height);
    KeyboardModalLayout layout;

    const auto header = computeFloatingHeaderLayout (w, h);
    layout.header = header.header;
    layout.closeButton = header.closeButton;
    layout.title = header.title;

    // At 620 x 218, s is 156, so the strip gets its full 30 px and the buttons 20; at a height of
    // 62 or less s is 0 and the strip is empty.
    const auto s = std::max (0, std::max (0, h - 44) - 18);
    const auto stripHeight = std::min (s, 30);
    const auto buttonHeight = std::max (0, stripHeight - 10);
    const auto e = std::max (0, std::min (w - 20, 112));
    const auto f = std::min (e, 56);
    layout.strip = {10, 53, std::max (0, w - 20), stripHeight};
    layout.sustainButton = {14, 58, std::max (0, e - 8), buttonHeight};
    layout.leftButton = {w - 6 - e, 58, std::max (0, f - 8), buttonHeight};
    layout.rightButton = {w - 6 - e + f, 58, std::max (0, std::min (e - f, 56) - 8), buttonHeight};
    layout.centreLabel = {10 + (w - 20 - 132) / 2, 53, 132, stripHeight};

    const auto panelTop = 57 + stripHeight + std::min (s - stripHeight, 10);
    const auto k = std::max (0, h - 110);
    const auto span = std::max (0, w - 40);
    layout.keysPanel = {20, panelTop, span, k};

    // Pixels left over after dividing by ten go one each to the leftmost white keys: a span of 585
    // gives u 58 and r 5, so white keys 0 to 4 are 55 wide and key 5 starts at 317.
    const auto u = span / 10;
    const auto r = span % 10;
    const auto blackWidth = std::max (26, static_cast<int> (std::lround (0.58 * u)));
    const auto blackHeight = std::max (42, static_cast<int> (std::lround (0.54 * k)));

    for (size_t i = 0; i < keyboardModalKeys.size(); ++i)
    {
        const auto& key = keyboardModalKeys[i];

        if (key.whiteIndex >= 0)
        {
            const auto wi = key.whiteIndex;
            layout.keys[i] = {22 + wi * u + std::min (wi, r), 131, std::max (0, u - 4 + (wi < r ? 1 : 0)),
                              std::max (0, k - 34)};
        }
        else
        {
            // With u at 58, the black key after white 0 is 34 wide and starts at 61.
            layout.keys[i] = {20 + (key.blackAfterWhite + 1) * u - blackWidth / 2, 101, blackWidth, blackHeight};
        }
    }

    return layout;
}

} // namespace qo::desktop
