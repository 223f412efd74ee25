/*
 * Keeps three things in step: the stored setting, the tool server and the modal that displays
 * both. The constructor binds the modal's callbacks to this object; a switch or regeneration acts
 * on the service, logs the outcome and ends in notifyMcpServerStateChanged, which passes on a
 * fresh snapshot. The setting holds what the user wants and the service tells what runs, so the
 * two can differ after a failed start. setService has to come before startAtLaunch, which does
 * nothing without a service.
 */
#include "desktop/mcp/DesktopMcpServerSwitch.h"

#include "desktop/mcp/DesktopMcpModal.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/settings/DesktopSettingsStore.h"

#include <juce_data_structures/juce_data_structures.h>

namespace qo::desktop
{

namespace
{
    void writeMcpLogLine (const juce::String& line)
    {
        juce::Logger::writeToLog (line);
    }
} // namespace

DesktopMcpServerSwitch::DesktopMcpServerSwitch (juce::ApplicationProperties& propertiesToUse,
                                                DesktopMcpModal& modalToUse,
                                                std::function<juce::Rectangle<int>()> boundsOfModal)
    : properties (propertiesToUse)
    , modal (modalToUse)
    , modalBounds (std::move (boundsOfModal))
{
    modal.onEnabledChanged = [this] (bool enabled) { setMcpServerEnabled (enabled); };
    modal.onRegenerateToken = [this] { regenerateMcpToken(); };
}

void DesktopMcpServerSwitch::startAtLaunch()
{
    if (mcpService == nullptr)
        return;

    // No notification is sent from here: showMcpModal reads the state afresh, so the modal has the
    // outcome when it opens.
    if (! isMcpServerEnabledSetting())
        writeMcpLogLine ("QO Studio MCP server disabled in app settings");
    else if (mcpService->start())
        writeMcpLogLine ("QO Studio MCP server listening on 127.0.0.1:" + juce::String (mcpService->getServerPort()));
    else
        writeMcpLogLine ("QO Studio MCP server not started (no free port)");
}

bool DesktopMcpServerSwitch::isMcpServerEnabledSetting() const
{
    // A missing settings file counts as off, just like a missing key, so the server does not start
    // unless it was enabled.
    auto* settings = properties.getUserSettings();
    return settings != nullptr && settings->getBoolValue (mcpServerEnabledKey, false);
}

void DesktopMcpServerSwitch::setMcpServerEnabled (bool enabled)
{
    // Asking for the value already stored returns early, so a repeated ON does not retry a failed
    // start. Without a service the setting is left unchanged too.
    if (enabled == isMcpServerEnabledSetting() || mcpService == nullptr)
        return;

    if (auto* settings = properties.getUserSettings())
    {
        // Stored before the server is touched, so the user's choice is kept whatever start
        // returns.
        settings->setValue (mcpServerEnabledKey, enabled);
        DesktopSettingsStore::saveIfNeeded (properties);
    }

    if (! enabled)
    {
        mcpService->stop();
        writeMcpLogLine ("QO Studio MCP server disabled");
    }
    else if (mcpService->start())
    {
        writeMcpLogLine ("QO Studio MCP server enabled on 127.0.0.1:" + juce::String (mcpService->getServerPort()));
    }
    else
    {
        // The setting stays on: the next start-up or regeneration tries again.
        writeMcpLogLine ("QO Studio MCP server enable failed (no free port)");
    }

    notifyMcpServerStateChanged();
}

void DesktopMcpServerSwitch::regenerateMcpToken()
{
    if (mcpService == nullptr)
        return;

    // A server that had failed to start gets another attempt with the new token.
    if (mcpService->regenerateToken() && isMcpServerEnabledSetting() && ! mcpService->isServerRunning())
        mcpService->start();

    // Asked after the possible restart above, so the line reflects whether the server runs now.
    writeMcpLogLine (mcpService->isServerRunning() ? "QO Studio MCP server token regenerated"
                                                   : "QO Studio MCP server token regenerated while server is off");
    notifyMcpServerStateChanged();
}

McpServerState DesktopMcpServerSwitch::getMcpServerState() const
{
    McpServerState state;
    // Read from the setting even without a service; running, port and token then keep their
    // defaults.
    state.enabled = isMcpServerEnabledSetting();

    if (mcpService != nullptr)
    {
        state.running = mcpService->isServerRunning();
        state.port = mcpService->getServerPort();
        state.token = mcpService->getToken();
    }

    return state;
}

void DesktopMcpServerSwitch::notifyMcpServerStateChanged()
{
    // One snapshot serves both receivers, so they cannot show different states. A hidden modal is
    // skipped because it gets a fresh snapshot when it is opened.
    const auto state = getMcpServerState();

    // An OFF while the modal is open shows at once.
    if (modal.isVisible())
        modal.setServerState (state);

    if (onMcpServerStateChanged != nullptr)
        onMcpServerStateChanged (state);
}

void DesktopMcpServerSwitch::showMcpModal()
{
    // The bounds are asked for at each opening, so a window resized while the modal was hidden is
    // followed.
    modal.setBounds (modalBounds());
    modal.show (getMcpServerState());
}

} // namespace qo::desktop
