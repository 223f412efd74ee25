/*
 * Checks a time stretcher by feeding it synthetic signals and measuring pitch, level, timing and
 * continuity in what comes out. Most tests go through one helper, which builds a fresh stretcher
 * for each call, so no state passes from one stretch to the next. The last two tests hold a
 * stretcher themselves, because they depend on its reported delays or on what earlier calls left
 * in it. Limits are mostly tolerances; exact comparison is kept for silence, repeatability and
 * pass-through.
 */
#include "audio/sample/TimeStretchEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qo::audio;

namespace
{
constexpr double timeStretchEnginePi = 3.14159265358979323846;
constexpr double sampleRate = 44100.0;
constexpr int frameLength = 5292;
// A quarter of frameLength, so successive frames overlap by three quarters; at 44100 Hz the two
// are 30 ms and 120 ms.
constexpr int hop = 1323;

struct Signal
{
    std::vector<std::vector<float>> channels;

    Signal (int channelCount, size_t frames)
        : channels ((size_t)channelCount, std::vector<float> (frames, 0.0f))
    {
    }

    // The pointers refer to this object's own storage, so they hold only while the Signal lives
    // and its channels are not resized.
    std::vector<const float*> inputs() const
    {
        std::vector<const float*> pointers;

        for (const auto& channel : channels)
            pointers.push_back (channel.data());

        return pointers;
    }

    std::vector<float*> outputs()
    {
        std::vector<float*> pointers;

        for (auto& channel : channels)
            pointers.push_back (channel.data());

        return pointers;
    }

    // Reads the first channel, so the Signal needs at least one; the other channels are taken to
    // be equally long.
    int frames() const { return (int)channels.front().size(); }
};

Signal sine (int channelCount, double seconds, double frequency, float amplitude)
{
    Signal signal (channelCount, (size_t)(seconds * sampleRate));

    // Each channel starts 0.3 radians after the one before, so channels differ unless a test makes
    // them equal.
    for (size_t c = 0; c < signal.channels.size(); ++c)
        for (size_t i = 0; i < signal.channels[c].size(); ++i)
            signal.channels[c][i] =
                amplitude *
                (float)std::sin (2.0 * timeStretchEnginePi * frequency * (double)i / sampleRate + 0.3 * (double)c);

    return signal;
}

Signal stretched (const Signal& input, int outputFrames, bool* accepted = nullptr)
{
    TimeStretcher stretcher;
    stretcher.prepare ((int)input.channels.size(), frameLength, hop);
    Signal output ((int)input.channels.size(), (size_t)outputFrames);
    // The pointer vectors are temporaries that live until the end of this full expression, which
    // covers the whole call.
    const bool ok =
        stretcher.stretchToLength (input.inputs().data(), input.frames(), output.outputs().data(), outputFrames);

    if (accepted != nullptr)
        *accepted = ok;

    return output;
}

// Frequency of the strongest Hann-windowed DFT component between low and high Hz, in 0.1 Hz steps.
double timeStretchEnginePeakFrequency (const std::vector<float>& samples, size_t start, size_t count, double low,
                                       double high)
{
    double bestFrequency = low;
    // Below any real power, so the first candidate is taken even for silence; later ones must be
    // strictly stronger, so a tie keeps the lower frequency.
    double bestPower = -1.0;

    for (double frequency = low; frequency <= high; frequency += 0.1)
    {
        double re = 0.0, im = 0.0;

        for (size_t i = 0; i < count; ++i)
        {
            // Fades both ends of the excerpt to reduce leakage, since the tone rarely fits a whole
            // number of periods into count samples.
            const double window = 0.5 - 0.5 * std::cos (2.0 * timeStretchEnginePi * (double)i / (double)count);
            const double phase = 2.0 * timeStretchEnginePi * frequency * (double)i / sampleRate;
            re += window * samples[start + i] * std::cos (phase);
            im -= window * samples[start + i] * std::sin (phase);
        }

        if (re * re + im * im > bestPower)
        {
            bestPower = re * re + im * im;
            bestFrequency = frequency;
        }
    }

    return bestFrequency;
}

// A steady sine of amplitude a gives about a / sqrt(2), so 0.5 reads as roughly 0.354. The range
// must be non-empty and lie within samples.
double rms (const std::vector<float>& samples, size_t start, size_t count)
{
    double sum = 0.0;

    for (size_t i = start; i < start + count; ++i)
        sum += (double)samples[i] * samples[i];

    return std::sqrt (sum / (double)count);
}
} // namespace

TEST (TimeStretchEngine, StretchedSineKeepsItsPitchAndLevel)
{
    struct Case
    {
        double factor;
    };

    const Case cases[] = {{1.5}, {0.75}, {3.0}};
    const auto input = sine (1, 2.0, 440.0, 0.5f);

    for (const auto& c : cases)
    {
        // From 88200 input frames the targets are 132300, 66150 and 264600.
        const int target = (int)std::lround (input.frames() * c.factor);
        bool accepted = false;
        const auto output = stretched (input, target, &accepted);
        ASSERT_TRUE (accepted) << c.factor;

        // A window well inside the output, away from both ends.
        const auto& samples = output.channels[0];
        const size_t count = (size_t)(0.5 * sampleRate);
        // For factor 1.5 this is (132300 - 22050) / 2 = 55125, leaving equal margins on both
        // sides.
        const size_t start = (samples.size() - count) / 2;

        // The tolerance is one percent. Plain resampling by 1.5 would lower the tone to about 293
        // Hz, outside the searched band.
        EXPECT_NEAR (timeStretchEnginePeakFrequency (samples, start, count, 420.0, 460.0), 440.0, 4.4) << c.factor;
        EXPECT_NEAR (rms (samples, start, count), 0.5 / std::sqrt (2.0), 0.05) << c.factor;
    }
}

TEST (TimeStretchEngine, SameLengthStretchRunsTheProcessAndStaysAligned)
{
    // No shortcut at ratio 1: the full process runs, and priming and draining
    // keep the output in time with the input from its first to its last sample.
    const auto input = sine (1, 2.0, 440.0, 0.5f);
    const auto output = stretched (input, input.frames());
    const auto& x = input.channels[0];
    const auto& y = output.channels[0];

    // Error energy relative to input energy over [start, end). A delay of a single sample at 440
    // Hz already gives about -24 dB, so even the looser -30 dB limit at the ends catches it.
    auto errorDecibels = [&] (size_t start, size_t end)
    {
        double error = 0.0, power = 0.0;

        for (size_t i = start; i < end; ++i)
        {
            error += (double)(y[i] - x[i]) * (y[i] - x[i]);
            power += (double)x[i] * x[i];
        }

        return 10.0 * std::log10 (error / power);
    };

    // An exact copy would pass the error limits too, so this is what shows that processing took
    // place.
    EXPECT_NE (y, x);
    EXPECT_LT (errorDecibels (0, 5000), -30.0);
    EXPECT_LT (errorDecibels (5000, x.size() - 5000), -80.0);
    EXPECT_LT (errorDecibels (x.size() - 5000, x.size()), -30.0);
}

TEST (TimeStretchEngine, TransientsLandAtTheirStretchedTimeAndStaySharp)
{
    // Four short decaying bursts, half a second apart, in silence.
    Signal input (1, 88200);

    for (int burst = 0; burst < 4; ++burst)
        for (int j = 0; j < 200; ++j)
            input.channels[0][(size_t)(11025 + 22050 * burst + j)] = (float)(std::exp (-j / 40.0) * std::sin (j * 0.9));

    for (const double factor : {1.5, 0.75})
    {
        const auto output = stretched (input, (int)(88200 * factor));
        const auto& y = output.channels[0];

        for (int burst = 0; burst < 4; ++burst)
        {
            // The first burst moves from 11025 to 16537 at factor 1.5 and to 8268 at 0.75.
            // Stretched bursts lie at least 16537 samples apart, so a search 6000 either way stays
            // inside the output and meets no neighbour.
            const auto expected = (int)((11025 + 22050 * burst) * factor);
            int loudest = expected - 6000;

            for (int i = expected - 6000; i < expected + 6000; ++i)
                if (std::abs (y[(size_t)i]) > std::abs (y[(size_t)loudest]))
                    loudest = i;

            // Within a millisecond of where the time map puts it, and not smeared flat.
            EXPECT_NEAR (loudest, expected, 44) << factor << " burst " << burst;
            // The input bursts peak at about 0.93, so roughly two thirds of that height must
            // survive.
            EXPECT_GT (std::abs (y[(size_t)loudest]), 0.6f) << factor << " burst " << burst;
        }
    }
}

TEST (TimeStretchEngine, OutputHasNoClicksOrDropouts)
{
    // A sine stretched by 1.5 stays a sine: no sample jumps further than the
    // sine's own largest step, and the level never collapses mid-stream.
    const auto input = sine (1, 2.0, 440.0, 0.5f);
    const auto output = stretched (input, (int)(input.frames() * 3 / 2));
    const auto& samples = output.channels[0];
    // Amplitude times phase advance per sample: 0.5 * 0.0627, or about 0.031, which puts the limit
    // below near 0.039.
    const double largestStep = 0.5 * 2.0 * timeStretchEnginePi * 440.0 / sampleRate;

    for (size_t i = (size_t)frameLength; i + (size_t)frameLength < samples.size(); ++i)
        ASSERT_LT (std::abs (samples[i] - samples[i - 1]), 1.25 * largestStep) << i;

    // Each block of 2000 samples spans about 20 periods, so its level should sit near 0.354
    // wherever it starts; a dropout pulls it under 0.3.
    for (size_t start = (size_t)frameLength; start + 2000 < samples.size() - (size_t)frameLength; start += 2000)
        ASSERT_GT (rms (samples, start, 2000), 0.3) << start;
}

TEST (TimeStretchEngine, IdenticalChannelsStayIdentical)
{
    auto input = sine (2, 1.0, 300.0, 0.4f);
    // Needed because sine gives the second channel a different phase.
    input.channels[1] = input.channels[0];
    const auto output = stretched (input, (int)(input.frames() * 1.3));

    float largestDifference = 0.0f;

    for (size_t i = 0; i < output.channels[0].size(); ++i)
        largestDifference = std::max (largestDifference, std::abs (output.channels[0][i] - output.channels[1][i]));

    EXPECT_LT (largestDifference, 1.0e-3f);
}

TEST (TimeStretchEngine, StretchesUpToTwiceAreRepeatableBeyondAreRandomised)
{
    const auto input = sine (1, 1.0, 523.0, 0.4f);

    const auto first = stretched (input, input.frames() * 3 / 2);
    const auto second = stretched (input, input.frames() * 3 / 2);
    // Exact equality works because both calls start from a newly prepared stretcher.
    EXPECT_EQ (first.channels, second.channels);

    const auto thriceA = stretched (input, input.frames() * 3);
    const auto thriceB = stretched (input, input.frames() * 3);
    EXPECT_NE (thriceA.channels, thriceB.channels);
}

TEST (TimeStretchEngine, InputShorterThanThePrimeIsRefusedWithSilence)
{
    TimeStretcher stretcher;
    stretcher.prepare (1, frameLength, hop);
    // Read after prepare; the cases treat this sum as the shortest input accepted at equal
    // lengths, and one frame less must be refused.
    const int primeAtRatioOne = stretcher.outputDelay() + stretcher.inputDelay();

    struct Case
    {
        int inputFrames;
        int outputFrames;
        bool accepted;
    };

    // One stretcher serves all the cases in order, so an accepted stretch must also work straight
    // after a refused one.
    const Case cases[] = {
        {primeAtRatioOne - 1, primeAtRatioOne - 1, false},
        {primeAtRatioOne, primeAtRatioOne, true},
        {10000, 1, false}, // compressing to one frame needs far more input
        {20000, 8000, true},
    };

    for (const auto& c : cases)
    {
        auto input = sine (1, 1.0, 200.0, 0.5f);
        input.channels[0].resize ((size_t)c.inputFrames);
        Signal output (1, (size_t)c.outputFrames);
        // A value the signal cannot reach, so zeros afterwards prove that a refusal clears the
        // output instead of leaving it untouched.
        std::fill (output.channels[0].begin(), output.channels[0].end(), 9.0f);

        EXPECT_EQ (
            stretcher.stretchToLength (input.inputs().data(), c.inputFrames, output.outputs().data(), c.outputFrames),
            c.accepted)
            << c.inputFrames << " -> " << c.outputFrames;

        if (! c.accepted)
        {
            for (float sample : output.channels[0])
                ASSERT_EQ (sample, 0.0f);
        }
    }
}

TEST (TimeStretchEngine, LongDigitalSilencePassesThroughCyclically)
{
    TimeStretcher stretcher;
    stretcher.prepare (1, frameLength, hop);

    // Quiet enough to count as digital silence (energy below 1e-15), but not zero.
    std::vector<float> quiet (100);

    // Values reach 6e-10, and the energy of the 100 samples is about 1.3e-17. The pattern repeats
    // every 7 samples, which does not divide 100, so wrapping at the block end is distinguishable
    // from carrying the pattern on.
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = 1.0e-10f * (float)(i % 7);

    const float* input[] = {quiet.data()};
    std::vector<float> scratch ((size_t)(2 * frameLength));
    float* scratchOutput[] = {scratch.data()};

    // Earlier silent calls bring the count of silent input to 2 x frameLength.
    for (int call = 0; call < (2 * frameLength + 99) / 100; ++call)
        stretcher.stretchBlock (input, 100, scratchOutput, 100);

    // The loop above made 106 calls, or 10600 samples, just past the 10584 needed. The filler 5.0
    // exposes any sample left unwritten.
    std::vector<float> output (250, 5.0f);
    float* outputs[] = {output.data()};
    stretcher.stretchBlock (input, 100, outputs, 250);

    // The 100 input samples repeat to fill 250: output 100 is quiet[0], which is 0, where a
    // continued pattern would give 2e-10, and output 249 is quiet[49].
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], quiet[i % quiet.size()]) << i;
}
