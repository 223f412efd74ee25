#pragma once

#include "desktop/sequencer/DesktopStepsWorkspace.h"
#include "desktop/workspace/DesktopWorkspacePage.h"

namespace qo::desktop
{

/**
    The lower workspace's STEPS page: the steps workspace filling the host's
    area, its requests wired to the host's forwarders (pad requests and the
    sequencer edit brackets, the named one for step moves) and what the host
    shares passed on. Message thread only.
*/
class DesktopStepsPage final : public DesktopWorkspacePage
{
public:
    DesktopStepsPage (ui::ThemeSettings& theme, runtime::ProjectSession& session, ui::UiClockFactory clocks = {});

    DesktopStepsWorkspace& getWorkspace() noexcept { return workspace; }

    void connectToHost (const DesktopWorkspaceHostCallbacks& forwarders) override;
    void setAuditionEngine (audio::PadAuditionEngine* engine) override;
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay) override;
    void setPageActive (bool active) override;
    void refreshOnReshow() override;
    void resized() override;

private:
    DesktopStepsWorkspace workspace;
};

} // namespace qo::desktop
