/*
 * Checks a ring of stereo frames that takes interleaved packets and gives them back as separate
 * channels. Calling prepare sizes the ring from the sample rate, empties it and restarts the drop
 * count; write and writeSilence then add frames, and read removes them. Each of these three
 * returns the number of frames it handled, which can be fewer than asked for. Several tests
 * prepare at a rate of 100 because that gives the smallest ring, which is quick to fill or wrap.
 */
#include "audio/devices/SystemAudioCaptureFifo.h"

#include <gtest/gtest.h>

#include <vector>

using qo::audio::SystemAudioCaptureFifo;

namespace
{
/** Interleaved frames whose left sample is the frame's number and right its negative. */
std::vector<float> staircase (int frames, int channels, int firstValue = 0)
{
    std::vector<float> samples (static_cast<std::size_t> (frames * channels), 0.0f);

    for (int f = 0; f < frames; ++f)
    {
        samples[static_cast<std::size_t> (f * channels)] = static_cast<float> (firstValue + f);

        // With one channel this index would belong to the next frame, and for the last frame it
        // would lie past the end.
        if (channels > 1)
            samples[static_cast<std::size_t> (f * channels + 1)] = -static_cast<float> (firstValue + f);

        // Channels from the third on get a value that would stand out if it leaked into the left
        // or right output.
        for (int c = 2; c < channels; ++c)
            samples[static_cast<std::size_t> (f * channels + c)] = 1000.0f;
    }

    return samples;
}
} // namespace

TEST (SystemAudioCaptureFifo, HoldsThirtySecondsAtTheRateAndAtLeast4096Frames)
{
    const struct
    {
        double rate;
        // Thirty seconds at 44100 make 1323000 frames. At 100 they make 3000, which is raised to
        // 4096, and a rate of zero or below is sized as 48000.
        int frames;
    } cases[] = {{44100.0, 1323000}, {96000.0, 2880000}, {48000.0, 1440000},
                 {0.0, 1440000},     {-1.0, 1440000},    {100.0, 4096}};

    SystemAudioCaptureFifo fifo;
    EXPECT_EQ (fifo.capacity(), 1440000) << "at construction";

    for (const auto& c : cases)
    {
        EXPECT_EQ (SystemAudioCaptureFifo::capacityForRate (c.rate), c.frames) << c.rate;
        fifo.prepare (c.rate);
        EXPECT_EQ (fifo.capacity(), c.frames) << c.rate;
        // If the ring could fill up entirely, full and empty would look the same, so the usable
        // room is one less than the capacity.
        EXPECT_EQ (fifo.freeFrames(), c.frames - 1) << "one frame of the ring stays free";
    }
}

TEST (SystemAudioCaptureFifo, APacketThatDoesNotFitQueuesWhatFitsAndCountsTheRestAsDropped)
{
    SystemAudioCaptureFifo fifo;
    fifo.prepare (100.0);
    ASSERT_EQ (fifo.capacity(), 4096);

    // Of 4095 usable frames 3495 are taken, leaving room for 600.
    const auto filler = staircase (4095 - 600, 2);
    ASSERT_EQ (fifo.write (filler.data(), 4095 - 600, 2), 3495);
    ASSERT_EQ (fifo.freeFrames(), 600);

    const auto packet = staircase (1000, 2);
    // The first 600 of the 1000 frames are queued and 400 are dropped. The two calls below find no
    // room and add 1000 each: 1400, then 2400.
    EXPECT_EQ (fifo.write (packet.data(), 1000, 2), 600);
    EXPECT_EQ (fifo.droppedFrames(), 400);
    EXPECT_EQ (fifo.queuedFrames(), 4095);

    EXPECT_EQ (fifo.write (packet.data(), 1000, 2), 0);
    EXPECT_EQ (fifo.droppedFrames(), 1400) << "no room: the whole packet is dropped";
    EXPECT_EQ (fifo.writeSilence (1000), 0);
    EXPECT_EQ (fifo.droppedFrames(), 2400) << "silence is counted alike";

    fifo.prepare (100.0);
    EXPECT_EQ (fifo.droppedFrames(), 0) << "sizing starts a new count";
    EXPECT_EQ (fifo.queuedFrames(), 0);
}

TEST (SystemAudioCaptureFifo, ReadsLeftAndRightInOrderAcrossTheWrap)
{
    SystemAudioCaptureFifo fifo;
    fifo.prepare (100.0);

    // Most of the ring written and read, so that the next packet wraps.
    const auto first = staircase (4000, 2);
    ASSERT_EQ (fifo.write (first.data(), 4000, 2), 4000);
    juce::AudioBuffer<float> drain (2, 4000);
    ASSERT_EQ (fifo.read (drain), 4000);

    // After 4000 frames of 4096, this packet puts 96 before the end of the ring and the other 204
    // at its start. Values from 5000 can't be mistaken for leftovers of the first packet, which
    // stops at 3999.
    const auto wrapping = staircase (300, 2, 5000);
    ASSERT_EQ (fifo.write (wrapping.data(), 300, 2), 300);
    // The buffer is larger than what is queued, so the read has to report 300 and not the buffer's
    // length.
    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    ASSERT_EQ (fifo.read (out), 300);

    for (int f = 0; f < 300; ++f)
    {
        ASSERT_EQ (out.getSample (0, f), 5000.0f + f) << f;
        ASSERT_EQ (out.getSample (1, f), -(5000.0f + f)) << f;
    }

    EXPECT_EQ (out.getSample (0, 300), 0.0f) << "samples beyond those read are left alone";
    EXPECT_EQ (fifo.read (out), 0) << "an empty queue reads nothing";
}

TEST (SystemAudioCaptureFifo, MonoFeedsBothSidesAndChannelsBeyondTheSecondAreSkipped)
{
    SystemAudioCaptureFifo fifo;
    fifo.prepare (48000.0);

    const auto mono = staircase (10, 1, 1);
    const auto six = staircase (10, 6, 100);
    ASSERT_EQ (fifo.write (mono.data(), 10, 1), 10);
    ASSERT_EQ (fifo.write (six.data(), 10, 6), 10);
    ASSERT_EQ (fifo.writeSilence (5), 5);
    ASSERT_EQ (fifo.write (nullptr, 5, 2), 5) << "no data is a hole: silence";

    juce::AudioBuffer<float> out (2, 30);
    out.clear();
    ASSERT_EQ (fifo.read (out), 30);

    for (int f = 0; f < 10; ++f)
    {
        EXPECT_EQ (out.getSample (0, f), 1.0f + f);
        EXPECT_EQ (out.getSample (1, f), 1.0f + f) << "mono on both sides";
        EXPECT_EQ (out.getSample (0, 10 + f), 100.0f + f);
        EXPECT_EQ (out.getSample (1, 10 + f), -(100.0f + f)) << "the first two of six channels";
    }

    // Frames 20 to 24 come from writeSilence and 25 to 29 from the packet without data.
    for (int f = 20; f < 30; ++f)
        EXPECT_EQ (out.getSample (0, f), 0.0f);
}

TEST (SystemAudioCaptureFifo, AFourChannelReadZeroesTheExtraChannelsAndAnEmptyBufferConsumesNothing)
{
    SystemAudioCaptureFifo fifo;
    fifo.prepare (48000.0);
    const auto frames = staircase (64, 2, 1);
    ASSERT_EQ (fifo.write (frames.data(), 64, 2), 64);

    // One buffer has no channels and the other no samples. Neither can receive a frame, so the
    // queue must keep its 64.
    juce::AudioBuffer<float> none (0, 32);
    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_EQ (fifo.read (none), 0);
    EXPECT_EQ (fifo.read (empty), 0);
    EXPECT_EQ (fifo.queuedFrames(), 64) << "nothing consumed";

    juce::AudioBuffer<float> four (4, 48);

    // Filling with 7 first shows that read itself writes the zeros to the third and fourth
    // channels.
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (four.getWritePointer (c), 7.0f, 48);

    ASSERT_EQ (fifo.read (four), 48);

    for (int f = 0; f < 48; ++f)
    {
        EXPECT_EQ (four.getSample (0, f), 1.0f + f);
        EXPECT_EQ (four.getSample (2, f), 0.0f);
        EXPECT_EQ (four.getSample (3, f), 0.0f);
    }

    // 64 frames were written and 48 read, so the rest stays queued for the next read.
    EXPECT_EQ (fifo.queuedFrames(), 16);
}
