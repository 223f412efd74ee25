/*
 * Moves the metronome settings between their record and the properties file. Loading starts from
 * the caller's record and replaces only what the file gives in readable form; storing writes every
 * key. Both directions clamp the levels and walk the same key table, so they cannot disagree about
 * a level's key.
 */
#include "desktop/settings/MetronomeSettingsStorage.h"

#include <array>
#include <utility>

namespace qo::desktop
{

namespace
{
    using Level = float DesktopMetronomeSettings::*;

    // Pairs each key with a pointer to its member, so one loop serves all levels; a level missing
    // here is neither loaded nor stored.
    constexpr std::array<std::pair<const char*, Level>, 4> levelKeys{{
        {metronomeSettingKeys::barAccent, &DesktopMetronomeSettings::barAccent},
        {metronomeSettingKeys::quarterAccent, &DesktopMetronomeSettings::quarterAccent},
        {metronomeSettingKeys::eighthAccent, &DesktopMetronomeSettings::eighthAccent},
        {metronomeSettingKeys::sixteenthAccent, &DesktopMetronomeSettings::sixteenthAccent},
    }};
} // namespace

DesktopMetronomeSettings loadMetronomeSettings (const juce::PropertiesFile* settings, DesktopMetronomeSettings current)
{
    if (settings == nullptr)
        return clampMetronomeLevels (current);

    // For an absent key the current value's own text is parsed; a text that cannot be parsed
    // leaves the member untouched.
    if (const auto division = parseMetronomeDivision (
            settings->getValue (metronomeSettingKeys::division, metronomeDivisionText (current.division))))
        current.division = *division;

    if (const auto type =
            parseMetronomeType (settings->getValue (metronomeSettingKeys::type, metronomeTypeText (current.type))))
        current.type = *type;

    if (const auto countIn = parseMetronomeCountIn (
            settings->getValue (metronomeSettingKeys::countIn, metronomeCountInText (current.countIn))))
        current.countIn = *countIn;

    for (const auto& [key, level] : levelKeys)
    {
        // An absent key goes through text too, which rounds the current level to six decimals:
        // 0.1234567 becomes 0.123457.
        const auto text = settings->getValue (key, juce::String (current.*level, 6)).trim();

        if (text.isNotEmpty())
            current.*level = text.getFloatValue();
    }

    return clampMetronomeLevels (current);
}

void storeMetronomeSettings (juce::PropertiesFile& settings, const DesktopMetronomeSettings& metronome)
{
    // Clamps a copy, so the caller's record keeps its values.
    const auto clamped = clampMetronomeLevels (metronome);
    settings.setValue (metronomeSettingKeys::division, metronomeDivisionText (clamped.division));
    settings.setValue (metronomeSettingKeys::type, metronomeTypeText (clamped.type));
    settings.setValue (metronomeSettingKeys::countIn, metronomeCountInText (clamped.countIn));

    for (const auto& [key, level] : levelKeys)
        settings.setValue (key, static_cast<double> (clamped.*level));
}

} // namespace qo::desktop
