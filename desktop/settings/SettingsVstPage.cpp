#include "desktop/settings/SettingsVstPage.h"

#include "desktop/settings/SettingsModal.h"
#include "desktop/settings/SettingsModalLayout.h"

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
    const auto locationsRow = takeSettingsTitleRow (area, 36, 180, 12);
    layout.addLocation = locationsRow.button;
    layout.locationsTitle = locationsRow.title;
    area.removeFromTop (8);

    // Half of what is left above the scanned plug-ins' title row and its gap (16 + 28).
    layout.locationList = area.removeFromTop (std::max (0, area.getHeight() - 44) / 2);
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
    // No rows yet: the plug-in hosting part supplies them.
    sizeListContent (vstScanPathListViewport, 0);
    sizeListContent (vstScannedPluginListViewport, 0);
}

} // namespace qo::desktop
