#pragma once

#include "desktop/workspace/DesktopWorkspacePage.h"
#include "ui/pads/PadsWorkspaceComponent.h"

namespace qo::desktop
{

/**
    The lower workspace's PADS page: the pads page in the desktop layout with
    its wide details, filling the host's area. It wires the page's requests
    to the host's forwarders and passes on what the host shares (engine, menu
    layer, the controller's asset resolver, whether it is the shown page).
    Message thread only.
*/
class DesktopPadsPage final : public DesktopWorkspacePage
{
public:
    DesktopPadsPage (ui::ThemeSettings& theme, runtime::ProjectSession& session, ui::UiClockFactory clocks = {});

    ui::PadsWorkspaceComponent& getPads() noexcept { return pads; }

    void connectToHost (const DesktopWorkspaceHostCallbacks& forwarders) override;
    void setAuditionEngine (audio::PadAuditionEngine* engine) override;
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay) override;
    void setAudioAssetResolver (const AudioAssetResolver& resolver) override;
    void setPageActive (bool active) override;
    void resized() override;

private:
    ui::PadsWorkspaceComponent pads;
};

} // namespace qo::desktop
