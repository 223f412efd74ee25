/*
 * Builds the render dialog and the progress card, wires them to the song render flow, and hands
 * both to the settings modal.
 */
#include "desktop/render/RenderDialogInstall.h"

#include "desktop/render/RenderProgressOverlay.h"
#include "desktop/render/SongRenderFlow.h"
#include "desktop/settings/SettingsModal.h"

namespace qo::desktop
{

void installRenderDialog (SettingsModal& modal, ui::ThemeSettings& theme, ui::DropdownMenuOverlay& menus,
                          SongRenderFlow& flow,
                          std::function<void (SettingsRenderModal::DestinationCallback)> chooseDestination)
{
    auto dialog = std::make_unique<SettingsRenderModal> (theme);
    dialog->setDropdownOverlay (&menus);
    dialog->onRender = [&flow] (SettingsRenderRequest request) { flow.render (std::move (request)); };
    dialog->onChooseDestination = std::move (chooseDestination);
    modal.setRenderModal (std::move (dialog));

    auto card = std::make_unique<RenderProgressOverlay> (theme);
    // The flow gets the plain pointer before the move empties `card`; ownership goes to the modal
    // on the next line.
    flow.setProgressOverlay (card.get());
    modal.setRenderProgressOverlay (std::move (card));
}

} // namespace qo::desktop
