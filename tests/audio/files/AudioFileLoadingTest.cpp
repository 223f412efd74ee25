/*
 * Writes small WAV files whose sample values encode their channel and frame, and checks what
 * loadAudioFileIntoBuffer makes of them. The loader returns a buffer and passes the sample rate
 * out through its second argument, so a successful load is checked on both. Inputs that give no
 * audio must return null and leave that argument as it was. One file is patched after writing so
 * that its header disagrees with its size.
 */
#include "audio/files/AudioFileLoading.h"

#include "tests/audio/support/PadSampleTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace qo::audio
{
namespace
{
    /** A WAV file of the given bit depth whose channel c at frame f holds (c + 1) / 16 + f / 4096. */
    juce::File writeLoadingWav (const juce::String& name, int channels, int frames, double sampleRate, int bits)
    {
        // FileOutputStream appends to an existing file, so a leftover from an earlier run has to
        // go first.
        const auto file = test::padSampleFolder().getChildFile (name);
        file.deleteFile();

        juce::AudioBuffer<float> buffer (channels, frames);

        for (int channel = 0; channel < channels; ++channel)
            for (int frame = 0; frame < frames; ++frame)
                buffer.setSample (channel, frame,
                                  static_cast<float> (channel + 1) / 16.0f + static_cast<float> (frame) / 4096.0f);

        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::WavAudioFormat wav;
        // On success the writer takes over the stream, hence the release below; on failure the
        // unique_ptr still frees it. The WAV header gets its final sizes when the writer is
        // destroyed, which happens before the caller can use the returned path.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), bits, {}, 0));

        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        }

        return file;
    }

    // Uses the same float arithmetic as the writing loop, so change both together.
    float expectedValue (int channel, int frame)
    {
        return static_cast<float> (channel + 1) / 16.0f + static_cast<float> (frame) / 4096.0f;
    }
} // namespace

TEST (AudioFileLoadingTest, ReadsTheWholeFileAsFloatWithItsRateKeepingAtMostEightChannels)
{
    struct Case
    {
        const char* name;
        int channels;
        int frames;
        double rate;
        int bits;
        int expectedChannels;
        float tolerance;
    };

    // Multiples of 1/4096 are exact in float at these sizes, so the 32-bit files allow no error,
    // while the 16-bit file allows one step of 1/32768. The ten-channel file keeps channels 0 to
    // 7; channel 7 at frame 299 holds 8/16 + 299/4096, about 0.573.
    const Case cases[] = {
        {"loading-mono.wav", 1, 1000, 44100.0, 32, 1, 0.0f},
        {"loading-stereo.wav", 2, 777, 48000.0, 32, 2, 0.0f},
        {"loading-ten.wav", 10, 300, 96000.0, 32, 8, 0.0f},
        {"loading-sixteen-bit.wav", 2, 500, 22050.0, 16, 2, 1.0f / 32768.0f},
    };

    for (const auto& c : cases)
    {
        const auto file = writeLoadingWav (c.name, c.channels, c.frames, c.rate, c.bits);
        double rate = 0.0;

        const auto buffer = loadAudioFileIntoBuffer (file, rate);
        ASSERT_NE (buffer, nullptr) << c.name;
        EXPECT_DOUBLE_EQ (rate, c.rate) << c.name;
        ASSERT_EQ (buffer->getNumChannels(), c.expectedChannels) << c.name;
        ASSERT_EQ (buffer->getNumSamples(), c.frames) << c.name;

        // First, middle and last frame of every kept channel: nothing shifted, nothing cut.
        for (int channel = 0; channel < c.expectedChannels; ++channel)
            for (const auto frame : {0, c.frames / 2, c.frames - 1})
                EXPECT_NEAR (buffer->getSample (channel, frame), expectedValue (channel, frame), c.tolerance)
                    << c.name << " channel " << channel << " frame " << frame;
    }
}

TEST (AudioFileLoadingTest, FilesThatCannotBePlayedGiveNothingAndLeaveTheRateAloneAndLiesAreCut)
{
    const auto folder = test::padSampleFolder();

    const auto text = folder.getChildFile ("loading-not-audio.wav");
    text.replaceWithText ("this is not a wave file");

    const auto empty = writeLoadingWav ("loading-empty.wav", 2, 0, 48000.0, 32);

    // A header whose data chunk claims far more bytes than the file holds.
    const auto lying = writeLoadingWav ("loading-lying-header.wav", 2, 400, 48000.0, 32);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (lying.loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    const auto found = std::search (data, data + bytes.getSize(), "data", "data" + 4);
    // Without a match the write below would land past the end of the block.
    ASSERT_NE (found, data + bytes.getSize());
    const std::uint32_t claimed = 1000000000u; // little-endian on every machine we build for
    std::memcpy (found + 4, &claimed, sizeof (claimed));
    ASSERT_TRUE (lying.replaceWithData (bytes.getData(), bytes.getSize()));

    struct Case
    {
        const char* what;
        juce::File file;
    };

    const Case cases[] = {
        {"missing file", folder.getChildFile ("loading-missing.wav")},
        {"a folder", folder},
        {"not audio", text},
        {"no frames", empty},
    };

    for (const auto& c : cases)
    {
        // An unusual starting value shows whether a failed load writes to the rate.
        double rate = 12345.0;
        EXPECT_EQ (loadAudioFileIntoBuffer (c.file, rate), nullptr) << c.what;
        EXPECT_EQ (rate, 12345.0) << c.what;
    }

    // The header that claims more plays what the file holds, never padding up to the claim.
    double rate = 0.0;
    const auto held = loadAudioFileIntoBuffer (lying, rate);
    ASSERT_NE (held, nullptr);
    // The claim of 1,000,000,000 bytes would be 125,000,000 frames of 8 bytes; the 3200 bytes
    // written make 400.
    ASSERT_EQ (held->getNumSamples(), 400);
    EXPECT_EQ (held->getSample (1, 399), expectedValue (1, 399));
}

} // namespace qo::audio
