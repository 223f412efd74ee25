#pragma once

#include "tests/support/UiEvents.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <string>
#include <vector>

/*
    What a dropdown menu overlay shows, for comparing in tests: one text per
    item of the main list, "id text", with " (disabled)" after a disabled
    item; and a click on an item found by its text. Message thread.
*/
namespace qo::test
{

inline std::vector<std::string> dropdownMenuItemTexts (qo::ui::DropdownMenuOverlay& overlay)
{
    std::vector<std::string> items;
    auto& list = overlay.getMainList();

    for (int i = 0; i < list.getNumItems(); ++i)
    {
        const auto& item = list.getItemButton (i)->getItem();
        items.push_back (std::to_string (item.id) + " " + item.text.toStdString() +
                         (item.enabled ? "" : " (disabled)"));
    }

    return items;
}

/** Clicks the main list's item with that text; false when the menu holds none. */
inline bool clickDropdownMenuItem (qo::ui::DropdownMenuOverlay& overlay, const juce::String& text)
{
    auto& list = overlay.getMainList();

    for (int i = 0; i < list.getNumItems(); ++i)
    {
        if (list.getItemButton (i)->getItem().text == text)
        {
            qo::test::click (*list.getItemButton (i));
            return true;
        }
    }

    return false;
}

} // namespace qo::test
