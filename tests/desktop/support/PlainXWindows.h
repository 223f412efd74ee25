#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace qo::test
{

/**
    Windows filled with one colour on an X display, made by a connection of their own as an
    application's would be, for tests of what is read back from the server. Each call waits
    until the server has taken the request in (mapped is not yet painted: the server fills the
    background soon after). Its windows go with it.
*/
struct PlainXWindows
{
    explicit PlainXWindows (const juce::String& display)
        : connection (xcb_connect (display.toRawUTF8(), nullptr))
    {
        if (xcb_connection_has_error (connection) == 0)
            root = xcb_setup_roots_iterator (xcb_get_setup (connection)).data->root;
    }

    ~PlainXWindows() { xcb_disconnect (connection); }

    PlainXWindows (const PlainXWindows&) = delete;
    PlainXWindows& operator= (const PlainXWindows&) = delete;

    bool connected() const { return root != 0; }

    /** A mapped window at `bounds` inside `parent` (the root when 0) filled with `colour`
        (0xRRGGBB), named `name` when one is given; its id. */
    xcb_window_t add (juce::Rectangle<int> bounds, juce::uint32 colour, const juce::String& name = {},
                      xcb_window_t parent = 0)
    {
        const auto window = xcb_generate_id (connection);
        const juce::uint32 values[] = {colour, 1u};
        xcb_create_window (connection, XCB_COPY_FROM_PARENT, window, parent != 0 ? parent : root,
                           static_cast<int16_t> (bounds.getX()), static_cast<int16_t> (bounds.getY()),
                           static_cast<uint16_t> (bounds.getWidth()), static_cast<uint16_t> (bounds.getHeight()), 0,
                           XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                           XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);

        if (name.isNotEmpty())
            xcb_change_property (connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                 static_cast<juce::uint32> (name.getNumBytesAsUTF8()), name.toRawUTF8());

        xcb_map_window (connection, window);
        sync();
        return window;
    }

    /** Unmaps the window (it stays, as a window made and not yet shown). */
    void hide (xcb_window_t window)
    {
        xcb_unmap_window (connection, window);
        sync();
    }

    void show (xcb_window_t window)
    {
        xcb_map_window (connection, window);
        sync();
    }

    void remove (xcb_window_t window)
    {
        xcb_destroy_window (connection, window);
        sync();
    }

    void sync() { std::free (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr)); }

    xcb_connection_t* connection;
    xcb_window_t root = 0;
};

} // namespace qo::test
