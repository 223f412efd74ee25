// DETECT on the pad details' chop page reads the sample on the message thread, so a long sample
// must not freeze the window: this measures the whole detection (open, envelope, transients) of
// a 10-minute stereo 48 kHz file, whose 4096 buckets of 7032 frames are read in full. The goal is
// 300 ms at most ("ofBudget": the fraction of that used).
#include "audio/files/SharedAudioFormatManager.h"
#include "ui/pads/details/PadChopDetection.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int seconds = 600;
constexpr double budgetMs = 300.0;

// The scratch folder with the 115 MB fixture, removed again at exit.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("qo-chop-detection-bench", {}, false);
};

// 10 minutes of stereo 16-bit WAV: quiet noise with a loud burst every half second.
const juce::File& tenMinuteStereoFile()
{
    static const ScratchFolder scratch;
    static const juce::File file = []
    {
        const auto target = scratch.folder.getChildFile ("ten-minutes.wav");
        juce::WavAudioFormat wav;
        auto stream = target.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
        stream.release();

        constexpr int block = 48000;
        juce::AudioBuffer<float> buffer (2, block);
        juce::Random random (7);

        for (int second = 0; second < seconds; ++second)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto level = (i % 24000) < 480 ? 0.9f : 0.1f;
                buffer.setSample (0, i, level * (random.nextFloat() * 2.0f - 1.0f));
                buffer.setSample (1, i, level * (random.nextFloat() * 2.0f - 1.0f));
            }

            writer->writeFromAudioSampleBuffer (buffer, 0, block);
        }

        return target;
    }();

    return file;
}
} // namespace

static void detectTenMinuteStereoFile (benchmark::State& state)
{
    const auto& file = tenMinuteStereoFile();
    const auto sensitivity = static_cast<int> (state.range (0));
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        const auto reader = qo::audio::createReaderForFile (qo::audio::getSharedAudioFormatManager(), file);

        if (reader == nullptr)
        {
            state.SkipWithError ("the fixture could not be read");
            break;
        }

        auto chop = qo::ui::detectPadChop (qo::ui::readPadChopEnvelope (*reader), sensitivity);
        benchmark::DoNotOptimize (chop.cueCount);
    }

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    if (state.iterations() > 0)
        state.counters["ofBudget"] = elapsed.count() / static_cast<double> (state.iterations()) / budgetMs;
}
BENCHMARK (detectTenMinuteStereoFile)->Arg (50)->Arg (100)->Unit (benchmark::kMillisecond);
