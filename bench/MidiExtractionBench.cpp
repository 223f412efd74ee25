// Audio-to-MIDI extraction runs on the song page's one pool thread while the
// user watches a progress bar: this measures the whole analysis of a
// 3-minute 48 kHz stereo clip (cutting the region, reading it as the mono
// analysis signal, detecting) per mode, against the goals of 2 s for melody
// and chords and 0.5 s for drums, and how long a detector takes to return
// after its cancel flag is set (goal 0.1 s). One core: the analysis is
// single-threaded.
//
//     build/bench/bench/qo_midi_extraction_bench
#include "runtime/extraction/TimelineAudioMidiAnalysis.h"

#include "bench/BenchFiles.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

using namespace qo::runtime;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double seconds = 180.0;
constexpr double bpm = 120.0;
/** 90 bars of 4/4 at 120 BPM. */
constexpr std::int64_t clipTicks = 90 * 384;

double frequencyOfKey (double key)
{
    return 440.0 * std::pow (2.0, (key - 69.0) / 12.0);
}

/*
    A song-like clip: kick on every beat, noise snare on 2 and 4, a closed hat
    on every eighth, C - Am - F - G held a bar each, and a melody of eighth
    notes over it. Written a second at a time so memory stays small.
*/
juce::File writeThreeMinuteSong (const juce::File& target)
{
    juce::WavAudioFormat wav;
    auto stream = target.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
    stream.release();

    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const int melody[8] = {72, 74, 76, 79, 76, 74, 72, 71};
    const double beatSeconds = 60.0 / bpm;
    const auto block = static_cast<int> (sampleRate);
    juce::AudioBuffer<float> buffer (2, block);
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int second = 0; second < static_cast<int> (seconds); ++second)
    {
        for (int i = 0; i < block; ++i)
        {
            const double t = second + i / sampleRate;
            const auto beat = static_cast<int> (t / beatSeconds);
            const double sinceBeat = t - beat * beatSeconds;
            const auto eighth = static_cast<int> (t / (beatSeconds / 2));
            const double sinceEighth = t - eighth * (beatSeconds / 2);
            const auto& chord = chords[(beat / 4) % 4];

            double value = 0.7 * std::sin (2.0 * std::numbers::pi * 60.0 * sinceBeat) * std::exp (-sinceBeat / 0.08);

            if (beat % 2 == 1)
                value += 0.35 * noise (random) * std::exp (-sinceBeat / 0.05);

            value += 0.15 * noise (random) * std::exp (-sinceEighth / 0.01);

            for (const int key : chord)
                value += 0.07 * std::sin (2.0 * std::numbers::pi * frequencyOfKey (key) * t);

            value += 0.2 * std::sin (2.0 * std::numbers::pi * frequencyOfKey (melody[eighth % 8]) * sinceEighth);

            buffer.setSample (0, i, static_cast<float> (0.8 * value));
            buffer.setSample (1, i, static_cast<float> (0.7 * value));
        }

        writer->writeFromAudioSampleBuffer (buffer, 0, block);
    }

    return target;
}

const juce::File& threeMinuteSong()
{
    static const qo::bench::BenchScratchFolder scratch ("qo-midi-extraction-bench");
    static const juce::File file = writeThreeMinuteSong (scratch.folder.getChildFile ("three-minutes.wav"));
    return file;
}

TimelineAudioMidiExtractionSource sourceFor (TimelineAudioMidiExtractionMode mode)
{
    TimelineAudioMidiExtractionSource source;
    source.valid = true;
    source.audioClipId = 1;
    source.mode = mode;
    source.clip.audioClipId = 1;
    source.clip.timelineLengthTicks = clipTicks;
    source.clip.sourceLengthSamples = static_cast<std::int64_t> (seconds * sampleRate);
    source.sourceFile = threeMinuteSong();
    return source;
}

/** The analysis signal of the whole clip, as the analysis reads it. */
const qo::audio::AnalysisSignal& threeMinuteSignal()
{
    static const auto signal = qo::audio::loadAnalysisSignal (threeMinuteSong(), nullptr, 0.0);
    return signal;
}

} // namespace

// The whole analysis from the clip's file; the counters are the goal and the notes found.
static void analyseThreeMinuteClip (benchmark::State& state)
{
    const auto mode = static_cast<TimelineAudioMidiExtractionMode> (state.range (0));
    const auto source = sourceFor (mode);
    std::size_t notes = 0;

    for (auto _ : state)
    {
        const auto result = analyzeTimelineAudioMidiExtraction (source, nullptr);

        if (! result.success)
        {
            state.SkipWithError (result.message.toRawUTF8());
            break;
        }

        notes = result.notes.size();
        benchmark::DoNotOptimize (result.notes.data());
    }

    state.SetLabel (timelineAudioMidiExtractionModeName (mode).toStdString());
    state.counters["notes"] = static_cast<double> (notes);
    state.counters["goalSeconds"] = mode == TimelineAudioMidiExtractionMode::drums ? 0.5 : 2.0;
}
BENCHMARK (analyseThreeMinuteClip)->Arg (2)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime();

// The time from setting the cancel flag, well into the detector, to its return.
static void cancelDuringDetection (benchmark::State& state)
{
    const auto mode = static_cast<TimelineAudioMidiExtractionMode> (state.range (0));
    const auto& signal = threeMinuteSignal();
    qo::sequencer::AudioClip clip;
    clip.timelineLengthTicks = clipTicks;
    double slowest = 0.0;

    for (auto _ : state)
    {
        std::atomic<bool> cancelFlag{false};
        std::vector<DetectedMidiNote> notes;
        std::thread worker ([&] { notes = detectExtractionNotes (mode, signal, clip, &cancelFlag); });

        // Well inside the detector: the drum detector needs only a few tens of milliseconds in all.
        std::this_thread::sleep_for (
            std::chrono::milliseconds (mode == TimelineAudioMidiExtractionMode::drums ? 5 : 50));
        const auto cancelled = std::chrono::steady_clock::now();
        cancelFlag = true;
        worker.join();
        const std::chrono::duration<double> latency = std::chrono::steady_clock::now() - cancelled;

        if (! notes.empty())
        {
            state.SkipWithError ("the detector finished before the cancel");
            break;
        }

        state.SetIterationTime (latency.count());
        slowest = std::max (slowest, latency.count());
    }

    state.SetLabel (timelineAudioMidiExtractionModeName (mode).toStdString());
    state.counters["slowestSeconds"] = slowest;
    state.counters["goalSeconds"] = 0.1;
}
BENCHMARK (cancelDuringDetection)
    ->Arg (2)
    ->Arg (1)
    ->Arg (0)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (5);
