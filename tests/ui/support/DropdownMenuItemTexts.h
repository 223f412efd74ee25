#pragma once

#include "ui/widgets/DropdownMenuOverlay.h"

#include <string>
#include <vector>

/*
    What a dropdown menu overlay shows, for comparing in tests: one text per
    item of the main list, "id text", with " (disabled)" after a disabled
    item. Message thread.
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

} // namespace qo::test
