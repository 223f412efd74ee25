#pragma once

#include "desktop/chrome/DesktopHeaderLayout.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"
#include "tests/desktop/journey/MusicianJourney.h"
#include "ui/theme/ThemePresets.h"

/*
    The journey's assistant changes settings as the settings pages would: with the tool server
    on (the assistant's step switched it on from the header), qo_set_ui_theme_palette "light"
    paints the header in LIGHT's colour and qo_set_ui_invert_pads turns the pad grid over; the
    musician's two Ctrl+Z take the pads back, then the palette shown before.
*/
namespace qo::test
{

class JourneyWorkspaceTools : protected ToolServerClient
{
public:
    /** What went wrong, or empty (also where the official client cannot run here). */
    juce::String chooseLightInvertThePadsAndTakeBoth (MusicianJourney& journey)
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            return {};

        auto& app = journey.app;

        if (const auto why = connectTo (*app.application); why.isNotEmpty())
            return why;

        const auto& places = app.places;
        const auto headerArea = places.playerLayout().headerArea;
        const auto header = places.inWindow (headerArea);
        const auto probe = places.onScreen ({header.getX() + 30, header.getY() + 3});
        const auto before = takeScreenshot (places.window);

        if (! before.has_value())
            return "no screenshot of the window";

        const auto shown = before->at (probe.x, probe.y);
        const auto light = qo::ui::ThemePalette::fromPreset (qo::ui::ThemePalettePreset::light)
                               .getColour (qo::ui::ThemeColourRole::headerBackground)
                               .withAlpha (1.0f);

        if (shown == light)
            return "the header already showed LIGHT's colour";

        const auto headerShows = [&] (juce::Colour colour)
        {
            return waitForScreen (places.window,
                                  [&] (const Screenshot& shot) { return shot.at (probe.x, probe.y) == colour; })
                .has_value();
        };

        const auto changed = callTools (
            {"qo_set_ui_theme_palette", R"({"preset": "light"})", "qo_set_ui_invert_pads", R"({"enabled": true})"});

        if (changed.size() != 2 || changed[0]["activePreset"].toString() != "light")
            return "qo_set_ui_theme_palette did not choose LIGHT";

        if (! static_cast<bool> (changed[1]["enabled"]))
            return "qo_set_ui_invert_pads did not invert the pads: " + juce::JSON::toString (changed[1]);

        if (! headerShows (light))
            return "LIGHT did not paint the header";

        // A click on the header's title, which does nothing else, gives the player the keys.
        const auto title =
            desktop::computeDesktopHeaderLayout (headerArea.withZeroOrigin()).title + headerArea.getPosition();

        if (! clickAt (app.windowId, places.inWindow (title).getCentre()) || ! pressKeys ({"ctrl+z"}))
            return "Ctrl+Z could not be pressed";

        if (! waitFor ([this] { return ! padsInverted(); }, std::chrono::seconds (20)))
            return "Ctrl+Z did not turn the pads back";

        if (! pressKeys ({"ctrl+z"}) || ! headerShows (shown))
            return "the second Ctrl+Z did not bring the palette back";

        return {};
    }

private:
    bool padsInverted() const
    {
        const auto read = callTools ({"qo_get_ui_invert_pads", "{}"});
        return read.size() != 1 || static_cast<bool> (read[0]["enabled"]);
    }
};

} // namespace qo::test
