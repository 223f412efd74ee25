#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace qo::ui
{

/**
    The main window's stored bounds ("desktop.window.bounds" = "x,y,w,h" in
    logical desktop pixels) and the rules that decide whether stored bounds
    may be used on the displays present now.

    Pure functions except `collectDisplayUserAreas`, which asks JUCE's display
    list and so runs on the message thread.
*/

inline constexpr int minimumStoredWindowWidth = 240;
inline constexpr int minimumStoredWindowHeight = 160;

/** One part: optional white space, an optional "+" or "-", one or more
    decimal digits, optional white space, nothing else; within int range. */
std::optional<int> parseStrictInt (const juce::String& text);

/** Exactly four strict integers separated by commas, width at least 240 and
    height at least 160. */
std::optional<juce::Rectangle<int>> parseWindowBounds (const juce::String& text);

/** "x,y,w,h" with no spaces. */
juce::String formatWindowBounds (juce::Rectangle<int> bounds);

/** True when the rectangle is at least 240 x 160 and lies wholly inside one
    of the areas, edges included. */
bool isWindowBoundsVisible (juce::Rectangle<int> bounds, const juce::Array<juce::Rectangle<int>>& displayAreas);

/** The requested rectangle when it is visible by the rule above; else the
    first display area; else 80, 80, 1280 x 720. */
juce::Rectangle<int> fitWindowBounds (std::optional<juce::Rectangle<int>> requested,
                                      const juce::Array<juce::Rectangle<int>>& displayAreas);

/** The user areas of the connected displays, the primary display's first,
    each distinct rectangle once. */
juce::Array<juce::Rectangle<int>> collectDisplayUserAreas();

} // namespace qo::ui
