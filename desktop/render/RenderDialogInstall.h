#pragma once

#include "desktop/render/SettingsRenderModal.h"

#include <functional>

namespace qo::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace qo::ui

namespace qo::desktop
{

class SettingsModal;
class SongRenderFlow;

/**
    Puts the RENDER dialog and the render progress card into the settings
    modal's slots and joins them to the song render: RENDER starts the flow,
    whose card is the one installed; DESTINATION asks `chooseDestination`.
    The modal owns both; the flow must outlive neither's use (the controller
    stops it before the modal goes). Message thread.
*/
void installRenderDialog (SettingsModal& modal, ui::ThemeSettings& theme, ui::DropdownMenuOverlay& menus,
                          SongRenderFlow& flow,
                          std::function<void (SettingsRenderModal::DestinationCallback)> chooseDestination);

} // namespace qo::desktop
