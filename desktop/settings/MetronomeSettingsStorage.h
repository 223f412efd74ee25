#pragma once

#include "desktop/settings/DesktopMetronomeSettings.h"

#include <juce_data_structures/juce_data_structures.h>

/*
    The metronome's seven settings in the settings file: bare keys at the top
    level, the grid, type and count-in as their text forms and the four levels
    as numbers clamped to 0..1. Message thread (the settings file is the
    desktop's).
*/
namespace qo::desktop
{

namespace metronomeSettingKeys
{
    inline constexpr const char* division = "desktopMetronomeDivision";
    inline constexpr const char* type = "desktopMetronomeType";
    inline constexpr const char* countIn = "desktopMetronomeCountIn";
    inline constexpr const char* barAccent = "desktopMetronomeBarAccent";
    inline constexpr const char* quarterAccent = "desktopMetronomeQuarterAccent";
    inline constexpr const char* eighthAccent = "desktopMetronomeEighthAccent";
    inline constexpr const char* sixteenthAccent = "desktopMetronomeSixteenthAccent";
} // namespace metronomeSettingKeys

/** `current` with what the file holds: a text no parser reads and an empty level keep the
    current value; a level that is not a number reads as 0; the levels end clamped to 0..1.
    Without a file, `current` with its levels clamped. */
DesktopMetronomeSettings loadMetronomeSettings (const juce::PropertiesFile* settings, DesktopMetronomeSettings current);

/** Writes the seven keys in the order above. Does not save the file. */
void storeMetronomeSettings (juce::PropertiesFile& settings, const DesktopMetronomeSettings& metronome);

} // namespace qo::desktop
