// The pad details' waveform view repaints on every marker drag and zoom step;
// this measures one paint of a 600 x 200 view showing 2048 peaks with the
// region markers, in the software renderer, over the whole sample and at the
// deepest zoom (1/32). The goal is under 2 ms per paint ("msPerPaint").
#include "tests/support/LogCapture.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/waveform/WaveformPreviewComponent.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
// Ten seconds of stereo noise at 48 kHz, written once per run and removed at exit.
struct NoiseFile
{
    NoiseFile()
    {
        folder.createDirectory();

        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
        stream.release();

        juce::AudioBuffer<float> buffer (2, 48000);
        juce::Random random (7);

        for (int second = 0; second < 10; ++second)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, 0.8f * (random.nextFloat() * 2.0f - 1.0f));

            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }
    }

    ~NoiseFile() { folder.deleteRecursively(); }

    // The waveform code logs every load; the benchmark's output should not.
    qo::test::SilencedProcessLog silent;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("qo-waveform-paint-bench", {}, false);
    juce::File file = folder.getChildFile ("noise.wav");
};
} // namespace

static void paintWaveformView (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    static const NoiseFile noise;

    qo::ui::ThemeSettings theme;
    qo::ui::WaveformPreviewComponent view (theme);
    view.setBounds (0, 0, 600, 200);
    view.setEditingEnabled (true);
    view.setRegion ({0.1, 0.9}, 0.0001);

    qo::audio::WaveformPreviewModel::LoadOptions options;
    options.useCache = false;
    view.getPreviewModel().loadFromFileAsync (noise.file, options);

    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (view.getPreviewModel().getStatus() != qo::audio::WaveformPreviewModel::Status::Ready &&
           juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    if (view.getPreviewModel().getStatus() != qo::audio::WaveformPreviewModel::Status::Ready)
    {
        state.SkipWithError ("the waveform did not load");
        return;
    }

    if (state.range (0) > 1)
        view.zoomAround (300.0f, static_cast<double> (state.range (0)));

    juce::Image image (juce::Image::ARGB, 600, 200, true, juce::SoftwareImageType());
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paint (g);
    }

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    if (state.iterations() > 0)
        state.counters["msPerPaint"] = elapsed.count() / static_cast<double> (state.iterations());
}
BENCHMARK (paintWaveformView)->Arg (1)->Arg (32)->Unit (benchmark::kMillisecond);
