/*
 * Copies a rectangle of an X screen into packed RGB bytes over a connection that outlives the
 * call. A read takes the lock, opens or reuses the held connection, fetches the root window's
 * image, then unpacks its 32-bit words. Opening rejects screens whose pixel layout the unpacking
 * loop could not decode, so the loop itself checks no format. The held connection and its layout
 * values are shared by all callers, which is why the lock covers the whole read.
 */
#include "tests/desktop/support/ScreenAreaPixels.h"

#include "tests/desktop/support/XcbDisplay.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace qo::test
{
namespace
{
    /** The connection kept to the display last read, with what a read needs of its screen. */
    struct HeldScreenConnection
    {
        juce::String display;
        xcb_connection_t* connection = nullptr;
        const xcb_screen_t* screen = nullptr;
        int bitsPerPixel = 0;
        int scanlinePad = 0;
        bool leastSignificantByteFirst = true;

        // Nulling the connection makes the next read open it again, even for the same display
        // name.
        void close()
        {
            if (connection != nullptr)
                xcb_disconnect (connection);

            connection = nullptr;
            screen = nullptr;
        }

        // Returns an empty string on success, otherwise the reason. A screen with an unsupported
        // layout is closed again before returning, so it is never kept for a later read.
        juce::String open (const juce::String& name)
        {
            display = name;
            screen = connectToDisplayScreen (name, connection);

            if (screen == nullptr)
                return "no connection to display " + name;

            const auto* setup = xcb_get_setup (connection);

            if (screen->root_depth != 24)
            {
                close();
                return "display " + name + " has no 24-bit screen";
            }

            // Depth counts the meaningful bits, while the format tells how many bits a pixel
            // occupies in the image: a depth of 24 may be stored in 32.
            for (auto formats = xcb_setup_pixmap_formats_iterator (setup); formats.rem > 0; xcb_format_next (&formats))
                if (formats.data->depth == 24)
                {
                    bitsPerPixel = formats.data->bits_per_pixel;
                    scanlinePad = formats.data->scanline_pad;
                }

            leastSignificantByteFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;

            if (bitsPerPixel != 32 || ! rootVisualIsRgb())
            {
                close();
                return "display " + name + " does not hold its pixels as 32-bit RGB words";
            }

            return {};
        }

        // Looks up the root window's own visual among all depths, since other visuals of the
        // screen may order their colours differently.
        bool rootVisualIsRgb() const
        {
            for (auto depths = xcb_screen_allowed_depths_iterator (screen); depths.rem > 0; xcb_depth_next (&depths))
                for (auto visuals = xcb_depth_visuals_iterator (depths.data); visuals.rem > 0;
                     xcb_visualtype_next (&visuals))
                    if (visuals.data->visual_id == screen->root_visual)
                        return visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                               visuals.data->red_mask == 0xff0000u && visuals.data->green_mask == 0xff00u &&
                               visuals.data->blue_mask == 0xffu;

            return false;
        }
    };

    std::mutex heldScreenLock;
    HeldScreenConnection heldScreen;

    /** The image of `area` of the held screen, or nothing (with `whyNot`). */
    XcbReply<xcb_get_image_reply_t> readRootImage (juce::Rectangle<int> area, juce::String& whyNot)
    {
        const auto cookie =
            xcb_get_image (heldScreen.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, heldScreen.screen->root,
                           static_cast<int16_t> (area.getX()), static_cast<int16_t> (area.getY()),
                           static_cast<uint16_t> (area.getWidth()), static_cast<uint16_t> (area.getHeight()), ~0u);
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_get_image_reply_t> reply (xcb_get_image_reply (heldScreen.connection, cookie, &error));

        // An error reply means the server answered but refused, as it does for an area reaching
        // past the screen; neither reply nor error means the connection failed. The error is
        // allocated by xcb and must be freed here.
        if (error != nullptr)
        {
            whyNot = "the X server refused to read " + area.toString() + " (error " +
                     juce::String (static_cast<int> (error->error_code)) + ")";
            std::free (error);
        }
        else if (reply == nullptr)
        {
            whyNot = "the connection to display " + heldScreen.display + " broke";
        }

        return reply;
    }
} // namespace

bool readScreenAreaPixels (const juce::String& display, juce::Rectangle<int> area, juce::MemoryBlock& rgb,
                           juce::String& whyNot)
{
    // X requests carry 16-bit positions, so larger values would be cut by the casts in
    // readRootImage.
    if (area.isEmpty() || area.getX() < 0 || area.getY() < 0 || area.getRight() > 0x7fff || area.getBottom() > 0x7fff)
    {
        whyNot = "no screen area " + area.toString();
        return false;
    }

    const std::scoped_lock lock (heldScreenLock);
    XcbReply<xcb_get_image_reply_t> image;

    // A kept connection to a server that has gone (a display number used again by a later
    // test's server) breaks at its first request: it is opened again once.
    for (int attempt = 0; attempt < 2 && image == nullptr; ++attempt)
    {
        if (heldScreen.connection == nullptr || heldScreen.display != display ||
            xcb_connection_has_error (heldScreen.connection) != 0)
            if (whyNot = heldScreen.open (display); whyNot.isNotEmpty())
                return false;

        image = readRootImage (area, whyNot);

        // With the connection still working the refusal is final, and only a broken one is worth
        // the second attempt.
        if (image == nullptr && xcb_connection_has_error (heldScreen.connection) == 0)
            return false;
    }

    if (image == nullptr)
        return false;

    const auto width = area.getWidth();
    const auto height = area.getHeight();
    const auto pad = heldScreen.scanlinePad;
    // Rows are padded up to a multiple of the scanline pad. A width of 5 is 160 bits: 20 bytes
    // with a pad of 32, but 24 with a pad of 64.
    const auto stride = static_cast<size_t> ((width * 32 + pad - 1) / pad * pad / 8);
    const auto* words = xcb_get_image_data (image.get());

    if (static_cast<size_t> (xcb_get_image_data_length (image.get())) < stride * static_cast<size_t> (height))
    {
        whyNot = "the X server sent too few pixels for " + area.toString();
        return false;
    }

    // The caller's block is first touched here, so a failed read leaves its contents as they were.
    rgb.setSize (static_cast<size_t> (width * height * 3));
    auto* out = static_cast<juce::uint8*> (rgb.getData());
    // Each pixel is one 32-bit word 0x00RRGGBB in the server's byte order.
    const auto lsbFirst = heldScreen.leastSignificantByteFirst;
    // Least significant byte first, a word lies in memory as BB GG RR 00, so red is at 2;
    // otherwise it is 00 RR GG BB and red is at 1.
    const auto red = lsbFirst ? 2 : 1;
    const auto green = lsbFirst ? 1 : 2;
    const auto blue = lsbFirst ? 0 : 3;

    for (int y = 0; y < height; ++y)
    {
        // Each row starts from the stride, which skips the padding, while the output pointer runs
        // on without gaps.
        const auto* pixel = words + stride * static_cast<size_t> (y);

        for (const auto* rowEnd = pixel + 4 * width; pixel != rowEnd; pixel += 4, out += 3)
        {
            out[0] = pixel[red];
            out[1] = pixel[green];
            out[2] = pixel[blue];
        }
    }

    whyNot = {};
    return true;
}

} // namespace qo::test
