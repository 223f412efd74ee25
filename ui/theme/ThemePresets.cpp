/*
 * Builds the four palettes and compares them. The dark palette is read role by role from its own
 * colour function, while the other three start as a table of base colours that a slot lookup
 * spreads over the roles. Preset names are written and read by a pair of functions that must agree
 * on the key words. To tell which preset a palette is, each preset is built afresh and compared
 * colour by colour, so no palette remembers where it came from.
 */
#include "ui/theme/ThemePresets.h"

namespace qo::ui
{

namespace
{

    using BaseTable = std::array<std::uint32_t, ThemeBaseColours::slotCount>;

    // The position in the table is the slot number, eight to a row: slot 9 is the second entry of
    // the second row, 0xFF008F84. Reordering entries recolours the roles that use those slots. An
    // entry too few still compiles and leaves the last slot as 0, transparent black. The same
    // holds for the two tables below.
    constexpr BaseTable lightBase{
        {0xFFEFF5F4u, 0xFFF8FBFAu, 0xFFB6C4C6u, 0xFFE4ECEBu, 0xFFB6C4C6u, 0xFFF4F8F7u, 0xFFC4D0D2u, 0xFF162226u,
         0xFF526367u, 0xFF008F84u, 0xFFD7EFEBu, 0xFFFFFFFFu, 0xFFCFE8E4u, 0xFF8DA9ACu, 0xFF162226u, 0xFF008F84u,
         0xFFFFFFFFu, 0xFF1EC7B8u, 0xFFA9B8BAu, 0xFFEAF5F3u, 0xFFB8C6C8u, 0xFF748287u, 0xFFD7EFEBu, 0xFF008F84u,
         0xFF162226u, 0xFF526367u, 0xFF162226u, 0xFFFFFFFFu, 0xFFE3F4F1u, 0xFF008F84u, 0xFFFFEEF0u, 0xFFC9384Au,
         0xFFFFDDE2u, 0xFFC9384Au, 0xFFF8FBFAu, 0xFFB6C4C6u, 0xFF162226u, 0xFFD7EFEBu, 0xFF162226u, 0xFF6F7E83u,
         0xFFC4D0D2u, 0xFF008F84u, 0xFFEAF1F0u, 0xFFB6C4C6u, 0xFFF4F8F7u, 0xFFC4D0D2u, 0xFFE1EAE9u, 0xFF526367u,
         0xFFB9C8C9u, 0xFFDDE7E7u, 0xFFE8F0EFu, 0xFFB6C4C6u, 0xFFF8FBFAu, 0xFFB6C4C6u, 0xFFEAF1F0u, 0xFF008F84u,
         0xFF008F84u, 0xFFF8FBFAu, 0xFFB6C4C6u, 0xFFE3F4F1u, 0xFF008F84u, 0xFF008F84u}};

    constexpr BaseTable dark2Base{
        {0xFF0D1020u, 0xFF080A14u, 0xFF34405Du, 0xFF171B2Eu, 0xFF34405Du, 0xFF20263Du, 0xFF34405Du, 0xFFF2F3FFu,
         0xFFA6ACC8u, 0xFFFFB84Du, 0xFF332411u, 0xFF15100Au, 0xFF20263Du, 0xFF465372u, 0xFFF2F3FFu, 0xFFFFB84Du,
         0xFF15100Au, 0xFF7CFFB2u, 0xFF465372u, 0xFF1B2035u, 0xFF465372u, 0xFF747C9Bu, 0xFF332411u, 0xFFFFB84Du,
         0xFFF2F3FFu, 0xFFFFD08Au, 0xFFF2F3FFu, 0xFF15100Au, 0xFF2A2119u, 0xFFFFB84Du, 0xFF331621u, 0xFFFF5A71u,
         0xFF461623u, 0xFFFF5A71u, 0xFF111629u, 0xFF34405Du, 0xFFF2F3FFu, 0xFF332411u, 0xFFFFD08Au, 0xFFA6ACC8u,
         0xFF2A344Fu, 0xFFFFB84Du, 0xFF0B0E1Bu, 0xFF34405Du, 0xFF131729u, 0xFF34405Du, 0xFF111527u, 0xFFA6ACC8u,
         0xFF2A344Fu, 0xFF1B2338u, 0xFF101426u, 0xFF34405Du, 0xFF080A14u, 0xFF34405Du, 0xFF0F1324u, 0xFFFFD08Au,
         0xFFFFB84Du, 0xFF111629u, 0xFF34405Du, 0xFF332411u, 0xFFFFB84Du, 0xFFFFD08Au}};

    constexpr BaseTable light2Base{
        {0xFFF5F7FBu, 0xFFFFFFFFu, 0xFFC8CDD8u, 0xFFECEFF4u, 0xFFC8CDD8u, 0xFFFFFFFFu, 0xFFD2D7E2u, 0xFF1D2533u,
         0xFF596579u, 0xFF315DFFu, 0xFFE1E8FFu, 0xFFFFFFFFu, 0xFFE0E6F1u, 0xFFB1BAC9u, 0xFF1D2533u, 0xFF315DFFu,
         0xFFFFFFFFu, 0xFF2CB67Du, 0xFFB7BFCCu, 0xFFF1F4FAu, 0xFFC8CDD8u, 0xFF7C8799u, 0xFFE1E8FFu, 0xFF315DFFu,
         0xFF1D2533u, 0xFF596579u, 0xFF1D2533u, 0xFFFFFFFFu, 0xFFE5EAFFu, 0xFF315DFFu, 0xFFFFE8EEu, 0xFFD7355Eu,
         0xFFFFD9E3u, 0xFFD7355Eu, 0xFFFFFFFFu, 0xFFC8CDD8u, 0xFF1D2533u, 0xFFE1E8FFu, 0xFF1D2533u, 0xFF6C7789u,
         0xFFD2D7E2u, 0xFF315DFFu, 0xFFF0F3F9u, 0xFFC8CDD8u, 0xFFFFFFFFu, 0xFFD2D7E2u, 0xFFE8ECF4u, 0xFF596579u,
         0xFFC8CDD8u, 0xFFE1E6EFu, 0xFFECEFF4u, 0xFFC8CDD8u, 0xFFFFFFFFu, 0xFFC8CDD8u, 0xFFF0F3F9u, 0xFF315DFFu,
         0xFF315DFFu, 0xFFFFFFFFu, 0xFFC8CDD8u, 0xFFE1E8FFu, 0xFF315DFFu, 0xFF315DFFu}};

    ThemeBaseColours makeBaseColours (const BaseTable& table)
    {
        ThemeBaseColours result;

        // Both arrays take their size from `slotCount`, so the table's size bounds the writes as
        // well.
        for (size_t slot = 0; slot < table.size(); ++slot)
            result.colours[slot] = juce::Colour (table[slot]);

        return result;
    }

    // Keeps a read inside the colour array: role 103, one past the last, becomes 18, the index of
    // primaryText.
    int roleIndex (ThemeColourRole role) noexcept
    {
        return isValidThemeColourRole (role) ? static_cast<int> (role)
                                             : static_cast<int> (ThemeColourRole::primaryText);
    }

} // namespace

// The key words must stay lower case and free of spaces, "_" and "-", because
// `parseThemePalettePreset` strips these from its input before comparing.
juce::String themePalettePresetKey (ThemePalettePreset preset)
{
    switch (preset)
    {
    case ThemePalettePreset::light:
        return "light";
    case ThemePalettePreset::dark2:
        return "dark2";
    case ThemePalettePreset::light2:
        return "light2";
    // Dark shares the final return with values outside the enum. Without a default label,
    // compilers can warn when a new preset is not handled here.
    case ThemePalettePreset::dark:
        break;
    }

    return "dark";
}

juce::String themePalettePresetDisplayName (ThemePalettePreset preset)
{
    switch (preset)
    {
    case ThemePalettePreset::light:
        return "LIGHT";
    case ThemePalettePreset::dark2:
        return "DARK 2";
    case ThemePalettePreset::light2:
        return "LIGHT 2";
    case ThemePalettePreset::dark:
        break;
    }

    return "DARK";
}

bool parseThemePalettePreset (const juce::String& text, ThemePalettePreset& preset)
{
    // " DARK_2 " is trimmed to "DARK_2", lowered to "dark_2" and stripped to "dark2". A tab or
    // line break inside the name is not removed, so such text matches nothing.
    const auto word = text.trim().toLowerCase().removeCharacters (" _-");

    for (const auto candidate :
         {ThemePalettePreset::dark, ThemePalettePreset::light, ThemePalettePreset::dark2, ThemePalettePreset::light2})
    {
        if (word == themePalettePresetKey (candidate))
        {
            preset = candidate;
            return true;
        }
    }

    return false;
}

ThemeBaseColours ThemeBaseColours::light()
{
    return makeBaseColours (lightBase);
}
ThemeBaseColours ThemeBaseColours::dark2()
{
    return makeBaseColours (dark2Base);
}
ThemeBaseColours ThemeBaseColours::light2()
{
    return makeBaseColours (light2Base);
}

// The role list covers every index, so no entry is left at the default transparent colour.
ThemePalette::ThemePalette()
{
    for (const auto role : allThemeColourRoles())
        colours[static_cast<size_t> (role)] = juce::Colour (darkThemeColourArgb (role));
}

ThemePalette ThemePalette::fromPreset (ThemePalettePreset preset)
{
    switch (preset)
    {
    case ThemePalettePreset::light:
        return deriveFromBaseColours (ThemeBaseColours::light());
    case ThemePalettePreset::dark2:
        return deriveFromBaseColours (ThemeBaseColours::dark2());
    case ThemePalettePreset::light2:
        return deriveFromBaseColours (ThemeBaseColours::light2());
    case ThemePalettePreset::dark:
        break;
    }

    // The default constructor loads the dark colours, so an empty initialiser is the dark palette.
    return {};
}

ThemePalette ThemePalette::deriveFromBaseColours (const ThemeBaseColours& baseColours)
{
    ThemePalette palette;
    // The constructor has just filled in the dark colours; clearing them ensures that none can
    // show through in a derived palette.
    palette.fill (juce::Colour());

    // With 103 roles and 62 slots, some roles must share a slot and so get the same colour.
    // Changing one base colour can therefore recolour several roles.
    for (const auto role : allThemeColourRoles())
        palette.setColour (role, baseColours.colours[static_cast<size_t> (themeColourRoleBaseSlot (role))]);

    return palette;
}

juce::Colour ThemePalette::getColour (ThemeColourRole role) const noexcept
{
    return colours[static_cast<size_t> (roleIndex (role))];
}

void ThemePalette::setColour (ThemeColourRole role, juce::Colour colour) noexcept
{
    // Unlike `getColour`, this does not fall back to primaryText, since a write with a bad role
    // would then overwrite a real colour.
    if (isValidThemeColourRole (role))
        colours[static_cast<size_t> (role)] = colour;
}

void ThemePalette::fill (juce::Colour colour) noexcept
{
    colours.fill (colour);
}

bool ThemePalette::operator== (const ThemePalette& other) const noexcept
{
    // Alpha counts too: 0xFF162226 and 0xFE162226 are different colours here.
    for (size_t i = 0; i < colours.size(); ++i)
        if (colours[i].getARGB() != other.colours[i].getARGB())
            return false;

    return true;
}

std::optional<ThemePalettePreset> findMatchingThemePalettePreset (const ThemePalette& palette)
{
    // Builds up to four palettes per call, stopping at the first match; if two presets were ever
    // equal, the earlier one in this list would be reported.
    for (const auto preset :
         {ThemePalettePreset::dark, ThemePalettePreset::light, ThemePalettePreset::dark2, ThemePalettePreset::light2})
    {
        if (ThemePalette::fromPreset (preset) == palette)
            return preset;
    }

    return std::nullopt;
}

} // namespace qo::ui
