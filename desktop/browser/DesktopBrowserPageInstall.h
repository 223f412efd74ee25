#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

class DesktopLowerWorkspaceHost;

/** The instrument plug-ins the INSTRUMENTS tab lists, asked at every listing. */
using BrowserInstrumentProvider = std::function<std::vector<domain::ExternalPluginInsertState>()>;

/** Installs the BROWSER page of a lower workspace host (the main window's or a detached pane's):
    the host connects it and hands it the engine and the menu layer; the page gets the settings
    file and the instrument provider, then loads its folder slots, removed default tags, custom tags and
    tagged files from the settings.
    Message thread. */
void installBrowserPage (DesktopLowerWorkspaceHost& host, ui::ThemeSettings& theme, runtime::ProjectSession& session,
                         juce::ApplicationProperties& properties, BrowserInstrumentProvider instruments);

/** An AI browser command answered by the host's BROWSER page, shown or not; {"ok": false,
    "error": "Browser workspace is not available"} when the host has none. Message thread. */
juce::var runBrowserToolOn (DesktopLowerWorkspaceHost& host, const juce::String& command, const juce::var& arguments);

} // namespace qo::desktop
