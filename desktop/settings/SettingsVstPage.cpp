#include "desktop/settings/SettingsVstPage.h"

#include "desktop/settings/SettingsModal.h"

#include <algorithm>

namespace qo::desktop
{

SettingsVstPageLayout computeSettingsVstPageLayout (juce::Rectangle<int> area)
{
    SettingsVstPageLayout layout;
    auto titleRow = area.removeFromTop (60);
    layout.scan = titleRow.removeFromRight (118);
    titleRow.removeFromRight (12);
    layout.format = titleRow.removeFromRight (170);
    titleRow.removeFromRight (12);
    layout.title = titleRow;

    area.removeFromTop (18);
    auto progressRow = area.removeFromTop (18);
    layout.foundCount = progressRow.removeFromRight (110);
    progressRow.removeFromRight (12);
    layout.progressBar = progressRow;
    area.removeFromTop (12);
    layout.status = area.removeFromTop (24);

    area.removeFromTop (18);
    auto locationsRow = area.removeFromTop (36);
    layout.addLocation = locationsRow.removeFromRight (180);
    locationsRow.removeFromRight (12);
    layout.locationsTitle = locationsRow;
    area.removeFromTop (8);

    const auto available = std::max (0, area.getHeight() - 44);
    auto listHeight = available / 2;

    if (available >= 220)
        listHeight = std::clamp (listHeight, 110, available - 110);

    layout.locationList = area.removeFromTop (listHeight);
    area.removeFromTop (16);
    layout.scannedTitle = area.removeFromTop (28);
    area.removeFromTop (6);
    layout.scannedList = area;
    return layout;
}

//==============================================================================
// The modal's VST page. The scan, its FORMAT menu, its status display and the rows of both
// lists belong to the plug-in hosting part: until it supplies them SCAN, FORMAT and ADD
// LOCATION stay hidden and the lists hold no rows.

void SettingsModal::layOutVstPage (juce::Rectangle<int> area)
{
    const auto layout = computeSettingsVstPageLayout (area);
    scanButton.setBounds (layout.scan);
    formatDropdown.setBounds (layout.format);
    pageTitleArea = layout.title;
    addLocationButton.setBounds (layout.addLocation);
    vstLocationsTitleArea = layout.locationsTitle;
    vstScanPathListViewport.setBounds (layout.locationList);
    vstScannedTitleArea = layout.scannedTitle;
    vstScannedPluginListViewport.setBounds (layout.scannedList);

    for (auto* viewport : {&vstScanPathListViewport, &vstScannedPluginListViewport})
        if (auto* content = viewport->getViewedComponent())
            content->setSize (std::max (360, viewport->getMaximumVisibleWidth()),
                              std::max (viewport->getHeight(), content->getHeight()));
}

} // namespace qo::desktop
