#pragma once

#include "runtime/stems/LalalAiStemSeparationService.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/journey/JourneyToolClient.h"
#include "tests/desktop/journey/MusicianJourney.h"
#include "tests/runtime/stems/FakeStemService.h"

#include <cmath>
#include <memory>

/*
    The journey's stem separation: the service is a loopback fake at the address the start-up
    override gives, the key stored in the settings. With the tool server on, the assistant
    separates the drums of the song's audio clip with qo_separate_timeline_stem and follows the
    job until it succeeded: the clip went up, and the stem and the rest came back as two new
    tracks; Ctrl+Z takes both away and Ctrl+S saves.
*/
namespace qo::test
{

namespace journey_stems
{
    /** A mono WAV of half a second of `hz`, as the fake serves it. */
    inline std::string servedTone (const juce::String& name, double hz)
    {
        constexpr int rate = MusicianJourney::rate;
        const auto file = writePadSampleWav (
            name, 1, rate / 2, rate,
            [hz] (int, int frame) {
                return 0.25f *
                       static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * frame / rate));
            });
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return {static_cast<const char*> (bytes.getData()), bytes.getSize()};
    }
} // namespace journey_stems

class JourneyStems : protected JourneyToolClient
{
public:
    static constexpr const char* key = "journey-key-5R8";

    /** Scripts the fake, points the next start at it and adds the key to that start's settings
        (after whatever else they store). */
    void prepare (MusicianJourney& journey)
    {
        fake.script ("/api/v1/limits/minutes_left/", {200, R"({"minutes_left": 10})"});
        fake.script ("/api/v1/upload/", {200, R"({"status": "success", "id": "s1", "duration": 1})"});
        fake.script ("/api/v1/split/stem_separator/", {200, R"({"task_id": "t1"})"});
        fake.script ("/api/v1/delete/", {200, "{}"});
        fake.script ("/files/back.wav", {200, journey_stems::servedTone ("journey-back.wav", 2000.0), "audio/wav"});
        fake.script ("/files/stem.wav", {200, journey_stems::servedTone ("journey-stem.wav", 500.0), "audio/wav"});
        fake.script ("/api/v1/check/",
                     {200, R"({"result": {"t1": {"status": "success", "result": {"tracks": [{"type": "back", )"
                           R"("label": "Drums", "url": ")" +
                               fake.url ("/files/back.wav").toStdString() +
                               R"("}, {"type": "stem", "label": "Drums", "url": ")" +
                               fake.url ("/files/stem.wav").toStdString() + R"("}]}}}})"});
        address = std::make_unique<ScopedEnvironmentVariable> (
            runtime::LalalAiStemSeparationService::apiBaseUrlVariable, fake.url ("/api/v1"));

        journey.app.storeSettings = [earlier = journey.app.storeSettings] (juce::PropertiesFile& settings)
        {
            if (earlier != nullptr)
                earlier (settings);

            settings.setValue ("desktop.aiStems.lalalLicenseKey", key);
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
        const auto requests = fake.requests();
        const auto uploaded =
            std::any_of (requests.begin(), requests.end(),
                         [] (const auto& request)
                         {
                             return request.path == "/api/v1/upload/" &&
                                    request.headerValues ("X-License-Key") == std::vector<std::string>{key};
                         });

        if (! uploaded)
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

    runtime::test::FakeStemService fake;
    std::unique_ptr<ScopedEnvironmentVariable> address;
};

} // namespace qo::test
