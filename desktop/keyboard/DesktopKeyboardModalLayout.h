#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qo::desktop
{

/** The computer keyboard window's 17 keys: the character `juce::KeyPress` reports for each (the
    label drawn on it), its semitone above the first C, and its column: a white key's index
    0..9, or for a black key the white index it sits after (-1 where it does not apply). */
struct KeyboardModalKey
{
    char character;
    int semitone;
    int whiteIndex;
    int blackAfterWhite;
};

inline constexpr int keyboardModalKeyCount = 17;

inline constexpr std::array<KeyboardModalKey, keyboardModalKeyCount> keyboardModalKeys{{
    {'Q', 0, 0, -1},
    {'2', 1, -1, 0},
    {'W', 2, 1, -1},
    {'3', 3, -1, 1},
    {'E', 4, 2, -1},
    {'R', 5, 3, -1},
    {'5', 6, -1, 3},
    {'T', 7, 4, -1},
    {'6', 8, -1, 4},
    {'Y', 9, 5, -1},
    {'7', 10, -1, 5},
    {'U', 11, 6, -1},
    {'I', 12, 7, -1},
    {'9', 13, -1, 7},
    {'O', 14, 8, -1},
    {'0', 15, -1, 8},
    {'P', 16, 9, -1},
}};

/** The key index of a character (a lower-case letter as its upper case); -1 for any other. */
int keyboardModalKeyIndex (juce::juce_wchar character) noexcept;

/** Every rectangle of the window at a W x H size (negative sizes taken as 0). */
struct KeyboardModalLayout
{
    juce::Rectangle<int> header, closeButton, title;
    juce::Rectangle<int> strip, sustainButton, leftButton, rightButton, centreLabel;
    juce::Rectangle<int> keysPanel;
    std::array<juce::Rectangle<int>, keyboardModalKeyCount> keys;
};

/** Header: the top min(H, 44) px with the close button at (10, 6) and the title (54, 0, W - 108).
    Strip S = max(0, H - 44 - 18): (10, 53, W - 20, min(S, 30)) with TAB SUSTAIN, LEFT, RIGHT and
    the centre label. Keys panel (20, P, W - 40, H - 110); u = (W - 40) / 10, r = (W - 40) mod 10:
    white key i at 22 + i u + min(i, r), y 131, u - 4 (+1 for i < r) wide, K - 34 high; a black
    key after white b max(26, round(0.58 u)) wide, centred on 20 + (b + 1) u, y 101,
    max(42, round(0.54 K)) high. Pure. */
KeyboardModalLayout computeKeyboardModalLayout (int width, int height);

} // namespace qo::desktop
