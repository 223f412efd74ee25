// The song render and bounce tools as an assistant calls them, through JSON-RPC over HTTP on
// loopback to the tool service's own server, on a dense pad song (8 sample pads hit on every
// 16th note at 120 BPM, the live engine having run at 48 kHz):
//  - "qo_render_song_master" of ALL of 64 bars (128 s, with the tail) to a 44.1 kHz 24-bit WAV
//    file: goal a round trip under 1.2 s ("roundTripMs");
//  - the same of 300 bars (10 minutes): goal under 4 s, the resident memory's high-water mark
//    growing by less than 600 MB over the call ("peakGrowthMB"). The written file is probed
//    at moments across the song: a render silent at any of them fails the benchmark;
//  - "qo_bounce_to_new_track" of the 64-bar song's pad clips, one project step each: goal
//    under 1 s.
// The program's main thread is the message thread and runs its dispatch loop; the benchmarks
// run on a thread of their own, as the assistant's requests come from outside.
#include "audio/engine/PadAuditionEngine.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "bench/ResidentMemory.h"
#include "bench/ToolServiceBench.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "runtime/render/OfflineRenderDevices.h"
#include "sequencer/TickRules.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace qo;

namespace
{
constexpr double benchRate = 48000.0;
constexpr int padsPlaying = 8;

/** A 120 ms decaying tone of its own pitch for the pad, in the folder. */
juce::File writeHitSample (const juce::File& folder, int pad)
{
    const auto file = folder.getChildFile ("hit-" + juce::String (pad) + ".wav");
    const auto frames = static_cast<int> (0.12 * benchRate);
    juce::AudioBuffer<float> buffer (1, frames);

    for (int frame = 0; frame < frames; ++frame)
        buffer.setSample (0, frame,
                          0.3f * std::exp (-frame / 1500.0f) *
                              std::sin (2.0f * juce::MathConstants<float>::pi * (110.0f * (pad + 1)) * frame /
                                        static_cast<float> (benchRate)));

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), benchRate, 1, 32, {}, 0));

    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }

    return file;
}

/** The dense song of `bars` bars, the tool service over it with the controller's project step
    hooks, its server started. Built and ended on the message thread. */
struct DenseSongTools
{
    explicit DenseSongTools (int bars)
    {
        runtime::OfflineRenderAudioIODevice device (benchRate);
        engine->audioDeviceAboutToStart (&device);
        engine->audioDeviceStopped();

        for (int pad = 0; pad < padsPlaying; ++pad)
            session.loadAudioFileIntoPad (domain::PadTrackId::fromGroupAndPad (1, static_cast<std::uint16_t> (pad + 1)),
                                          writeHitSample (folder.folder, pad), nullptr, "HIT " + juce::String (pad + 1),
                                          false);

        // A pattern holds at most 64 bars: a longer song is its clip, which repeats the
        // pattern for as long as it lasts.
        auto& patterns = engine->getPatternEngine();
        const auto pattern = patterns.createPattern (0, "DENSE");
        const auto patternBars = std::min (bars, sequencer::maxPatternBars);
        patterns.setPatternBars (pattern, patternBars);

        for (int pad = 0; pad < padsPlaying; ++pad)
            for (int step = 0; step < patternBars * 16; ++step)
                patterns.addEvent (pattern, pad, step * 24, {});

        engine->addPatternToArrangement (pattern, 0, bars * 384);
        session.commitSequencerEdit (*engine, false);

        desktop::DesktopMcpHostHooks hooks;
        bench::addProjectEditHooks (hooks, transactions);
        service = std::make_unique<desktop::DesktopMcpService> (session, *engine, std::move (hooks),
                                                                folder.folder.getChildFile ("QO Studio"));
        service->start();
    }

    /** The ids of the song's pad clips as a JSON array. */
    juce::String padClipIds() const
    {
        juce::StringArray ids;

        for (const auto& clip : engine->getArrangement().padClips())
            ids.add (juce::String (static_cast<juce::int64> (clip.clipId)));

        return "[" + ids.joinIntoString (", ") + "]";
    }

    bench::BenchScratchFolder folder{"render-tools-bench"};
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    desktop::DesktopUndoHistory history;
    desktop::DesktopEditTransactions transactions{session, *engine, history,
                                                  std::make_shared<desktop::UndoSnapshotRegistry>()};
    std::unique_ptr<desktop::DesktopMcpService> service;
};

/** The moments (seconds) of the song at which a render of `bars` bars must sound. */
std::vector<double> probeMoments (int bars)
{
    const auto songSeconds = bars * 2.0;
    std::vector<double> moments;

    for (const auto fraction : {0.02, 0.2, 0.4, 0.6, 0.8, 0.99})
        moments.push_back (songSeconds * fraction);

    return moments;
}

/** Empty when the rendered WAV in `folder` sounds (RMS above -60 dBFS over half a second) at
    every moment; else what is wrong. */
juce::String checkRenderSounds (const juce::File& folder, const std::vector<double>& moments)
{
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");

    if (files.size() != 1)
        return "expected one rendered file, found " + juce::String (files.size());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (files[0].createInputStream().release(), true));

    if (reader == nullptr)
        return "the rendered file cannot be read";

    const auto window = static_cast<int> (reader->sampleRate / 2.0);
    juce::AudioBuffer<float> probe (static_cast<int> (reader->numChannels), window);

    for (const auto moment : moments)
    {
        const auto start = static_cast<juce::int64> (moment * reader->sampleRate);

        if (start + window > reader->lengthInSamples)
            return "the rendered file ends before " + juce::String (moment, 1) + " s";

        reader->read (&probe, 0, window, start, true, true);

        if (juce::Decibels::gainToDecibels (probe.getRMSLevel (0, 0, window)) < -60.0f)
            return "the rendered file is silent at " + juce::String (moment, 1) + " s";
    }

    return {};
}

void renderMasterOverHttp (benchmark::State& state, int bars)
{
    std::unique_ptr<DenseSongTools> fixture;
    bench::onMessageThread ([&] { fixture = std::make_unique<DenseSongTools> (bars); });
    const auto renders = fixture->folder.folder.getChildFile ("Renders");
    const auto arguments = R"({"range": "all", "name": "Dense", "destinationDirectory": )" +
                           juce::JSON::toString (renders.getFullPathName()) + "}";
    bench::ToolClient client (*fixture->service);
    long peakGrowthKilobytes = 0;
    int id = 0;

    for (auto _ : state)
    {
        const auto before = bench::residentKilobytes ("VmRSS");
        bench::resetHighWaterMark();
        const auto took = client.post (bench::toolCallBody (++id, "qo_render_song_master", arguments));
        peakGrowthKilobytes = std::max (peakGrowthKilobytes, bench::residentKilobytes ("VmHWM") - before);

        if (took < 0.0)
        {
            state.SkipWithError ("qo_render_song_master failed");
            break;
        }

        state.SetIterationTime (took / 1000.0);
        state.counters["roundTripMs"] = took;

        if (const auto fault = checkRenderSounds (renders, probeMoments (bars)); fault.isNotEmpty())
        {
            state.SkipWithError (fault.toRawUTF8());
            break;
        }

        renders.deleteRecursively();
    }

    state.counters["peakGrowthMB"] = static_cast<double> (peakGrowthKilobytes) / 1024.0;
    bench::onMessageThread ([&] { fixture.reset(); });
}

void RenderSongMaster128Seconds (benchmark::State& state)
{
    renderMasterOverHttp (state, 64);
}

void RenderSongMasterTenMinutes (benchmark::State& state)
{
    renderMasterOverHttp (state, 300);
}

void BounceSixtyFourBarsToNewTrack (benchmark::State& state)
{
    std::unique_ptr<DenseSongTools> fixture;
    bench::onMessageThread ([&] { fixture = std::make_unique<DenseSongTools> (64); });
    const auto arguments = "{\"padClipIds\": " + fixture->padClipIds() + "}";
    bench::ToolClient client (*fixture->service);
    int id = 0;

    for (auto _ : state)
    {
        const auto took = client.post (bench::toolCallBody (++id, "qo_bounce_to_new_track", arguments));

        if (took < 0.0)
        {
            state.SkipWithError ("qo_bounce_to_new_track failed");
            break;
        }

        state.SetIterationTime (took / 1000.0);
        state.counters["roundTripMs"] = took;
    }

    bench::onMessageThread ([&] { fixture.reset(); });
}
} // namespace

BENCHMARK (RenderSongMaster128Seconds)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (RenderSongMasterTenMinutes)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BounceSixtyFourBarsToNewTrack)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

int main (int argc, char** argv)
{
    return qo::bench::runBesideMessageThread (argc, argv);
}
