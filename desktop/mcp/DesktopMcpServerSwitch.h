#pragma once

#include "desktop/mcp/McpServerState.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace juce
{
class ApplicationProperties;
}

namespace qo::desktop
{

class DesktopMcpModal;
class DesktopMcpService;

/**
    The AI tool server's switch: the setting that enables it, the server started at launch when
    it is on, the tool server modal's ON, OFF and REGENERATE with their log lines, and the state
    the modal and the header show. The service itself is owned elsewhere (the controller destroys
    it first); this only reaches it while it is set.

    Message thread only. The properties and the modal outlive it.
*/
class DesktopMcpServerSwitch
{
public:
    /** The setting that enables the tool server; false when absent. */
    static constexpr const char* mcpServerEnabledKey = "mcpServerEnabled";

    DesktopMcpServerSwitch (juce::ApplicationProperties& properties, DesktopMcpModal& modal,
                            std::function<juce::Rectangle<int>()> modalBounds);

    /** The service the switch acts on; null once it has gone. */
    void setService (DesktopMcpService* service) noexcept { mcpService = service; }
    /** Null once the service has gone (or when a test replaced it). */
    DesktopMcpService* getService() const noexcept { return mcpService; }

    /** At launch: starts the server when the setting is on, and logs what became of it. */
    void startAtLaunch();
    bool isMcpServerEnabledSetting() const;
    /** The tool server modal's ON and OFF: stores the setting, starts or stops the server and
        logs it; nothing when the setting already holds the value. */
    void setMcpServerEnabled (bool enabled);
    /** The modal's REGENERATE: a new token, the server restarted with it when it ran (or
        started when it is enabled but had not started). */
    void regenerateMcpToken();
    /** The setting, whether the server runs, its port and the token. */
    McpServerState getMcpServerState() const;
    /** The header's MCP button: the modal over the player with the server's state now. */
    void showMcpModal();

    /** After every switch and regeneration, with the new state: the modal shows it. */
    std::function<void (const McpServerState&)> onMcpServerStateChanged;

private:
    void notifyMcpServerStateChanged();

    juce::ApplicationProperties& properties;
    DesktopMcpModal& modal;
    const std::function<juce::Rectangle<int>()> modalBounds;
    DesktopMcpService* mcpService = nullptr;
};

} // namespace qo::desktop
