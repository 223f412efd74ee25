#pragma once

#include "desktop/metronome/DesktopMetronomeModal.h"
#include "desktop/metronome/MetronomeModalLayout.h"
#include "desktop/settings/ColorEditorOverlay.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/MetronomeSettingsStorage.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsShortcutsPage.h"
#include "desktop/settings/SettingsUiPage.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "ui/widgets/SettingsPageSelectorComponent.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

/*
    What a musician does in the small windows and the preferences of the real
    application, as moves a test chains: the METRONOME window shown from the
    View menu with a TYPE chosen, a shortcut given in the SHORTCUTS page's
    editor, a colour picked for the lower workspace on the UI page; and how
    their results are seen, heard or read back from the settings file. The
    places come from the layout functions the program uses; every wait is on
    what the application shows or stores (a screenshot also changes with the
    pointer alone), bounded only to keep a broken run from hanging.

    Their own namespace keeps their names apart from the helpers other tests of a batched
    compile keep in unnamed namespaces; a test names them in a block-scope using-directive.
*/
namespace qo::test::settingsmoves
{

/** Where the windows and the preferences' parts are, in the window's coordinates. */
struct SettingsWindowsPlaces
{
    explicit SettingsWindowsPlaces (const WindowPlaces& placesToUse)
        : places (placesToUse)
        , metronome (places.inWindow (places.player().withZeroOrigin().withSizeKeepingCentre (
              desktop::DesktopMetronomeModal::firstWidth, desktop::DesktopMetronomeModal::firstHeight)))
        , metronomeLayout (desktop::computeMetronomeModalLayout (metronome.getWidth(), metronome.getHeight()))
        , frame (desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin()))
    {
    }

    juce::Rectangle<int> inMetronome (juce::Rectangle<int> area) const { return area + metronome.getPosition(); }

    /** Entry `item` of a menu placed against the 1 x 1 anchor at the bottom-right corner of a
        box of the metronome window: right edges aligned, 2 px below, 40 px rows after 4 px. */
    juce::Point<int> menuItem (juce::Rectangle<int> box, int item) const
    {
        const auto corner = inMetronome (box).getBottomRight();
        return {corner.x + 1 - 30, corner.y + 1 + 2 + 4 + 40 * item + 20};
    }

    /** Whether the metronome window shows: its header's colour right of its title. */
    bool showsMetronome (const Screenshot& shot) const
    {
        const auto header = places.onScreen (metronome.getTopRight() + juce::Point<int> (-20, 20));
        return shot.at (header.x, header.y) == themeColour (ui::ThemeColourRole::desktopTransportFooterBackground);
    }

    juce::Rectangle<int> tab (int index) const
    {
        const auto selector = frame.pageSelector;
        return places.inWindow (
            ui::computeSettingsPageTabs (selector.getWidth(), selector.getHeight(), 8)[static_cast<size_t> (index)] +
            selector.getPosition());
    }

    /** Whether the screen shows the settings panel with no overlay dimming it: the panel's
        colour in its margin. */
    bool showsSettings (const Screenshot& shot) const
    {
        const auto margin = places.onScreen (places.inWindow (frame.panel).getBottomLeft() + juce::Point<int> (4, -4));
        return shot.at (margin.x, margin.y) == themeColour (ui::ThemeColourRole::modalBackground);
    }

    /** The mode bar's page tile (0 PADS .. 5 MIXER) shows lit: its glyph in the selected
        icon colour. */
    bool tileLit (const Screenshot& shot, int page) const
    {
        const auto tile = places.inWindow (places.playerLayout().footerButtonAreas[static_cast<size_t> (page)]);
        const auto lit = themeColour (ui::ThemeColourRole::navigationSelectedIcon);

        for (int y = tile.getY(); y < tile.getBottom(); ++y)
            for (int x = tile.getX(); x < tile.getRight(); ++x)
                if (const auto p = places.onScreen ({x, y}); shot.at (p.x, p.y) == lit)
                    return true;

        return false;
    }

    /** A point of the lower pane's margin, on the screen. */
    juce::Point<int> paneMargin() const
    {
        const auto pane = places.inWindow (places.playerLayout().lowerPaneArea);
        return places.onScreen ({pane.getX() + 6, pane.getCentreY()});
    }

    const WindowPlaces& places;
    juce::Rectangle<int> metronome;
    desktop::MetronomeModalLayout metronomeLayout;
    desktop::SettingsModalFrameLayout frame;
};

//==============================================================================
/** Polls `done` every 50 ms for up to 30 s. */
inline bool waitUntil (const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        if (done())
            return true;

        juce::Thread::sleep (50);
    }

    return done();
}

inline juce::File settingsFileIn (const RunningApplication& application)
{
    return desktop::DesktopSettingsStore::makeOptions (application.productFolder()).getDefaultFile();
}

inline juce::String storedValue (const RunningApplication& application, const juce::String& key)
{
    juce::PropertiesFile settings (desktop::DesktopSettingsStore::makeOptions (application.productFolder()));
    return settings.getValue (key, "(absent)");
}

/** Waits until the settings file holds `value` under `key`: the application has taken what
    led there. */
inline bool waitForStoredValue (RunningApplication& application, const juce::String& key, const juce::String& value)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 30000;

    while (storedValue (application, key) != value)
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;

        application.waitForFileContaining (settingsFileIn (application), value, 1000);
    }

    return true;
}

//==============================================================================
/** One click of the metronome heard: where it starts and whether it is a bar's first
    (1760 Hz; the other quarters are 1320 Hz, the off-beats 1120 and 990 Hz). */
struct HeardClick
{
    int frame = 0;
    bool barClick = false;
};

/** How strongly `hertz` sounds in the `window` samples from `start`: the amplitude a Goertzel
    filter over a Hann window reads (a steady sine of amplitude a reads a). */
inline float toneStrength (const float* samples, int start, int window, double hertz, double sampleRate)
{
    const auto omega = 2.0 * juce::MathConstants<double>::pi * hertz / sampleRate;
    const auto coefficient = 2.0 * std::cos (omega);
    double previous = 0.0, beforePrevious = 0.0, weights = 0.0;

    for (int i = 0; i < window; ++i)
    {
        const auto hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (window - 1));
        const auto current = hann * samples[start + i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
        weights += hann;
    }

    const auto power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return static_cast<float> (2.0 * std::sqrt (std::max (0.0, power)) / weights);
}

/**
    The metronome's clicks in a recording of nothing else: the strength of the bar (1760 Hz)
    and quarter (1320 Hz) clicks' pitches, and with `offBeats` of the 1120 and 990 Hz
    off-beats' too, over 10 ms Hann windows every 2.5 ms. A click is found where one rises
    above `threshold` after at least 50 ms below it (so not one the recording began in); it
    starts at the first sample above -40 dBFS from one window earlier, and is a bar click when
    1760 Hz is the strongest there.
*/
inline std::vector<HeardClick> findMetronomeClicks (const float* samples, int count, double sampleRate, bool offBeats,
                                                    float threshold = 0.03f)
{
    const auto window = static_cast<int> (0.01 * sampleRate);
    const auto hop = std::max (1, static_cast<int> (0.0025 * sampleRate));
    const auto quietHops = static_cast<int> (0.05 * sampleRate) / hop;

    const auto strength = [&] (int start, double hertz)
    { return toneStrength (samples, start, window, hertz, sampleRate); };

    std::vector<HeardClick> clicks;
    auto quiet = 0;

    for (int start = 0; start + window <= count; start += hop)
    {
        const auto bar = strength (start, 1760.0);
        auto other = strength (start, 1320.0);

        if (offBeats)
            other = std::max ({other, strength (start, 1120.0), strength (start, 990.0)});

        if (std::max (bar, other) <= threshold)
        {
            ++quiet;
            continue;
        }

        if (quiet >= quietHops)
        {
            // The click began in this window or the one before.
            auto onset = std::max (0, start - window);

            while (onset < start + window - 1 && std::abs (samples[onset]) <= 0.01f)
                ++onset;

            clicks.push_back ({onset, bar > other});
        }

        quiet = 0;
    }

    return clicks;
}

/** The frames between one click and the next. */
inline std::vector<int> gapsBetween (const std::vector<HeardClick>& clicks)
{
    std::vector<int> gaps;

    for (size_t i = 1; i < clicks.size(); ++i)
        gaps.push_back (clicks[i].frame - clicks[i - 1].frame);

    return gaps;
}

/** Whether every gap between the clicks is `frames` long, within `tolerance`. */
inline bool everyGapIs (const std::vector<HeardClick>& clicks, int frames, int tolerance)
{
    const auto gaps = gapsBetween (clicks);
    return ! gaps.empty() &&
           std::all_of (gaps.begin(), gaps.end(),
                        [frames, tolerance] (int gap) { return std::abs (gap - frames) <= tolerance; });
}

inline juce::String describeClicks (const std::vector<HeardClick>& clicks)
{
    juce::StringArray texts;

    for (const auto& click : clicks)
        texts.add (juce::String (click.frame) + (click.barClick ? " bar" : ""));

    return texts.joinIntoString (", ");
}

//==============================================================================
// The moves: each answers empty, or what went wrong.

/** View > Metronome: the window shows. */
inline juce::String showMetronomeWindow (ApplicationOnJack& application)
{
    const SettingsWindowsPlaces at (application.places);
    const auto& places = application.places;

    if (const auto walked =
            walkMenuBar (application.windowId, places.window, places.menuBarHeight, keysChoosingViewItem ("Metronome"));
        walked.isNotEmpty())
        return "View > Metronome: " + walked;

    return waitForScreen (places.window, [&] (const Screenshot& shot) { return at.showsMetronome (shot); }).has_value()
               ? juce::String()
               : "View > Metronome showed no window";
}

/** TYPE's menu, its entry `item` (0 REC, 1 PLAY, 2 PLAY + REC, 3 NO METRONOME); waits until
    the choice is stored. */
inline juce::String chooseMetronomeType (ApplicationOnJack& application, int item)
{
    const SettingsWindowsPlaces at (application.places);
    const auto window = application.places.window;
    const auto typeArea = at.inMetronome (at.metronomeLayout.typeBox) + window.getPosition();
    const auto menuArea = juce::Rectangle<int> (typeArea.getRight() - 280, typeArea.getBottom(), 282, 170);
    const auto beforeMenu = takeScreenshot (menuArea);

    if (! beforeMenu.has_value() ||
        ! clickAt (application.windowId, at.inMetronome (at.metronomeLayout.typeBox).getCentre()))
        return "TYPE could not be clicked";

    if (! waitForChangeThatSettles (menuArea, *beforeMenu).has_value())
        return "TYPE opened no menu";

    if (! clickAt (application.windowId, at.menuItem (at.metronomeLayout.typeBox, item)))
        return "TYPE's entry could not be clicked";

    return waitForStoredValue (*application.application, desktop::metronomeSettingKeys::type,
                               desktop::metronomeTypeText (item))
               ? juce::String()
               : "TYPE " + desktop::metronomeTypeText (item) + " was not taken";
}

/** The metronome window's Close cross: the window goes. */
inline juce::String closeMetronomeWindow (ApplicationOnJack& application)
{
    const SettingsWindowsPlaces at (application.places);

    if (! clickAt (application.windowId, at.inMetronome (at.metronomeLayout.header.closeButton).getCentre()))
        return "Close could not be clicked";

    return waitForScreen (
               application.places.window,
               [&] (const Screenshot& shot) {
                   return ! at.showsMetronome (shot);
               }).has_value()
               ? juce::String()
               : "Close did not hide the metronome window";
}

/** CMND/CTRL+, then the SHORTCUTS tab: the modal shows its page. */
inline juce::String openShortcutsPage (ApplicationOnJack& application)
{
    const SettingsWindowsPlaces at (application.places);
    const auto window = application.places.window;

    if (! pressKeys ({"ctrl+comma"}) ||
        ! waitForScreen (window, [&] (const Screenshot& shot) { return at.showsSettings (shot); }).has_value())
        return "CMND/CTRL+, did not open SETTINGS";

    return clickAt (application.windowId, at.tab (6).getCentre()) ? juce::String() : "SHORTCUTS could not be clicked";
}

/** On the SHORTCUTS page: the key button of command `index` opens the editor, `keys` are
    typed into it (the last one confirming), and the editor closes again. */
inline juce::String typeIntoShortcutEditor (ApplicationOnJack& application, int index, const juce::StringArray& keys)
{
    const SettingsWindowsPlaces at (application.places);
    const auto& places = application.places;
    const auto page = desktop::computeSettingsShortcutsPageLayout (at.frame.page);
    // The list is taller than its viewport: its scroll bar (8 px) takes the content's right.
    const auto contentWidth = std::max (360, page.list.getWidth() - 8);
    const auto key = places.inWindow (desktop::settingsShortcutKeyBounds (index, contentWidth, page.keyWidth) +
                                      page.list.getPosition());

    if (key.getBottom() > places.inWindow (page.list).getBottom())
        return "the command's key is out of the list's view";

    // The editor dims the settings panel around its own, the panel's margin included.
    if (! clickAt (application.windowId, key.getCentre()) ||
        ! waitForScreen (places.window, [&] (const Screenshot& shot) { return ! at.showsSettings (shot); }).has_value())
        return "the key button opened no editor";

    if (! pressKeys (keys))
        return "the keys could not be pressed";

    return waitForScreen (places.window, [&] (const Screenshot& shot) { return at.showsSettings (shot); }).has_value()
               ? juce::String()
               : "the editor did not close";
}

/**
    The UI tab, then the row whose swatch shows `rowColour` (a role's colour no other role
    has), found by scrolling the page; a click on it opens the colour editor, a drag in its
    colour space picks a new colour, which the lower pane, behind the dimmed backdrop, shows at
    once. The colour stored in the settings file under `settingKey` lands in `picked`.
*/
inline juce::String pickColourForRow (ApplicationOnJack& application, juce::Colour rowColour,
                                      const juce::String& settingKey, juce::Colour& picked)
{
    const SettingsWindowsPlaces at (application.places);
    const auto& places = application.places;
    const auto& id = application.windowId;
    const auto window = places.window;

    if (! clickAt (id, at.tab (4).getCentre()))
        return "UI could not be clicked";

    const auto viewport = places.inWindow (desktop::computeSettingsUiPageLayout (at.frame.page).viewport);
    const auto viewportOnScreen = viewport + window.getPosition();

    // The swatch: 42 pixels of the colour inside its 1 px outline (other paint may mix to the
    // colour here and there, never in such a run).
    const auto outline = themeColour (ui::ThemeColourRole::inactiveControlBorder);
    const auto findRow = [&] (const Screenshot& shot) -> std::optional<int>
    {
        for (int y = viewportOnScreen.getY(); y < viewportOnScreen.getBottom(); ++y)
        {
            for (int x = viewportOnScreen.getX() + 1; x + 42 < viewportOnScreen.getRight(); ++x)
            {
                if (shot.at (x - 1, y) != outline || shot.at (x + 42, y) != outline)
                    continue;

                auto inside = 0;

                while (inside < 42 && shot.at (x + inside, y) == rowColour)
                    ++inside;

                if (inside == 42)
                    return y - window.getY();
            }
        }

        return std::nullopt;
    };

    if (! runTool (commandLine ("xdotool", "mousemove", "--window", id, viewport.getCentreX(), viewport.getCentreY())))
        return "the pointer could not be moved";

    std::optional<int> rowY;

    for (int scrolls = 0; scrolls < 40 && ! rowY.has_value(); ++scrolls)
    {
        const auto shot = takeScreenshot (viewportOnScreen);

        if (! shot.has_value())
            return "no screenshot of the UI page";

        // Found where two screenshots in a row agree: a page still scrolling from the last
        // wheel steps would move the row from under the click.
        if ((rowY = findRow (*shot)).has_value())
        {
            const auto again = takeScreenshot (viewportOnScreen);

            if (again.has_value() && findRow (*again) == rowY)
                break;

            rowY.reset();
            continue;
        }

        // A few wheel steps at a time, less than the page's height.
        if (! runTool (commandLine ("xdotool", "click", "--repeat", "4", "--delay", "20", "5")) ||
            ! waitForScreen (viewportOnScreen, [&] (const Screenshot& next) { return ! next.sameAs (*shot); })
                  .has_value())
            return "the UI page did not scroll";
    }

    if (! rowY.has_value())
        return "no row shows " + rowColour.toString();

    const auto margin = at.paneMargin();
    const auto before = takeScreenshot (window);

    if (! before.has_value() || ! clickAt (id, {viewport.getX() + 60, *rowY}) ||
        ! waitForScreen (window, [&] (const Screenshot& shot) { return ! at.showsSettings (shot); }).has_value())
        return "the row opened no editor";

    const auto panel = places.inWindow (at.frame.panel);
    const auto editor = desktop::computeColourEditorLayout (panel.getWidth(), panel.getHeight());
    const auto selector = editor.selector + panel.getPosition();
    // Inside the colour space: below the colour shown at the top, left of the hue strip.
    const auto from = selector.getTopLeft() + juce::Point<int> (selector.getWidth() / 3, 60);

    if (! pointerDrag (id, from, from + juce::Point<int> (selector.getWidth() / 5, 80), 6))
        return "the drag in the picker failed";

    if (! waitForScreen (window, [&] (const Screenshot& shot)
                         { return shot.at (margin.x, margin.y) != before->at (margin.x, margin.y); })
              .has_value())
        return "the pane did not change while the editor was open";

    // The first change may come from the drag's first steps: the pick is the colour stored once
    // the pane (dimmed behind the editor) and the stored colour hold on two looks in a row.
    std::optional<std::pair<juce::Colour, juce::String>> lastSeen;
    const auto settled = waitForScreen (window,
                                        [&] (const Screenshot& shot)
                                        {
                                            const auto seen =
                                                std::make_pair (shot.at (margin.x, margin.y),
                                                                storedValue (*application.application, settingKey));
                                            const auto same = lastSeen == seen;
                                            lastSeen = seen;
                                            return same;
                                        });

    if (! settled.has_value())
        return "the pane and the stored colour never held still while the editor was open";

    picked = juce::Colour::fromString (storedValue (*application.application, settingKey));

    if (picked == rowColour)
        return "the picked colour was not stored";

    if (! clickAt (id, (editor.done + panel.getPosition()).getCentre()))
        return "DONE could not be clicked";

    return juce::String();
}

/** Escape closes SETTINGS (the keys are the modal's again once its overlays closed). */
inline juce::String closeSettings (ApplicationOnJack& application)
{
    const SettingsWindowsPlaces at (application.places);

    if (! pressKeys ({"Escape"}))
        return "Escape could not be pressed";

    return waitForScreen (application.places.window, [&] (const Screenshot& shot) { return ! at.showsSettings (shot); })
                   .has_value()
               ? juce::String()
               : "Escape did not close SETTINGS";
}

/** Waits until the lower pane's margin shows `colour` itself. */
inline bool paneShows (ApplicationOnJack& application, juce::Colour colour)
{
    const SettingsWindowsPlaces at (application.places);
    const auto margin = at.paneMargin();
    return waitForScreen (application.places.window, [&] (const Screenshot& shot)
                          { return shot.at (margin.x, margin.y) == colour.withAlpha (1.0f); })
        .has_value();
}

/** `key`, with the player holding the keys (a click on the pane's margin gives them to it):
    the mode bar's MIXER tile lights. */
inline juce::String keyShowsMixer (ApplicationOnJack& application, const juce::String& key)
{
    const SettingsWindowsPlaces at (application.places);

    if (! clickAt (application.windowId, at.paneMargin() - application.places.window.getPosition()) ||
        ! pressKeys ({key}))
        return key + " could not be pressed";

    return waitForScreen (application.places.window, [&] (const Screenshot& shot) { return at.tileLit (shot, 5); })
                   .has_value()
               ? juce::String()
               : key + " did not show the MIXER page";
}

} // namespace qo::test::settingsmoves
