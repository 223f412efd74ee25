/*
 * Builds the rows of the automation menu, opens it through the overlay and turns the picked row
 * back into a choice. Each row's id is the number of its AutomationMenuChoice, which is what lets
 * the callback cast the id straight back.
 */
#include "ui/widgets/AutomationMenu.h"

#include "ui/widgets/DropdownMenuOverlay.h"

#include <tuple>

namespace qo::ui
{

std::vector<DropdownMenuItem> makeAutomationMenuItems (bool removeEnabled, bool mapMidiEnabled)
{
    std::vector<DropdownMenuItem> items;

    // The list only compiles while all tuples have the same types, so a new row needs a choice, a
    // literal and a bool as well.
    for (const auto& [choice, text, enabled] :
         {std::tuple (AutomationMenuChoice::editAutomation, "EDIT AUTOMATION", true),
          std::tuple (AutomationMenuChoice::removeAutomation, "REMOVE AUTOMATION", removeEnabled),
          std::tuple (AutomationMenuChoice::mapMidi, "MAP MIDI", mapMidiEnabled),
          std::tuple (AutomationMenuChoice::reset, "RESET", true)})
    {
        DropdownMenuItem item;
        item.id = static_cast<int> (choice);
        item.text = text;
        item.enabled = enabled;
        items.push_back (item);
    }

    return items;
}

DropdownPlacementOptions automationMenuPlacement() noexcept
{
    DropdownPlacementOptions placement;
    placement.verticalPreference = 0;
    placement.horizontalAlignment = 0;
    placement.preferredWidth = 0;
    placement.minWidth = 150;
    placement.maxWidth = 280;
    placement.gap = 0;
    placement.cornerRadius = 6.0f;
    placement.rowDensity = 0;
    return placement;
}

void showAutomationMenuAt (DropdownMenuOverlay& overlay, juce::Component& component, juce::Point<int> position,
                           bool removeEnabled, bool mapMidiEnabled, std::function<void (AutomationMenuChoice)> onChoice)
{
    overlay.showMenuAt (component, position, makeAutomationMenuItems (removeEnabled, mapMidiEnabled),
                        [onChoice = std::move (onChoice)] (int itemId)
                        {
                            // The range check stands in for a lookup, so it needs editAutomation
                            // to stay the lowest value, reset the highest, and no gaps between
                            // them. An id of 0 or 5 is dropped, as is any choice when no callback
                            // was given.
                            if (onChoice != nullptr &&
                                itemId >= static_cast<int> (AutomationMenuChoice::editAutomation) &&
                                itemId <= static_cast<int> (AutomationMenuChoice::reset))
                                onChoice (static_cast<AutomationMenuChoice> (itemId));
                        },
                        automationMenuPlacement(), {});
}

} // namespace qo::ui
