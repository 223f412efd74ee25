#pragma once

#include "desktop/plugins/scanning/PluginScanSettings.h"
#include "tests/desktop/journey/JourneyToolClient.h"
#include "tests/desktop/journey/MusicianJourney.h"
#include "tests/desktop/plugins/PluginFixtures.h"

/*
    The journey's assistant equips a SONG track: the home holds the sine fixture in ~/.vst3,
    scanned as the application's scan child describes it. With the tool server switched on from
    the header, the assistant adds an instrument track, loads the synth onto it from the
    browser's instrument list with qo_set_instrument_track_input, and the musician takes that back
    with Ctrl+Z; Ctrl+S saves the song.
*/
namespace qo::test
{

class JourneyTrackTools : protected JourneyToolClient
{
public:
    /** Puts the synth into the home and its scan into the settings of the next start; why it
        cannot (the fixtures are not built), or empty. */
    juce::String prepare (MusicianJourney& journey)
    {
        if (const auto why = desktop::test::whyPluginFixturesAreMissing(); why.isNotEmpty())
            return why;

        journey.app.prepareHome = [this] (const juce::File& home)
        {
            synth = desktop::test::installFixture (desktop::test::sineFixtureBundle, "QoSineFixture",
                                                   home.getChildFile (".vst3"));
        };
        journey.app.storeSettings = [this] (juce::PropertiesFile& settings)
        {
            if (const auto known = desktop::test::scannedKnownListOf (synth))
                settings.setValue (desktop::PluginScanSettings::knownListKey, known.get());
        };
        return {};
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
