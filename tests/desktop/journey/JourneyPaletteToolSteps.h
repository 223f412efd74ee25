#pragma once

#include "tests/desktop/app/RealApplicationMcpServer.h"
#include "tests/desktop/journey/MusicianJourney.h"
#include "ui/theme/ThemePresets.h"

/*
    The journey's assistant changes a setting as the settings page would: with the tool server
    on (the assistant's steps switched it on), qo_set_ui_theme_palette "light" paints the header
    in LIGHT's colour, and the musician's Ctrl+Z brings back the palette shown before, the
    colours the musician picked included.
*/
namespace qo::test
{

class JourneyPaletteTool : protected ToolServerClient
{
public:
    /** What went wrong, or empty (also where the official client cannot run here). */
    juce::String chooseLightAndTakeItBack (MusicianJourney& journey)
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            return {};

        auto& app = journey.app;

        if (const auto why = connectTo (*app.application); why.isNotEmpty())
            return why;

        const auto& places = app.places;
        const auto header = places.inWindow (places.playerLayout().headerArea);
        const auto probe = places.onScreen ({header.getX() + 30, header.getY() + 3});
        const auto before = takeScreenshot (places.window);

        if (! before.has_value())
            return "no screenshot of the window";

        const auto shown = before->at (probe.x, probe.y);
        const auto light = qo::ui::ThemePalette::fromPreset (qo::ui::ThemePalettePreset::light)
                               .getColour (qo::ui::ThemeColourRole::headerBackground)
                               .withAlpha (1.0f);
        const auto headerShows = [&] (juce::Colour colour)
        {
            return waitForScreen (places.window,
                                  [&] (const Screenshot& shot) { return shot.at (probe.x, probe.y) == colour; })
                .has_value();
        };

        const auto chosen = callTools ({"qo_set_ui_theme_palette", R"({"preset": "light"})"});

        if (chosen.size() != 1 || chosen[0]["activePreset"].toString() != "light")
            return "qo_set_ui_theme_palette did not choose LIGHT";

        if (! headerShows (light))
            return "LIGHT did not paint the header";

        if (! pressKeys ({"ctrl+z"}) || ! headerShows (shown))
            return "Ctrl+Z did not bring the palette back";

        return {};
    }
};

} // namespace qo::test
