#pragma once

#include "runtime/stems/LalalAiStemSeparationService.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/audio/support/PrivateJackServer.h"
#include "tests/runtime/stems/FakeStemService.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

/*
    The stem-separation service as the real-application tests meet it: the loopback fake
    scripted for separations that succeed at once (minutes left, the upload, the split's task,
    a check whose one result is a "back" track of a 2 kHz tone and a "stem" track of a 500 Hz
    tone, half a second each, served by the fake, and the delete), and every application started
    while it lives pointed at it. `storeKey` puts a service key into a start's settings, as the
    musician's saved key; `uploadedWithKey` tells whether a clip went up carrying it.
*/
namespace qo::test
{

class SucceedingStemService
{
public:
    static constexpr const char* keySetting = "desktop.aiStems.lalalLicenseKey";

    /** `label` names the tracks the check returns ("Drums", "Bass"); the served tones are
        mono WAVs at `sampleRate`. */
    SucceedingStemService (const juce::String& label, int sampleRate)
    {
        fake.script ("/api/v1/limits/minutes_left/", {200, R"({"minutes_left": 10})"});
        fake.script ("/api/v1/upload/", {200, R"({"status": "success", "id": "s1", "duration": 1})"});
        fake.script ("/api/v1/split/stem_separator/", {200, R"({"task_id": "t1"})"});
        fake.script ("/api/v1/delete/", {200, "{}"});
        fake.script ("/files/back.wav", {200, servedTone (label + "-back.wav", 2000.0, sampleRate), "audio/wav"});
        fake.script ("/files/stem.wav", {200, servedTone (label + "-stem.wav", 500.0, sampleRate), "audio/wav"});
        const auto track = [this, &label] (const char* type, const char* path)
        {
            return R"({"type": ")" + std::string (type) + R"(", "label": ")" + label.toStdString() + R"(", "url": ")" +
                   fake.url (path).toStdString() + R"("})";
        };
        fake.script ("/api/v1/check/",
                     {200, R"({"result": {"t1": {"status": "success", "result": {"tracks": [)" +
                               track ("back", "/files/back.wav") + ", " + track ("stem", "/files/stem.wav") + "]}}}}"});
    }

    static void storeKey (juce::PropertiesFile& settings, const juce::String& key)
    {
        settings.setValue (keySetting, key);
    }

    /** A clip went up to the service with `key` as its only licence key. */
    bool uploadedWithKey (const juce::String& key) const
    {
        const auto requests = fake.requests();
        return std::any_of (requests.begin(), requests.end(),
                            [&key] (const auto& request)
                            {
                                return request.path == "/api/v1/upload/" &&
                                       request.headerValues ("X-License-Key") ==
                                           std::vector<std::string>{key.toStdString()};
                            });
    }

    runtime::test::FakeStemService fake;

private:
    /** A mono WAV of half a second of `hz`, as the fake serves it. */
    static std::string servedTone (const juce::String& name, double hz, int sampleRate)
    {
        const auto file = writePadSampleWav (
            name, 1, sampleRate / 2, sampleRate,
            [hz, sampleRate] (int, int frame) {
                return 0.25f *
                       static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * frame / sampleRate));
            });
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return {static_cast<const char*> (bytes.getData()), bytes.getSize()};
    }

    const ScopedEnvironmentVariable address{runtime::LalalAiStemSeparationService::apiBaseUrlVariable,
                                            fake.url ("/api/v1")};
};

} // namespace qo::test
