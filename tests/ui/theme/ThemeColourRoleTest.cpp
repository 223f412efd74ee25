/*
 * Checks the table behind the theme colour roles: key, display name, dark colour and base slot for
 * each role. The roles number 0 to 102 without gaps, so a role's value is also its position in the
 * list. Several roles may share a slot, as 103 roles draw on 62 slots.
 */
#include "ui/theme/ThemeColourRole.h"

#include <gtest/gtest.h>

#include <set>

using namespace qo::ui;

TEST (ThemeColourRole, ListsAll103RolesInEnumOrder)
{
    const auto& roles = allThemeColourRoles();
    ASSERT_EQ (roles.size(), 103u);

    for (size_t i = 0; i < roles.size(); ++i)
        EXPECT_EQ (static_cast<int> (roles[i]), static_cast<int> (i));

    EXPECT_EQ (static_cast<int> (ThemeColourRole::modifierButtonActiveText), 102);
}

TEST (ThemeColourRole, KeysAndDisplayNamesComeFromTheRoleTable)
{
    struct Case
    {
        int role;
        const char* key;
        const char* displayName;
        juce::uint32 dark;
        int slot;
    };

    // The last two values lie outside the enum and fall back to the `primaryText` entry. Roles 20,
    // 82 and 102 have the same dark colour but different slots, so a slot cannot be worked out
    // from the colour.
    const Case cases[]{
        {0, "appBackground", "App Background", 0xff10161au, 0},
        {20, "accent", "Accent", 0xff22d3c5u, 9},
        {58, "transportRecordActiveBackground", "Transport Record Active Background", 0xff3a1720u, 32},
        {82, "timelineGroupText", "Timeline Group Text", 0xff22d3c5u, 8},
        {102, "modifierButtonActiveText", "Modifier Button Active Text", 0xff22d3c5u, 61},
        {103, "primaryText", "Primary Text", 0xffeaf6f6u, 7},
        {-1, "primaryText", "Primary Text", 0xffeaf6f6u, 7},
    };

    for (const auto& testCase : cases)
    {
        const auto role = static_cast<ThemeColourRole> (testCase.role);
        EXPECT_EQ (themeColourRoleKey (role), testCase.key) << testCase.role;
        EXPECT_EQ (themeColourRoleDisplayName (role), testCase.displayName) << testCase.role;
        EXPECT_EQ (darkThemeColourArgb (role), testCase.dark) << testCase.role;
        EXPECT_EQ (themeColourRoleBaseSlot (role), testCase.slot) << testCase.role;
    }
}

TEST (ThemeColourRole, KeysAreUniqueAndEveryBaseSlotFeedsARole)
{
    std::set<juce::String> keys;
    std::set<int> slots;

    for (const auto role : allThemeColourRoles())
    {
        keys.insert (themeColourRoleKey (role));
        slots.insert (themeColourRoleBaseSlot (role));
        EXPECT_EQ (darkThemeColourArgb (role) >> 24, 0xffu) << themeColourRoleKey (role);
    }

    EXPECT_EQ (keys.size(), 103u);
    // 62 different integers with 0 as the lowest and 61 as the highest leave no slot unused.
    EXPECT_EQ (slots.size(), 62u);
    EXPECT_EQ (*slots.begin(), 0);
    EXPECT_EQ (*slots.rbegin(), 61);
}
