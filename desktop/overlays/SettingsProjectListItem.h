#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/** One project of the library as the settings modal's projects page and the menu's
    "Load Recent" list show it: the package folder's name without ".qostudio", its last
    modification time and the folder itself. A plain value. */
struct SettingsProjectListItem
{
    juce::String name;
    juce::Time lastModified;
    juce::File folder;
};

} // namespace qo::desktop
