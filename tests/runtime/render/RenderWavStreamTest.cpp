/*
 * Writes audio through the render stream in blocks and compares the result, byte for byte, with a
 * file written in a single call. A stream is opened on a file, fed by append and closed by finish,
 * and that last call decides whether the file stays. The second test follows the other endings:
 * destruction without finish, a path that can't be opened, and calls made after the end.
 */
#include "runtime/render/RenderWavStream.h"
#include "tests/audio/support/AudioFileContents.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qo::test::render_wav_stream
{

// Each call makes a folder not used before, so the file checks of one test can't meet files of
// another.
juce::File freshFolder()
{
    const auto folder =
        juce::File (juce::String (temporaryHome().string())).getChildFile ("render-wav-stream").getNonexistentSibling();
    folder.createDirectory();
    return folder;
}

/** Two channels of an uneven signal, a peak of 0.75 on the right at frame 1234. */
juce::AudioBuffer<float> signalOf (int frames)
{
    juce::AudioBuffer<float> audio (2, frames);

    for (int frame = 0; frame < frames; ++frame)
    {
        audio.setSample (0, frame, 0.5f * std::sin (0.013f * static_cast<float> (frame)));
        audio.setSample (1, frame, 0.25f * std::cos (0.071f * static_cast<float> (frame)));
    }

    audio.setSample (1, 1234, -0.75f);
    return audio;
}

/** The file one write of the whole buffer makes, as the renders wrote it before they streamed. */
juce::MemoryBlock writtenAtOnce (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    {
        juce::WavAudioFormat wav;
        // The writer takes over the raw output stream and completes the file when destroyed. The
        // inner scope forces that before the bytes are read back. Channel count and bit depth must
        // match the stream's format, or the comparison would fail on the header.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

} // namespace qo::test::render_wav_stream

using namespace qo::test::render_wav_stream;

TEST (RenderWavStream, BlocksOfAnySizeMakeTheFileOneWriteOfTheWholeRenderMakes)
{
    const auto folder = freshFolder();
    constexpr int total = 4000;
    const auto audio = signalOf (total);
    const auto reference = writtenAtOnce (folder.getChildFile ("at-once.wav"), audio, 48000.0);

    // Each run supplies the same 4000 frames: seven blocks of 512 and one of 416, a single block,
    // or blocks with an empty one among them. In the second run 4095 is more than what is left.
    const std::vector<std::vector<int>> runs = {
        {512, 512, 512, 512, 512, 512, 512, 416}, {1, 4095, 1, 1, 1, 1}, {4000}, {1000, 0, 3000}};

    for (std::size_t run = 0; run < runs.size(); ++run)
    {
        const auto file = folder.getChildFile ("streamed-" + juce::String (static_cast<int> (run)) + ".wav");
        ASSERT_TRUE (file.create());
        qo::runtime::RenderWavStream stream (file, 48000.0);
        ASSERT_TRUE (stream.isOpen());
        int position = 0;

        for (const auto frames : runs[run])
        {
            // Cuts a block to the frames that remain: after 1 frame, 4095 becomes 3999, and the
            // four entries that follow append 0 frames, which must succeed as well.
            const auto kept = std::min (frames, total - position);
            const float* channels[2] = {audio.getReadPointer (0, position), audio.getReadPointer (1, position)};
            EXPECT_TRUE (stream.append (channels, kept));
            position += kept;
        }

        // Counts frames, not samples, so two channels of 4000 give 4000.
        EXPECT_EQ (stream.getFramesWritten(), total) << run;
        // The sine and cosine stay within 0.5 and 0.25, so the peak comes from the one sample of
        // -0.75 and must be taken as a magnitude, across blocks and channels.
        EXPECT_FLOAT_EQ (stream.getPeak(), 0.75f) << run;
        // The stream object is still alive when the file is read below, so finish itself must
        // complete the file rather than leave that to the destructor.
        EXPECT_EQ (stream.finish(), qo::runtime::RenderWavOutcome::written);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_TRUE (bytes == reference) << "run " << run << ": byte for byte";

        const auto read = qo::test::readAudioFileContents (file);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->audio.getNumSamples(), total);
        EXPECT_EQ (read->bitsPerSample, 32);
        EXPECT_TRUE (read->floatingPoint);
        EXPECT_EQ (read->sampleRate, 48000.0);
    }
}

TEST (RenderWavStream, AnUnfinishedFileIsDeletedAndAFileThatCannotOpenSaysSo)
{
    const auto folder = freshFolder();
    const auto audio = signalOf (600);
    const float* channels[2] = {audio.getReadPointer (0), audio.getReadPointer (1)};

    const auto cancelled = folder.getChildFile ("cancelled.wav");
    ASSERT_TRUE (cancelled.create());

    {
        // The stream leaves its scope without finish, even though its append succeeded, and its
        // destructor must then delete the file.
        qo::runtime::RenderWavStream stream (cancelled, 44100.0);
        ASSERT_TRUE (stream.append (channels, 600));
    }

    EXPECT_FALSE (cancelled.exists()) << "a stream gone unfinished takes its file along";

    // Two ways to fail: no path at all, and a file in a folder that doesn't exist.
    for (const auto& unopenable : {juce::File(), folder.getChildFile ("missing/render.wav")})
    {
        qo::runtime::RenderWavStream stream (unopenable, 44100.0);
        EXPECT_FALSE (stream.isOpen());
        EXPECT_FALSE (stream.append (channels, 600));
        EXPECT_EQ (stream.getFramesWritten(), 0);
        EXPECT_EQ (stream.finish(), qo::runtime::RenderWavOutcome::noStream);
        EXPECT_EQ (stream.finish(), qo::runtime::RenderWavOutcome::noStream) << "and says it again";
    }

    // The failed attempt must not have created the missing folder on the way.
    EXPECT_FALSE (folder.getChildFile ("missing").exists());

    const auto finished = folder.getChildFile ("finished.wav");
    ASSERT_TRUE (finished.create());
    qo::runtime::RenderWavStream stream (finished, 44100.0);
    ASSERT_TRUE (stream.append (channels, 600));
    // The outcome is kept: a refused append afterwards changes neither the answer of a second
    // finish nor the 600 frames in the file.
    EXPECT_EQ (stream.finish(), qo::runtime::RenderWavOutcome::written);
    EXPECT_FALSE (stream.append (channels, 600)) << "nothing after the end";
    EXPECT_EQ (stream.finish(), qo::runtime::RenderWavOutcome::written);
    EXPECT_EQ (qo::test::readAudioFileContents (finished)->audio.getNumSamples(), 600);
}
