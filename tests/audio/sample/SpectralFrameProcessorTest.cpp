/*
 * Checks a processor that turns windowed, overlapping frames into spectra and adds them back
 * together into a continuous signal. Data goes from the stored input through analysis, spectrum
 * and synthesis into an output ring, from which finished samples are fetched. Input and output
 * positions are shared by the channels, so a block handles each channel first and advances once
 * afterwards. Other tests look at single stages: the transform length, the window, the band
 * centres, the ring and the window sum at the tail.
 */
#include "audio/sample/SpectralFrameProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace qo::audio;

namespace
{
constexpr double spectralFrameProcessorPi = 3.14159265358979323846;
constexpr int frameLength44k = 5292; // 0.12 s at 44.1 kHz
// A quarter of the frame, 5292 / 4, so four frames overlap at each sample.
constexpr int hop44k = 1323;         // 0.03 s

// A fixed seed repeats the same samples, so a failure can be reproduced.
std::vector<float> noise (size_t count, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> samples (count);

    for (auto& sample : samples)
        sample = distribution (generator);

    return samples;
}

// The hop is set after prepare, which gets one sample more than the hop used; that extra sample
// reappears in the expected history length.
SpectralFrameProcessor preparedProcessor (int channels, int frameLength, int hop)
{
    SpectralFrameProcessor processor;
    processor.prepare (channels, frameLength, hop + 1);
    processor.setHop (hop);
    processor.clearState (1.0f);
    return processor;
}
} // namespace

TEST (SpectralFrameProcessor, TransformLengthIsTheSmallestFitOfTwoThreeOrFive)
{
    struct Case
    {
        int frameLength;
        int transformLength;
    };

    // The expected lengths are a power of two times 1 or 3. For 5292, 5 * 1024 = 5120 is too small
    // and 3 * 2048 = 6144 fits. A closer product with more odd factors, such as 5400 = 8 * 27 *
    // 25, is not chosen.
    const Case cases[] = {{5292, 6144}, {5760, 6144}, {2646, 3072}, {11520, 12288}, {960, 1024}};

    for (const auto& c : cases)
        EXPECT_EQ (SpectralFrameProcessor::transformLengthFor (c.frameLength), c.transformLength) << c.frameLength;
}

TEST (SpectralFrameProcessor, WindowForTheDefaultHopSumsToOnePerResidue)
{
    auto processor = preparedProcessor (1, frameLength44k, hop44k);

    EXPECT_EQ (processor.getTransformLength(), 6144);
    EXPECT_EQ (processor.getBandCount(), 3072);
    EXPECT_EQ (processor.getHistoryLength(), frameLength44k + hop44k + 1);
    EXPECT_NEAR (processor.getWindowBeta(), 5.7356, 1.0e-4);
    EXPECT_EQ (processor.getAnalysisPeak(), frameLength44k / 2);
    EXPECT_EQ (processor.getAnalysisPeak(), processor.getSynthesisPeak());

    const auto& window = processor.getAnalysisWindow();

    for (int residue = 0; residue < hop44k; ++residue)
    {
        double sum = 0.0;

        // The squares are summed because a window used both before and after the transform weights
        // each sample twice. With this hop every residue meets 5292 / 1323 = 4 window values.
        for (int i = residue; i < frameLength44k; i += hop44k)
            sum += (double)window[(size_t)i] * window[(size_t)i];

        ASSERT_NEAR (sum, 1.0, 1.0e-5) << "residue " << residue;
    }
}

TEST (SpectralFrameProcessor, BandKIsCentredOnKPlusAHalfBins)
{
    // A sine exactly between FFT bins lands in one band of the half-bin transform.
    auto processor = preparedProcessor (1, frameLength44k, hop44k);
    const int n = processor.getTransformLength();

    for (const int targetBand : {3, 100, 2000})
    {
        std::vector<float> input ((size_t)frameLength44k);

        // For band 100 this is 100.5 cycles per 6144 samples, about 721 Hz at 44.1 kHz.
        for (int i = 0; i < frameLength44k; ++i)
            input[(size_t)i] = (float)std::cos (2.0 * spectralFrameProcessorPi * (targetBand + 0.5) * i / n);

        // Clears the previous band's input. The new frame must then be stored and the position
        // advanced past it before it can be analysed.
        processor.clearState (1.0f);
        processor.storeInput (0, 0, frameLength44k, input.data());
        processor.advanceInput (frameLength44k);
        processor.analyseFrame (0, 0);

        const auto* spectrum = processor.spectrum (0);
        int loudest = 0;

        for (int b = 1; b < processor.getBandCount(); ++b)
            if (std::abs (spectrum[b]) > std::abs (spectrum[loudest]))
                loudest = b;

        EXPECT_EQ (loudest, targetBand);
    }
}

TEST (SpectralFrameProcessor, UnchangedSpectraReturnTheInputDelayedByTheLatency)
{
    struct Case
    {
        int channels;
        int frameLength;
        int hop;
    };

    // 44.1 kHz, 48 kHz and a small odd frame.
    const Case cases[] = {{2, frameLength44k, hop44k}, {1, 5760, 1440}, {1, 961, 240}};

    for (const auto& c : cases)
    {
        auto processor = preparedProcessor (c.channels, c.frameLength, c.hop);
        // With both peaks at 2646, the 44.1 kHz case gives 5292 - 2646 + 2646 = 5292 samples, one
        // whole frame.
        const int latency = c.frameLength - processor.getAnalysisPeak() + processor.getSynthesisPeak();
        const int blocks = 3 * c.frameLength / c.hop + 8;
        const size_t total = (size_t)(blocks * c.hop);

        std::vector<std::vector<float>> input, output;

        for (int channel = 0; channel < c.channels; ++channel)
        {
            input.push_back (noise (total, 7u + (unsigned)channel));
            output.emplace_back (total, 0.0f);
        }

        for (int block = 0; block < blocks; ++block)
        {
            const int at = block * c.hop;

            for (int channel = 0; channel < c.channels; ++channel)
            {
                // Output is fetched before this block's input is stored, so it can depend only on
                // earlier blocks; the latency accounts for that.
                processor.analyseFrame (channel, 0);
                processor.synthesiseFrame (channel);
                processor.fetchOutput (channel, 0, c.hop, output[(size_t)channel].data() + at);
            }

            // Advancing inside the channel loop would move the shared position before the second
            // channel had been handled.
            processor.advanceOutput (c.hop);

            for (int channel = 0; channel < c.channels; ++channel)
                processor.storeInput (channel, 0, c.hop, input[(size_t)channel].data() + at);

            processor.advanceInput (c.hop);
        }

        for (int channel = 0; channel < c.channels; ++channel)
            for (size_t i = (size_t)(c.frameLength + latency); i < total; ++i)
                ASSERT_NEAR (output[(size_t)channel][i], input[(size_t)channel][i - (size_t)latency], 1.0e-4)
                    << "frame " << c.frameLength << " channel " << channel << " sample " << i;
    }
}

TEST (SpectralFrameProcessor, OutputRingAddsAndFetchesBack)
{
    auto processor = preparedProcessor (2, 960, 240);

    // Nothing added since the positions were passed: 0 / 1e-30.
    processor.advanceOutput (960);
    float untouched[16] = {};
    processor.fetchOutput (1, 100, 16, untouched);

    for (float value : untouched)
        EXPECT_EQ (value, 0.0f);

    // Samples added through addToOutput come back unchanged, also where the
    // window sum is not 1.
    const auto samples = noise (300, 3u);
    processor.clearState (0.1f);
    // Fetching divides by the window sum, so adding has to allow for that sum for the samples to
    // come back at their own level.
    processor.addToOutput (1, 700, 300, samples.data()); // wraps past the ring's end
    std::vector<float> fetched (300);
    processor.fetchOutput (1, 700, 300, fetched.data());

    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR (fetched[i], samples[i], 1.0e-6f * (1.0f + std::abs (samples[i])));
}

TEST (SpectralFrameProcessor, SettledTailWindowSumNeverDecreases)
{
    auto processor = preparedProcessor (1, frameLength44k, hop44k);
    processor.clearState (0.1f);

    for (int block = 0; block < 3; ++block)
    {
        processor.synthesiseFrame (0);
        // The steps are 661, 678 and 695 samples, so the frames overlap unevenly and leave an
        // irregular window sum to settle.
        processor.advanceOutput (hop44k / 2 + 17 * block);
    }

    processor.settleTail (1.0f, 0);

    // Output is divided by this sum, so a dip along the tail would raise the level of the samples
    // there.
    for (int i = 1; i < frameLength44k; ++i)
        ASSERT_GE (processor.getWindowSum (i), processor.getWindowSum (i - 1)) << i;
}
