#pragma once

#include "desktop/overlays/SettingsProjectListItem.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace qo::desktop
{

/** The PROJECT page of the settings modal: the library actions at the left, the recent
    projects at the right. */
struct SettingsProjectPageLayout
{
    juce::Rectangle<int> newButton, loadButton, saveButton, saveAsButton, exportButton, renderButton, importButton;
    juce::Rectangle<int> title, sortLabel, sortButton, list;
};

/** A left column of W / 4 and a gap of up to 16: 42 px down, rows of 36 with gaps of 8 (NEW,
    LOAD, SAVE and SAVE AS sharing a row 6 px apart, EXPORT, RENDER, IMPORT FROM APP); in the
    right column a 34 px row (SORT 94 px at the right, 12 px, the sort label 96 px, the title),
    8 px, and the list. Pure. */
SettingsProjectPageLayout computeSettingsProjectPageLayout (juce::Rectangle<int> area);

/** 0 RECENT (newest first), 1 A-Z, 2 Z-A (names compared ignoring case); any other order
    leaves the list as given. Equal items keep no defined order. Pure. */
std::vector<SettingsProjectListItem> sortSettingsProjectItems (std::vector<SettingsProjectListItem> items, int order);

/** "RECENT", "A-Z", "Z-A", or nothing for another order. */
juce::String settingsProjectSortLabel (int order);

/** Row i of the project list: 54 px high every 62 px, at least 360 px wide. */
juce::Rectangle<int> settingsProjectRowBounds (int index, int viewportWidth) noexcept;

} // namespace qo::desktop
