/*
 * Turns stored window bounds into a rectangle and decides whether it can be used on the displays
 * present. Text is split and parsed strictly, so one bad part rejects the whole value. A parsed
 * rectangle is then tested against the display areas, and the fallback is the first area in the
 * list, which makes the order of collection matter.
 */
#include "desktop/app/MainWindowBounds.h"

#include <limits>

namespace qo::ui
{

std::optional<int> parseStrictInt (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto digits = trimmed;
    bool negative = false;

    if (digits.startsWithChar ('+') || digits.startsWithChar ('-'))
    {
        negative = digits.startsWithChar ('-');
        digits = digits.substring (1);
    }

    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return std::nullopt;

    juce::int64 value = 0;

    for (auto character : digits)
    {
        value = value * 10 + (character - '0');

        // The limit is one above the int maximum because the sign is not applied yet:
        // "-2147483648" must pass here, while "2147483648" is refused by the range check below.
        // Leaving inside the loop also keeps a long run of digits from overflowing the 64-bit
        // value.
        if (value > static_cast<juce::int64> (std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }

    if (negative)
        value = -value;

    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;

    return static_cast<int> (value);
}

std::optional<juce::Rectangle<int>> parseWindowBounds (const juce::String& text)
{
    juce::StringArray parts;
    // Empty parts are kept, so "10,,900,600" still gives four parts and fails at the second one in
    // parseStrictInt.
    parts.addTokens (text, ",", {});

    if (parts.size() != 4)
        return std::nullopt;

    int values[4]{};

    for (int i = 0; i < 4; ++i)
    {
        const auto value = parseStrictInt (parts[i]);

        if (! value.has_value())
            return std::nullopt;

        values[i] = *value;
    }

    if (values[2] < minimumStoredWindowWidth || values[3] < minimumStoredWindowHeight)
        return std::nullopt;

    return juce::Rectangle<int> (values[0], values[1], values[2], values[3]);
}

juce::String formatWindowBounds (juce::Rectangle<int> bounds)
{
    return juce::String (bounds.getX()) + "," + juce::String (bounds.getY()) + "," + juce::String (bounds.getWidth()) +
           "," + juce::String (bounds.getHeight());
}

bool isWindowBoundsVisible (juce::Rectangle<int> bounds, const juce::Array<juce::Rectangle<int>>& displayAreas)
{
    if (bounds.getWidth() < minimumStoredWindowWidth || bounds.getHeight() < minimumStoredWindowHeight)
        return false;

    // One area must hold the whole rectangle. With areas 0 to 1920 and 1920 to 3840, a window at x
    // 1800 and 900 wide ends at 2700 and fits neither, though together they cover it.
    for (const auto& area : displayAreas)
        if (area.contains (bounds))
            return true;

    return false;
}

juce::Rectangle<int> fitWindowBounds (std::optional<juce::Rectangle<int>> requested,
                                      const juce::Array<juce::Rectangle<int>>& displayAreas)
{
    if (requested.has_value() && isWindowBoundsVisible (*requested, displayAreas))
        return *requested;

    if (! displayAreas.isEmpty())
        return displayAreas.getFirst();

    // Reached only when no display area is known.
    return {80, 80, 1280, 720};
}

juce::Array<juce::Rectangle<int>> collectDisplayUserAreas()
{
    juce::Array<juce::Rectangle<int>> areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (const auto* primary = displays.getPrimaryDisplay())
        areas.add (primary->userArea);

    // The primary display is in this list too, so the duplicate check keeps it from being added
    // twice.
    for (const auto& display : displays.displays)
        areas.addIfNotAlreadyThere (display.userArea);

    return areas;
}

} // namespace qo::ui
