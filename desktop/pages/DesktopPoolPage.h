#pragma once

#include "desktop/pool/DesktopPoolWorkspace.h"
#include "desktop/workspace/DesktopWorkspacePage.h"

namespace qo::desktop
{

/**
    The lower workspace's POOL page: the pool workspace filling the host's
    area, given the engine and refreshed each time it is asked to show again.
    Message thread only.
*/
class DesktopPoolPage final : public DesktopWorkspacePage
{
public:
    DesktopPoolPage (ui::ThemeSettings& theme, runtime::ProjectSession& session);

    DesktopPoolWorkspace& getWorkspace() noexcept { return workspace; }

    void setAuditionEngine (audio::PadAuditionEngine* engine) override;
    void refreshOnReshow() override;
    void resized() override;

private:
    DesktopPoolWorkspace workspace;
};

} // namespace qo::desktop
