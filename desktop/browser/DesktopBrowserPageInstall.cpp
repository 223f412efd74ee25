#include "desktop/browser/DesktopBrowserPageInstall.h"

#include "desktop/browser/BrowserToolJson.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

namespace qo::desktop
{

void installBrowserPage (DesktopLowerWorkspaceHost& host, ui::ThemeSettings& theme, runtime::ProjectSession& session,
                         juce::ApplicationProperties& properties, BrowserInstrumentProvider instruments)
{
    auto page = std::make_unique<DesktopBrowserWorkspace> (theme, session);
    auto& browser = *page;
    browser.setSettings (&properties);
    browser.instrumentPluginChoicesProvider = std::move (instruments);
    host.installPage (Page::browser, std::move (page));
    browser.loadFolderSlots();
    browser.loadRemovedDefaultTags();
    browser.loadCustomTags();
    browser.loadAudioTagAssignments();
}

juce::var runBrowserToolOn (DesktopLowerWorkspaceHost& host, const juce::String& command, const juce::var& arguments)
{
    if (auto* browser = dynamic_cast<DesktopBrowserWorkspace*> (host.getPage (Page::browser)))
        return browser->handleMcpTool (command, arguments);

    return browserErrorResult ("Browser workspace is not available");
}

} // namespace qo::desktop
