/*
 * Answers what is known about a theme colour role (its key, display name, dark colour and base
 * slot) from one constant table indexed by the role's enum value. The four getters share a single
 * lookup, which checks the role first and falls back to the primary text row, so an invalid role
 * still gets a usable answer. The list of all roles is generated by counting up from 0 rather than
 * written out. The enum, the role count and the table therefore have to change together: values
 * without gaps from 0, and one row for each in the same order.
 */
#include "ui/theme/ThemeColourRole.h"

namespace qo::ui
{

namespace
{

    // One table row. Rows are filled by position, so reordering these members means reordering
    // every row; swapping the two strings would still compile and silently exchange keys and
    // names.
    struct RoleInfo
    {
        // Points to a string literal, so it stays valid for the whole run and the table owns no
        // memory. In the rows it is the display name in camel case, such as "padIndexText" for
        // "Pad Index Text".
        const char* key;
        const char* displayName;
        // Written as 0xAARRGGBB. Every row has an alpha of 0xFF, so all dark colours are opaque.
        std::uint32_t darkArgb;
        // Several roles may share a slot, and a shared slot does not mean a shared dark colour:
        // headerBackground and footerBackground both have slot 1, but 0xFF080D10 and 0xFF10161A as
        // colours. The slots in the table run from 0 to 61, so a slot is not a row index.
        int baseSlot;
    };

    // One row per role, in enum order.
    constexpr std::array<RoleInfo, themeColourRoleCount> roleTable{
        {{"appBackground", "App Background", 0xFF10161Au, 0},
         {"headerBackground", "Header Background", 0xFF080D10u, 1},
         {"headerBorder", "Header Border", 0xFF243138u, 2},
         {"headerTitleText", "Header Title Text", 0xFFEAF6F6u, 7},
         {"headerSecondaryText", "Header Secondary Text", 0xFF9FB3B8u, 8},
         {"footerBackground", "Footer Background", 0xFF10161Au, 1},
         {"footerBorder", "Footer Border", 0xFF243138u, 2},
         {"navigationItemBackground", "Navigation Item Background", 0xFF10161Au, 0},
         {"navigationSelectedBackground", "Navigation Selected Background", 0xFF10292Du, 10},
         {"navigationSelectedBorder", "Navigation Selected Border", 0xFF22D3C5u, 9},
         {"navigationInactiveText", "Navigation Inactive Text", 0xFF9FB3B8u, 8},
         {"navigationInactiveIcon", "Navigation Inactive Icon", 0xFF9FB3B8u, 8},
         {"navigationSelectedText", "Navigation Selected Text", 0xFF22D3C5u, 9},
         {"navigationSelectedIcon", "Navigation Selected Icon", 0xFF22D3C5u, 9},
         {"panelBackground", "Panel Background", 0xFF182126u, 3},
         {"panelBorder", "Panel Border", 0xFF324047u, 4},
         {"elevatedPanelBackground", "Elevated Panel Background", 0xFF202B31u, 5},
         {"border", "Border", 0xFF324047u, 6},
         {"primaryText", "Primary Text", 0xFFEAF6F6u, 7},
         {"secondaryText", "Secondary Text", 0xFF9FB3B8u, 8},
         {"accent", "Accent", 0xFF22D3C5u, 9},
         {"accentText", "Accent Text", 0xFF10161Au, 11},
         {"inactiveControlBackground", "Inactive Control Background", 0xFF202B31u, 12},
         {"inactiveControlBorder", "Inactive Control Border", 0xFF43535Bu, 13},
         {"inactiveControlText", "Inactive Control Text", 0xFF9FB3B8u, 8},
         {"selectedControlBackground", "Selected Control Background", 0xFF22D3C5u, 15},
         {"selectedControlText", "Selected Control Text", 0xFF10161Au, 16},
         {"iconPrimary", "Icon Primary", 0xFFEAF6F6u, 7},
         {"iconSecondary", "Icon Secondary", 0xFF9FB3B8u, 8},
         {"meterActive", "Meter Active", 0xFF2BE3A8u, 17},
         {"meterInactive", "Meter Inactive", 0xFF526268u, 18},
         {"padBackground", "Pad Background", 0xFF222D33u, 19},
         {"padBorder", "Pad Border", 0xFF324047u, 20},
         {"padText", "Pad Text", 0xFFEAF6F6u, 7},
         {"padIndexText", "Pad Index Text", 0xFF9FB3B8u, 8},
         {"padEmptyText", "Pad Empty Text", 0xFF6F8087u, 21},
         {"padSelectedBackground", "Pad Selected Background", 0xFF22D3C5u, 22},
         {"padSelectedBorder", "Pad Selected Border", 0xFF22D3C5u, 23},
         {"padSelectedText", "Pad Selected Text", 0xFFEAF6F6u, 24},
         {"padSelectedIndexText", "Pad Selected Index Text", 0xFF10161Au, 25},
         {"groupSelectorBackground", "Group Selector Background", 0xFF182126u, 12},
         {"groupSelectorSelectedBackground", "Group Selector Selected Background", 0xFF10292Du, 10},
         {"groupSelectorText", "Group Selector Text", 0xFF9FB3B8u, 8},
         {"groupSelectorSelectedText", "Group Selector Selected Text", 0xFF22D3C5u, 9},
         {"settingsButtonBackground", "Settings Button Background", 0xFF202B31u, 12},
         {"settingsButtonBorder", "Settings Button Border", 0xFF43535Bu, 13},
         {"settingsButtonIcon", "Settings Button Icon", 0xFFEAF6F6u, 7},
         {"transportBackground", "Transport Background", 0xFF10161Au, 1},
         {"transportBorder", "Transport Border", 0xFF243138u, 2},
         {"transportButtonBackground", "Transport Button Background", 0xFF182126u, 12},
         {"transportButtonBorder", "Transport Button Border", 0xFF324047u, 13},
         {"transportButtonText", "Transport Button Text", 0xFFEAF6F6u, 14},
         {"transportStopActiveBackground", "Transport Stop Active Background", 0xFF202B31u, 26},
         {"transportStopActiveText", "Transport Stop Active Text", 0xFFEAF6F6u, 27},
         {"transportPlayActiveBackground", "Transport Play Active Background", 0xFF10292Du, 28},
         {"transportPlayActiveText", "Transport Play Active Text", 0xFF22D3C5u, 29},
         {"transportRecordArmedBackground", "Transport Record Armed Background", 0xFF281C22u, 30},
         {"transportRecordArmedText", "Transport Record Armed Text", 0xFFFF6F7Au, 31},
         {"transportRecordActiveBackground", "Transport Record Active Background", 0xFF3A1720u, 32},
         {"transportRecordActiveText", "Transport Record Active Text", 0xFFFF4E5Du, 33},
         {"playbackTargetBackground", "Playback Target Background", 0xFF182126u, 12},
         {"playbackTargetBorder", "Playback Target Border", 0xFF22D3C5u, 13},
         {"playbackTargetText", "Playback Target Text", 0xFFEAF6F6u, 14},
         {"playbackTargetChevron", "Playback Target Chevron", 0xFF22D3C5u, 9},
         {"playbackTargetMenuBackground", "Playback Target Menu Background", 0xFF10161Au, 34},
         {"playbackTargetMenuBorder", "Playback Target Menu Border", 0xFF324047u, 35},
         {"playbackTargetMenuText", "Playback Target Menu Text", 0xFFEAF6F6u, 36},
         {"playbackTargetMenuSelectedBackground", "Playback Target Menu Selected Background", 0xFF10292Du, 37},
         {"playbackTargetMenuSelectedText", "Playback Target Menu Selected Text", 0xFF22D3C5u, 38},
         {"playbackTargetMenuSectionText", "Playback Target Menu Section Text", 0xFF9FB3B8u, 39},
         {"workspaceSplitter", "Workspace Splitter", 0xFF243138u, 40},
         {"workspaceSplitterHover", "Workspace Splitter Hover", 0xFF22D3C5u, 41},
         {"timelineBackground", "Timeline Background", 0xFF0B1216u, 42},
         {"timelineBorder", "Timeline Border", 0xFF243138u, 43},
         {"timelineToolbarBackground", "Timeline Toolbar Background", 0xFF10181Du, 44},
         {"timelineToolbarBorder", "Timeline Toolbar Border", 0xFF243138u, 45},
         {"timelineRulerBackground", "Timeline Ruler Background", 0xFF0D151Au, 46},
         {"timelineRulerText", "Timeline Ruler Text", 0xFFAFC3C8u, 47},
         {"timelineGridMajor", "Timeline Grid Major", 0xFF243138u, 48},
         {"timelineGridMinor", "Timeline Grid Minor", 0xFF172329u, 49},
         {"timelineTrackListBackground", "Timeline Track List Background", 0xFF0E171Cu, 50},
         {"timelineTrackListBorder", "Timeline Track List Border", 0xFF243138u, 51},
         {"timelineGroupText", "Timeline Group Text", 0xFF22D3C5u, 8},
         {"timelineTrackText", "Timeline Track Text", 0xFFD8E7E9u, 7},
         {"workspaceModeBarBackground", "Workspace Mode Bar Background", 0xFF10161Au, 1},
         {"workspaceModeBarBorder", "Workspace Mode Bar Border", 0xFF243138u, 2},
         {"desktopTransportFooterBackground", "Desktop Transport Footer Background", 0xFF0A1013u, 52},
         {"desktopTransportFooterBorder", "Desktop Transport Footer Border", 0xFF243138u, 53},
         {"desktopLowerWorkspaceBackground", "Desktop Lower Workspace Background", 0xFF0E1519u, 54},
         {"desktopWorkspaceSectionHeading", "Desktop Workspace Section Heading", 0xFF22D3C5u, 9},
         {"desktopWorkspacePrimaryText", "Desktop Workspace Primary Text", 0xFFEAF6F6u, 7},
         {"desktopWorkspaceSecondaryText", "Desktop Workspace Secondary Text", 0xFF9FB3B8u, 8},
         {"desktopPadEmptyText", "Desktop Pad Empty Text", 0xFF6F8087u, 21},
         {"desktopPadSourceText", "Desktop Pad Source Text", 0xFFAFC3C8u, 55},
         {"desktopPadSelectedAccent", "Desktop Pad Selected Accent", 0xFF22D3C5u, 56},
         {"modalBackground", "Modal Background", 0xFF10161Au, 57},
         {"modalBorder", "Modal Border", 0xFF324047u, 58},
         {"modifierButtonBackground", "Modifier Button Background", 0xFF202B31u, 12},
         {"modifierButtonBorder", "Modifier Button Border", 0xFF43535Bu, 13},
         {"modifierButtonText", "Modifier Button Text", 0xFF9FB3B8u, 14},
         {"modifierButtonActiveBackground", "Modifier Button Active Background", 0xFF10292Du, 59},
         {"modifierButtonActiveBorder", "Modifier Button Active Border", 0xFF22D3C5u, 60},
         {"modifierButtonActiveText", "Modifier Button Active Text", 0xFF22D3C5u, 61}}};

    // The only reader of the table. The returned reference points into constant static data and
    // never expires. A surplus row stops the build, but a missing one does not: the last rows
    // would then hold null strings, colour 0 and slot 0, so a new role needs its row at the
    // matching position.
    const RoleInfo& infoFor (ThemeColourRole role) noexcept
    {
        // An invalid role becomes primaryText, so its key reads "primaryText", its dark colour
        // 0xFFEAF6F6 and its slot 7. Callers that must tell the two apart have to ask
        // `isValidThemeColourRole` first.
        const auto index =
            isValidThemeColourRole (role) ? static_cast<int> (role) : static_cast<int> (ThemeColourRole::primaryText);
        return roleTable[static_cast<size_t> (index)];
    }

} // namespace

// Lists the roles in enum order, which is also the order of the table rows. Callers get a
// reference to one shared array, so calling this repeatedly copies nothing.
const std::array<ThemeColourRole, themeColourRoleCount>& allThemeColourRoles() noexcept
{
    // Filled by the lambda on the first call and constant afterwards. The language makes this
    // initialisation happen once, even when several threads call at the same time.
    static const auto roles = []
    {
        std::array<ThemeColourRole, themeColourRoleCount> result{};

        // Casts each number straight to a role, so position i holds the role with value i. A gap
        // in the enum's values would put an unnamed role in the list.
        for (int i = 0; i < themeColourRoleCount; ++i)
            result[static_cast<size_t> (i)] = static_cast<ThemeColourRole> (i);

        return result;
    }();

    return roles;
}

// Guards against values cast from plain integers, which the type itself does not limit to the
// named roles.
bool isValidThemeColourRole (ThemeColourRole role) noexcept
{
    const auto index = static_cast<int> (role);
    // The count itself is already outside: the last valid value is one below it. Both ends are
    // tested on the signed index, before it is turned into an array subscript.
    return index >= 0 && index < themeColourRoleCount;
}

// Builds a new string from the row's literal on each call, which is why this and the display name
// are not noexcept like the two number getters. An invalid role gives a real role's key, so the
// result alone does not show that the role was valid.
juce::String themeColourRoleKey (ThemeColourRole role)
{
    return infoFor (role).key;
}

// Follows the same path as the key, with the same fallback: an invalid role is shown as "Primary
// Text".
juce::String themeColourRoleDisplayName (ThemeColourRole role)
{
    return infoFor (role).displayName;
}

// Gives the plain number rather than a `juce::Colour`. It reads only the dark column and does not
// go through the base slot.
std::uint32_t darkThemeColourArgb (ThemeColourRole role) noexcept
{
    return infoFor (role).darkArgb;
}

// For an invalid role this is 7, the slot of primaryText, and not a negative marker, so the result
// cannot serve as a validity test.
int themeColourRoleBaseSlot (ThemeColourRole role) noexcept
{
    return infoFor (role).baseSlot;
}

} // namespace qo::ui
