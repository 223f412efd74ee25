/*
 * Feeds a capture with numbered samples from a simulated device and checks that what is read back
 * is the same frames in the same order. The device side pushes blocks through `captureBlock`
 * inside a realtime scope, and the tests then drain them with `read`, which returns how many
 * frames it delivered. Because each sample encodes its channel and absolute frame, lost, repeated
 * or swapped audio shows as a wrong value. Around this, the tests cover arming, the start tick,
 * missing channels, overflow, stop and restart.
 */
#include "audio/playback/InputCapture.h"

#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <vector>

using qo::audio::BlockTiming;
using qo::audio::InputCapture;
using qo::sequencer::Tick;

namespace
{
/**
    A device's input: `channels` channels whose sample at absolute frame f of
    channel c is f + 1 + 1000000 x c (exact in float for the lengths used), so
    any offset, order or channel mix-up shows.
*/
class StaircaseDevice
{
public:
    StaircaseDevice (int channels, int blockSize)
        : block (channels, blockSize)
    {
        // The pointers are taken once and used for every delivery. They stay valid because `block`
        // is refilled in place and never resized.
        pointers.reserve (static_cast<std::size_t> (channels));

        for (int c = 0; c < channels; ++c)
            pointers.push_back (block.getReadPointer (c));
    }

    static float valueAt (int channel, std::int64_t frame)
    {
        // The added 1 keeps frame 0 of channel 0 from being 0, which would look like silence.
        // Frame 5 of channel 2, for example, is 2000006.
        return static_cast<float> (frame + 1 + 1000000 * static_cast<std::int64_t> (channel));
    }

    /** Fills the next block and hands it to the capture (device thread). */
    void deliver (InputCapture& capture, bool playing = true, Tick startTick = 0)
    {
        // The block is filled before the realtime scope opens, so that the scope covers the
        // capture call alone.
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, valueAt (c, nextFrame + i));

        BlockTiming timing;
        timing.playing = playing;
        timing.startTick = startTick;
        timing.startTicks = static_cast<double> (startTick);
        timing.numSamples = block.getNumSamples();

        {
            qo::test::ScopedRealtimeThread rendering;
            capture.captureBlock (pointers.data(), block.getNumChannels(), block.getNumSamples(), timing);
        }

        // Counts on even when the capture ignored or dropped the block, as a real device would.
        // Frames captured later then show how much was missed in between.
        nextFrame += block.getNumSamples();
    }

    std::int64_t nextFrame = 0;

private:
    juce::AudioBuffer<float> block;
    std::vector<const float*> pointers;
};

// Timing for direct calls to `captureBlock`. Its 64 samples do not have to match the length passed
// to that call: the tests expect the captured count to follow the argument, so two calls with 32
// give 64 frames.
BlockTiming stoppedBlock (Tick startTick)
{
    BlockTiming timing;
    timing.startTick = startTick;
    timing.numSamples = 64;
    return timing;
}

/** Expects `frames` frames of channels 0..channels-1 of `buffer` to be the staircase from `firstFrame`. */
void expectStaircase (const juce::AudioBuffer<float>& buffer, int channels, int frames, std::int64_t firstFrame)
{
    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but carries on.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (buffer.getSample (c, i), StaircaseDevice::valueAt (c, firstFrame + i))
                << "channel " << c << " frame " << i;
}
} // namespace

TEST (InputCapture, StartsArmedAndFixesTheStartTickAtTheFirstCapturedBlock)
{
    struct Case
    {
        bool onlyWhilePlaying;
        Tick expectedStartTick;
        std::uint64_t expectedFrames;
    };

    // Blocks: stopped at 0, stopped at 0, playing from 768, playing from 800.
    const Case cases[] = {{true, 768, 128}, {false, 0, 256}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "only while playing " << c.onlyWhilePlaying);
        InputCapture capture;
        StaircaseDevice device (2, 64);

        // Delivered before `start`, with a tick of 5 that would show up if this block fixed the
        // start tick.
        device.deliver (capture, true, 5);
        EXPECT_FALSE (capture.hasStarted()) << "nothing is captured before start";

        capture.start (c.onlyWhilePlaying);
        EXPECT_TRUE (capture.isEnabled());
        EXPECT_FALSE (capture.hasStarted());

        device.deliver (capture, false, 0);
        device.deliver (capture, false, 0);
        device.deliver (capture, true, 768);
        device.deliver (capture, true, 800);

        EXPECT_TRUE (capture.hasStarted());
        // The later block at 800 must not move the tick; it belongs to the first captured frame.
        EXPECT_EQ (capture.getStartTick(), c.expectedStartTick);
        EXPECT_EQ (capture.getCapturedSampleCount(), c.expectedFrames);
        EXPECT_EQ (capture.getDroppedSampleCount(), 0u);
        EXPECT_EQ (capture.getChannelCount(), 2);
    }
}

TEST (InputCapture, ADeviceWith24InputsCapturesTheFirst16AndReports24)
{
    InputCapture capture;
    capture.start (true);
    StaircaseDevice device (24, 256);
    device.deliver (capture);

    // The count reported is what the device delivered, not the 16 channels that are kept.
    EXPECT_EQ (capture.getChannelCount(), 24);

    juce::AudioBuffer<float> read (16, 256);
    ASSERT_EQ (capture.read (read), 256);
    expectStaircase (read, 16, 256, 0);
}

TEST (InputCapture, ChannelsTheDeviceDoesNotDeliverHoldSilence)
{
    InputCapture capture;
    juce::AudioBuffer<float> read (16, 128);

    // Fill the first FIFO frames of all 16 channels with sound, then start over
    // at the same positions with a 2-input device.
    capture.start (true);
    StaircaseDevice wide (16, 128);
    wide.deliver (capture);
    ASSERT_EQ (capture.read (read), 128);

    capture.stop();
    capture.start (true);
    // A new device numbers its frames from 0 again, so the expected values restart as well.
    StaircaseDevice stereo (2, 128);
    stereo.deliver (capture);

    // `read` still holds the 16 channels of sound from the first pass.
    ASSERT_EQ (capture.read (read), 128);
    expectStaircase (read, 2, 128, 0);

    // Zeros must really be written here: skipping the absent channels would let the sound of the
    // first pass through, either from the FIFO or from `read` itself.
    for (int c = 2; c < 16; ++c)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (read.getSample (c, i), 0.0f) << "channel " << c << " frame " << i;

    EXPECT_EQ (capture.getChannelCount(), 2);
}

TEST (InputCapture, MissingChannelPointersAreCapturedAsSilence)
{
    InputCapture capture;
    capture.start (false);
    // Two kinds of missing input: an array whose entries are null, and no array at all.
    const float* const none[] = {nullptr, nullptr};
    {
        qo::test::ScopedRealtimeThread rendering;
        capture.captureBlock (none, 2, 32, stoppedBlock (0));
        capture.captureBlock (nullptr, 4, 32, stoppedBlock (0));
    }

    juce::AudioBuffer<float> read (2, 64);

    // Filled with a value that is not silence, so the zeros below can only come from the read.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            read.setSample (c, i, 9.0f);

    ASSERT_EQ (capture.read (read), 64);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (read.getSample (c, i), 0.0f);

    // The second block announced 4 channels, and that number is reported although it brought no
    // pointers.
    EXPECT_EQ (capture.getChannelCount(), 4);
}

TEST (InputCapture, AFullFifoDropsTheNewestFramesAndKeepsTheOldest)
{
    InputCapture capture;
    capture.start (true);
    StaircaseDevice device (1, 1000);

    // 140 x 1000 = 140000 frames without a read in between, more than the 131072 the FIFO has room
    // for.
    for (int block = 0; block < 140; ++block)
        device.deliver (capture);

    const auto captured = capture.getCapturedSampleCount();
    const auto dropped = capture.getDroppedSampleCount();
    // Each delivered frame is counted exactly once, as captured or as dropped.
    EXPECT_EQ (captured + dropped, 140000u);
    // Either a full FIFO or one frame less is accepted, which allows for storage that keeps one
    // place free to tell full from empty.
    EXPECT_GE (captured, static_cast<std::uint64_t> (InputCapture::fifoCapacityFrames - 1));
    EXPECT_LE (captured, static_cast<std::uint64_t> (InputCapture::fifoCapacityFrames));

    // Larger than the FIFO, so a single read can empty it.
    juce::AudioBuffer<float> read (1, 200000);
    ASSERT_EQ (capture.read (read), static_cast<int> (captured));
    expectStaircase (read, 1, static_cast<int> (captured), 0);

    // With room again, capture carries on with the frames the device delivers now.
    device.deliver (capture);
    EXPECT_EQ (capture.getCapturedSampleCount(), captured + 1000);
    EXPECT_EQ (capture.getDroppedSampleCount(), dropped);
    ASSERT_EQ (capture.read (read), 1000);
    // The first frame after the overflow is 140000: the dropped frames leave a gap in the stream
    // and are not made up for later.
    expectStaircase (read, 1, 1000, 140000);
}

TEST (InputCapture, ReadsInPiecesAcrossTheEndOfTheFifo)
{
    InputCapture capture;
    capture.start (true);
    StaircaseDevice device (3, 10000);
    // Holds less than the 50000 frames of a round, so each round takes several reads.
    juce::AudioBuffer<float> read (3, 30000);
    std::int64_t readSoFar = 0;

    // 26 rounds of 50000 frames pass the end of the 131072-frame storage many times.
    for (int round = 0; round < 26; ++round)
    {
        // 50000 frames fit into the FIFO because every round is drained completely before the
        // next; that is why nothing may be dropped.
        for (int block = 0; block < 5; ++block)
            device.deliver (capture);

        // Goes on until a read returns 0. How many frames a single read gives is left open; only
        // their order and total count.
        for (int got = capture.read (read); got > 0; got = capture.read (read))
        {
            expectStaircase (read, 3, got, readSoFar);
            readSoFar += got;
        }
    }

    EXPECT_EQ (readSoFar, 26 * 50000);
    EXPECT_EQ (capture.getDroppedSampleCount(), 0u);
}

TEST (InputCapture, AWideReadFillsTheFirst16ChannelsOnly)
{
    InputCapture capture;
    capture.start (true);
    StaircaseDevice device (16, 64);
    device.deliver (capture);

    juce::AudioBuffer<float> read (20, 100);

    // A marker value no captured sample has, to reveal any write outside the 16 channels and 64
    // frames.
    for (int c = 0; c < 20; ++c)
        for (int i = 0; i < 100; ++i)
            read.setSample (c, i, -3.0f);

    ASSERT_EQ (capture.read (read), 64);
    expectStaircase (read, 16, 64, 0);

    for (int c = 0; c < 20; ++c)
    {
        for (int i = 0; i < 100; ++i)
        {
            // Neither the channels beyond 16 nor the frames after the returned count may be
            // touched, not even with zeros.
            if (c >= 16 || i >= 64)
            {
                ASSERT_EQ (read.getSample (c, i), -3.0f) << "channel " << c << " frame " << i;
            }
        }
    }
}

TEST (InputCapture, AfterStopTheRestIsStillReadable)
{
    InputCapture capture;
    capture.start (true);
    StaircaseDevice device (2, 500);
    device.deliver (capture, true, 96);
    device.deliver (capture, true, 100);

    juce::AudioBuffer<float> read (2, 300);
    // Takes part of the 1000 captured frames, so that 700 are still waiting when the capture
    // stops.
    ASSERT_EQ (capture.read (read), 300);

    capture.stop();
    EXPECT_FALSE (capture.isEnabled());
    device.deliver (capture, true, 104); // not captured any more

    // Reading resumes where it left off. Ending at exactly 1000 shows both that the rest survived
    // `stop` and that the block delivered afterwards was not added.
    std::int64_t frame = 300;

    for (int got = capture.read (read); got > 0; got = capture.read (read))
    {
        expectStaircase (read, 2, got, frame);
        frame += got;
    }

    EXPECT_EQ (frame, 1000);
    EXPECT_TRUE (capture.hasStarted());
    EXPECT_EQ (capture.getStartTick(), 96);
    EXPECT_EQ (capture.getChannelCount(), 2);
    EXPECT_EQ (capture.getCapturedSampleCount(), 1000u);
}

TEST (InputCapture, ANewStartDiscardsWhatWasLeft)
{
    InputCapture capture;
    capture.start (true);
    StaircaseDevice device (1, 64);

    // 3000 x 64 = 192000 frames exceed the FIFO, so both counters, the start tick and the stored
    // audio all have something to reset.
    for (int block = 0; block < 3000; ++block) // overflows
        device.deliver (capture, true, 384);

    capture.stop();
    capture.start (false);

    // The reset is done by `start` itself, before any new block arrives.
    EXPECT_FALSE (capture.hasStarted());
    EXPECT_EQ (capture.getStartTick(), 0);
    EXPECT_EQ (capture.getCapturedSampleCount(), 0u);
    EXPECT_EQ (capture.getDroppedSampleCount(), 0u);

    juce::AudioBuffer<float> read (1, 64);
    EXPECT_EQ (capture.read (read), 0);
}

TEST (InputCapture, NothingToDoForEmptyBlocksOrBuffers)
{
    InputCapture capture;
    capture.start (false);
    StaircaseDevice device (2, 16);
    const float* const silentPair[] = {nullptr, nullptr};

    {
        qo::test::ScopedRealtimeThread rendering;
        // A length of zero or less must not count as the first block; otherwise it would fix the
        // start tick without any audio behind it.
        capture.captureBlock (silentPair, 2, 0, stoppedBlock (0));
        capture.captureBlock (silentPair, 2, -16, stoppedBlock (0));
    }
    EXPECT_FALSE (capture.hasStarted());
    EXPECT_EQ (capture.getCapturedSampleCount(), 0u);

    device.deliver (capture);

    // One buffer without channels and one without frames. Neither can receive anything, so the 16
    // waiting frames must stay in the FIFO.
    juce::AudioBuffer<float> noChannels (0, 16);
    juce::AudioBuffer<float> noFrames (2, 0);
    EXPECT_EQ (capture.read (noChannels), 0);
    EXPECT_EQ (capture.read (noFrames), 0);

    juce::AudioBuffer<float> read (2, 16);
    EXPECT_EQ (capture.read (read), 16) << "the empty reads took nothing";
}
