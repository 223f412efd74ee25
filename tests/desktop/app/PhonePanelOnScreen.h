#pragma once

#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/settings/ImportFromPhoneLayout.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsText.h"
#include "project/PortableArchive.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "ui/text/UiFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <vector>

/*
    The IMPORT FROM APP panel as a test sees it in the real application's window: where its
    pairing code, PROJECT value and IMPORT button are (from the layout functions the program
    places them with), the code read off a screenshot by matching each glyph against the digits
    drawn with the panel's own font and text routine, and a value row compared with its own
    rendering. The loopback ports a test gives the application's transfer through its switch.
*/
namespace qo::test::phonescreen
{

/** Whether a pixel is nearer the text colour than the background: the text's shape. */
inline bool isInk (juce::Colour pixel, juce::Colour ink, juce::Colour background)
{
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
               std::abs (a.getBlue() - b.getBlue());
    };
    return distance (pixel, ink) < distance (pixel, background);
}

/** A glyph cut out of a row: its mask, row by row. */
struct Glyph
{
    int width = 0, height = 0;
    std::vector<bool> ink;

    bool at (int x, int y) const { return x < width && y < height && ink[static_cast<size_t> (y * width + x)]; }
};

/** The glyphs of a row of text, left to right, split at columns without ink. */
inline std::vector<Glyph> glyphsIn (const std::function<bool (int, int)>& inkAt, int width, int height)
{
    std::vector<Glyph> glyphs;
    int x = 0;

    const auto columnHasInk = [&] (int column)
    {
        for (int y = 0; y < height; ++y)
            if (inkAt (column, y))
                return true;
        return false;
    };

    while (x < width)
    {
        if (! columnHasInk (x))
        {
            ++x;
            continue;
        }

        const auto left = x;

        while (x < width && columnHasInk (x))
            ++x;

        int top = height, bottom = 0;

        for (int y = 0; y < height; ++y)
            for (int column = left; column < x; ++column)
                if (inkAt (column, y))
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y + 1);
                }

        Glyph glyph;
        glyph.width = x - left;
        glyph.height = bottom - top;

        for (int y = top; y < bottom; ++y)
            for (int column = left; column < x; ++column)
                glyph.ink.push_back (inkAt (column, y));

        glyphs.push_back (std::move (glyph));
    }

    return glyphs;
}

inline int glyphDifference (const Glyph& a, const Glyph& b)
{
    int difference = 0;

    for (int y = 0; y < std::max (a.height, b.height); ++y)
        for (int x = 0; x < std::max (a.width, b.width); ++x)
            difference += a.at (x, y) != b.at (x, y) ? 1 : 0;

    return difference;
}

/** A text drawn as the panel draws it into a row of `size`, in `ink` on `background`. */
inline juce::Image renderedRow (juce::Point<int> size, const juce::String& text, const juce::Font& font, bool centred,
                                juce::Colour ink, juce::Colour background)
{
    juce::Image image (juce::Image::RGB, size.x, size.y, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (ink);

    if (centred)
        desktop::drawSettingsText (g, text, image.getBounds(), font);
    else
        desktop::drawSettingsTextLeft (g, text, image.getBounds(), font);

    return image;
}

/**
    The six digits shown in `codeRow` (screen coordinates): each glyph on the screen is matched
    against the digits drawn with the panel's own font and text routine; empty unless six
    glyphs were found.
*/
inline juce::String readPairingCode (const Screenshot& shot, juce::Rectangle<int> codeRow)
{
    const auto ink = themeColour (ui::ThemeColourRole::accent);
    const auto background = themeColour (ui::ThemeColourRole::inactiveControlBackground);
    const auto font = ui::makeUiFont (42.0f, juce::Font::bold);
    const auto onScreen = glyphsIn (
        [&] (int x, int y) { return isInk (shot.at (codeRow.getX() + x, codeRow.getY() + y), ink, background); },
        codeRow.getWidth(), codeRow.getHeight());

    if (onScreen.size() != 6)
        return {};

    std::vector<Glyph> digits;

    for (int digit = 0; digit < 10; ++digit)
    {
        const auto image =
            renderedRow ({codeRow.getWidth(), codeRow.getHeight()}, juce::String (digit), font, true, ink, background);
        const auto found = glyphsIn ([&] (int x, int y) { return isInk (image.getPixelAt (x, y), ink, background); },
                                     image.getWidth(), image.getHeight());
        digits.push_back (found.empty() ? Glyph() : found.front());
    }

    juce::String code;

    for (const auto& glyph : onScreen)
    {
        int best = 0;

        for (int digit = 1; digit < 10; ++digit)
            if (glyphDifference (glyph, digits[static_cast<size_t> (digit)]) <
                glyphDifference (glyph, digits[static_cast<size_t> (best)]))
                best = digit;

        code << best;
    }

    return code;
}

/** Whether the screen shows `text` in the row `area` as the panel draws a value there. */
inline bool rowShows (const Screenshot& shot, juce::Rectangle<int> area, const juce::String& text)
{
    const auto ink = themeColour (ui::ThemeColourRole::primaryText);
    const auto background = themeColour (ui::ThemeColourRole::modalBackground);
    const auto image = renderedRow ({area.getWidth(), area.getHeight()}, text, ui::makeUiFont (12.0f, juce::Font::bold),
                                    false, ink, background);
    int inkPixels = 0, differing = 0;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const bool expected = isInk (image.getPixelAt (x, y), ink, background);
            inkPixels += expected ? 1 : 0;
            differing += expected != isInk (shot.at (area.getX() + x, area.getY() + y), ink, background) ? 1 : 0;
        }

    return inkPixels > 20 && differing * 10 < inkPixels;
}

/** The import panel's places, over the settings modal over the player: the code row and the
    PROJECT value on the screen, IMPORT in the window. */
struct PanelPlaces
{
    desktop::ImportFromPhoneLayout layout;
    juce::Rectangle<int> codeRow, projectValue, importButton;
};

inline PanelPlaces panelPlaces (const WindowPlaces& places)
{
    const auto frame = desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin()).panel;
    const auto inWindow = places.inWindow (frame).getPosition();
    const auto offset = places.onScreen (inWindow);
    PanelPlaces panel;
    panel.layout = desktop::computeImportFromPhoneLayout (frame.getWidth(), frame.getHeight());
    const auto page = panel.layout.pageArea + offset;
    panel.codeRow = juce::Rectangle<int> (page.getX() + 16, page.getY() + 10 + 18, page.getWidth() - 32, 58);
    // Below the code card, the two cards, five status rows and PROGRESS, after a gap of 6.
    const auto projectRow = page.getY() + 128 + 12 + 88 + 12 + 5 * 27 + 27 + 6;
    panel.projectValue = juce::Rectangle<int> (page.getX() + 104, projectRow, page.getWidth() - 104, 27);
    panel.importButton = panel.layout.importButton + inWindow;
    return panel;
}

/** Clicks the header's phone. */
inline bool clickPhoneIcon (const juce::String& windowId, const WindowPlaces& places)
{
    const auto header = places.playerLayout().headerArea;
    const auto phone = places.inWindow (
        desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).importFromAppButton + header.getPosition());
    return clickAt (windowId, phone.getCentre());
}

/** The code the panel shows once it shows one; empty when it never did. */
inline juce::String readShownCode (const WindowPlaces& places, const PanelPlaces& panel)
{
    juce::String code;
    waitForScreen (places.window, [&] (const Screenshot& shot)
                   { return (code = readPairingCode (shot, panel.codeRow)).isNotEmpty(); });
    return code;
}

/** A free UDP port of 127.0.0.1 at this moment. */
inline int freeLoopbackPort()
{
    juce::DatagramSocket probe (false);
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

/** The archive of the package `package` as the phone sends it, beside it; nothing when the
    archive writer failed. */
inline juce::File archiveOf (const juce::File& package)
{
    const auto archive = package.getSiblingFile (package.getFileNameWithoutExtension() + ".archive");
    return project::exportProjectArchive (package, archive).succeeded ? archive : juce::File();
}

} // namespace qo::test::phonescreen
