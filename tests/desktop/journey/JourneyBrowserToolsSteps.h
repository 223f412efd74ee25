#pragma once

#include "tests/desktop/journey/JourneyBrowserSteps.h"
#include "tests/desktop/journey/JourneyToolClient.h"
#include "tests/desktop/journey/MusicianJourney.h"

/*
    The journey's assistant uses the browser the musician just used: it finds the sample of the
    home's samples folder by a search across folders, loads it onto pad A16 as one step, and the
    musician takes that back with Ctrl+Z; Ctrl+S saves the song as it was.
*/
namespace qo::test
{

class JourneyBrowserTools : protected JourneyToolClient
{
public:
    /** What went wrong, or empty (also where the official client cannot run). */
    juce::String findTheSampleLoadItAndTakeItBack (MusicianJourney& journey)
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            return {};

        auto& app = journey.app;

        if (const auto why = connectTo (*app.application); why.isNotEmpty())
            return why;

        const auto home = juce::JSON::toString (app.application->home.getFullPathName());
        const auto found = callTools (
            {"qo_browser_find_samples", "{\"folderPath\": " + home + R"(, "query": "tone", "recursive": true})"});
        const auto* results = found.size() == 1 ? found[0]["results"].getArray() : nullptr;

        if (results == nullptr || results->size() != 1)
            return "qo_browser_find_samples did not find the one tone: " + juce::JSON::toString (found);

        const auto path = (*results)[0]["path"].toString();

        if (! path.endsWith ("/" + juce::String (journey::journeySamplesFolder) + "/Journey Tone.wav"))
            return "qo_browser_find_samples found " + path;

        const auto loaded = callTools ({"qo_browser_load_audio_to_pad", "{\"path\": " + juce::JSON::toString (path) +
                                                                            R"(, "groupIndex": 1, "padIndex": 16})"});

        if (loaded.size() != 1 || loaded[0]["sample"].isVoid())
            return "qo_browser_load_audio_to_pad did not put the tone on A16: " + juce::JSON::toString (loaded);

        if (! pressUndo (app))
            return "Ctrl+Z could not be pressed";

        if (! waitFor ([this] { return padA16HasNoSample(); }, std::chrono::seconds (20)))
            return "Ctrl+Z did not take the tone off A16";

        if (! pressKeys ({"ctrl+s"}) || ! waitFor ([this] { return isSaved(); }, std::chrono::seconds (20)))
            return "Ctrl+S did not save the song";

        return {};
    }

private:
    bool padA16HasNoSample() const
    {
        const auto pad = callTools ({"qo_get_pad", R"({"groupIndex": 1, "padIndex": 16})"});
        return pad.size() == 1 && pad[0].isObject() && pad[0]["sample"].isVoid();
    }
};

} // namespace qo::test
