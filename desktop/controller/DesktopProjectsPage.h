#pragma once

#include "desktop/overlays/SettingsProjectListItem.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace qo::desktop
{

/**
    What the project flows need of the settings modal's projects page and
    its import-from-phone panel: the list to show, whether its project
    controls may be used, and how the modal closes after a load. The page
    reports its buttons through the four callbacks, which the flows set when
    the page is attached (`DesktopProjectFlows::attachProjectsPage`).

    The page is implemented by the settings modal; until it exists nothing is
    attached and the flows skip these calls. Message thread only.
*/
class DesktopProjectsPage
{
public:
    virtual ~DesktopProjectsPage() = default;

    virtual void setProjects (const std::vector<SettingsProjectListItem>& projects) = 0;
    virtual void setProjectControlsEnabled (bool enabled) = 0;
    virtual void closeSettingsModal() = 0;
    /** After a project received from the phone has loaded: stops the transfer server and
        hides the import panel. */
    virtual void finishPhoneImport() = 0;

    /** LOAD of a listed project. */
    std::function<void (juce::File)> onOpenProject;
    /** DELETE in the delete confirmation of a listed project. */
    std::function<void (juce::File)> onDeleteProject;
    /** EXPORT of the open project. */
    std::function<void()> onExportProject;
    /** A package the phone sent, ready to open. */
    std::function<void (juce::File)> onOpenPhoneProject;
};

} // namespace qo::desktop
