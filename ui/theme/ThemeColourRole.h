#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace qo::ui
{

/**
    The named colour roles of the interface palette. Every component paints
    with roles, never with fixed colours, so a preset or a hand edit on the
    settings theme page reaches the whole interface.

    The numbers are stable: the settings file addresses a role by its key word
    and the settings theme page lists roles in this order. A role number is
    used as an index into a `ThemePalette`.
*/
enum class ThemeColourRole : int
{
    appBackground = 0,
    headerBackground,
    headerBorder,
    headerTitleText,
    headerSecondaryText,
    footerBackground,
    footerBorder,
    navigationItemBackground,
    navigationSelectedBackground,
    navigationSelectedBorder,
    navigationInactiveText,
    navigationInactiveIcon,
    navigationSelectedText,
    navigationSelectedIcon,
    panelBackground,
    panelBorder,
    elevatedPanelBackground,
    border,
    primaryText,
    secondaryText,
    accent,
    accentText,
    inactiveControlBackground,
    inactiveControlBorder,
    inactiveControlText,
    selectedControlBackground,
    selectedControlText,
    iconPrimary,
    iconSecondary,
    meterActive,
    meterInactive,
    padBackground,
    padBorder,
    padText,
    padIndexText,
    padEmptyText,
    padSelectedBackground,
    padSelectedBorder,
    padSelectedText,
    padSelectedIndexText,
    groupSelectorBackground,
    groupSelectorSelectedBackground,
    groupSelectorText,
    groupSelectorSelectedText,
    settingsButtonBackground,
    settingsButtonBorder,
    settingsButtonIcon,
    transportBackground,
    transportBorder,
    transportButtonBackground,
    transportButtonBorder,
    transportButtonText,
    transportStopActiveBackground,
    transportStopActiveText,
    transportPlayActiveBackground,
    transportPlayActiveText,
    transportRecordArmedBackground,
    transportRecordArmedText,
    transportRecordActiveBackground,
    transportRecordActiveText,
    playbackTargetBackground,
    playbackTargetBorder,
    playbackTargetText,
    playbackTargetChevron,
    playbackTargetMenuBackground,
    playbackTargetMenuBorder,
    playbackTargetMenuText,
    playbackTargetMenuSelectedBackground,
    playbackTargetMenuSelectedText,
    playbackTargetMenuSectionText,
    workspaceSplitter,
    workspaceSplitterHover,
    timelineBackground,
    timelineBorder,
    timelineToolbarBackground,
    timelineToolbarBorder,
    timelineRulerBackground,
    timelineRulerText,
    timelineGridMajor,
    timelineGridMinor,
    timelineTrackListBackground,
    timelineTrackListBorder,
    timelineGroupText,
    timelineTrackText,
    workspaceModeBarBackground,
    workspaceModeBarBorder,
    desktopTransportFooterBackground,
    desktopTransportFooterBorder,
    desktopLowerWorkspaceBackground,
    desktopWorkspaceSectionHeading,
    desktopWorkspacePrimaryText,
    desktopWorkspaceSecondaryText,
    desktopPadEmptyText,
    desktopPadSourceText,
    desktopPadSelectedAccent,
    modalBackground,
    modalBorder,
    modifierButtonBackground,
    modifierButtonBorder,
    modifierButtonText,
    modifierButtonActiveBackground,
    modifierButtonActiveBorder,
    modifierButtonActiveText
};

/** The number of colour roles (0..102). */
inline constexpr int themeColourRoleCount = 103;

/** All roles in enum order. */
const std::array<ThemeColourRole, themeColourRoleCount>& allThemeColourRoles() noexcept;

/** True for a value inside 0..102. */
bool isValidThemeColourRole (ThemeColourRole role) noexcept;

/** The role's settings key word (after "theme.colour."); a value outside
    0..102 gives the entry of primaryText. */
juce::String themeColourRoleKey (ThemeColourRole role);

/** The role's label on the settings theme page; a value outside 0..102
    gives "Primary Text". */
juce::String themeColourRoleDisplayName (ThemeColourRole role);

/** The role's colour in the dark preset as 32-bit ARGB; a value outside
    0..102 gives the primaryText colour. */
std::uint32_t darkThemeColourArgb (ThemeColourRole role) noexcept;

/** The slot of `ThemeBaseColours` (0..61) from which the derived presets
    colour the role; a value outside 0..102 gives the primaryText slot. */
int themeColourRoleBaseSlot (ThemeColourRole role) noexcept;

} // namespace qo::ui
