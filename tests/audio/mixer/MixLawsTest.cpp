/*
 * Checks the mixer's gain, pan, glide and limiter functions against worked values, then the output
 * stage that combines DC blocking, a 0.9 gain and the soft limiter. The output stage rewrites
 * channel buffers in place and returns the peaks of what it wrote. Its DC blocker memory belongs
 * to the caller and carries over from one call to the next, so a test either passes the same
 * blockers on to continue a stream or resets them to start afresh.
 */
#include "audio/mixer/MixLaws.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace qo::audio;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();

/** A small multichannel buffer whose channel pointers the output stage takes. */
struct TestBuffer
{
    TestBuffer (int channels, int samples, float value)
        : data (static_cast<std::size_t> (channels), std::vector<float> (static_cast<std::size_t> (samples), value))
    {
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    float* const* channels() { return pointers.data(); }
    int channelCount() const { return static_cast<int> (data.size()); }
    // Reads the first channel, so the buffer needs at least one.
    int sampleCount() const { return static_cast<int> (data.front().size()); }
    float& at (int channel, int sample)
    {
        return data[static_cast<std::size_t> (channel)][static_cast<std::size_t> (sample)];
    }

    std::vector<std::vector<float>> data;
    // These point into the storage of data, so they hold only while the channel vectors keep that
    // storage. A copied TestBuffer would still point at the original's samples.
    std::vector<float*> pointers;
};
} // namespace

TEST (MixLaws, LevelLawIsSilentAtOrBelowMinus96AndExponentialAbove)
{
    struct LevelCase
    {
        double decibels;
        float gain;
        float tolerance;
    };

    // The law jumps at its floor: -96 gives exactly 0, while -95.9 gives 10^(-95.9 / 20), about
    // 1.6e-5. Positive infinity and not-a-number also give silence, so a bad level can't turn into
    // an infinite gain.
    const LevelCase cases[] = {
        {-96.0, 0.0f, 0.0f},
        {-120.0, 0.0f, 0.0f},
        {-std::numeric_limits<double>::infinity(), 0.0f, 0.0f},
        {std::numeric_limits<double>::quiet_NaN(), 0.0f, 0.0f},
        {std::numeric_limits<double>::infinity(), 0.0f, 0.0f},
        {0.0, 1.0f, 0.0f},
        {12.0, 3.981f, 0.0005f},
        {-6.0206, 0.5f, 0.0001f},
        {-95.9, 1.6032e-5f, 1e-8f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.decibels);
        const auto gain = levelDecibelsToGain (c.decibels);

        // A tolerance of 0 asks for the exact value, which matters for silence and for unity gain.
        if (c.tolerance == 0.0f)
            EXPECT_EQ (gain, c.gain);
        else
            EXPECT_NEAR (gain, c.gain, c.tolerance);
    }
}

TEST (MixLaws, BalancePanScalesOnlyTheFarSide)
{
    struct PanCase
    {
        float gain, pan, left, right;
    };

    // The side panned towards keeps the full gain and the other shrinks in proportion: gain 2 with
    // pan 0.25 gives left 2 x (1 - 0.25) = 1.5 and right 2.
    const PanCase cases[] = {
        {1.0f, 1.0f, 0.0f, 1.0f},       {1.0f, -1.0f, 1.0f, 0.0f}, {0.5f, 0.0f, 0.5f, 0.5f},
        {2.0f, 0.25f, 1.5f, 2.0f},      {2.0f, -0.5f, 2.0f, 1.0f}, {1.0f, 3.0f, 0.0f, 1.0f}, // clamped to +1
        {1.0f, -7.0f, 1.0f, 0.0f},                                                           // clamped to -1
        {0.8f, notANumber, 0.8f, 0.8f}, // not a number counts as centre
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "gain " << c.gain << " pan " << c.pan);
        const auto gains = balancePanGains (c.gain, c.pan);
        EXPECT_FLOAT_EQ (gains.left, c.left);
        EXPECT_FLOAT_EQ (gains.right, c.right);
    }
}

TEST (MixLaws, MonoAndExtraOutputChannelsTakeTheUnpannedGain)
{
    // The last two arguments are the channel index and the channel count. A lone channel ignores
    // pan, since full right would otherwise mute it; with two or more, only channels 0 and 1 are
    // panned.
    EXPECT_FLOAT_EQ (balancePanChannelGain (0.7f, 1.0f, 0, 1), 0.7f);
    EXPECT_FLOAT_EQ (balancePanChannelGain (0.7f, 1.0f, 0, 2), 0.0f);
    EXPECT_FLOAT_EQ (balancePanChannelGain (0.7f, 1.0f, 1, 2), 0.7f);
    EXPECT_FLOAT_EQ (balancePanChannelGain (0.7f, -1.0f, 1, 4), 0.0f);
    EXPECT_FLOAT_EQ (balancePanChannelGain (0.7f, 1.0f, 2, 4), 0.7f);
    EXPECT_FLOAT_EQ (balancePanChannelGain (0.7f, -1.0f, 3, 4), 0.7f);
}

TEST (MixLaws, GainGlideHasA14MillisecondTimeConstant)
{
    // 48000 x 0.014 = 672 samples, the time constant in the exponent.
    EXPECT_NEAR (gainSmoothingCoefficient (48000.0), 1.0 - std::exp (-1.0 / 672.0), 1e-15);

    // After 14 ms of samples a step has covered 1 - 1/e of its way.
    const auto k = gainSmoothingCoefficient (44100.0);
    // Each step leaves (1 - k) of the distance, so 617 steps leave exp(-617 / 617.4), about 0.368,
    // and the value reaches about 0.632.
    auto current = 0.0;

    for (int i = 0; i < 617; ++i)
        current += (1.0 - current) * k;

    EXPECT_NEAR (current, 1.0 - std::exp (-617.0 / 617.4), 1e-3);

    const double noGlide[] = {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};

    // A coefficient of 1 covers the whole distance in one sample, so an unusable rate means an
    // immediate gain change and not a stuck or unstable glide.
    for (const auto rate : noGlide)
        EXPECT_EQ (gainSmoothingCoefficient (rate), 1.0) << rate;
}

TEST (MixLaws, SoftLimiterPassesUpTo09AndBendsTowards098)
{
    struct LimitCase
    {
        float input, output;
    };

    // Up to 0.9 the sample passes unchanged. 0.98 lies 0.08 beyond that and comes out as 0.9 +
    // 0.08 x tanh(1), about 0.961. Huge finite values settle at 0.98 with their sign kept, but
    // infinities become 0, not the ceiling.
    const LimitCase cases[] = {
        {0.0f, 0.0f},
        {0.5f, 0.5f},
        {-0.9f, -0.9f},
        {0.98f, 0.9f + 0.08f * std::tanh (1.0f)},
        {-0.98f, -(0.9f + 0.08f * std::tanh (1.0f))},
        {1000.0f, 0.98f},
        {-1.0e30f, -0.98f},
        {notANumber, 0.0f},
        {infinite, 0.0f},
        {-infinite, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_FLOAT_EQ (softLimitOutputSample (c.input), c.output);
    }
}

TEST (MixLaws, AnImpulseLeavesTheOutputStageAs09)
{
    TestBuffer buffer (2, 4, 0.0f);
    buffer.at (0, 0) = 1.0f;
    buffer.at (1, 0) = -1.0f;
    OutputStageDcBlockers blockers{};

    // With empty blocker memory the first sample passes the DC blocker unchanged, so 1 x 0.9 lands
    // exactly where the limiter begins to bend. Peaks are magnitudes, hence a positive 0.9 on the
    // right.
    const auto peaks = applyOutputStage (buffer.channels(), buffer.channelCount(), buffer.sampleCount(), blockers);

    EXPECT_FLOAT_EQ (buffer.at (0, 0), 0.9f);
    EXPECT_FLOAT_EQ (buffer.at (1, 0), -0.9f);
    // The blocker's answer to the impulse's end: -(1 - 0.995) x 0.9.
    EXPECT_NEAR (buffer.at (0, 1), -0.0045f, 1e-6f);
    EXPECT_FLOAT_EQ (peaks.left, 0.9f);
    EXPECT_FLOAT_EQ (peaks.right, 0.9f);
}

TEST (MixLaws, OutputNeverExceeds098AndNonFiniteSamplesBecomeZero)
{
    // 18 channels take the test past the 16 that have DC blockers, so the limits are checked with
    // and without blocking.
    TestBuffer buffer (18, 8, 0.0f);
    const float inputs[] = {5.0f, -5.0f, notANumber, infinite, -infinite, 1.0e38f, -1.0e38f, 0.3f};

    for (int channel = 0; channel < buffer.channelCount(); ++channel)
        for (int i = 0; i < buffer.sampleCount(); ++i)
            buffer.at (channel, i) = inputs[(i + channel) % 8];

    OutputStageDcBlockers blockers{};
    applyOutputStage (buffer.channels(), buffer.channelCount(), buffer.sampleCount(), blockers);

    for (int channel = 0; channel < buffer.channelCount(); ++channel)
    {
        for (int i = 0; i < buffer.sampleCount(); ++i)
        {
            SCOPED_TRACE (testing::Message() << "channel " << channel << " sample " << i);
            const auto v = buffer.at (channel, i);
            EXPECT_TRUE (std::isfinite (v));
            EXPECT_LE (std::abs (v), outputStageCeiling);

            // Only non-finite inputs must become exactly 0; the finite ones need only stay within
            // the ceiling.
            if (! std::isfinite (inputs[(i + channel) % 8]))
            {
                EXPECT_EQ (v, 0.0f);
            }
        }
    }
}

TEST (MixLaws, ANonFiniteSampleDoesNotSilenceTheChannelAfterIt)
{
    TestBuffer buffer (1, 3, 0.0f);
    buffer.at (0, 0) = notANumber;
    buffer.at (0, 1) = 0.5f;
    OutputStageDcBlockers blockers{};

    applyOutputStage (buffer.channels(), 1, 3, blockers);
    EXPECT_EQ (buffer.at (0, 0), 0.0f);
    // The bad sample empties the blocker memory, so 0.5 is treated as a first sample: 0.5 x 0.9 =
    // 0.45.
    EXPECT_FLOAT_EQ (buffer.at (0, 1), 0.45f);

    TestBuffer next (1, 2, 0.0f);
    next.at (0, 0) = 0.5f;
    next.at (0, 1) = infinite;
    applyOutputStage (next.channels(), 1, 2, blockers);

    // The infinity ended the previous call, so this shows the reset surviving into the next one:
    // 0.2 x 0.9 = 0.18. Had the infinity been remembered, it would spoil this sample as well.
    TestBuffer after (1, 1, 0.2f);
    applyOutputStage (after.channels(), 1, 1, blockers);
    EXPECT_FLOAT_EQ (after.at (0, 0), 0.18f);
}

TEST (MixLaws, DcDecaysOnTheFirst16ChannelsOnly)
{
    TestBuffer buffer (17, 2000, 0.5f);
    OutputStageDcBlockers blockers{};

    applyOutputStage (buffer.channels(), buffer.channelCount(), buffer.sampleCount(), blockers);

    for (int channel = 0; channel < outputStageDcBlockedChannels; ++channel)
    {
        EXPECT_FLOAT_EQ (buffer.at (channel, 0), 0.45f) << channel;
        // A constant input shrinks by 0.995 per sample, and 0.45 x 0.995^1999 is about 0.00002.
        EXPECT_LT (std::abs (buffer.at (channel, 1999)), 0.001f) << channel;
    }

    // Channel 16 has no blocker, so its constant level gets the 0.9 gain and does not decay.
    EXPECT_FLOAT_EQ (buffer.at (16, 0), 0.45f);
    EXPECT_FLOAT_EQ (buffer.at (16, 1999), 0.45f);

    // Without the reset, the remembered 0.5 would cancel this equal input and leave almost 0.
    resetDcBlockers (blockers);
    TestBuffer again (1, 1, 0.5f);
    applyOutputStage (again.channels(), 1, 1, blockers);
    EXPECT_FLOAT_EQ (again.at (0, 0), 0.45f);
}

TEST (MixLaws, OutputPeaksComeFromChannels0And1AndAMonoOutputFeedsBoth)
{
    TestBuffer stereo (3, 2, 0.0f);
    stereo.at (0, 1) = 0.2f;
    stereo.at (1, 0) = -0.5f;
    // The loudest channel is deliberately outside the first two; its 0.72 must not show up in
    // either peak.
    stereo.at (2, 0) = 0.8f;
    OutputStageDcBlockers blockers{};

    const auto stereoPeaks = applyOutputStage (stereo.channels(), 3, 2, blockers);
    EXPECT_FLOAT_EQ (stereoPeaks.left, 0.18f);
    EXPECT_FLOAT_EQ (stereoPeaks.right, 0.45f);

    TestBuffer mono (1, 1, -0.4f);
    // The blockers still remember channel 0 of the stereo buffer, which would shift the mono
    // result away from 0.4 x 0.9.
    resetDcBlockers (blockers);
    const auto monoPeaks = applyOutputStage (mono.channels(), 1, 1, blockers);
    EXPECT_FLOAT_EQ (monoPeaks.left, 0.36f);
    EXPECT_FLOAT_EQ (monoPeaks.right, 0.36f);

    // No samples, or a null channel array, give zero peaks.
    const auto nothing = applyOutputStage (mono.channels(), 1, 0, blockers);
    EXPECT_EQ (nothing.left, 0.0f);
    EXPECT_EQ (nothing.right, 0.0f);
    EXPECT_EQ (applyOutputStage (nullptr, 2, 16, blockers).left, 0.0f);
}

TEST (MixLaws, EverySampleLeavesAsTheStagesFormulaTakenOneSampleAtATimeGivesIt)
{
    // Three channels over two blocks: the blocked pair with a bad sample in one of them at a
    // time (the other carries on undisturbed), a pair that overflows the blocker, peaks beyond
    // the limiter's knee; the third channel likewise.
    constexpr int channels = 3;
    constexpr int samples = 300;
    std::vector<std::vector<float>> blocks;

    for (int block = 0; block < 2; ++block)
    {
        TestBuffer input (channels, samples, 0.0f);

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < samples; ++i)
                input.at (channel, i) =
                    1.3f * std::sin (0.05f * static_cast<float> (i + block * samples) + static_cast<float> (channel));

        // The bad sample moves from 40 to 41 in the second block, so it meets channel 0 at another
        // position.
        input.at (0, 40 + block) = notANumber;
        input.at (1, 170) = infinite;
        input.at (0, 230) = 3.0e38f;
        // Both inputs are finite, but -3e38 - 3e38 exceeds the float range, so the blocker's
        // result is infinite and has to reset the memory just as a bad input does.
        input.at (0, 231) = -3.0e38f;
        input.at (2, 7) = -infinite;
        // Blocks are stored flat, three channels per block, so channel c of block b is at b x 3 +
        // c.
        blocks.insert (blocks.end(), input.data.begin(), input.data.end());
    }

    // The stage as documented, one sample at a time: y = x - x1 + 0.995 y1 (a result that is not
    // finite resets the memory and leaves as 0), then x 0.9 through the soft limiter.
    std::vector<DcBlockerState> memory (channels);
    // Each call advances that channel's memory, so it must run exactly once per sample, in stream
    // order. The memory lives outside the block loop to match the blockers, which are not reset
    // between blocks either.
    const auto expected = [&memory] (int channel, float input)
    {
        auto& state = memory[static_cast<std::size_t> (channel)];
        const auto output = input - state.previousInput + 0.995f * state.previousOutput;

        if (! std::isfinite (input) || ! std::isfinite (output))
        {
            state = {};
            return 0.0f;
        }

        state = {input, output};
        return softLimitOutputSample (output * 0.9f);
    };

    OutputStageDcBlockers blockers{};

    for (int block = 0; block < 2; ++block)
    {
        TestBuffer buffer (channels, samples, 0.0f);

        for (int channel = 0; channel < channels; ++channel)
            buffer.data[static_cast<std::size_t> (channel)] =
                blocks[static_cast<std::size_t> (block * channels + channel)];

        const auto peaks = applyOutputStage (buffer.channels(), channels, samples, blockers);
        std::vector<float> channelPeaks (channels, 0.0f);

        for (int channel = 0; channel < channels; ++channel)
        {
            for (int i = 0; i < samples; ++i)
            {
                const auto wanted = expected (
                    channel,
                    blocks[static_cast<std::size_t> (block * channels + channel)][static_cast<std::size_t> (i)]);
                // The comparison is exact, so a change in the stage's order of float operations
                // can fail here even if the difference is inaudible.
                ASSERT_EQ (buffer.at (channel, i), wanted)
                    << "block " << block << " channel " << channel << " sample " << i;
                channelPeaks[static_cast<std::size_t> (channel)] =
                    std::max (channelPeaks[static_cast<std::size_t> (channel)], std::abs (wanted));
            }
        }

        EXPECT_EQ (peaks.left, channelPeaks[0]);
        EXPECT_EQ (peaks.right, channelPeaks[1]);
        // Guards the test itself: if the peaks stayed at or below 0.9, the limiter's curved part
        // would go unchecked on this channel.
        EXPECT_GT (peaks.left, 0.9f) << "some samples bend through the limiter";
    }
}

TEST (MixLaws, OutputStageDoesNotAllocate)
{
    TestBuffer buffer (2, 512, 0.25f);
    OutputStageDcBlockers blockers{};

    // Opened after the buffer is built, because its vectors allocate.
    qo::test::ScopedRealtimeThread rendering;
    applyOutputStage (buffer.channels(), buffer.channelCount(), buffer.sampleCount(), blockers);
    EXPECT_GT (levelDecibelsToGain (-3.0), 0.0f);
    EXPECT_EQ (balancePanGains (1.0f, 1.0f).left, 0.0f);
}
