/*
 * Runs writeRenderOutputFile on small WAV files made on the spot and reads its output back to
 * compare rate, depth, channels and length. Sources come from rampWav, or from silentPcmWav, which
 * writes the header field by field and so can claim a rate such as 1 Hz. MP3 cases swap the
 * encoder by pointing QOSTUDIO_LAME_PATH at shell scripts, with ScopedVariable putting the
 * environment back so that one test does not alter the next. Each refused call must also leave no
 * file at the target.
 */
#include "desktop/mcp/tools/render/RenderOutputWriter.h"
#include "desktop/mcp/tools/render/RenderOptions.h"
#include "tests/audio/support/AudioFileContents.h"
#include "tests/runtime/SampleJobTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The file a render tool answers with: the rate converted, the depth and channels as asked, MP3
// through the LAME encoder, and the memory bound checked before any sample is read.

using namespace qo::desktop;

namespace qo::test::render_output
{

/** Sets an environment variable for its lifetime, then puts back what was there. */
class ScopedVariable
{
public:
    // Keeps only the pointer to the name, so the name must outlive the object, as a string literal
    // does. The old value is copied before setenv, which may invalidate the text getenv returned.
    ScopedVariable (const char* variableName, const juce::String& value)
        : name (variableName)
    {
        if (const auto* old = std::getenv (name))
            previous = juce::String (old);

        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedVariable()
    {
        if (previous.has_value())
            ::setenv (name, previous->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    ScopedVariable (const ScopedVariable&) = delete;
    ScopedVariable& operator= (const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<juce::String> previous;
};

/** A float WAV whose channel c holds (c + 1) / 8 times a ramp over the frames. */
juce::File rampWav (int channels, int frames, double rate)
{
    // Each channel gets its own height, so swapped channels would show: at frame 2400 of 4800
    // channel 0 holds 1/8 x 0.5 = 0.0625 and channel 1 holds 0.125.
    return runtime::test::writeTestWav ("render.wav", channels, frames, rate,
                                        [frames] (int channel, int frame)
                                        { return static_cast<float> (channel + 1) / 8.0f * frame / frames; });
}

/** A 16-bit PCM WAV of silence with exactly this header: its rate may be one no writer makes. */
juce::File silentPcmWav (int channels, int frames, std::uint32_t rate)
{
    juce::MemoryOutputStream wav;
    // Two bytes a sample: 2000 stereo frames give 8000 bytes. The RIFF size adds 36 for the header
    // fields that follow it, so 8036, and at 1 Hz the byte rate is 1 x 2 x 2 = 4. With no frames
    // the data chunk is there but empty.
    const auto dataBytes = static_cast<std::uint32_t> (frames * channels * 2);
    wav.write ("RIFF", 4);
    wav.writeInt (static_cast<int> (36 + dataBytes));
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1);
    wav.writeShort (static_cast<short> (channels));
    wav.writeInt (static_cast<int> (rate));
    wav.writeInt (static_cast<int> (rate * static_cast<std::uint32_t> (channels) * 2));
    wav.writeShort (static_cast<short> (channels * 2));
    wav.writeShort (16);
    wav.write ("data", 4);
    wav.writeInt (static_cast<int> (dataBytes));
    wav.writeRepeatedByte (0, dataBytes);

    const auto file = runtime::test::makeTestFolder ("pcm").getChildFile ("header.wav");
    file.replaceWithData (wav.getData(), wav.getDataSize());
    return file;
}

juce::File executableScript (const juce::File& folder, const juce::String& name, const juce::String& body)
{
    const auto script = folder.getChildFile (name);
    // The line ending is given explicitly because JUCE writes CR LF by default, and a CR after
    // /bin/sh would become part of the interpreter's name.
    script.replaceWithText ("#!/bin/sh\n" + body, false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

} // namespace qo::test::render_output

using namespace qo::test::render_output;

TEST (RenderOutputWriter, RatesDepthsAndChannelsAreWrittenAsAsked)
{
    struct Case
    {
        const char* what;
        int sourceChannels;
        int frames;
        double sourceRate;
        double rate;
        int bitDepth;
        int channels;
        int writtenFrames;
        bool floatingPoint;
    };

    // Frames scale with the rate, so the duration stays the same: 96000 x 44100 / 48000 = 88200
    // and 4410 x 48000 / 44100 = 4800. A depth of 32 means floating point, and a three-channel
    // source comes out with two.
    const Case cases[] = {
        {"48 kHz to 44.1 kHz", 2, 96000, 48000.0, 44100.0, 24, 2, 88200, false},
        {"44.1 kHz to 48 kHz", 2, 4410, 44100.0, 48000.0, 16, 2, 4800, false},
        {"equal rates, float", 2, 4800, 48000.0, 48000.0, 32, 2, 4800, true},
        {"mono stays mono", 1, 4800, 48000.0, 48000.0, 24, 1, 4800, false},
        {"three channels give two", 3, 4800, 48000.0, 48000.0, 32, 2, 4800, true},
    };

    for (const auto& c : cases)
    {
        const auto source = rampWav (c.sourceChannels, c.frames, c.sourceRate);
        const auto target = qo::runtime::test::makeTestFolder ("out").getChildFile ("Beat.wav");
        juce::String failure;

        ASSERT_TRUE (writeRenderOutputFile (source, target, "wav", c.rate, c.bitDepth, 320, failure))
            << c.what << ": " << failure;
        const auto written = qo::test::readAudioFileContents (target);
        ASSERT_TRUE (written.has_value()) << c.what;
        EXPECT_EQ (written->sampleRate, c.rate) << c.what;
        EXPECT_EQ (written->bitsPerSample, c.bitDepth) << c.what;
        EXPECT_EQ (written->floatingPoint, c.floatingPoint) << c.what;
        EXPECT_EQ (written->audio.getNumChannels(), c.channels) << c.what;
        EXPECT_EQ (written->audio.getNumSamples(), c.writtenFrames) << c.what;
        EXPECT_TRUE (source.existsAsFile()) << c.what << ": the source is the caller's";
    }
}

TEST (RenderOutputWriter, AFloatWavAtTheSourceRateIsABitIdenticalCopy)
{
    const auto source = rampWav (3, 4800, 48000.0);
    const auto target = qo::runtime::test::makeTestFolder ("copy").getChildFile ("Beat.wav");
    juce::String failure;
    ASSERT_TRUE (writeRenderOutputFile (source, target, "wav", 48000.0, 32, 320, failure)) << failure;

    const auto original = qo::test::readAudioFileContents (source);
    const auto copy = qo::test::readAudioFileContents (target);
    ASSERT_TRUE (original.has_value() && copy.has_value());

    // Samples are compared for exact equality because equal rates and 32-bit float leave nothing
    // to convert. Only two of the three source channels are compared, as the output has no more.
    // ASSERT stops at the first difference instead of reporting up to 9600.
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < 4800; ++frame)
            ASSERT_EQ (copy->audio.getSample (channel, frame), original->audio.getSample (channel, frame))
                << "channel " << channel << " frame " << frame;
}

TEST (RenderOutputWriter, RefusalsLeaveNoFile)
{
    const auto folder = qo::runtime::test::makeTestFolder ("refused");
    const auto fine = rampWav (2, 4800, 48000.0);

    struct Case
    {
        const char* what;
        juce::File source;
        const char* fileType;
        double rate;
        juce::String message;
    };

    // The too large sum counts 4 bytes a sample: the 2000 stereo source frames take 16,000 bytes
    // and the 96,000,000 converted ones 768,000,000. The file itself has just 8000 bytes of audio,
    // so the bound must be worked out from the target length.
    const Case cases[] = {
        {"not audio", qo::runtime::test::writeNotAudio ("render.wav"), "wav", 44100.0,
         "Rendered audio could not be decoded."},
        {"no frames", silentPcmWav (2, 0, 48000), "wav", 44100.0, "Rendered audio could not be decoded."},
        {"no rate", fine, "wav", 0.0, "Render target sample rate is invalid."},
        // 2000 frames at 1 Hz become 96,000,000 at 48 kHz: both copies need 768,016,000 bytes.
        {"too large", silentPcmWav (2, 2000, 1), "wav", 48000.0, renderTooLargeMessage (768016000)},
        {"too large for MP3 too", silentPcmWav (2, 2000, 1), "mp3", 48000.0, renderTooLargeMessage (768016000)},
    };

    for (const auto& c : cases)
    {
        const auto target = folder.getChildFile (juce::String (c.what) + "." + c.fileType);
        juce::String failure;

        EXPECT_FALSE (writeRenderOutputFile (c.source, target, c.fileType, c.rate, 24, 320, failure)) << c.what;
        EXPECT_EQ (failure, c.message) << c.what;
        EXPECT_FALSE (target.exists()) << c.what;
    }

    // 600,000,000 / 1,048,576 is 572.2. The largest 64-bit count, close to 2^63, gives 2^43 =
    // 8796093022208 MiB, which shows that forming the message does not overflow.
    EXPECT_EQ (renderTooLargeMessage (600000000),
               "MCP render is too large to post-process in memory (needs about 572.2 MiB, limit 512 MiB). Render a "
               "shorter range or use WAV export until chunked writing is implemented.");
    EXPECT_TRUE (renderTooLargeMessage (std::numeric_limits<std::int64_t>::max()).contains ("8796093022208.0 MiB"));
}

TEST (RenderOutputWriter, AnMp3NeedsAnEncoderThatWritesOne)
{
    const auto folder = qo::runtime::test::makeTestFolder ("lame");
    const auto source = rampWav (2, 4410, 44100.0);

    {
        // Both ways of finding an encoder are closed, the variable by a file that does not exist
        // and PATH by a folder without lame, so the test also holds on a machine where LAME is
        // installed.
        const ScopedVariable noVariable ("QOSTUDIO_LAME_PATH", folder.getChildFile ("missing").getFullPathName());
        const ScopedVariable noPath ("PATH", folder.getFullPathName());
        const auto target = folder.getChildFile ("None.mp3");
        juce::String failure;

        EXPECT_FALSE (writeRenderOutputFile (source, target, "mp3", 44100.0, 24, 192, failure));
        EXPECT_EQ (failure, "Could not find the LAME MP3 encoder. Install lame or set QOSTUDIO_LAME_PATH.");
        EXPECT_FALSE (target.exists());
    }

    struct Case
    {
        const char* what;
        const char* body;
    };

    // Each fake notes how it was called; none leaves an MP3 behind.
    const auto arguments = folder.getChildFile ("arguments.txt");
    // The third fake runs through its arguments until last holds the final one, the output path,
    // and creates an empty file there. Exit code 0 and an existing file are thus not enough: the
    // writer has to notice the missing content and delete the file.
    const Case fakes[] = {
        {"exits 0 without output", "exit 0\n"},
        {"fails", "exit 3\n"},
        {"writes nothing into its output", "for last; do :; done\n: > \"$last\"\nexit 0\n"},
    };

    for (const auto& fake : fakes)
    {
        const auto lame = executableScript (
            folder, "lame-fake", "echo \"$@\" > '" + arguments.getFullPathName() + "'\n" + juce::String (fake.body));
        const ScopedVariable useFake ("QOSTUDIO_LAME_PATH", lame.getFullPathName());
        const auto target = folder.getChildFile ("Beat.mp3");
        juce::String failure;

        EXPECT_FALSE (writeRenderOutputFile (source, target, "mp3", 44100.0, 32, 192, failure)) << fake.what;
        EXPECT_EQ (failure, "LAME did not produce an MP3 file.") << fake.what;
        EXPECT_FALSE (target.exists()) << fake.what;
        EXPECT_TRUE (arguments.loadFileAsString().startsWith ("--quiet --cbr -b 192 ")) << fake.what;
    }
}
