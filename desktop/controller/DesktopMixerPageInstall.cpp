#include "desktop/controller/DesktopMixerPageInstall.h"

#include "desktop/mixer/DesktopMixerWorkspace.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

namespace qo::desktop
{

void installMixerPage (DesktopLowerWorkspaceHost& host, ui::ThemeSettings& theme, runtime::ProjectSession& session)
{
    auto page = std::make_unique<DesktopMixerWorkspace> (theme, session);
    // The host owns the page, so the page never outlives the host it asks.
    page->offeredRequests = [&host] { return OfferedMixerRequests::of (host.getHostCallbacks()); };
    host.installPage (Page::mixer, std::move (page));
}

} // namespace qo::desktop
