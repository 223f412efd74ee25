#pragma once

#include "ui/widgets/DropdownMenuItem.h"
#include "ui/widgets/DropdownMenuPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace qo::ui
{

class DropdownMenuOverlay;

/*
    The automation menu of one parameter, shared by every control that offers
    it (value steppers, the waveform view's markers): "EDIT AUTOMATION",
    "REMOVE AUTOMATION", "MAP MIDI" and "RESET", opened at a point in the
    window's dropdown menu overlay. Message thread.
*/

/** The menu's item ids, in menu order. */
enum class AutomationMenuChoice : int
{
    editAutomation = 1,
    removeAutomation = 2,
    mapMidi = 3,
    reset = 4
};

/** The four items; EDIT AUTOMATION and RESET are always enabled. */
std::vector<DropdownMenuItem> makeAutomationMenuItems (bool removeEnabled, bool mapMidiEnabled);

/** Below the point, left edges aligned, 150..280 wide, no gap, 40-pixel rows. */
DropdownPlacementOptions automationMenuPlacement() noexcept;

/**
    Shows the menu at a point in the component's coordinates. The choice is
    reported once, after the menu closed; the menu hangs on the overlay's own
    point anchor, so callers that may vanish meanwhile check themselves in
    `onChoice` (a `juce::Component::SafePointer`).
*/
void showAutomationMenuAt (DropdownMenuOverlay& overlay, juce::Component& component, juce::Point<int> position,
                           bool removeEnabled, bool mapMidiEnabled,
                           std::function<void (AutomationMenuChoice)> onChoice);

} // namespace qo::ui
