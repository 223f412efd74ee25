#pragma once

#include "desktop/app/DrawnTextCheckHook.h"
#include "tests/desktop/journey/JourneyInsertEditSteps.h"
#include "tests/desktop/journey/MusicianJourney.h"

#include <optional>

/*
    Every label fits its box: the application started with its drawn-text check (each line of
    text it draws is measured against the area it was given, and one wider than it is logged),
    the musician looks at the SONG page with the MIXER below it and at each page of SETTINGS,
    each at 1280 x 720 and at 1600 x 1000 (the window resized as a window manager would), and
    the window gets its first size back. After the program ended, when the check wrote its last
    lines, the log names no text drawn wider than its box.
*/
namespace qo::test::journey::fittedtext
{

inline constexpr int settingsPageCount = 8;

/** The window's place and size now, as the tests' place arithmetic takes it. */
inline WindowPlaces placesOf (const juce::Rectangle<int>& window)
{
    WindowPlaces places;
    places.window = window;
    return places;
}

/** The window resized to `size`; true once X gives it that size and the screen, changed by
    the new layout, shows one picture twice. `screen` is an area on the screen the window
    covered at its first size. */
inline bool resizeAndSettle (ApplicationOnJack& app, juce::Rectangle<int> screen, juce::Point<int> size)
{
    const auto before = takeScreenshot (screen);

    if (! before.has_value() ||
        ! runTool (commandLine ("xdotool", "windowsize", app.windowId, size.x, size.y)).has_value())
        return false;

    const auto sized = waitFor (
        [&]
        {
            const auto window = windowGeometry (app.windowId);
            return window.getWidth() == size.x && window.getHeight() == size.y;
        },
        std::chrono::seconds (30));

    return sized && insertedit::settlesUnlike (screen, *before);
}

/** What is shown now, seen at 1600 x 1000 and back at 1280 x 720; empty when both showed. */
inline juce::String seenAtBothSizes (ApplicationOnJack& app, juce::Rectangle<int> screen, const juce::String& what)
{
    if (! resizeAndSettle (app, screen, {1600, 1000}))
        return what + " did not show at 1600 x 1000";

    if (! resizeAndSettle (app, screen, {1280, 720}))
        return what + " did not show at 1280 x 720";

    return {};
}

/** The whole walk, with the transport stopped; empty when every move showed. The window is
    back at its first size at the end. */
inline juce::String showTheSongMixerAndSettingsAtBothSizes (MusicianJourney& journey)
{
    auto& app = journey.app;
    const auto first = app.places.window;
    const auto screen = first;

    // The MIXER below the SONG page, from the mode bar's tile.
    const auto mixerTile = app.places.inWindow (app.places.playerLayout().footerButtonAreas[5]);
    const auto pads = takeScreenshot (screen);

    if (! pads.has_value() || ! clickAt (app.windowId, mixerTile.getCentre()) ||
        ! insertedit::settlesUnlike (screen, *pads))
        return "the MIXER tile did not show the MIXER page";

    if (! resizeAndSettle (app, screen, {1280, 720}))
        return "the SONG and MIXER pages did not show at 1280 x 720";

    if (const auto why = seenAtBothSizes (app, screen, "the SONG and MIXER pages"); why.isNotEmpty())
        return why;

    // SETTINGS over them, page by page; CMND/CTRL+, once the player holds the keys.
    const auto small = placesOf (windowGeometry (app.windowId));
    const settingsmoves::SettingsWindowsPlaces at (small);
    const auto shown = [&] (const Screenshot& shot) { return at.showsSettings (shot); };
    const auto beforeSettings = takeScreenshot (screen);

    if (! beforeSettings.has_value() || ! clickAt (app.windowId, at.paneMargin() - small.window.getPosition()) ||
        ! pressKeys ({"ctrl+comma"}) || ! waitForScreen (small.window, shown).has_value() ||
        ! insertedit::settlesUnlike (screen, *beforeSettings))
        return "CMND/CTRL+, did not open SETTINGS at 1280 x 720";

    if (const auto why = seenAtBothSizes (app, screen, "the first page of SETTINGS"); why.isNotEmpty())
        return why;

    // Page 0 last again: each click then changes what shows.
    for (int step = 1; step <= settingsPageCount; ++step)
    {
        const auto page = step % settingsPageCount;
        const auto before = takeScreenshot (screen);

        if (! before.has_value() || ! clickAt (app.windowId, at.tab (page).getCentre()) ||
            ! insertedit::settlesUnlike (screen, *before))
            return "the tab of SETTINGS page " + juce::String (page) + " did not show its page";

        if (const auto why = seenAtBothSizes (app, screen, "SETTINGS page " + juce::String (page)); why.isNotEmpty())
            return why;
    }

    if (! pressKeys ({"Escape"}) ||
        ! waitForScreen (small.window, [&] (const Screenshot& shot) { return ! shown (shot); }).has_value())
        return "Escape did not close SETTINGS";

    if (! resizeAndSettle (app, screen, first.getBottomRight() - first.getPosition()))
        return "the window did not take its first size back";

    app.places = placesOf (windowGeometry (app.windowId));
    return {};
}

/** From the log of a program that ended: the texts its drawn-text check found wider than
    their boxes, one a line; empty when there were none. Says so when the check never ran. */
inline juce::String textsWiderThanTheirBoxes (const juce::String& log)
{
    juce::StringArray lines;
    lines.addLines (log);

    if (! lines.contains ("Test hook: every text drawn is checked against its box"))
        return "the drawn-text check was not installed";

    std::optional<juce::int64> checked;
    juce::StringArray cut;

    for (const auto& line : lines)
    {
        if (line.startsWith ("Test hook: text wider than its box: "))
            cut.add (line.fromFirstOccurrenceOf ("box: ", false, false));
        else if (line.startsWith ("Test hook: ") && line.endsWith (" texts checked"))
            checked = line.fromFirstOccurrenceOf ("hook: ", false, false).getLargeIntValue();
    }

    if (! checked.has_value() || *checked <= 0)
        return "the drawn-text check saw no text";

    return cut.joinIntoString ("\n");
}

} // namespace qo::test::journey::fittedtext
