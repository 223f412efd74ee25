#pragma once

#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/mcp/McpModalLayout.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"
#include "tests/desktop/journey/MusicianJourney.h"

/*
    What the journey's assistant steps share: the official client, the server switched on from
    the header, whether the song is saved as the state tool reads it, and the musician's Ctrl+Z
    on the player.
*/
namespace qo::test
{

class JourneyToolClient : protected ToolServerClient
{
protected:
    bool isSaved() const
    {
        const auto state = callTools ({"qo_get_project_state", "{}"});
        return state.size() == 1 && ! static_cast<bool> (state[0]["dirty"]);
    }

    /** Clicks the header's MCP button and ON until the server publishes its discovery file,
        then the window's close button. */
    juce::String switchServerOn (ApplicationOnJack& app)
    {
        const auto& places = app.places;
        const auto header = places.playerLayout().headerArea;
        const auto button =
            desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).mcpButton + header.getPosition();

        if (! clickAt (app.windowId, places.inWindow (button).getCentre()))
            return "the header's MCP button could not be clicked";

        const auto player = places.player();
        const auto modal = desktop::computeMcpModalLayout (player.getWidth(), player.getHeight());

        const auto discoveryFile = app.application->productFolder().getChildFile ("mcp-server.json");
        bool published = false;

        // The window may still be opening when ON is first clicked; ON again asks nothing new.
        for (int click = 0; click < 3 && ! published; ++click)
            published = clickAt (app.windowId, places.inWindow (modal.onButton).getCentre()) &&
                        waitFor ([&] { return discoveryFile.existsAsFile(); }, std::chrono::seconds (5));

        if (! published)
            return "ON in the MCP / AI SERVER window did not start the server";

        if (! clickAt (app.windowId, places.inWindow (modal.closeButton).getCentre()))
            return "the MCP / AI SERVER window's close button could not be clicked";

        return connectTo (*app.application);
    }

    /** A click on the header's title, which does nothing else, gives the player the keys. */
    static bool pressUndo (ApplicationOnJack& app)
    {
        const auto header = app.places.playerLayout().headerArea;
        const auto title = desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).title + header.getPosition();
        return clickAt (app.windowId, app.places.inWindow (title).getCentre()) && pressKeys ({"ctrl+z"});
    }
};

} // namespace qo::test
