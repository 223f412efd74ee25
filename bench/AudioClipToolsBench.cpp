// The silence tools as an assistant calls them, as the server's dispatch calls them on the
// message thread:
//  - "qo_analyze_audio_clip_silence" of a 3-minute stereo 48 kHz clip (4 s of sound, then 2 s
//    of digital silence, over and over), its render included: goal a median under 300 ms;
//  - "qo_remove_silence_from_audio_track" over a track of ten 1-minute clips: from the call to
//    the job "succeeded" with every range cut ("appliedMs"), goal under 2 s, while the message
//    thread, which keeps dispatching meanwhile, is never held over 16 ms at a time
//    ("longestDispatchMs").
// The program's main thread is the message thread; the benchmarks run on it and run its
// dispatch loop themselves while a job works.
#include "bench/BenchFiles.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "domain/ProjectFactory.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace qo;

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double medianOf (std::vector<double> milliseconds)
{
    if (milliseconds.empty())
        return 0.0;

    std::nth_element (milliseconds.begin(),
                      milliseconds.begin() + static_cast<std::ptrdiff_t> (milliseconds.size() / 2), milliseconds.end());
    return milliseconds[milliseconds.size() / 2];
}

/** `seconds` of stereo 48 kHz 16-bit audio: 4 s of noise at 0.3, then 2 s of digital silence. */
juce::File writeGappedStereoWav (const juce::File& target, int seconds)
{
    juce::WavAudioFormat wav;
    auto stream = target.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
    stream.release();
    juce::AudioBuffer<float> buffer (2, 48000);
    juce::Random random (7);

    for (int second = 0; second < seconds; ++second)
    {
        const auto level = second % 6 < 4 ? 0.3f : 0.0f;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 48000; ++i)
                buffer.setSample (channel, i, level * (random.nextFloat() * 2.0f - 1.0f));

        writer->writeFromAudioSampleBuffer (buffer, 0, 48000);
    }

    return target;
}

/** A session with one audio track holding `clips` clips of `seconds` each, one after another,
    and the tool service over it with project step hooks that always open. */
struct SilenceToolService
{
    SilenceToolService (int clips, int seconds)
    {
        const auto file = writeGappedStereoWav (folder.folder.getChildFile ("gapped.wav"), seconds);
        std::uint64_t laneId = 0;
        std::uint64_t trackId = 0;

        for (int clip = 0; clip < clips; ++clip)
        {
            const auto added = session.addAudioClipFromFile (engine, file, clip * 100000, laneId, trackId, "CLIP");
            laneId = added.audioLaneId;
            trackId = added.audioTrackId;
            firstClipId = firstClipId != 0 ? firstClipId : added.audioClipId;
        }

        audioTrackId = trackId;
        desktop::DesktopMcpHostHooks hooks;
        hooks.beginProjectEdit = [] (const juce::String&) { return true; };
        hooks.commitProjectEdit = [] {};
        hooks.cancelProjectEdit = [] {};
        hooks.revertProjectEdit = [] {};
        service = std::make_unique<desktop::DesktopMcpService> (session, engine, std::move (hooks),
                                                                folder.folder.getChildFile ("QO Studio"));
    }

    juce::var call (const juce::String& name, const juce::String& arguments) const
    {
        for (const auto& tool : service->getTools())
            if (tool.name == name)
                return tool.handler (juce::JSON::parse (arguments));

        return {};
    }

    bench::BenchScratchFolder folder{"silence-tools-bench"};
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
    std::unique_ptr<desktop::DesktopMcpService> service;
    std::uint64_t firstClipId = 0;
    std::uint64_t audioTrackId = 0;
};

void AnalyzeSilenceOfAThreeMinuteStereoClip (benchmark::State& state)
{
    SilenceToolService fixture (1, 180);
    const auto arguments = "{\"audioClipId\": " + juce::String (static_cast<juce::int64> (fixture.firstClipId)) + "}";
    std::vector<double> analyses;
    int silences = 0;

    for (auto _ : state)
    {
        const auto started = Clock::now();
        const auto result = fixture.call ("qo_analyze_audio_clip_silence", arguments);
        const auto took = millisecondsSince (started);
        silences = static_cast<int> (result["silenceCount"]);
        analyses.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    state.counters["medianMs"] = medianOf (analyses);
    state.counters["goalMs"] = 300.0;
    state.counters["silences"] = silences;
}

void RemoveSilenceFromATrackOfTenOneMinuteClips (benchmark::State& state)
{
    std::vector<double> applied;
    double longestDispatch = 0.0;
    int clipsAfter = 0;

    for (auto _ : state)
    {
        SilenceToolService fixture (10, 60);
        const auto started = Clock::now();
        const auto job =
            fixture.call ("qo_remove_silence_from_audio_track",
                          "{\"audioTrackId\": " + juce::String (static_cast<juce::int64> (fixture.audioTrackId)) + "}");
        const auto request = "{\"jobId\": \"" + job["jobId"].toString() + "\"}";
        juce::String status = "running";

        while (status == "running" && millisecondsSince (started) < 60000.0)
        {
            const auto dispatched = Clock::now();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            longestDispatch = std::max (longestDispatch, millisecondsSince (dispatched) - 1.0);
            status = fixture.call ("qo_get_job_status", request)["status"].toString();
        }

        const auto took = millisecondsSince (started);

        if (status != "succeeded")
        {
            state.SkipWithError ("the removal did not succeed");
            break;
        }

        clipsAfter = static_cast<int> (fixture.engine.getArrangement().audioClips().size());
        applied.push_back (took);
        state.SetIterationTime (took / 1000.0);
    }

    state.counters["appliedMs"] = medianOf (applied);
    state.counters["goalMs"] = 2000.0;
    state.counters["longestDispatchMs"] = longestDispatch;
    state.counters["clipsAfter"] = clipsAfter;
}
} // namespace

BENCHMARK (AnalyzeSilenceOfAThreeMinuteStereoClip)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (RemoveSilenceFromATrackOfTenOneMinuteClips)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
