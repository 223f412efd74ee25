#pragma once

#include "desktop/live/DesktopLiveWorkspace.h"
#include "desktop/workspace/DesktopWorkspacePage.h"

namespace qo::desktop
{

/**
    The lower workspace's LIVE page: the live performance surface filling the
    host's area, given the engine the host shares. It asks nothing of the
    host. Message thread only.
*/
class DesktopLivePage final : public DesktopWorkspacePage
{
public:
    explicit DesktopLivePage (ui::ThemeSettings& theme);

    DesktopLiveWorkspace& getWorkspace() noexcept { return workspace; }

    void setAuditionEngine (audio::PadAuditionEngine* engine) override;
    void resized() override;

private:
    DesktopLiveWorkspace workspace;
};

} // namespace qo::desktop
