#pragma once

#include <juce_core/juce_core.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qo::test
{
/** Frees an xcb reply, which xcb allocates with malloc. */
struct XcbReplyFree
{
    void operator() (void* reply) const { std::free (reply); }
};

template <typename Reply> using XcbReply = std::unique_ptr<Reply, XcbReplyFree>;

/** Connects to display `name` (replacing `connection`, disconnected first when open) and returns
    the screen the name selects, or nullptr when the display cannot be reached: the connection
    is then closed and null. */
inline const xcb_screen_t* connectToDisplayScreen (const juce::String& name, xcb_connection_t*& connection)
{
    if (connection != nullptr)
        xcb_disconnect (connection);

    int screenNumber = 0;
    connection = xcb_connect (name.toRawUTF8(), &screenNumber);
    const xcb_screen_t* screen = nullptr;

    if (xcb_connection_has_error (connection) == 0)
        for (auto roots = xcb_setup_roots_iterator (xcb_get_setup (connection)); roots.rem > 0;
             xcb_screen_next (&roots), --screenNumber)
            if (screenNumber == 0)
                screen = roots.data;

    if (screen == nullptr)
    {
        xcb_disconnect (connection);
        connection = nullptr;
    }

    return screen;
}
} // namespace qo::test
