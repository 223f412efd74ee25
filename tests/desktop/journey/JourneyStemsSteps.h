#pragma once

#include "desktop/settings/SettingsStemsPage.h"
#include "tests/desktop/app/SettingsWindowsMoves.h"
#include "tests/desktop/journey/JourneyToolClient.h"
#include "tests/desktop/journey/MusicianJourney.h"
#include "tests/desktop/support/SucceedingStemService.h"

/*
    The journey's stem separation: the service is the real-application tests' loopback fake
    (SucceedingStemService) at the address the start-up override gives. The musician types the
    service's key on the STEMS page of SETTINGS and saves it with SAVE KEY. With the tool server on, the assistant
   separates the drums of the song's audio clip with qo_separate_timeline_stem and follows the job until it succeeded:
   the clip went up, and the stem and the rest came back as two new tracks; Ctrl+Z takes both away and Ctrl+S saves.
*/
namespace qo::test
{

class JourneyStems : protected JourneyToolClient
{
public:
    static constexpr const char* key = "journey-key-5R8";
    /** STEMS, third of the preferences' tabs. */
    static constexpr int stemsTab = 2;

    /** CTRL+, (SETTINGS), the STEMS tab, the key typed into its field and SAVE KEY: the settings
        file holds the key, and Escape closes SETTINGS. What went wrong, or empty. */
    juce::String saveTheKeyOnTheStemsPage (MusicianJourney& journey)
    {
        auto& app = journey.app;
        const settingsmoves::SettingsWindowsPlaces at (app.places);
        const auto page = desktop::computeSettingsStemsPageLayout (at.frame.page);
        const auto click = [&] (juce::Rectangle<int> inPlayer)
        { return clickAt (app.windowId, app.places.inWindow (inPlayer).getCentre()); };
        // A tab shows chosen with the selected colour along its bottom.
        const auto stemsTabShows = [&]
        {
            const auto bar = app.places.onScreen (at.tab (stemsTab).getBottomLeft() + juce::Point<int> (3, -1));
            return waitForScreen (app.places.window,
                                  [&] (const Screenshot& shot) {
                                      return shot.at (bar.x, bar.y) ==
                                             themeColour (ui::ThemeColourRole::groupSelectorSelectedText);
                                  })
                .has_value();
        };

        if (! pressKeys ({"ctrl+comma"}) ||
            ! waitForScreen (app.places.window, [&] (const Screenshot& shot) { return at.showsSettings (shot); })
                  .has_value())
            return "CTRL+, did not open SETTINGS";

        if (! clickAt (app.windowId, at.tab (stemsTab).getCentre()) || ! stemsTabShows())
            return "the STEMS tab did not show";

        if (! click (page.keyEditor) || ! pressKeys ({"ctrl+a"}) ||
            ! runTool (commandLine ("xdotool", "type", "--delay", "20", key)).has_value() || ! click (page.saveKey))
            return "the key could not be typed and saved";

        if (! settingsmoves::waitForStoredValue (*app.application, SucceedingStemService::keySetting, key))
            return "SAVE KEY did not store the typed key";

        return settingsmoves::closeSettings (app);
    }

    /** The drums of the song's clip separated by the assistant, then taken back. What went
        wrong, or empty. */
    juce::String separateTheClipAndTakeItBack (MusicianJourney& journey)
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            return {};

        auto& app = journey.app;
        const auto serverOn = app.application->productFolder().getChildFile ("mcp-server.json").existsAsFile();

        if (const auto why = serverOn ? connectTo (*app.application) : switchServerOn (app); why.isNotEmpty())
            return why;

        const auto before = callTools ({"qo_get_project_state", "{}"});

        if (before.size() != 1 || before[0]["audioClips"].size() != 1)
            return "the assistant did not see the song's one audio clip";

        const auto tracksBefore = before[0]["audioTracks"].size();
        const auto started =
            callTools ({"qo_separate_timeline_stem", "{\"stem\": \"drum\", \"audioClipIds\": [" +
                                                         before[0]["audioClips"][0]["audioClipId"].toString() + "]}"});

        if (started.size() != 1 || started[0]["jobId"].toString().isEmpty())
            return "qo_separate_timeline_stem started no job: " +
                   juce::JSON::toString (started.isEmpty() ? juce::var() : started[0], true).substring (0, 400);

        const auto jobId = started[0]["jobId"].toString();
        juce::var job;
        const auto finished = [&]
        {
            const auto read = callTools ({"qo_get_stem_separation_job", "{\"jobId\": \"" + jobId + "\"}"});
            job = read.size() == 1 ? read[0] : juce::var();
            return job["status"].toString() == "succeeded" || job["status"].toString() == "failed";
        };

        if (! waitFor (finished, std::chrono::seconds (60)) || job["status"].toString() != "succeeded")
            return "the separation did not succeed: " + juce::JSON::toString (job, true).substring (0, 400);

        juce::String problems;

        if (! service.uploadedWithKey (key))
            problems << "the clip was not uploaded with the stored key; ";

        if (trackCount() != tracksBefore + 2)
            problems << "the stem and the rest did not come back as two tracks; ";

        if (! pressUndo (app))
            return problems + "Ctrl+Z could not be pressed";

        if (! waitFor ([&] { return trackCount() == tracksBefore; }, std::chrono::seconds (20)))
            return problems + "Ctrl+Z did not take the separation's tracks away";

        if (! pressKeys ({"ctrl+s"}) || ! waitFor ([this] { return isSaved(); }, std::chrono::seconds (20)))
            problems << "Ctrl+S did not save the song";

        return problems;
    }

private:
    int trackCount() const
    {
        const auto state = callTools ({"qo_get_project_state", "{}"});
        return state.size() == 1 ? state[0]["audioTracks"].size() : -1;
    }

    SucceedingStemService service{"Drums", MusicianJourney::rate};
};

} // namespace qo::test
