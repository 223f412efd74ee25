#pragma once

#include "desktop/chrome/DesktopHeaderLayout.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"
#include "tests/desktop/journey/MusicianJourney.h"

/*
    What the journey's assistant steps share: the official client, whether the song is saved
    as the state tool reads it, and the musician's Ctrl+Z on the player.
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

    /** A click on the header's title, which does nothing else, gives the player the keys. */
    static bool pressUndo (ApplicationOnJack& app)
    {
        const auto header = app.places.playerLayout().headerArea;
        const auto title = desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).title + header.getPosition();
        return clickAt (app.windowId, app.places.inWindow (title).getCentre()) && pressKeys ({"ctrl+z"});
    }
};

} // namespace qo::test
