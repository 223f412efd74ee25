// DETECT on the pad details' chop page reads the sample on the message thread, so a long sample
// must not freeze the window: this measures the whole detection (open, envelope, transients) of
// a 10-minute stereo 48 kHz file, whose 4096 buckets of 7032 frames are read in full. The goal is
// 300 ms at most ("ofBudget": the fraction of that used).
#include "audio/files/SharedAudioFormatManager.h"
#include "bench/BenchFiles.h"
#include "ui/pads/details/PadChopDetection.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>

namespace
{
constexpr double budgetMs = 300.0;

const juce::File& tenMinuteStereoFile()
{
    static const qo::bench::BenchScratchFolder scratch ("qo-chop-detection-bench");
    static const juce::File file = qo::bench::writeTenMinuteStereoWav (scratch.folder.getChildFile ("ten-minutes.wav"));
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
