/*
 * Checks the four palette presets: their keys and names, reading a preset from text, the colours
 * they give each role, and finding the preset that equals a palette. Light, dark 2 and light 2 are
 * spot-checked by role. Values outside the two enums are tested too: an unknown preset acts as
 * dark, and an unknown role reads as `primaryText`.
 */
#include "ui/theme/ThemePresets.h"

#include <gtest/gtest.h>

using namespace qo::ui;

TEST (ThemePresets, KeysAndDisplayNames)
{
    struct Case
    {
        int preset;
        const char* key;
        const char* displayName;
    };

    // 4 and -1 are one past either end of the presets and give the dark texts.
    const Case cases[]{
        {0, "dark", "DARK"},      {1, "light", "LIGHT"}, {2, "dark2", "DARK 2"},
        {3, "light2", "LIGHT 2"}, {4, "dark", "DARK"},   {-1, "dark", "DARK"},
    };

    for (const auto& testCase : cases)
    {
        const auto preset = static_cast<ThemePalettePreset> (testCase.preset);
        EXPECT_EQ (themePalettePresetKey (preset), testCase.key);
        EXPECT_EQ (themePalettePresetDisplayName (preset), testCase.displayName);
    }
}

TEST (ThemePresets, ParsesPresetNamesLeniently)
{
    struct Case
    {
        const char* text;
        bool accepted;
        ThemePalettePreset preset;
    };

    // Letter case, outer spaces and the separator before the 2 (space, underscore or hyphen) make
    // no difference. The match is on the whole name, so "darker" is refused although it starts
    // with "dark".
    const Case cases[]{
        {"dark", true, ThemePalettePreset::dark},
        {"LIGHT", true, ThemePalettePreset::light},
        {"LIGHT 2", true, ThemePalettePreset::light2},
        {"light_2", true, ThemePalettePreset::light2},
        {"Light-2", true, ThemePalettePreset::light2},
        {"Dark-2", true, ThemePalettePreset::dark2},
        {"  DARK_2 ", true, ThemePalettePreset::dark2},
        {"dark 3", false, {}},
        {"darker", false, {}},
        {"", false, {}},
        {"   ", false, {}},
    };

    for (const auto& testCase : cases)
    {
        // Starts as light so that a refused text can be seen to leave the caller's value alone.
        // The `{}` presets in refused rows are not read.
        auto preset = ThemePalettePreset::light;
        EXPECT_EQ (parseThemePalettePreset (testCase.text, preset), testCase.accepted) << testCase.text;
        EXPECT_EQ (preset, testCase.accepted ? testCase.preset : ThemePalettePreset::light) << testCase.text;
    }
}

TEST (ThemePresets, DerivedPresetsTakeEachRoleFromItsBaseSlot)
{
    struct Case
    {
        ThemePalettePreset preset;
        ThemeColourRole role;
        juce::uint32 argb;
    };

    // The value 9 is no preset and must give the same colour as dark.
    const Case cases[]{
        {ThemePalettePreset::light, ThemeColourRole::appBackground, 0xffeff5f4u},
        {ThemePalettePreset::light, ThemeColourRole::accent, 0xff008f84u},
        {ThemePalettePreset::light, ThemeColourRole::timelineGroupText, 0xff526367u},
        {ThemePalettePreset::dark2, ThemeColourRole::accent, 0xffffb84du},
        {ThemePalettePreset::dark2, ThemeColourRole::desktopPadSourceText, 0xffffd08au},
        {ThemePalettePreset::light2, ThemeColourRole::meterActive, 0xff2cb67du},
        {ThemePalettePreset::light2, ThemeColourRole::modifierButtonActiveText, 0xff315dffu},
        {ThemePalettePreset::dark, ThemeColourRole::timelineTrackText, 0xffd8e7e9u},
        {static_cast<ThemePalettePreset> (9), ThemeColourRole::timelineTrackText, 0xffd8e7e9u},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (ThemePalette::fromPreset (testCase.preset).getColour (testCase.role).getARGB(), testCase.argb)
            << themeColourRoleKey (testCase.role);

    // Dark is left out here because the role table test checks that its colours have full alpha.
    for (const auto preset : {ThemePalettePreset::light, ThemePalettePreset::dark2, ThemePalettePreset::light2})
    {
        const auto palette = ThemePalette::fromPreset (preset);

        for (const auto role : allThemeColourRoles())
            EXPECT_TRUE (palette.getColour (role).isOpaque()) << themeColourRoleKey (role);
    }
}

TEST (ThemePresets, PresetsDifferAndEqualityComparesEveryRole)
{
    const ThemePalette dark;
    const auto light = ThemePalette::fromPreset (ThemePalettePreset::light);
    const auto dark2 = ThemePalette::fromPreset (ThemePalettePreset::dark2);
    const auto light2 = ThemePalette::fromPreset (ThemePalettePreset::light2);

    EXPECT_TRUE (dark == ThemePalette::fromPreset (ThemePalettePreset::dark));
    EXPECT_FALSE (dark == light);
    EXPECT_FALSE (light == dark2);
    EXPECT_FALSE (dark2 == light2);

    auto edited = dark;
    // This is the last role, and the colour is one blue step from dark's 0xff22d3c5. A comparison
    // that stopped early or allowed a tolerance would miss it.
    edited.setColour (ThemeColourRole::modifierButtonActiveText, juce::Colour (0xff22d3c6u));
    EXPECT_FALSE (edited == dark);

    // 103 is one past the last role. Writing to it must change nothing, while reading it gives
    // `primaryText`; if the write took the same fallback, it would turn `primaryText` red and the
    // next check would fail.
    edited.setColour (static_cast<ThemeColourRole> (103), juce::Colours::red);
    EXPECT_EQ (edited.getColour (static_cast<ThemeColourRole> (103)), dark.getColour (ThemeColourRole::primaryText));

    edited.fill (juce::Colours::red);

    for (const auto role : allThemeColourRoles())
        EXPECT_EQ (edited.getColour (role), juce::Colours::red);
}

TEST (ThemePresets, FindsTheFirstPresetMatchingAPalette)
{
    for (const auto preset :
         {ThemePalettePreset::dark, ThemePalettePreset::light, ThemePalettePreset::dark2, ThemePalettePreset::light2})
    {
        EXPECT_EQ (findMatchingThemePalettePreset (ThemePalette::fromPreset (preset)), preset);
    }

    auto edited = ThemePalette::fromPreset (ThemePalettePreset::dark2);
    // One changed role is enough for no preset to match, so there is no nearest match.
    edited.setColour (ThemeColourRole::accent, juce::Colours::red);
    EXPECT_FALSE (findMatchingThemePalettePreset (edited).has_value());
}
