#pragma once

#include "desktop/sequencer/DesktopPianoWorkspace.h"
#include "desktop/workspace/DesktopWorkspacePage.h"

namespace qo::desktop
{

/**
    The lower workspace's PIANO page: the piano workspace filling the host's
    area, its requests wired to the host's forwarders (pad requests and the
    sequencer edit brackets) and what the host shares passed on. Message
    thread only.
*/
class DesktopPianoPage final : public DesktopWorkspacePage
{
public:
    DesktopPianoPage (ui::ThemeSettings& theme, runtime::ProjectSession& session, ui::UiClockFactory clocks = {});

    DesktopPianoWorkspace& getWorkspace() noexcept { return workspace; }

    void connectToHost (const DesktopWorkspaceHostCallbacks& forwarders) override;
    void setAuditionEngine (audio::PadAuditionEngine* engine) override;
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay) override;
    void setPageActive (bool active) override;
    void refreshOnReshow() override;
    void resized() override;

private:
    DesktopPianoWorkspace workspace;
};

} // namespace qo::desktop
