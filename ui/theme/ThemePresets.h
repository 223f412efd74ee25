#pragma once

#include "ui/theme/ThemeColourRole.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

namespace qo::ui
{

/** The four built-in palettes; dark is the default. */
enum class ThemePalettePreset : int
{
    dark = 0,
    light = 1,
    dark2 = 2,
    light2 = 3
};

/** "dark", "light", "dark2", "light2"; any other value gives "dark". */
juce::String themePalettePresetKey (ThemePalettePreset preset);

/** "DARK", "LIGHT", "DARK 2", "LIGHT 2"; any other value gives "DARK". */
juce::String themePalettePresetDisplayName (ThemePalettePreset preset);

/**
    Reads a preset name typed by a user or sent by a tool: white space around
    it, letter case, spaces, "_" and "-" do not matter, so "Dark 2", "DARK_2"
    and "dark-2" all name dark2. Returns false and leaves `preset` untouched
    when the text names no preset.
*/
bool parseThemePalettePreset (const juce::String& text, ThemePalettePreset& preset);

/**
    The 62 base colours from which the light, dark2 and light2 palettes are
    derived; each role takes the colour of its base slot.
*/
struct ThemeBaseColours
{
    static constexpr int slotCount = 62;

    std::array<juce::Colour, slotCount> colours{};

    static ThemeBaseColours light();
    static ThemeBaseColours dark2();
    static ThemeBaseColours light2();
};

/**
    One colour per `ThemeColourRole`, a plain value copied freely. A
    default-constructed palette is the dark preset. Two palettes are equal
    when all 103 ARGB values are equal.
*/
class ThemePalette
{
public:
    /** The dark palette. */
    ThemePalette();

    /** The palette of a preset; a value outside 0..3 gives the dark palette. */
    static ThemePalette fromPreset (ThemePalettePreset preset);

    /** Every role takes the colour of its base slot. */
    static ThemePalette deriveFromBaseColours (const ThemeBaseColours& baseColours);

    /** A role outside 0..102 reads as primaryText. */
    juce::Colour getColour (ThemeColourRole role) const noexcept;

    /** A role outside 0..102 is ignored. */
    void setColour (ThemeColourRole role, juce::Colour colour) noexcept;

    /** Sets every role to one colour. */
    void fill (juce::Colour colour) noexcept;

    bool operator== (const ThemePalette& other) const noexcept;
    bool operator!= (const ThemePalette& other) const noexcept { return ! operator== (other); }

private:
    std::array<juce::Colour, themeColourRoleCount> colours;
};

/**
    The first of dark, light, dark2 and light2 whose whole palette equals the
    given one; nothing when a role was edited by hand. The settings theme
    page and the controller use it to show which preset is active.
*/
std::optional<ThemePalettePreset> findMatchingThemePalettePreset (const ThemePalette& palette);

} // namespace qo::ui
