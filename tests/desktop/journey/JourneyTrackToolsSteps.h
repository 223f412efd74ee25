#pragma once

#include "desktop/settings/SettingsVstPage.h"
#include "tests/desktop/app/SettingsWindowsMoves.h"
#include "tests/desktop/journey/JourneyToolClient.h"
#include "tests/desktop/journey/MusicianJourney.h"
#include "tests/desktop/plugins/PluginFixtures.h"

/*
    The journey's assistant equips a SONG track: the home holds the sine fixture in ~/.vst3,
    which the musician scans with SCAN on the VST page of SETTINGS (the scan's log and the
    page's first scanned row show it). With the tool server switched on from
    the header, the assistant adds an instrument track, loads the synth onto it from the
    browser's instrument list with qo_set_instrument_track_input, and the musician takes that back
    with Ctrl+Z; Ctrl+S saves the song.
*/
namespace qo::test
{

class JourneyTrackTools : protected JourneyToolClient
{
public:
    /** VST, sixth of the preferences' tabs. */
    static constexpr int vstTab = 5;

    /** Puts the synth into the home of the next start; why it cannot (the fixtures are not
        built), or empty. */
    juce::String prepare (MusicianJourney& journey)
    {
        if (const auto why = desktop::test::whyPluginFixturesAreMissing(); why.isNotEmpty())
            return why;

        journey.app.prepareHome = [this] (const juce::File& home)
        {
            synth = desktop::test::installFixture (desktop::test::sineFixtureBundle, "QoSineFixture",
                                                   home.getChildFile (".vst3"));
        };
        return {};
    }

    /** CTRL+, (SETTINGS), the VST tab, SCAN: the scan's log ends with the synth known and the
        page shows its row; Escape closes SETTINGS. What went wrong, or empty (also where `prepare`
        could not put the synth in place). */
    juce::String scanThePluginsOnTheVstPage (MusicianJourney& journey)
    {
        if (synth == juce::File())
            return {};

        auto& app = journey.app;
        const settingsmoves::SettingsWindowsPlaces at (app.places);
        const auto page = desktop::computeSettingsVstPageLayout (at.frame.page);
        // The scanned list shows the modal's background until its first row is there.
        const auto firstRow =
            app.places.onScreen (app.places.inWindow (page.scannedList).getTopLeft() + juce::Point<int> (8, 27));
        const auto rowShows = [&] (const Screenshot& shot)
        { return shot.at (firstRow.x, firstRow.y) == themeColour (ui::ThemeColourRole::groupSelectorBackground); };

        if (! pressKeys ({"ctrl+comma"}) ||
            ! waitForScreen (app.places.window, [&] (const Screenshot& shot) { return at.showsSettings (shot); })
                  .has_value())
            return "CTRL+, did not open SETTINGS";

        if (! clickAt (app.windowId, at.tab (vstTab).getCentre()) ||
            ! clickAt (app.windowId, app.places.inWindow (page.scan).getCentre()))
            return "the VST tab's SCAN could not be clicked";

        const auto scanLog = app.application->productFolder().getChildFile ("plugin-scan.log");

        if (! app.application->waitForFileContaining (scanLog, "complete known=1"))
            return "the scan did not find the synth: " + scanLog.loadFileAsString();

        if (! waitForScreen (app.places.window, rowShows).has_value())
            return "the VST page did not show the scanned synth";

        return settingsmoves::closeSettings (app);
    }

    /** What went wrong, or empty (also where the official client cannot run or `prepare` could
        not put the synth in place). */
    juce::String loadTheSynthOntoATrackAndTakeItBack (MusicianJourney& journey)
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty() || synth == juce::File())
            return {};

        auto& app = journey.app;

        if (const auto why = switchServerOn (app); why.isNotEmpty())
            return why;

        const auto made = callTools ({"qo_add_instrument_track", "{}", "qo_browser_list_instruments", "{}"});

        if (made.size() != 2 || ! static_cast<bool> (made[0]["ok"]))
            return "the instrument track was not added";

        track = made[0]["audioTrackId"].toString();
        juce::var sine;

        if (const auto* instruments = made[1]["instruments"].getArray())
            for (const auto& instrument : *instruments)
                if (instrument["plugin"]["name"].toString() == "QoSineFixture")
                    sine = instrument["plugin"];

        if (! sine.isObject())
            return "the browser did not list the synth: " + juce::JSON::toString (made[1]);

        const auto loaded =
            callTools ({"qo_set_instrument_track_input",
                        R"({"audioTrackId": )" + track + R"(, "plugin": )" + juce::JSON::toString (sine, true) + "}"});

        if (loaded.size() != 1 || loaded[0]["instrumentPlugin"]["name"].toString() != "QoSineFixture")
            return "qo_set_instrument_track_input did not load the synth: " +
                   (loaded.isEmpty() ? juce::String() : juce::JSON::toString (loaded[0]));

        if (instrumentOfTrack() != "QoSineFixture")
            return "the project's state does not show the synth on the track";

        if (! pressUndo (app))
            return "Ctrl+Z could not be pressed";

        if (! waitFor ([this] { return instrumentOfTrack().isEmpty(); }, std::chrono::seconds (20)))
            return "Ctrl+Z did not take the synth off the track";

        if (! pressKeys ({"ctrl+s"}) || ! waitFor ([this] { return isSaved(); }, std::chrono::seconds (20)))
            return "Ctrl+S did not save the song";

        return {};
    }

private:
    /** The name of the track's instrument as the state tool reads it; "no track" without it. */
    juce::String instrumentOfTrack() const
    {
        const auto state = callTools ({"qo_get_project_state", "{}"});

        if (state.size() == 1)
            if (const auto* tracks = state[0]["audioTracks"].getArray())
                for (const auto& each : *tracks)
                    if (each["audioTrackId"].toString() == track)
                        return each["instrumentPlugin"]["name"].toString();

        return "no track";
    }

    juce::File synth;
    juce::String track;
};

} // namespace qo::test
