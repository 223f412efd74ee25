// Offline print of one pad (a sine sample at 48 kHz, plus the 2-second tail) into
// a temporary WAV file, as a multiple of real time ("realTimeMultiple": seconds
// of audio rendered and written per second of wall time). Scales: sample length
// 1, 10 and 60 seconds; with no inserts, and with a reverb insert and two live
// effects running.
#include "audio/engine/PadAuditionEngine.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

using namespace qo;

namespace
{
constexpr double sampleRate = 48000.0;

// Reuses a file already there under the name for this length; padRender() deletes it at the end,
// so normally each run writes its own.
juce::File writeSineSample (int seconds)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("qo-pad-render-bench-" + juce::String (seconds) + "s.wav");

    if (file.existsAsFile())
        return file;

    const auto frames = static_cast<int> (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, frames);

    // The wrap keeps the sine's argument small enough for float precision. 0.05 * 125664 is
    // 6283.2, almost exactly 1,000 full turns, so the wave continues with no audible jump.
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < frames; ++frame)
            buffer.setSample (channel, frame, 0.5f * std::sin (0.05f * static_cast<float> (frame % 125664)));

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));

    if (writer != nullptr)
    {
        // The writer owns the stream only once it has been created, so the unique_ptr lets go here
        // and not earlier; otherwise the stream would leak on failure or be deleted twice on
        // success.
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }

    return file;
}

void padRender (benchmark::State& state)
{
    const auto seconds = static_cast<int> (state.range (0));
    const auto withEffects = state.range (1) != 0;
    const auto sample = writeSineSample (seconds);

    audio::PadRenderContext context;
    context.source.padTrackId = domain::PadTrackId::fromGroupAndPad (1, 1);
    context.source.sampleFile = sample;
    // Must equal the frames written by writeSineSample(): 480,000 for 10 seconds.
    context.source.metadata.lengthInSamples = static_cast<std::int64_t> (seconds * sampleRate);
    context.globalPadIndex = 0;
    context.sampleRate = sampleRate;

    if (withEffects)
    {
        auto& slot = context.insertChain.slots[0];
        slot.used = 1;
        slot.insertId = "reverb";
        slot.effectType = domain::InsertEffectType::reverb;
        slot.parameters = {0.6f, 0.7f, 0.5f, 0.5f, 0.5f};
        slot.identityKey = 1;
        // Kept in step with the slots filled above: one.
        context.insertChain.count = 1;

        context.liveEffects.slots[0] = {audio::live::LiveEffectType::filter, 0.4f, 0.6f, true};
        context.liveEffects.slots[1] = {audio::live::LiveEffectType::dubDelay, 0.5f, 0.5f, true};
    }

    // Built once outside the loop, so its construction is not timed and all renders share it.
    auto engine = std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});
    double renderedSeconds = 0.0;

    for (auto _ : state)
    {
        const auto result = engine->renderPadOffline (context);

        if (! result.succeeded)
        {
            state.SkipWithError (result.errorMessage.c_str());
            break;
        }

        // Counts the tail as well: a 10-second sample adds 12.
        renderedSeconds += seconds + 2.0;
        // Each render leaves its own file, and the 60-second case would soon fill the temporary
        // folder.
        result.file.deleteFile();
    }

    // kIsRate divides the sum by the measured time: 120 seconds of audio in 2 seconds reads 60.
    state.counters["realTimeMultiple"] = benchmark::Counter (renderedSeconds, benchmark::Counter::kIsRate);
    sample.deleteFile();
}
} // namespace

// Six runs: three lengths, each without and with effects.
BENCHMARK (padRender)->ArgsProduct ({{1, 10, 60}, {0, 1}})->Unit (benchmark::kMillisecond);
