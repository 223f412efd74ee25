#pragma once

#include "tests/desktop/journey/JourneyToolClient.h"
#include "tests/desktop/journey/MusicianJourney.h"
#include "tests/desktop/support/SucceedingStemService.h"

/*
    The journey's stem separation: the service is the real-application tests' loopback fake
    (SucceedingStemService) at the address the start-up override gives, the key stored in the
    settings. With the tool server on, the assistant separates the drums of the song's audio
    clip with qo_separate_timeline_stem and follows the job until it succeeded: the clip went
    up, and the stem and the rest came back as two new tracks; Ctrl+Z takes both away and Ctrl+S
    saves.
*/
namespace qo::test
{

class JourneyStems : protected JourneyToolClient
{
public:
    static constexpr const char* key = "journey-key-5R8";

    /** Adds the key to the next start's settings (after whatever else they store); the fake
        answers from the outset. */
    void prepare (MusicianJourney& journey)
    {
        journey.app.storeSettings = [earlier = journey.app.storeSettings] (juce::PropertiesFile& settings)
        {
            if (earlier != nullptr)
                earlier (settings);

            SucceedingStemService::storeKey (settings, key);
        };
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
