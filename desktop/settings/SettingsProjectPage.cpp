/*
 * Computes the geometry, sort order and labels of the project page without touching a component.
 * The page is sliced from one rectangle, each slice starting where the last one ended, so the
 * sequence of the calls is the layout. Orders 0 to 2 mean the same to the sorting and to the
 * labels, so a new order needs a case in both.
 */
#include "desktop/settings/SettingsProjectPage.h"

#include <algorithm>

namespace qo::desktop
{

SettingsProjectPageLayout computeSettingsProjectPageLayout (juce::Rectangle<int> area)
{
    SettingsProjectPageLayout layout;
    const auto width = area.getWidth();
    const auto leftWidth = std::min (width, width / 4);
    auto left = area.removeFromLeft (leftWidth);
    area.removeFromLeft (std::min (16, width - leftWidth));
    auto right = area;

    // 42 is the 34 px title row plus the 8 px gap of the right column, so the first button starts
    // level with the list.
    left.removeFromTop (42);
    const auto nextRow = [&left]
    {
        auto row = left.removeFromTop (36);
        left.removeFromTop (8);
        return row;
    };

    layout.newButton = nextRow();
    layout.loadButton = nextRow();
    auto saveRow = nextRow();
    // A column of 200 px gives two buttons of 97; with 201 the odd pixel goes to SAVE AS, which
    // takes the rest. Under 5 px the result is negative, hence the floor at 0 below.
    const auto saveWidth = std::min (leftWidth, (leftWidth - 6) / 2);
    layout.saveButton = saveRow.removeFromLeft (std::max (0, saveWidth));
    saveRow.removeFromLeft (std::min (6, leftWidth - saveWidth));
    layout.saveAsButton = saveRow;
    layout.exportButton = nextRow();
    layout.renderButton = nextRow();
    layout.importButton = nextRow();

    auto titleRow = right.removeFromTop (34);
    layout.sortButton = titleRow.removeFromRight (94);
    titleRow.removeFromRight (12);
    layout.sortLabel = titleRow.removeFromRight (96);
    layout.title = titleRow;
    right.removeFromTop (8);
    layout.list = right;
    return layout;
}

std::vector<SettingsProjectListItem> sortSettingsProjectItems (std::vector<SettingsProjectListItem> items, int order)
{
    // A three-way result that serves both directions; the strict < 0 and > 0 yield false for equal
    // names, as std::sort requires.
    const auto byName = [] (const SettingsProjectListItem& a, const SettingsProjectListItem& b)
    { return a.name.toUpperCase().compare (b.name.toUpperCase()); };

    if (order == 0)
        std::sort (items.begin(), items.end(),
                   [] (const auto& a, const auto& b) { return a.lastModified > b.lastModified; });
    else if (order == 1)
        std::sort (items.begin(), items.end(), [&byName] (const auto& a, const auto& b) { return byName (a, b) < 0; });
    else if (order == 2)
        std::sort (items.begin(), items.end(), [&byName] (const auto& a, const auto& b) { return byName (a, b) > 0; });

    return items;
}

juce::String settingsProjectSortLabel (int order)
{
    switch (order)
    {
    case 0:
        return "RECENT";
    case 1:
        return "A-Z";
    case 2:
        return "Z-A";
    default:
        return {};
    }
}

juce::Rectangle<int> settingsProjectRowBounds (int index, int viewportWidth) noexcept
{
    return {0, 62 * index, std::max (360, viewportWidth), 54};
}

//==============================================================================
// The modal's PROJECT page

} // namespace qo::desktop
