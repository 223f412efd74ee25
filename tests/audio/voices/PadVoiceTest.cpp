#include "audio/voices/PadVoice.h"

#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <random>

#include <bit>
#include <cmath>
#include <functional>
#include <memory>

namespace qo::audio
{
namespace
{
    using Buffer = juce::AudioBuffer<float>;

    /** Sample i of every channel holds `scale` x i (+ `offset` x channel). */
    std::shared_ptr<const Buffer> staircase (int frames, int channels = 1, float scale = 1.0f, float offset = 0.0f)
    {
        auto buffer = std::make_shared<Buffer> (channels, frames);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer->setSample (c, i, scale * static_cast<float> (i) + offset * static_cast<float> (c));

        return buffer;
    }

    std::shared_ptr<const Buffer> constant (int frames, float left, float right)
    {
        auto buffer = std::make_shared<Buffer> (2, frames);

        for (int i = 0; i < frames; ++i)
        {
            buffer->setSample (0, i, left);
            buffer->setSample (1, i, right);
        }

        return buffer;
    }

    PadVoiceStart oneShot (std::shared_ptr<const Buffer> sample, int first = 0, int length = -1)
    {
        PadVoiceStart start;
        start.padId = "pad-track-1-1";
        start.globalPadIndex = 0;
        start.sourceSampleRate = 48000.0;
        start.outputSampleRate = 48000.0;
        start.firstFrame = first;
        start.lengthFrames = length < 0 ? sample->getNumSamples() - first : length;
        start.regionStartNormalized = static_cast<double> (first) / sample->getNumSamples();
        start.regionEndNormalized = static_cast<double> (first + start.lengthFrames) / sample->getNumSamples();
        start.sample = std::move (sample);
        return start;
    }

    /** Renders `frames` output frames from a started voice, in real-time conditions. */
    Buffer renderVoice (PadVoice& voice, int frames, int channels = 2, int segment = 64)
    {
        Buffer out (channels, frames);
        out.clear();
        float left = 0.0f, right = 0.0f;
        const EngineChannelMix mix;

        test::ScopedRealtimeThread rendering;

        for (int from = 0; from < frames; from += segment)
            voice.render (out, from, std::min (segment, frames - from), mix, false, left, right);

        return out;
    }

    PadVoice startedVoice (const PadVoiceStart& start)
    {
        PadVoice voice;
        EXPECT_TRUE (voice.start (start));
        return voice;
    }
} // namespace

TEST (PadVoiceTest, AStaircaseRegionPlaysExactlyItsFramesThenTheVoiceEnds)
{
    auto voice = startedVoice (oneShot (staircase (100), 10, 20));
    const auto out = renderVoice (voice, 40);

    for (int i = 0; i < 40; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_FLOAT_EQ (out.getSample (c, i), i < 20 ? static_cast<float> (10 + i) : 0.0f) << i;

    EXPECT_FALSE (voice.active);
}

TEST (PadVoiceTest, PlainAndFullRenderGiveBitIdenticalSamplesForADefaultOneShot)
{
    auto start = oneShot (staircase (3000, 2, 0.001f, 0.5f));
    start.pitchRatio = 1.37;
    start.pan = -30;
    start.gain = 0.8f;

    auto plain = startedVoice (start);
    auto full = startedVoice (start);
    ASSERT_TRUE (plain.canRenderPlain());

    Buffer a (2, 2500), b (2, 2500);
    a.clear();
    b.clear();
    float pl = 0, pr = 0, fl = 0, fr = 0;
    EngineChannelMix mix;
    mix.pan = 0.25f;
    mix.gain = 0.7f;

    {
        test::ScopedRealtimeThread rendering;

        for (int from = 0; from < 2500; from += 128)
        {
            plain.renderPlain (a, from, std::min (128, 2500 - from), mix, false, pl, pr);
            full.render (b, from, std::min (128, 2500 - from), mix, false, fl, fr);
        }
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2500; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << " " << i;

    EXPECT_EQ (pl, fl);
    EXPECT_EQ (pr, fr);
    EXPECT_EQ (plain.active, full.active);
    EXPECT_FALSE (plain.active);
}

// The plain path reads positions and source rows a block at a time; the full path, one frame at
// a time, is the reference on random noise, rates, channel layouts, modes and block sizes.
TEST (PadVoiceTest, PlainRenderMatchesTheFullRenderBitForBitOnRandomVoices)
{
    std::mt19937 random (11);
    const auto below = [&random] (int limit)
    { return static_cast<int> (random() % static_cast<std::uint32_t> (limit)); };
    const domain::SampleChannelMode modes[] = {domain::SampleChannelMode::stereo, domain::SampleChannelMode::mono,
                                               domain::SampleChannelMode::monoLeft,
                                               domain::SampleChannelMode::monoRight};
    const double ratios[] = {1.0, 1.0, 0.5, 1.4983070768766815, 3.0, 0.0, -0.75};

    for (int trial = 0; trial < 120; ++trial)
    {
        SCOPED_TRACE ("trial " + std::to_string (trial));
        const auto sourceChannels = 1 + below (2);
        auto source = std::make_shared<Buffer> (sourceChannels, 600 + below (400));

        for (int c = 0; c < sourceChannels; ++c)
            for (int i = 0; i < source->getNumSamples(); ++i)
                source->setSample (c, i, static_cast<float> (below (20001) - 10000) / 9000.0f);

        auto start = oneShot (source, below (200), below (3) == 0 ? -1 : 1 + below (500));
        start.pitchRatio = ratios[below (7)];
        start.outputSampleRate = below (2) == 0 ? 44100.0 : 48000.0;
        start.channelMode = modes[below (4)];
        start.reverse = below (2) == 0;
        start.pan = below (201) - 100;
        start.gain = static_cast<float> (below (101)) / 100.0f;

        auto plain = startedVoice (start);
        auto full = startedVoice (start);
        ASSERT_TRUE (plain.canRenderPlain());

        const auto channels = 1 + below (3);
        Buffer a (channels, 1500), b (channels, 1500);
        a.clear();
        b.clear();
        float pl = 0, pr = 0, fl = 0, fr = 0;
        EngineChannelMix mix;
        mix.pan = static_cast<float> (below (201) - 100) / 100.0f;
        mix.gain = static_cast<float> (below (101)) / 80.0f;
        const auto block = 1 + below (300);

        {
            test::ScopedRealtimeThread rendering;

            for (int from = 0; from < 1500; from += block)
            {
                plain.renderPlain (a, from, std::min (block, 1500 - from), mix, false, pl, pr);
                full.render (b, from, std::min (block, 1500 - from), mix, false, fl, fr);
            }
        }

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 1500; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << " " << i;

        EXPECT_EQ (pl, fl);
        EXPECT_EQ (pr, fr);
        EXPECT_EQ (plain.active, full.active);
        EXPECT_EQ (plain.position, full.position);
        EXPECT_EQ (plain.envelopeTime, full.envelopeTime);
    }
}

TEST (PadVoiceTest, PitchAndRateRatiosSetTheIncrement)
{
    struct Case
    {
        double source;
        double output;
        double pitch;
        double increment;
        int effectiveNote;
    };

    const Case cases[] = {
        {48000.0, 48000.0, 2.0, 2.0, 72},
        {48000.0, 44100.0, 1.0, 48000.0 / 44100.0, 60},
        {44100.0, 44100.0, 0.5, 0.5, 48},
        {44100.0, 44100.0, 0.0, 0.0, 0},
    };

    for (const auto& c : cases)
    {
        auto start = oneShot (staircase (100));
        start.sourceSampleRate = c.source;
        start.outputSampleRate = c.output;
        start.pitchRatio = c.pitch;
        const auto voice = startedVoice (start);
        EXPECT_DOUBLE_EQ (voice.increment, c.increment);
        EXPECT_EQ (voice.effectiveNote, c.effectiveNote);
        EXPECT_GE (voice.pitchRatio, 0.001);
    }

    // An octave up reads every second frame of the staircase.
    auto start = oneShot (staircase (100));
    start.pitchRatio = 2.0;
    auto voice = startedVoice (start);
    const auto out = renderVoice (voice, 60);

    for (int i = 0; i < 50; ++i)
        EXPECT_FLOAT_EQ (out.getSample (0, i), static_cast<float> (2 * i)) << i;

    EXPECT_FLOAT_EQ (out.getSample (0, 50), 0.0f);
}

TEST (PadVoiceTest, AnOctaveUpSineHasTwiceTheZeroCrossings)
{
    auto sine = std::make_shared<Buffer> (1, 48000);

    for (int i = 0; i < 48000; ++i)
        sine->setSample (0, i,
                         static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * i / 48000.0)));

    const auto crossings = [] (const Buffer& out, int frames)
    {
        int count = 0;

        for (int i = 1; i < frames; ++i)
            if ((out.getSample (0, i - 1) < 0.0f) != (out.getSample (0, i) < 0.0f))
                ++count;

        return count;
    };

    auto normal = startedVoice (oneShot (sine));
    auto start = oneShot (sine);
    start.pitchRatio = 2.0;
    auto octave = startedVoice (start);

    EXPECT_NEAR (crossings (renderVoice (normal, 12000), 12000), 50, 1);
    EXPECT_NEAR (crossings (renderVoice (octave, 12000), 12000), 100, 1);
}

TEST (PadVoiceTest, StartRefusesAnEmptySampleOrARateOfZero)
{
    PadVoice voice;
    auto start = oneShot (staircase (10));
    start.sourceSampleRate = 0.0;
    EXPECT_FALSE (voice.start (start));

    start = oneShot (staircase (10));
    start.outputSampleRate = 0.0;
    EXPECT_FALSE (voice.start (start));

    start.outputSampleRate = 48000.0;
    start.sample = nullptr;
    EXPECT_FALSE (voice.start (start));
    EXPECT_FALSE (voice.active);
    EXPECT_EQ (voice.sample, nullptr);
}

TEST (PadVoiceTest, ReversePlaysTheRegionBackwards)
{
    auto start = oneShot (staircase (100), 10, 20);
    start.reverse = true;
    auto voice = startedVoice (start);
    const auto out = renderVoice (voice, 20);

    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ (out.getSample (0, i), static_cast<float> (29 - i)) << i;
}

TEST (PadVoiceTest, ChannelModesAndPan)
{
    struct Case
    {
        domain::SampleChannelMode mode;
        bool monoSample;
        int pan;
        float left;
        float right;
    };

    const Case cases[] = {
        {domain::SampleChannelMode::stereo, false, 0, 0.5f, 0.25f},
        {domain::SampleChannelMode::monoLeft, false, 0, 0.5f * 0.70710677f, 0.5f * 0.70710677f},
        {domain::SampleChannelMode::monoRight, false, 0, 0.25f * 0.70710677f, 0.25f * 0.70710677f},
        {domain::SampleChannelMode::mono, false, 0, 0.375f, 0.375f},
        {domain::SampleChannelMode::monoLeft, true, 0, 0.5f, 0.5f},
        {domain::SampleChannelMode::stereo, false, 50, 0.25f, 0.25f},
        {domain::SampleChannelMode::stereo, false, -50, 0.5f, 0.125f},
    };

    for (const auto& c : cases)
    {
        auto sample = constant (50, 0.5f, 0.25f);

        if (c.monoSample)
        {
            auto mono = std::make_shared<Buffer> (1, 50);
            juce::FloatVectorOperations::fill (mono->getWritePointer (0), 0.5f, 50);
            sample = mono;
        }

        auto start = oneShot (sample);
        start.channelMode = c.mode;
        start.pan = c.pan;
        auto voice = startedVoice (start);
        const auto out = renderVoice (voice, 10);
        EXPECT_FLOAT_EQ (out.getSample (0, 5), c.left) << static_cast<int> (c.mode) << " pan " << c.pan;
        EXPECT_FLOAT_EQ (out.getSample (1, 5), c.right) << static_cast<int> (c.mode) << " pan " << c.pan;
    }
}

TEST (PadVoiceTest, AOneShotReleaseFadesLinearlyOverTheLastTenthOfTheRegion)
{
    auto start = oneShot (constant (1000, 1.0f, 1.0f));
    start.envelope.releaseFraction = 0.1;
    auto voice = startedVoice (start);
    EXPECT_EQ (voice.releaseFrames, 100);

    const auto out = renderVoice (voice, 1000);

    EXPECT_FLOAT_EQ (out.getSample (0, 899), 1.0f);

    for (int w = 900; w < 1000; ++w)
        EXPECT_FLOAT_EQ (out.getSample (0, w), 1.0f - static_cast<float> (w - 900) / 100.0f) << w;
}

TEST (PadVoiceTest, AGateReleasedDuringItsAttackFadesFromTheLevelReached)
{
    auto start = oneShot (constant (1000, 1.0f, 1.0f));
    start.envelope = {0.5, 1.0, 0.0, 1.0, 0.1};
    auto voice = startedVoice (start);
    ASSERT_EQ (voice.attackFrames, 500);

    renderVoice (voice, 100);
    voice.release();
    EXPECT_TRUE (voice.releaseFading);
    EXPECT_FLOAT_EQ (voice.releaseFadeStartGain, 0.2f);

    const auto out = renderVoice (voice, 200);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.2f);
    EXPECT_FLOAT_EQ (out.getSample (0, 50), 0.2f * 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 100), 0.0f);
    EXPECT_FALSE (voice.active);
}

TEST (PadVoiceTest, TheKillFadeLastsTwoMillisecondsAtTheOutputRate)
{
    auto voice = startedVoice (oneShot (constant (10000, 1.0f, 1.0f)));
    voice.startKillFade();
    const auto out = renderVoice (voice, 200);

    for (int k = 0; k < 96; ++k)
        EXPECT_FLOAT_EQ (out.getSample (0, k), 1.0f - static_cast<float> (k) / 96.0f) << k;

    EXPECT_FLOAT_EQ (out.getSample (0, 96), 0.0f);
    EXPECT_FALSE (voice.active);
}

TEST (PadVoiceTest, ALoopWithoutCrossfadeRepeatsItsFramesUntilReleased)
{
    auto start = oneShot (staircase (100));
    start.loop = {true, 0.25, 0.75, 0.0, 0.9};
    auto voice = startedVoice (start);
    ASSERT_TRUE (voice.looping);
    EXPECT_EQ (voice.loopReleaseFrame, 90);

    auto out = renderVoice (voice, 200);

    for (int i = 0; i < 200; ++i)
    {
        const auto expected = i < 75 ? i : 25 + (i - 75) % 50;
        ASSERT_FLOAT_EQ (out.getSample (0, i), static_cast<float> (expected)) << i;
    }

    // Released without a release length: plays on to the release point with a short end fade.
    voice.release();
    EXPECT_TRUE (voice.releasedFromLoop);
    EXPECT_TRUE (voice.active);
    out = renderVoice (voice, 200);
    EXPECT_FALSE (voice.active);
    EXPECT_GT (out.getSample (0, 0), 0.0f);
}

TEST (PadVoiceTest, ALoopCrossfadeIsContinuousAtTheJump)
{
    // Staircase loop 200..600 with a 100-frame crossfade: inside the crossfade the
    // output blends towards the partner (frames 200..300), so when the read
    // position jumps back to 300 the output is already there. Without the
    // crossfade the jump would be a step of 300.
    auto start = oneShot (staircase (1000));
    start.sourceSampleRate = 1000.0;
    start.outputSampleRate = 1000.0;
    start.loop = {true, 0.2, 0.6, 0.1, 1.0};
    auto voice = startedVoice (start);
    ASSERT_DOUBLE_EQ (voice.crossfadeFrames, 100.0);

    const auto out = renderVoice (voice, 2000);

    EXPECT_FLOAT_EQ (out.getSample (0, 499), 499.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 599), 299.0f * 0.99f + 599.0f * 0.01f);
    EXPECT_FLOAT_EQ (out.getSample (0, 600), 300.0f);

    for (int i = 1; i < 2000; ++i)
        ASSERT_LE (std::abs (out.getSample (0, i) - out.getSample (0, i - 1)), 2.001f) << i;

    // A note-off inside the crossfade keeps the partner's share at that moment
    // and fades it out over 2 ms of source frames.
    auto released = startedVoice (start);
    renderVoice (released, 550);
    released.release();
    EXPECT_TRUE (released.releaseCrossfading);
    EXPECT_FLOAT_EQ (released.releaseCrossfadeWeight, 0.5f);

    const auto tail = renderVoice (released, 4);
    EXPECT_FLOAT_EQ (tail.getSample (0, 0), 250.0f * 0.5f + 550.0f * 0.5f);
    EXPECT_FLOAT_EQ (tail.getSample (0, 1), 251.0f * 0.25f + 551.0f * 0.75f);
    EXPECT_FLOAT_EQ (tail.getSample (0, 2), 552.0f);
}

TEST (PadVoiceTest, AVoiceReleasedFromItsLoopEndsWithItsFadeAndDoesNotSoundAgain)
{
    auto start = oneShot (constant (10000, 1.0f, 1.0f));
    start.envelope.releaseFraction = 0.01;
    start.loop = {true, 0.1, 0.2, 0.0, 1.0};
    auto voice = startedVoice (start);

    renderVoice (voice, 1500);
    voice.release();
    ASSERT_TRUE (voice.releaseFading);
    ASSERT_TRUE (voice.releasedFromLoop);

    const auto out = renderVoice (voice, 5000);
    EXPECT_FALSE (voice.active);

    for (int i = voice.releaseFrames; i < 5000; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
}

TEST (PadVoiceTest, DeclickRampsShapeTheStartAndEndAndReleaseUsesTheKillFade)
{
    auto start = oneShot (constant (10000, 1.0f, 1.0f));
    start.declick = true;
    auto voice = startedVoice (start);
    EXPECT_EQ (voice.startRampFrames, 144);
    EXPECT_EQ (voice.endRampFrames, 200);

    const auto out = renderVoice (voice, 10000);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_NEAR (out.getSample (0, 72), 0.5f, 1.0e-6f);
    EXPECT_FLOAT_EQ (out.getSample (0, 5000), 1.0f);
    EXPECT_NEAR (out.getSample (0, 9900), 0.5f, 1.0e-6f);

    auto second = startedVoice (start);
    second.release();
    EXPECT_TRUE (second.releasing);
}

TEST (PadVoiceTest, StatusReportsPositionRateAndLoopAsFractionsOfTheFile)
{
    auto start = oneShot (staircase (1000), 200, 400);
    start.loop = {true, 0.3, 0.5, 0.0, 0.6};
    auto voice = startedVoice (start);
    renderVoice (voice, 100);

    auto status = voice.getStatus (5.0, 0.08);
    EXPECT_TRUE (status.active);
    EXPECT_TRUE (status.looping);
    EXPECT_NEAR (status.loopStartNormalized, 0.3, 1.0e-9);
    EXPECT_NEAR (status.loopEndNormalized, 0.5, 1.0e-9);
    EXPECT_NEAR (status.positionNormalized, 0.3, 1.0e-9);
    EXPECT_NEAR (status.positionRatePerSecond, 48000.0 / 1000.0, 1.0e-9);

    start.reverse = true;
    start.loop = {};
    auto reversed = startedVoice (start);
    renderVoice (reversed, 100);
    status = reversed.getStatus (5.0, 0.08);
    EXPECT_LT (status.positionRatePerSecond, 0.0);
    EXPECT_NEAR (status.positionNormalized, 0.5, 1.0e-9);
}

TEST (PadVoiceTest, CharacterEnginesProcessTheInterpolatedSampleOfEachChannel)
{
    for (const auto mode : {domain::CharacterMode::ostra, domain::CharacterMode::marl})
    {
        auto start = oneShot (staircase (2000, 2, 0.0004f, 0.1f));
        start.character.characterMode = mode;
        start.character.ostraRate = domain::OstraRateMode::lofi;
        start.character.marlRate = 40;
        auto voice = startedVoice (start);
        EXPECT_FALSE (voice.canRenderPlain());

        const auto out = renderVoice (voice, 1500);

        // The same samples through stand-alone processors set up as the voice does.
        OstraCharacterProcessor ostra[2];
        MarlCharacterProcessor marl[2];
        MarlCharacterProcessor::Settings settings{40, 99, 99, 25, 66};

        for (int c = 0; c < 2; ++c)
        {
            ostra[c].prepare (48000.0);
            ostra[c].setRateMode (domain::OstraRateMode::lofi);
            marl[c].prepare (48000.0);
            marl[c].setSettings (settings);
            marl[c].setPitchTracking (1.0, 60);
        }

        auto differs = false;

        for (int i = 0; i < 1500; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const auto x = 0.0004f * static_cast<float> (i) + 0.1f * static_cast<float> (c);
                const auto expected =
                    mode == domain::CharacterMode::ostra ? ostra[c].processSample (x) : marl[c].processSample (x);
                ASSERT_FLOAT_EQ (out.getSample (c, i), expected) << static_cast<int> (mode) << " " << c << " " << i;
                differs = differs || std::abs (expected - x) > 1.0e-4f;
            }

        EXPECT_TRUE (differs);
    }
}

} // namespace qo::audio

namespace qo::audio
{
namespace
{
    /** The same float bit patterns (so a -0 against a +0 or a different NaN counts as a difference). */
    bool sameBits (float a, float b)
    {
        return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
    }
} // namespace

// The engine renders every voice through `renderBlock` (a chunk's control values first, then each
// channel in one pass); `render`, one frame at a time, is the reference. Random pads, envelopes,
// loops with crossfades, pitches, velocities, character engines, output layouts and block sizes,
// with voices starting mid-block and released, killed or ending in the middle of a block.
TEST (PadVoiceTest, BlockRenderMatchesTheFrameRenderBitForBitOnRandomVoices)
{
    std::mt19937 random (23);
    const auto below = [&random] (int limit)
    { return static_cast<int> (random() % static_cast<std::uint32_t> (limit)); };
    const auto fraction = [&below] (int steps) { return static_cast<double> (below (steps + 1)) / steps; };
    const domain::SampleChannelMode modes[] = {domain::SampleChannelMode::stereo, domain::SampleChannelMode::mono,
                                               domain::SampleChannelMode::monoLeft,
                                               domain::SampleChannelMode::monoRight};
    const domain::CharacterMode characters[] = {domain::CharacterMode::clean, domain::CharacterMode::clean,
                                                domain::CharacterMode::marl, domain::CharacterMode::ostra};
    const double ratios[] = {1.0, 1.0, 0.5, 2.0, 1.4983070768766815, 0.7937005259840998, 3.0, 0.0, -0.75};
    const int blocks[] = {1, 3, 7, 64, 127, 128, 129, 300};
    constexpr int total = 2400;
    auto plainVoices = 0;
    auto crossfadedVoices = 0;
    auto steadyForwardLoops = 0;
    auto monoCharacterPairs = 0;

    for (int trial = 0; trial < 400; ++trial)
    {
        SCOPED_TRACE ("trial " + std::to_string (trial));
        const auto sourceChannels = 1 + below (2);
        auto source = std::make_shared<Buffer> (sourceChannels, 300 + below (1700));

        for (int c = 0; c < sourceChannels; ++c)
            for (int i = 0; i < source->getNumSamples(); ++i)
                source->setSample (c, i, static_cast<float> (below (20001) - 10000) / 9000.0f);

        auto start = oneShot (source, below (200), below (3) == 0 ? -1 : 1 + below (1000));
        start.pitchRatio = ratios[below (9)];
        start.outputSampleRate = below (3) == 0 ? 44100.0 : 48000.0;
        start.sourceSampleRate = below (4) == 0 ? 22050.0 : 48000.0;
        start.channelMode = modes[below (4)];
        start.reverse = below (4) == 0;
        start.declick = below (6) == 0;
        start.pan = below (201) - 100;
        start.gain = static_cast<float> (below (101)) / 100.0f;

        if (below (2) == 0)
            start.envelope = {fraction (20) * 0.5, fraction (10), fraction (20) * 0.5, fraction (10),
                              fraction (20) * 0.5};

        if (below (3) == 0)
        {
            start.fadeInFrames = below (200);
            start.fadeOutFrames = below (200);
        }

        if (below (2) == 0)
        {
            const auto loopStart = fraction (100) * 0.6;
            const auto loopEnd = loopStart + 0.05 + fraction (100) * (0.95 - loopStart);
            start.loop = {true, loopStart, loopEnd, below (2) == 0 ? 0.0 : fraction (100) * 0.01,
                          loopEnd + fraction (10) * (1.0 - loopEnd)};
        }

        start.character.characterMode = characters[below (4)];
        start.character.marlRate = 30 + below (171);
        start.character.marlFilter = below (100);
        start.character.marlAaFilter = below (100);
        start.character.marlGain = below (100);
        start.character.marlOutput = below (100);
        start.character.ostraRate = static_cast<domain::OstraRateMode> (below (4));

        auto block = startedVoice (start);
        auto frame = startedVoice (start);
        plainVoices += block.canRenderPlain() ? 1 : 0;
        crossfadedVoices += block.crossfadeFrames > 0.0 ? 1 : 0;
        steadyForwardLoops += block.looping && ! block.reverse && block.increment > 0.0 && block.attackFrames == 0 &&
                                      block.decayFrames == 0 && ! block.declick && block.fadeInFrames == 0 &&
                                      block.fadeOutFrames == 0
                                  ? 1
                                  : 0;

        const auto channels = 1 + below (3);
        monoCharacterPairs +=
            channels == 2 && sourceChannels == 1 && start.character.characterMode == domain::CharacterMode::marl ? 1
                                                                                                                 : 0;
        Buffer a (channels, total), b (channels, total);
        a.clear();
        b.clear();
        float al = 0, ar = 0, bl = 0, br = 0;
        EngineChannelMix mix;
        mix.pan = static_cast<float> (below (201) - 100) / 100.0f;
        mix.gain = static_cast<float> (below (101)) / 80.0f;
        const auto size = below (3) == 0 ? 1 + below (400) : blocks[below (8)];
        const auto firstFrame = below (size);
        const auto releaseAt = below (total);
        const auto killAt = below (2) == 0 ? below (total) : total;

        {
            test::ScopedRealtimeThread rendering;

            for (int from = firstFrame; from < total;)
            {
                // Note-offs and kills land inside blocks: the block is split there, as the engine splits it.
                auto to = std::min (from + size, total);

                for (const auto at : {releaseAt, killAt})
                    if (at > from && at < to)
                        to = at;

                block.renderBlock (a, from, to - from, mix, false, al, ar);
                frame.render (b, from, to - from, mix, false, bl, br);

                if (to == releaseAt)
                {
                    block.release();
                    frame.release();
                }

                if (to == killAt)
                {
                    block.startKillFade();
                    frame.startKillFade();
                }

                from = to;
            }
        }

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < total; ++i)
                ASSERT_TRUE (sameBits (a.getSample (c, i), b.getSample (c, i)))
                    << "channel " << c << " frame " << i << ": " << a.getSample (c, i) << " against "
                    << b.getSample (c, i);

        EXPECT_TRUE (sameBits (al, bl));
        EXPECT_TRUE (sameBits (ar, br));
        EXPECT_EQ (block.active, frame.active);
        EXPECT_EQ (block.position, frame.position);
        EXPECT_EQ (block.envelopeTime, frame.envelopeTime);
        EXPECT_EQ (block.releaseCounter, frame.releaseCounter);
        EXPECT_EQ (block.releaseFadePosition, frame.releaseFadePosition);
        EXPECT_EQ (block.releaseFading, frame.releaseFading);

        for (std::size_t p = 0; p < 2; ++p)
        {
            EXPECT_EQ (block.marlProcessors[p].getNoiseSeed(), frame.marlProcessors[p].getNoiseSeed());
            EXPECT_TRUE (sameBits (block.marlProcessors[p].getHeldValue(), frame.marlProcessors[p].getHeldValue()));
        }
    }

    // The random voices reached the paths they were drawn for.
    EXPECT_GT (plainVoices, 10);
    EXPECT_GT (crossfadedVoices, 50);
    EXPECT_GT (steadyForwardLoops, 10);
    EXPECT_GT (monoCharacterPairs, 10);
}

} // namespace qo::audio
