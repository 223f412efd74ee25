/*
 * Lays out the DIAG page and puts diagnostics state into it. A pure function cuts the page area
 * from top to bottom into rectangles; the modal's layout method then gives them to the buttons and
 * switch rows and keeps the title and text areas as members.
 */
#include "desktop/settings/SettingsDiagPage.h"

#include "desktop/settings/SettingsModal.h"
#include "desktop/settings/SettingsModalLayout.h"

#include <algorithm>

namespace qo::desktop
{

SettingsDiagPageLayout computeSettingsDiagPageLayout (juce::Rectangle<int> area)
{
    SettingsDiagPageLayout layout;
    // Each cut shrinks `area`, so the order of the cuts is the order on screen. On a page that is
    // too short the last rectangles come out empty and do not run past the area.
    layout.title = area.removeFromTop (32);
    area.removeFromTop (10);

    const auto row = area.removeFromTop (38);
    // 500 px gives buttons of 160; 700 px would give 226, so the cap of 210 applies and 50 px stay
    // free at the right.
    takeSettingsButtonsFromLeft (row, std::min (210, (row.getWidth() - 20) / 3), 10,
                                 {&layout.openLogs, &layout.exportSupportBundle, &layout.clearOldLogs});

    area.removeFromTop (18);
    layout.includeProjectPaths = area.removeFromTop (54);
    area.removeFromTop (8);
    layout.includeMcpHistory = area.removeFromTop (54);
    area.removeFromTop (16);
    layout.text = area.removeFromTop (56);
    return layout;
}

//==============================================================================
// The modal's DIAG page

void SettingsModal::layOutDiagPage (juce::Rectangle<int> area)
{
    const auto layout = computeSettingsDiagPageLayout (area);
    pageTitleArea = layout.title;
    openLogsButton.setBounds (layout.openLogs);
    exportSupportBundleButton.setBounds (layout.exportSupportBundle);
    clearOldLogsButton.setBounds (layout.clearOldLogs);
    includeProjectPathsRow.setBounds (layout.includeProjectPaths);
    includeMcpHistoryRow.setBounds (layout.includeMcpHistory);
    diagnosticsTextArea = layout.text;
}

void SettingsModal::showDiagnostics (bool includeProjectPaths, bool includeMcpHistory, const juce::String& text)
{
    includeProjectPathsRow.setOn (includeProjectPaths);
    includeMcpHistoryRow.setOn (includeMcpHistory);
    diagnosticsText = text;
    repaint();
}

} // namespace qo::desktop
