#pragma once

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

/** Installs the MIXER page of a lower workspace host (the main window's or a detached pane's).
    The host's forwarders are its way to the controller; what the controller answers is read from
    the host's copy of the controller's record at every refresh, so the page hides the add
    button, CHANGE and MAP MIDI while no insert chooser or MIDI learn is wired and shows them
    once one is. Message thread. */
void installMixerPage (DesktopLowerWorkspaceHost& host, ui::ThemeSettings& theme, runtime::ProjectSession& session);

} // namespace qo::desktop
