#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** The DIAG page of the settings modal: logs and support bundles. */
struct SettingsDiagPageLayout
{
    juce::Rectangle<int> title, openLogs, exportSupportBundle, clearOldLogs, includeProjectPaths, includeMcpHistory,
        text;
};

/** A 32 px title row, 10 px, a row of 38 with three buttons of min(210, (W - 20) / 3) 10 px
    apart; 18 px, the two switches (54 each, 8 apart); 16 px, the text (56). Pure. */
SettingsDiagPageLayout computeSettingsDiagPageLayout (juce::Rectangle<int> area);

} // namespace qo::desktop
