/*
 * Feeds constant stereo input through a fake device and checks which blocks the engine records.
 * Capture is armed while the transport is stopped, so the first render must record nothing.
 * Playback from tick 384 then gives two recorded blocks, and a render after the stop call must add
 * none.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace qo::audio
{
namespace
{
    constexpr int block = 128;

    TEST (PadAuditionEngineInputCaptureTest, CapturesTheDeviceInputOfPlayingBlocksFromTheirStartTick)
    {
        test::FakeAudioDevice device{48000.0, block, 2};
        auto engine = std::make_unique<PadAuditionEngine>();
        engine->audioDeviceAboutToStart (&device);

        test::CallbackBuffers inputs{2, block};
        test::CallbackBuffers outputs{2, block};

        for (int i = 0; i < block; ++i)
        {
            inputs.at (0, i) = 0.25f;
            inputs.at (1, i) = -0.5f;
        }

        engine->startInputCapture (true);

        const auto render = [&]
        {
            // Marks the thread as real-time for this callback alone, so the buffers and engine
            // built outside may still allocate.
            test::ScopedRealtimeThread rendering;
            test::runDeviceCallback (*engine, &inputs, outputs, block);
        };

        render();
        EXPECT_FALSE (engine->hasInputCaptureStarted());

        engine->playFromTick (384);
        render();
        render();
        engine->stopInputCapture();
        render();

        EXPECT_TRUE (engine->hasInputCaptureStarted());
        EXPECT_EQ (engine->getInputCaptureStartTick(), 384);
        EXPECT_EQ (engine->getInputCaptureChannelCount(), 2);
        EXPECT_EQ (engine->getCapturedSampleCount(), 2u * block);

        // Has room for 512 frames while two blocks of 128 were recorded, so the returned 256 is
        // the recorded length and not the buffer size.
        juce::AudioBuffer<float> read (2, 4 * block);
        ASSERT_EQ (engine->readCapturedInput (read), 2 * block);
        EXPECT_EQ (read.getSample (0, 0), 0.25f);
        EXPECT_EQ (read.getSample (1, 2 * block - 1), -0.5f);

        engine->audioDeviceStopped();
    }
} // namespace
} // namespace qo::audio
