/*
 * Holds the current palette, tells listeners about changes and converts colours to and from
 * settings text. Every change, loading included, ends in one function that drops equal palettes,
 * stores the new one and then starts a round of calls. Rounds can nest when a listener changes the
 * palette again, so each running round is registered where the removal of a listener can correct
 * its position.
 */
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::ui
{

// One round of telling the listeners. Removing a listener during the round
// moves the position back so no listener is skipped or called twice.
struct ThemeSettings::Notification
{
    size_t next = 0;
    size_t end = 0;
};

ThemeSettings::ThemeSettings() = default;

void ThemeSettings::addListener (ThemeListener* listener)
{
    if (listener == nullptr)
        return;

    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void ThemeSettings::removeListener (ThemeListener* listener)
{
    const auto found = std::find (listeners.begin(), listeners.end(), listener);

    if (found == listeners.end())
        return;

    // The index must be taken before the erase, which invalidates the iterator.
    const auto index = static_cast<size_t> (found - listeners.begin());
    listeners.erase (found);

    // With A, B and C registered and B being called, next is 2 and end is 3. If B is removed, they
    // become 1 and 2, and C, now at index 1, is called next. If C is removed instead, only end
    // drops to 2 and the round stops.
    for (auto* notification : activeNotifications)
    {
        if (index < notification->end)
            --notification->end;

        if (index < notification->next)
            --notification->next;
    }
}

void ThemeSettings::setColour (ThemeColourRole role, juce::Colour colour)
{
    if (! isValidThemeColourRole (role))
        return;

    auto changed = palette;
    changed.setColour (role, colour);
    replacePalette (changed);
}

void ThemeSettings::setPalette (const ThemePalette& newPalette)
{
    replacePalette (newPalette);
}

void ThemeSettings::applyPreset (ThemePalettePreset preset)
{
    replacePalette (ThemePalette::fromPreset (preset));
}

void ThemeSettings::resetToDefaultPalette()
{
    replacePalette (ThemePalette());
}

bool ThemeSettings::choosePreset (ThemePalettePreset preset)
{
    // A copy is needed because `replacePalette` overwrites the member, and the recorder still
    // needs the old colours afterwards.
    const auto before = palette;
    const auto after = ThemePalette::fromPreset (preset);

    if (before == after)
        return false;

    replacePalette (after);

    if (presetChangeRecorder)
        presetChangeRecorder (preset, before, after);

    return true;
}

void ThemeSettings::setPresetChangeRecorder (PresetChangeRecorder recorder)
{
    presetChangeRecorder = std::move (recorder);
}

void ThemeSettings::loadFromProperties (juce::PropertiesFile& properties)
{
    // Starts from dark because saving leaves out roles that have their dark colour.
    ThemePalette loaded;

    if (properties.getIntValue (themePaletteVersionKey, 0) == 1)
    {
        for (const auto role : allThemeColourRoles())
        {
            juce::Colour colour;

            if (parseThemeColour (properties.getValue (themeColourSettingKey (role)), colour))
                loaded.setColour (role, colour);
        }
    }

    // Loading normally runs once while the palette is still dark, but going
    // through the rule of change keeps listeners right if it runs later.
    replacePalette (loaded);
}

void ThemeSettings::saveToProperties (juce::PropertiesFile& properties) const
{
    const ThemePalette dark;
    properties.setValue (themePaletteVersionKey, 1);

    for (const auto role : allThemeColourRoles())
    {
        const auto colour = palette.getColour (role);

        // Removing the key matters when a role has gone back to dark: an old stored value would
        // otherwise return at the next load.
        if (colour.getARGB() == dark.getColour (role).getARGB())
            properties.removeValue (themeColourSettingKey (role));
        else
            properties.setValue (themeColourSettingKey (role), colourToSettingText (colour));
    }
}

void ThemeSettings::replacePalette (const ThemePalette& newPalette)
{
    // This also ends the recursion when a listener sets the same palette again from its callback.
    if (newPalette == palette)
        return;

    // Stored before the calls, so listeners read the new colours.
    palette = newPalette;
    notifyListeners();
}

void ThemeSettings::notifyListeners()
{
    // The end is fixed at the start: a listener added during the round lies beyond it and waits
    // for the next change.
    Notification notification{0, listeners.size()};
    activeNotifications.push_back (&notification);

    while (notification.next < notification.end)
    {
        // The position moves on before the call, so a listener that removes itself is already
        // counted as passed and the next one is not skipped.
        auto* listener = listeners[notification.next++];
        listener->themeChanged();
    }

    activeNotifications.erase (std::find (activeNotifications.begin(), activeNotifications.end(), &notification));
}

juce::String themeColourSettingKey (ThemeColourRole role)
{
    return "theme.colour." + themeColourRoleKey (role);
}

juce::String themePresetChangeStepName (ThemePalettePreset preset)
{
    return "Change UI palette to " + themePalettePresetDisplayName (preset);
}

bool parseThemeColour (const juce::String& text, juce::Colour& colour)
{
    auto digits = text.trim();

    if (digits.startsWithChar ('#'))
        digits = digits.substring (1);

    if (digits.length() != 6 && digits.length() != 8)
        return false;

    // Checked before converting, because the conversion itself reports no error.
    if (! digits.containsOnly ("0123456789abcdefABCDEF"))
        return false;

    auto argb = static_cast<juce::uint32> (digits.getHexValue64());

    // "008F84" gives 0x008F84 and becomes 0xFF008F84; eight digits keep their own alpha, even
    // zero.
    if (digits.length() == 6)
        argb |= 0xff000000u;

    colour = juce::Colour (argb);
    return true;
}

juce::String colourToSettingText (juce::Colour colour)
{
    // Always eight digits: a colour with an alpha below 10 hex would otherwise
    // be written with fewer digits, which the reader rejects.
    return juce::String::toHexString (static_cast<juce::int64> (colour.getARGB())).paddedLeft ('0', 8).toUpperCase();
}

// Alpha is dropped, so 0x80008F84 gives "#008F84", which reads back as opaque; saving uses
// `colourToSettingText` instead.
juce::String colourToHexText (juce::Colour colour)
{
    return "#" + colour.toDisplayString (false).toUpperCase();
}

} // namespace qo::ui
