/*
 * Asks an X server about its windows over one xcb connection that is held between calls. Each of
 * the three public functions takes the lock, makes sure the connection goes to the wanted display
 * and sends its requests through it; the helpers in the unnamed namespace read that shared
 * connection and so count on the lock being held. An empty answer is final when the connection is
 * healthy, and is asked for once more on a new connection when it broke.
 */
#include "tests/desktop/support/WindowsOnScreen.h"

#include "tests/desktop/support/XcbDisplay.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace qo::test
{
namespace
{
    /** The connection kept to the display last asked about. */
    struct HeldWindowConnection
    {
        juce::String display;
        xcb_connection_t* connection = nullptr;
        xcb_window_t root = 0;

        /** Connected to `name`, reconnected when the kept connection is to another display or
            broke; false when the display cannot be reached. */
        bool connectTo (const juce::String& name)
        {
            if (connection != nullptr && display == name && xcb_connection_has_error (connection) == 0)
                return true;

            // The name is stored before the attempt. If that fails, the connection is null, so the
            // next call does not mistake the matching name for a live connection and tries again.
            display = name;
            const auto* screen = connectToDisplayScreen (name, connection);
            root = screen != nullptr ? screen->root : 0;
            return screen != nullptr;
        }

        /** Whether an empty answer came from a connection that broke (the server went away):
            it is opened again and the question asked once more. */
        bool broke() const { return connection != nullptr && xcb_connection_has_error (connection) != 0; }
    };

    // Guards heldWindows for a whole question, replies and retry included, since a reconnect on
    // another thread would free the connection in use. It is not recursive: the helpers must not
    // take it again.
    std::mutex heldWindowLock;
    HeldWindowConnection heldWindows;

    std::vector<xcb_window_t> childrenOf (xcb_connection_t* connection, xcb_window_t window)
    {
        XcbReply<xcb_query_tree_reply_t> tree (
            xcb_query_tree_reply (connection, xcb_query_tree (connection, window), nullptr));

        if (tree == nullptr)
            return {};

        // The child ids lie inside the reply's own memory, so they are copied out before tree
        // frees it.
        const auto* children = xcb_query_tree_children (tree.get());
        return {children, children + xcb_query_tree_children_length (tree.get())};
    }

    juce::String searchWindowNamed (const juce::String& name)
    {
        auto* connection = heldWindows.connection;
        const auto wanted = name.toStdString();

        for (auto level = childrenOf (connection, heldWindows.root); ! level.empty();)
        {
            // The requests for a whole level go out before the first reply is read, so a level of
            // 50 windows waits for about one round trip instead of 50.
            std::vector<xcb_get_property_cookie_t> names;

            for (const auto window : level)
                names.push_back (
                    xcb_get_property (connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024));

            juce::String found;

            for (std::size_t index = 0; index < level.size(); ++index)
            {
                // Replies are read to the end of the level even after a match, because xcb would
                // keep the unread ones queued on a connection that stays open.
                XcbReply<xcb_get_property_reply_t> property (
                    xcb_get_property_reply (connection, names[index], nullptr));

                // The value has no terminating zero, so the text is built from its length. The
                // request's limit of 1024 counts 4-byte units, so at most 4096 bytes of a name are
                // compared. A window without the property answers with format 0 and is passed
                // over.
                if (found.isEmpty() && property != nullptr && property->format == 8 &&
                    std::string (static_cast<const char*> (xcb_get_property_value (property.get())),
                                 static_cast<std::size_t> (xcb_get_property_value_length (property.get()))) == wanted)
                    found = juce::String (level[index]);
            }

            if (found.isNotEmpty())
                return found;

            std::vector<xcb_window_t> next;

            for (const auto window : level)
                for (const auto child : childrenOf (connection, window))
                    next.push_back (child);

            level = std::move (next);
        }

        return {};
    }

    juce::Rectangle<int> askWindowPlace (xcb_window_t window)
    {
        auto* connection = heldWindows.connection;
        XcbReply<xcb_get_geometry_reply_t> geometry (
            xcb_get_geometry_reply (connection, xcb_get_geometry (connection, window), nullptr));
        XcbReply<xcb_query_tree_reply_t> tree (
            xcb_query_tree_reply (connection, xcb_query_tree (connection, window), nullptr));

        if (geometry == nullptr || tree == nullptr)
            return {};

        // A window whose parent is the root is where its geometry says; one inside another
        // (reparented by a window manager) is placed through the root's coordinates.
        juce::Point<int> corner (geometry->x, geometry->y);

        if (tree->parent != tree->root)
        {
            // Translates the window's own corner: at (4, 24) inside a frame at (100, 50), borders
            // aside, it comes out as (104, 74).
            XcbReply<xcb_translate_coordinates_reply_t> translated (xcb_translate_coordinates_reply (
                connection, xcb_translate_coordinates (connection, window, tree->root, 0, 0), nullptr));

            if (translated == nullptr)
                return {};

            corner = {translated->dst_x, translated->dst_y};
        }

        return {corner.x, corner.y, geometry->width, geometry->height};
    }
} // namespace

juce::String findWindowNamed (const juce::String& display, const juce::String& name)
{
    const std::scoped_lock lock (heldWindowLock);
    juce::String found;

    // A second round happens only after an empty answer on a broken connection, which connectTo
    // then replaces.
    for (int attempt = 0; attempt < 2 && found.isEmpty() && heldWindows.connectTo (display); ++attempt)
        if ((found = searchWindowNamed (name)).isEmpty() && ! heldWindows.broke())
            break;

    return found;
}

bool isWindowShowing (const juce::String& display, const juce::String& windowId)
{
    const auto window = static_cast<xcb_window_t> (windowId.trim().getLargeIntValue());

    // The number is parsed from the leading digits, so "12ab" would ask about window 12 without
    // the digits check, which also turns away a minus sign. Empty text parses as 0, which is no
    // window's id.
    if (window == 0 || ! windowId.trim().containsOnly ("0123456789"))
        return false;

    const std::scoped_lock lock (heldWindowLock);

    for (int attempt = 0; attempt < 2 && heldWindows.connectTo (display); ++attempt)
    {
        auto* connection = heldWindows.connection;
        XcbReply<xcb_get_window_attributes_reply_t> attributes (
            xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, window), nullptr));

        if (attributes != nullptr)
            return attributes->map_state == XCB_MAP_STATE_VIEWABLE;

        if (! heldWindows.broke())
            break;
    }

    return false;
}

juce::Rectangle<int> readWindowPlace (const juce::String& display, const juce::String& windowId)
{
    const auto window = static_cast<xcb_window_t> (windowId.trim().getLargeIntValue());

    if (window == 0 || ! windowId.trim().containsOnly ("0123456789"))
        return {};

    const std::scoped_lock lock (heldWindowLock);
    juce::Rectangle<int> place;

    // X windows are at least 1 by 1 pixel, so an empty place means that no answer came, not that
    // the window is tiny.
    for (int attempt = 0; attempt < 2 && place.isEmpty() && heldWindows.connectTo (display); ++attempt)
        if ((place = askWindowPlace (window)).isEmpty() && ! heldWindows.broke())
            break;

    return place;
}

} // namespace qo::test
