#pragma once

#include "desktop/workspace/DesktopWorkspaceWindowState.h"

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/**
    The workspace window state in the application's settings: seven keys
    "desktop.workspace.*", pages by their page keys ("song" for POOL), the
    ratio as a number and the detached bounds as "x,y,w,h". Message thread
    (the settings file is the message thread's).
*/
namespace workspaceLayoutKeys
{
    inline constexpr const char* detached = "desktop.workspace.detached";
    inline constexpr const char* collapsed = "desktop.workspace.collapsed";
    inline constexpr const char* embeddedPage = "desktop.workspace.embeddedPage";
    inline constexpr const char* leftPage = "desktop.workspace.leftPage";
    inline constexpr const char* rightPage = "desktop.workspace.rightPage";
    inline constexpr const char* splitRatio = "desktop.workspace.splitRatio";
    inline constexpr const char* detachedBounds = "desktop.workspace.detachedBounds";
} // namespace workspaceLayoutKeys

/** Reads the stored layout into `state`: absent flags read false, the ratio is clamped (a
    missing one reads 0.5); a page or bounds text that does not read as one (bounds narrower
    than 240 or lower than 160 included) leaves that field as it was. */
void loadWorkspaceLayout (const juce::PropertySet& settings, DesktopWorkspaceWindowState& state);

/** Writes every key; the bounds only when they have a size, so a workspace never detached
    leaves the stored bounds as they were. The caller saves the file. */
void saveWorkspaceLayout (juce::PropertySet& settings, const DesktopWorkspaceWindowState& state);

} // namespace qo::desktop
