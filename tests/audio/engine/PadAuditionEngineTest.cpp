/*
 * Drives the engine the way an audio device would: start it with a fake device, hand it output
 * buffers, then read back samples, counters, meters and the transport snapshot. PreparedEngine
 * owns the start and stop around one test, while tests about construction, preparation and
 * stopping make those calls themselves. Audible tests publish padInputMix, so whatever is written
 * to the device inputs passes through pad 0 to the master and can be compared sample by sample.
 * Output buffers are often prefilled with a nonzero value, so silence there proves that the engine
 * cleared them.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/FakeExternalPluginInsertProcessor.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace qo::audio
{
namespace
{
    using test::CallbackBuffers;
    using test::FakeAudioDevice;
    using test::runDeviceCallback;

    constexpr double rate = 48000.0;
    constexpr int block = 256;

    /** A mix whose pad 0 takes device inputs 0 and 1 (the audio return of an
        external instrument) at unity gain into group 0 and the master.
    */
    std::unique_ptr<EngineMixState> padInputMix()
    {
        auto mix = std::make_unique<EngineMixState>();
        mix->pads[0].audioInputFirstChannel = 0;
        return mix;
    }

    // Keeps the start and stop paired. The destructor body stops the engine while the host and the
    // device still exist.
    struct PreparedEngine
    {
        explicit PreparedEngine (int outputs = 2, int inputs = 2)
            : device (rate, block, outputs, inputs)
        {
            engine->setExternalPluginProcessor (&host);
            engine->audioDeviceAboutToStart (&device);
        }

        ~PreparedEngine() { engine->audioDeviceStopped(); }

        // Members are destroyed in reverse order, so the engine goes first. Declaring it above the
        // host or the device would leave it holding pointers to destroyed objects during its own
        // destruction.
        test::FakeExternalPluginInsertProcessor host;
        FakeAudioDevice device;
        std::unique_ptr<PadAuditionEngine> engine = std::make_unique<PadAuditionEngine>();
    };
} // namespace

// A voice count of 0 leaves the size to the mode; a positive count overrides the mode and is
// capped at 512.
TEST (PadAuditionEngineTest, OptionsResolveTheVoicePoolSize)
{
    struct Case
    {
        PadAuditionEngineOptions options;
        int expected;
    };

    // Mode 1 defaults to 256 voices and mode 0 to 64, and the unknown mode 7 falls back to 64 as
    // well. {1, 1000} asks for more than the cap and gets 512, while {1, 100} is used as it is.
    const Case cases[] = {
        {{1, 0}, 256},    {{0, 0}, 64},    {{7, 0}, 64}, {{1, 1000}, 512},
        {{0, 1000}, 512}, {{1, 512}, 512}, {{0, 1}, 1},  {{1, 100}, 100},
    };

    for (const auto& c : cases)
    {
        const auto engine = std::make_unique<PadAuditionEngine> (c.options);
        EXPECT_EQ (engine->getVoicePoolSize(), c.expected)
            << "mode " << c.options.mode << " voices " << c.options.maxVoices;
    }
}

// Before any device has started, the engine already has a playable sequence numbered 1 and a
// nominal rate of 44100, but its channel and block sizes are 0. Those zeros are how an unprepared
// engine can be told from a prepared one.
TEST (PadAuditionEngineTest, ConstructionListensToThePatternStoreAndCreatesTheFirstSequence)
{
    const auto engine = std::make_unique<PadAuditionEngine>();

    EXPECT_EQ (engine->getPatternEngine().getListener(), engine.get());
    EXPECT_EQ (engine->getSequenceEngine().sequenceCount(), 1);
    ASSERT_NE (engine->getSequenceEngine().findSequence (1), nullptr);
    EXPECT_EQ (engine->getSequenceEngine().findSequence (1)->name, "SEQUENCE 1");
    EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), 1);
    EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::sequence);
    EXPECT_EQ (engine->getSampleRate(), 44100.0);
    EXPECT_EQ (engine->getPreparedChannels(), 0);
    EXPECT_EQ (engine->getPreparedBlockSize(), 0);
    EXPECT_EQ (engine->getDeviceBlockSize(), 0);
}

TEST (PadAuditionEngineTest, EveryMixStatePublicationIsCountedFromTheDefaultOneAtConstruction)
{
    PadAuditionEngine engine (PadAuditionEngineOptions{0, 0});
    EXPECT_EQ (engine.getMixStatePublicationCount(), 1u);

    const auto mix = std::make_unique<EngineMixState>();
    engine.publishMixState (*mix, false);
    engine.publishMixState (*mix, true);

    // One publication from the constructor plus the two above gives 3, so the count rises for
    // either value of the flag and even when the same state is published twice.
    EXPECT_EQ (engine.getMixStatePublicationCount(), 3u);
}

TEST (PadAuditionEngineTest, PreparationTakesTheDeviceRateBlockAndAtLeastTwoChannels)
{
    struct Case
    {
        int outputs;
        int expectedChannels;
    };

    // A mono device is still prepared with 2 channels, counts between the limits are taken as they
    // are, and 64 is cut to maxOutputChannels.
    const Case cases[] = {{1, 2}, {2, 2}, {6, 6}, {64, PadAuditionEngine::maxOutputChannels}};

    for (const auto& c : cases)
    {
        const auto engine = std::make_unique<PadAuditionEngine>();
        FakeAudioDevice device (rate, 512, c.outputs);

        engine->audioDeviceAboutToStart (&device);

        EXPECT_EQ (engine->getPreparedChannels(), c.expectedChannels) << c.outputs << " outputs";
        EXPECT_EQ (engine->getPreparedBlockSize(), 512);
        EXPECT_EQ (engine->getDeviceBlockSize(), 512);
        EXPECT_EQ (engine->getSampleRate(), rate);

        engine->audioDeviceStopped();
    }
}

// A device wider than the engine can render is not an error: the surplus outputs are cleared and
// no miss is counted. That differs from a callback that brings more channels than a smaller device
// was prepared with, which is refused.
TEST (PadAuditionEngineTest, OutputsBeyondTheRenderedChannelsStaySilentWithoutAllocating)
{
    constexpr int outputs = 40;
    PreparedEngine prepared (outputs, 0);
    ASSERT_EQ (prepared.engine->getPreparedChannels(), PadAuditionEngine::maxOutputChannels);

    CallbackBuffers buffers (outputs, block);
    // The 0.7 stands for stale device data. An output the engine forgot to write would keep it and
    // show up in the peak.
    buffers.fill (0.7f);

    {
        test::ScopedRealtimeThread rendering;
        runDeviceCallback (*prepared.engine, nullptr, buffers, block);
    }

    EXPECT_EQ (buffers.peak(), 0.0f);
    EXPECT_EQ (prepared.engine->getCallbackMisses(), 0u);
}

// The request of 256 samples matches the preparation, so only the 128-sample buffer can be the
// cause of the refusal. Rendering anyway would write past its end.
TEST (PadAuditionEngineTest, RenderBlockRefusesMoreSamplesThanTheBufferHolds)
{
    PreparedEngine prepared;
    juce::AudioBuffer<float> output (2, block / 2);

    {
        test::ScopedRealtimeThread rendering;
        prepared.engine->renderBlock (nullptr, 0, output, block, true);
    }

    EXPECT_EQ (prepared.engine->getCallbackMisses(), 1u);
}

TEST (PadAuditionEngineTest, NullDeviceChangesNothing)
{
    const auto engine = std::make_unique<PadAuditionEngine>();

    engine->audioDeviceAboutToStart (nullptr);

    EXPECT_EQ (engine->getPreparedChannels(), 0);
    EXPECT_EQ (engine->getSampleRate(), 44100.0);
}

TEST (PadAuditionEngineTest, IdleBlocksAreSilentAndCounted)
{
    PreparedEngine prepared;
    CallbackBuffers outputs (2, block);
    outputs.fill (0.7f);

    {
        test::ScopedRealtimeThread rendering;

        for (int i = 0; i < 4; ++i)
            runDeviceCallback (*prepared.engine, nullptr, outputs, block);
    }

    // The buffer is refilled only once, before the first of the four blocks, so the zero peak
    // shows that the stale 0.7 was overwritten.
    EXPECT_EQ (outputs.peak(), 0.0f);
    EXPECT_EQ (prepared.engine->getCallbackBlocks(), 4u);
    EXPECT_EQ (prepared.engine->getCallbackMisses(), 0u);

    EngineMeterSnapshot meters;
    prepared.engine->getMeterSnapshot (meters);
    EXPECT_EQ (meters.master.left, 0.0f);
}

// An empty callback is valid: it adds to the block count without being a miss. The device block
// size follows the latest callback, so it drops from 256 to 0 here.
TEST (PadAuditionEngineTest, ZeroSampleCallbackRendersNothingButCountsTheBlock)
{
    PreparedEngine prepared;
    CallbackBuffers outputs (2, block);

    {
        test::ScopedRealtimeThread rendering;
        runDeviceCallback (*prepared.engine, nullptr, outputs, 0);
    }

    EXPECT_EQ (prepared.engine->getDeviceBlockSize(), 0);
    EXPECT_EQ (prepared.engine->getCallbackBlocks(), 1u);
    EXPECT_EQ (prepared.engine->getCallbackMisses(), 0u);
}

// A refused block still counts as a callback and still updates the device block size, but its
// output and meters stay at zero.
TEST (PadAuditionEngineTest, BlocksThatDoNotFitThePreparationAreSilentMisses)
{
    struct Case
    {
        const char* name;
        int outputChannels;
        int samples;
    };

    const Case cases[] = {
        {"more channels than prepared", 3, block},
        {"more samples than prepared", 2, block * 2},
    };

    for (const auto& c : cases)
    {
        PreparedEngine prepared;
        // With the input routed to the master and filled with 0.5 below, a block rendered by
        // mistake would be audible and metered. Without this mix, silence would prove nothing
        // about the refusal.
        prepared.engine->publishMixState (*padInputMix(), false);

        CallbackBuffers inputs (2, c.samples);
        inputs.fill (0.5f);
        CallbackBuffers outputs (c.outputChannels, c.samples);
        outputs.fill (0.7f);

        {
            test::ScopedRealtimeThread rendering;
            runDeviceCallback (*prepared.engine, &inputs, outputs, c.samples);
        }

        EXPECT_EQ (outputs.peak(), 0.0f) << c.name;
        EXPECT_EQ (prepared.engine->getCallbackMisses(), 1u) << c.name;
        EXPECT_EQ (prepared.engine->getCallbackBlocks(), 1u) << c.name;
        EXPECT_EQ (prepared.engine->getDeviceBlockSize(), c.samples) << c.name;

        EngineMeterSnapshot meters;
        prepared.engine->getMeterSnapshot (meters);
        EXPECT_EQ (meters.master.left, 0.0f) << c.name;
        EXPECT_EQ (meters.pads[0].left, 0.0f) << c.name;
    }
}

// Nothing is prepared here, so even a small 64-sample stereo block does not fit. The callback must
// still clear the buffer it was given.
TEST (PadAuditionEngineTest, CallbackBeforeAnyDeviceIsAMiss)
{
    const auto engine = std::make_unique<PadAuditionEngine>();
    CallbackBuffers outputs (2, 64);
    outputs.fill (1.0f);

    runDeviceCallback (*engine, nullptr, outputs, 64);

    EXPECT_EQ (outputs.peak(), 0.0f);
    EXPECT_EQ (engine->getCallbackMisses(), 1u);
}

// With every mix gain at unity, a full-scale input sample leaves as 0.9, so the master path itself
// scales by 0.9.
TEST (PadAuditionEngineTest, UnitImpulseLeavesAtNinetyPercent)
{
    PreparedEngine prepared;
    prepared.engine->publishMixState (*padInputMix(), false);

    CallbackBuffers inputs (2, block);
    CallbackBuffers outputs (2, block);

    // A first silent block lets the mixer adopt the state with settled gains.
    {
        test::ScopedRealtimeThread rendering;
        runDeviceCallback (*prepared.engine, &inputs, outputs, block);
    }

    // The impulse goes to both channels at the same index so that the expected result is the same
    // left and right. The input was all zero in the block before it, which leaves the DC blocker
    // with no earlier signal to answer.
    inputs.at (0, 10) = 1.0f;
    inputs.at (1, 10) = 1.0f;

    {
        test::ScopedRealtimeThread rendering;
        runDeviceCallback (*prepared.engine, &inputs, outputs, block);
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        // The peak lands on the same index 10 as the input and index 9 is exactly zero, so this
        // path adds neither delay nor any output ahead of the impulse.
        EXPECT_NEAR (outputs.get (channel, 10), 0.9f, 1.0e-6f) << "channel " << channel;
        EXPECT_EQ (outputs.get (channel, 9), 0.0f);
        // The DC blocker answers the impulse with a small negative tail.
        EXPECT_LT (outputs.get (channel, 11), 0.0f);
        EXPECT_GT (outputs.get (channel, 11), -0.01f);
    }

    EngineMeterSnapshot meters;
    prepared.engine->getMeterSnapshot (meters);
    // The impulse is by far the largest sample of the block, so a peak reading has to equal it.
    EXPECT_NEAR (meters.master.left, 0.9f, 1.0e-6f);
    EXPECT_NEAR (meters.master.right, 0.9f, 1.0e-6f);
}

TEST (PadAuditionEngineTest, OutputNeverExceedsTheCeilingAndNonFiniteSamplesBecomeZero)
{
    PreparedEngine prepared;
    prepared.engine->publishMixState (*padInputMix(), false);

    CallbackBuffers inputs (2, block);
    CallbackBuffers outputs (2, block);

    // The finite values mix samples far above full scale with one just below it, in both
    // polarities. The eight values repeat 32 times in a 256-sample block, so finite samples also
    // follow non-finite ones.
    const float values[] = {50.0f,
                            -50.0f,
                            1.5f,
                            -0.99f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            3.0f};

    for (int i = 0; i < block; ++i)
        for (int channel = 0; channel < 2; ++channel)
            inputs.at (channel, i) = values[static_cast<std::size_t> (i) % std::size (values)];

    {
        test::ScopedRealtimeThread rendering;

        // Three blocks are needed because the master path keeps state between samples. A NaN that
        // got into that state would spoil the finite samples after it and the following blocks,
        // not just its own position.
        for (int i = 0; i < 3; ++i)
        {
            runDeviceCallback (*prepared.engine, &inputs, outputs, block);

            for (int channel = 0; channel < 2; ++channel)
            {
                for (int s = 0; s < block; ++s)
                {
                    const auto v = outputs.get (channel, s);
                    ASSERT_TRUE (std::isfinite (v)) << "block " << i << " sample " << s;
                    ASSERT_LE (std::abs (v), 0.98f) << "block " << i << " sample " << s;

                    // Being finite and below the ceiling is not enough at these positions: the
                    // output must be exactly zero, with no filter tail from the samples before.
                    if (! std::isfinite (inputs.get (channel, s)))
                    {
                        ASSERT_EQ (v, 0.0f) << "block " << i << " sample " << s;
                    }
                }
            }
        }
    }
}

// A steady offset must not reach the device. At a gain of 0.9 the 0.5 input would otherwise stay
// at 0.45; after 20 blocks, 5120 samples or about 107 ms, less than 0.01 may remain. The buffer is
// reused, so the peak covers the last block only.
TEST (PadAuditionEngineTest, ConstantInputDecaysTowardsZero)
{
    PreparedEngine prepared;
    prepared.engine->publishMixState (*padInputMix(), false);

    CallbackBuffers inputs (2, block);
    inputs.fill (0.5f);
    CallbackBuffers outputs (2, block);

    {
        test::ScopedRealtimeThread rendering;

        for (int i = 0; i < 20; ++i)
            runDeviceCallback (*prepared.engine, &inputs, outputs, block);
    }

    EXPECT_LT (outputs.peak(), 0.01f);
}

TEST (PadAuditionEngineTest, DeviceStopReleasesBuffersAndPlugins)
{
    const auto engine = std::make_unique<PadAuditionEngine>();
    test::FakeExternalPluginInsertProcessor host;
    engine->setExternalPluginProcessor (&host);
    EXPECT_EQ (engine->getExternalPluginProcessor(), &host);

    FakeAudioDevice device (rate, block, 2);
    engine->audioDeviceAboutToStart (&device);
    engine->audioDeviceStopped();

    EXPECT_EQ (engine->getPreparedChannels(), 0);
    EXPECT_EQ (engine->getPreparedBlockSize(), 0);
    EXPECT_EQ (engine->getDeviceBlockSize(), 0);
    // The stop is what asks the host to release its plugins, and it does so once.
    EXPECT_EQ (host.releaseAllCalls, 1);

    // A callback after the stop has nothing to render into.
    CallbackBuffers outputs (2, block);
    runDeviceCallback (*engine, nullptr, outputs, block);
    EXPECT_EQ (engine->getCallbackMisses(), 1u);

    // Preparing again renders again.
    engine->audioDeviceAboutToStart (&device);
    runDeviceCallback (*engine, nullptr, outputs, block);
    // The miss counted after the stop is gone, so starting a device resets the miss counter. Code
    // that wants totals across restarts has to read it before the next start.
    EXPECT_EQ (engine->getCallbackMisses(), 0u);
    engine->audioDeviceStopped();
}

// renderBlock is called here without a device callback around it and must publish the same
// transport state that the message side reads.
TEST (PadAuditionEngineTest, RenderBlockReportsTheTransportSnapshot)
{
    PreparedEngine prepared;
    juce::AudioBuffer<float> output (2, block);

    prepared.engine->play();

    {
        test::ScopedRealtimeThread rendering;
        prepared.engine->renderBlock (nullptr, 0, output, block, true);
    }

    const auto snapshot = prepared.engine->readTransportSnapshot();
    EXPECT_TRUE (snapshot.valid);
    EXPECT_TRUE (snapshot.playing);
    // At 120 beats per minute and 96 ticks per beat, 256 samples at 48000 Hz advance the playhead
    // by 256 * 11520 / 2880000 = 1.024 ticks.
    EXPECT_NEAR (snapshot.positionTicks, block * 120.0 * 96.0 / (rate * 60.0), 1.0e-9);
    // The transport runs, but the new engine has no notes to play, so moving the playhead alone
    // makes no sound.
    EXPECT_EQ (output.getMagnitude (0, block), 0.0f);
}

} // namespace qo::audio
