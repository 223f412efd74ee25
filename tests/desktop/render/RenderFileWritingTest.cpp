/*
 * Sends short synthetic renders through writeRenderFile and reads the files back to check rate,
 * depth, channels, level and, in places, the exact samples or bytes. The helpers make the inputs:
 * sine WAVs as sources, shell scripts in the place of LAME, and scoped environment variables that
 * steer the search for it. A request names its rate, depth and bit rate by index. Failures come
 * back as false with a message, and the failure tests also check that no target is left behind.
 */
#include "desktop/render/RenderFileWriting.h"
#include "desktop/render/LameMp3Encoder.h"
#include "tests/audio/support/AudioFileContents.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/support/BoundedCommand.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace qo::desktop;

namespace qo::test::render_writing
{

/** Sets an environment variable for its lifetime, then puts back what was there. */
class ScopedEnvironmentVariable
{
public:
    // The old value is copied into a juce::String before setenv runs, because the pointer from
    // getenv may no longer be valid once the variable changes. The environment belongs to the
    // whole process, so no other thread should be reading it during this object's life.
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value)
        : name (variableName)
    {
        if (const auto* old = std::getenv (name))
            previous = juce::String (old);

        ::setenv (name, value.toRawUTF8(), 1);
    }

    // A variable that was not set before is removed again, not left as an empty string, since
    // getenv tells the two apart. Objects for the same variable must end in reverse order of
    // creation, as nested scopes do.
    ~ScopedEnvironmentVariable()
    {
        if (previous.has_value())
            ::setenv (name, previous->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    // A copy would restore the old value a second time, possibly after someone else has set a new
    // one.
    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name;
    // No value means that the variable was not set at all.
    std::optional<juce::String> previous;
};

juce::File folderFor (const juce::String& name)
{
    return runtime::test::makeTestFolder (name);
}

/** A float WAV of a 441 Hz sine at half scale on every channel, as a render writes it. */
juce::File renderedWav (int channels, int frames, double rate)
{
    return runtime::test::writeTestWav (
        "rendered.wav", channels, frames, rate,
        [rate] (int channel, int frame)
        {
            // The first channel peaks at 0.5 and any other at 0.25, an RMS of about 0.354 against
            // 0.177, so swapped or merged channels show in the level. At 44.1 kHz one cycle is
            // exactly 100 frames.
            return (channel == 0 ? 0.5f : 0.25f) *
                   static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * frame / rate));
        });
}

// The script must start with the bytes "#!" and its first line must end in a bare line feed, or
// the system does not find /bin/sh. Hence no Unicode header and an explicit "\n". Without the
// execute permission it could not be started as a program.
juce::File executableScript (const juce::File& folder, const juce::String& name, const juce::String& body)
{
    folder.createDirectory();
    const auto script = folder.getChildFile (name);
    script.replaceWithText ("#!/bin/sh\n" + body, false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

// Taken over the whole length. For a sine over many cycles this is the peak divided by the square
// root of 2, which is what the level checks compare with.
double rmsOf (const juce::AudioBuffer<float>& audio, int channel)
{
    return audio.getRMSLevel (channel, 0, audio.getNumSamples());
}

/** A command's output within 60 s (coreutils' timeout ends it), or nothing when it failed. */
std::optional<juce::String> runBounded (const juce::StringArray& command)
{
    qo::test::CommandBounds bounds;
    bounds.limit = std::chrono::seconds (60);
    const auto run = qo::test::runBoundedCommand (command, bounds);
    // An empty output still counts as success, so callers must test for a value and not for text:
    // ffmpeg with "-v error" prints nothing when all goes well.
    return run.succeeded() ? std::optional (juce::String (run.output)) : std::nullopt;
}

} // namespace qo::test::render_writing

using namespace qo::test::render_writing;

TEST (RenderFileWriting, RatesConvertByLinearInterpolationAndEqualRatesCopy)
{
    struct Case
    {
        double from;
        double to;
        int frames;
        int converted;
    };

    // 1000 frames would become 918.75 and give 919; a single frame would become 0.46 and still
    // gives 1, so a render with audio does not turn into an empty one. A source rate of 0 cannot
    // form a ratio and is treated as equal rates.
    const Case cases[] = {{48000.0, 44100.0, 96000, 88200},
                          {48000.0, 44100.0, 1000, 919},
                          {44100.0, 48000.0, 441, 480},
                          {0.0, 44100.0, 500, 500},
                          {96000.0, 44100.0, 1, 1}};

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> audio (1, c.frames);

        for (int i = 0; i < c.frames; ++i)
            audio.setSample (0, i, static_cast<float> (i));

        const auto converted = resampleRenderAudio (audio, c.from, c.to);
        EXPECT_EQ (converted.getNumSamples(), c.converted) << c.from << " to " << c.to;

        // A staircase stays a straight line: frame i sits at i x from / to, up to the last frame.
        const auto step = c.from > 0.0 ? c.from / c.to : 1.0;
        // Each sample holds its own index, so the value read back is the source position. For 441
        // frames going up to 48 kHz the probe is frame 240, and 240 x 0.91875 = 220.5, half-way
        // between two source frames.
        const auto probe = converted.getNumSamples() / 2;
        EXPECT_NEAR (converted.getSample (0, probe), std::min (probe * step, c.frames - 1.0), 1.0e-3) << c.from;
    }
}

TEST (RenderFileWriting, AWavFileTakesTheChosenRateDepthAndAtMostTwoChannels)
{
    struct Case
    {
        const char* what;
        int channels;
        double rate;
        int sampleRateIndex;
        int bitDepthIndex;
        int bits;
        bool floating;
        int channelsWritten;
        int frames;
    };

    // Rate index 0 is 44.1 kHz and 1 is 48 kHz, so 96000 frames at 48 kHz become 88200 with the
    // first and stay 96000 with the second. Sources already at 44.1 kHz keep their length.
    const Case cases[] = {
        {"16-bit", 2, 48000.0, 0, 0, 16, false, 2, 88200},
        {"24-bit", 2, 48000.0, 0, 1, 24, false, 2, 88200},
        {"32-bit float", 2, 48000.0, 1, 2, 32, true, 2, 96000},
        {"any other index is 24-bit", 2, 44100.0, 0, 7, 24, false, 2, 96000},
        {"mono stays mono", 1, 44100.0, 0, 1, 24, false, 1, 96000},
        {"three channels become two", 3, 44100.0, 0, 1, 24, false, 2, 96000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto source = renderedWav (c.channels, 96000, c.rate);
        const auto target = folderFor ("wav-target").getChildFile ("Song.wav");
        SettingsRenderRequest request;
        request.sampleRateIndex = c.sampleRateIndex;
        request.bitDepthIndex = c.bitDepthIndex;
        juce::String failure;

        ASSERT_TRUE (writeRenderFile (source, target, request, failure)) << failure;
        const auto written = qo::test::readAudioFileContents (target);
        ASSERT_TRUE (written.has_value());
        EXPECT_EQ (written->bitsPerSample, c.bits);
        EXPECT_EQ (written->floatingPoint, c.floating);
        EXPECT_EQ (written->audio.getNumChannels(), c.channelsWritten);
        EXPECT_EQ (written->audio.getNumSamples(), c.frames);
        EXPECT_EQ (written->sampleRate, renderFileSampleRate (c.sampleRateIndex));
        // The level of the first channel must survive every conversion, including the one that
        // drops from three channels to two.
        EXPECT_NEAR (rmsOf (written->audio, 0), 0.5 / std::sqrt (2.0), 0.01);
    }
}

// The streamed conversion has to carry its source position across the joins between stretches. A
// position restarted or rounded at a join would shift the samples after it, and comparing bytes
// catches even the smallest such step.
TEST (RenderFileWriting, ALongWavFileIsWrittenByteForByteAsTheWholeRenderConvertedAtOnce)
{
    struct Case
    {
        const char* what;
        int channels;
        double rate;
        int frames;
        int sampleRateIndex;
        int bitDepthIndex;
    };

    // Long enough for several stretches of the streamed conversion, with a short last one.
    const Case cases[] = {
        {"48 kHz down to 44.1 kHz, 24-bit", 2, 48000.0, 70001, 0, 1},
        {"44.1 kHz up to 48 kHz, 16-bit", 2, 44100.0, 50000, 1, 0},
        {"equal rates, 32-bit float", 2, 44100.0, 40000, 0, 2},
        {"mono, 96 kHz down to 44.1 kHz", 1, 96000.0, 33000, 0, 1},
        {"a single frame", 2, 48000.0, 1, 0, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto source = renderedWav (c.channels, c.frames, c.rate);
        const auto folder = folderFor ("streamed");
        SettingsRenderRequest request;
        request.sampleRateIndex = c.sampleRateIndex;
        request.bitDepthIndex = c.bitDepthIndex;
        juce::String failure;

        const auto streamed = folder.getChildFile ("Streamed.wav");
        ASSERT_TRUE (writeRenderFile (source, streamed, request, failure)) << failure;

        // Read back from the file, not computed again, so that both ways start from the same
        // decoded samples.
        const auto whole = qo::test::readAudioFileContents (source);
        ASSERT_TRUE (whole.has_value());
        const auto format = renderFileFormatOf (request);
        const auto atOnce = folder.getChildFile ("AtOnce.wav");
        // Takes its rate and depth from the same request as the streamed file; otherwise the
        // headers would already differ.
        ASSERT_TRUE (writeRenderAudioFile (resampleRenderAudio (whole->audio, c.rate, format.sampleRate), atOnce,
                                           format, failure))
            << failure;

        juce::MemoryBlock streamedBytes, atOnceBytes;
        ASSERT_TRUE (streamed.loadFileAsData (streamedBytes));
        ASSERT_TRUE (atOnce.loadFileAsData (atOnceBytes));
        // A plain PCM WAV header takes 44 bytes. More than that shows there is audio to compare,
        // as two files without any would be equal too.
        EXPECT_GT (streamedBytes.getSize(), 44u);
        EXPECT_TRUE (streamedBytes == atOnceBytes);
    }
}

TEST (RenderFileWriting, AnEqualRateFloatRenderIsCopiedBitForBit)
{
    const auto source = renderedWav (2, 4410, 44100.0);
    const auto target = folderFor ("copy").getChildFile ("Copy.wav");
    SettingsRenderRequest request;
    // 32-bit float, the depth of the source. Any rounding to whole numbers, gain or interpolation
    // on the way would break the exact comparison below.
    request.bitDepthIndex = 2;
    juce::String failure;

    ASSERT_TRUE (writeRenderFile (source, target, request, failure)) << failure;
    const auto before = qo::test::readAudioFileContents (source);
    const auto after = qo::test::readAudioFileContents (target);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4410; ++i)
            ASSERT_EQ (after->audio.getSample (channel, i), before->audio.getSample (channel, i)) << i;
}

TEST (RenderFileWriting, WhatCannotBeReadOrWrittenFailsClearlyAndLeavesNoTarget)
{
    const auto folder = folderFor ("failures");
    const auto garbage = qo::runtime::test::writeNotAudio ("not-rendered.wav");
    // A well-formed WAV without frames. It is reported in the same words as a file that is no
    // audio at all.
    const auto empty = qo::runtime::test::writeTestWav ("empty.wav", 2, 0, 44100.0, qo::runtime::test::silentSignal());
    const auto good = renderedWav (2, 100, 44100.0);

    struct Case
    {
        const char* what;
        juce::File source;
        juce::File target;
        const char* failure;
    };

    // The first three cases fail on the source and have a usable target folder. The last has a
    // good source, and its missing parent folder is not created for it.
    const Case cases[] = {
        {"no audio", garbage, folder.getChildFile ("a.wav"), "Rendered audio could not be decoded."},
        {"no frames", empty, folder.getChildFile ("b.wav"), "Rendered audio could not be decoded."},
        {"a missing file", folder.getChildFile ("gone.wav"), folder.getChildFile ("c.wav"),
         "Rendered audio could not be decoded."},
        {"a folder that is not there", good, folder.getChildFile ("missing/d.wav"),
         "Could not create the render file."},
    };

    for (const auto& c : cases)
    {
        juce::String failure;
        EXPECT_FALSE (writeRenderFile (c.source, c.target, SettingsRenderRequest{}, failure)) << c.what;
        EXPECT_EQ (failure, c.failure) << c.what;
        EXPECT_FALSE (c.target.exists()) << c.what;
    }
}

// The three places are passed in as arguments, so the environment stays untouched here. The
// variable wins over the program's folder and that wins over the path; a place without a usable
// file hands on to the next. The variable may name a file of any name, while the other two are
// searched for "lame".
TEST (RenderFileWriting, LameIsFoundWhereTheVariableTheProgramOrThePathSays)
{
    const auto root = folderFor ("lame-lookup");
    const auto named = executableScript (root.getChildFile ("named"), "my-lame", "exit 0\n");
    root.getChildFile ("program").createDirectory();
    const auto beside = executableScript (root.getChildFile ("program"), "lame", "exit 0\n");
    root.getChildFile ("path-a").createDirectory();
    root.getChildFile ("path-b").createDirectory();
    const auto onPath = executableScript (root.getChildFile ("path-b"), "lame", "exit 0\n");
    const auto noProgram = root.getChildFile ("nothing-here");
    // Splits at the colons into a blank, path-a with spaces around it, an empty entry and path-b
    // with a space after it. path-a exists but holds no lame, so finding the one in path-b takes
    // both the trimming and the skipping.
    const auto pathList = " : " + root.getChildFile ("path-a").getFullPathName() +
                          " ::" + root.getChildFile ("path-b").getFullPathName() + " ";

    struct Case
    {
        const char* what;
        juce::String variable;
        juce::File program;
        juce::String path;
        juce::File found;
    };

    const Case cases[] = {
        {"the variable, trimmed", "  " + named.getFullPathName() + "\t", noProgram, pathList, named},
        {"a variable naming nothing falls through", root.getChildFile ("gone").getFullPathName(),
         root.getChildFile ("program"), pathList, beside},
        {"a variable naming a folder falls through", root.getFullPathName(), noProgram, pathList, onPath},
        {"the path in order, blanks skipped", {}, noProgram, pathList, onPath},
        {"nowhere", {}, noProgram, root.getChildFile ("path-a").getFullPathName(), juce::File()},
    };

    // Compared as path text, so "nowhere" is simply the empty path of a default juce::File.
    for (const auto& c : cases)
        EXPECT_EQ (findLameExecutableIn (c.variable, c.program, c.path).getFullPathName(), c.found.getFullPathName())
            << c.what;
}

TEST (RenderFileWriting, AnMp3WithoutLameOrWithoutItsOutputFailsAndLeavesNoTarget)
{
    const auto folder = folderFor ("mp3-failures");
    const auto source = renderedWav (2, 4410, 44100.0);
    SettingsRenderRequest request;
    request.fileType = 1;
    // Comes out as 320 kbit/s, as the arguments noted by the script below show.
    request.mp3BitRateIndex = 9;

    {
        // Both variables have to be changed: one that names nothing only falls through to the
        // path, where an installed lame would be found. The folder used as the path holds no
        // program called lame. Leaving the block puts both back before the second half.
        const ScopedEnvironmentVariable noVariable ("QOSTUDIO_LAME_PATH",
                                                    folder.getChildFile ("none").getFullPathName());
        const ScopedEnvironmentVariable noPath ("PATH", folder.getFullPathName());
        const auto target = folder.getChildFile ("Nothing.mp3");
        juce::String failure;

        EXPECT_FALSE (writeRenderFile (source, target, request, failure));
        EXPECT_EQ (failure, "Could not find the LAME MP3 encoder. Install lame or set QOSTUDIO_LAME_PATH.");
        EXPECT_FALSE (target.exists());
    }

    // A LAME that notes its arguments and exits 0 without writing anything.
    const auto arguments = folder.getChildFile ("arguments.txt");
    // The quoted "$@" passes each argument on whole, and the single quotes keep a folder name with
    // spaces in one piece.
    const auto fake =
        executableScript (folder, "silent-lame", "echo \"$@\" > '" + arguments.getFullPathName() + "'\nexit 0\n");
    const ScopedEnvironmentVariable useFake ("QOSTUDIO_LAME_PATH", fake.getFullPathName());
    const auto target = folder.getChildFile ("Silent.mp3");
    juce::String failure;

    // An exit code of 0 is not enough for success; the MP3 itself has to be there.
    EXPECT_FALSE (writeRenderFile (source, target, request, failure));
    EXPECT_EQ (failure, "LAME did not produce an MP3 file.");
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (arguments.loadFileAsString().startsWith ("--quiet --cbr -b 320 ")) << arguments.loadFileAsString();
}

TEST (RenderFileWriting, RealLameWritesAConstantBitRateMp3OfTheRenderedSound)
{
    const auto lame = findLameExecutable();

    // Tries ffprobe by running it, as a value from runBounded shows that it both exists and works.
    // A machine without the tools skips the test and does not fail it.
    if (! lame.existsAsFile() || ! runBounded ({"ffprobe", "-version"}).has_value())
        GTEST_SKIP() << "lame and ffprobe encode and read the MP3 (scripts/setup.sh installs them)";

    const auto source = renderedWav (2, 96000, 48000.0);
    const auto folder = folderFor ("mp3");
    const auto target = folder.getChildFile ("Song.mp3");
    SettingsRenderRequest request;
    request.fileType = 1;
    // 192 kbit/s, which ffprobe reports below as 192000 bits a second.
    request.mp3BitRateIndex = 1;
    juce::String failure;

    ASSERT_TRUE (writeRenderFile (source, target, request, failure)) << failure;

    const auto probe = runBounded ({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=codec_name,sample_rate,channels,bit_rate", "-of", "default=nw=1",
                                    target.getFullPathName()});
    ASSERT_TRUE (probe.has_value());
    EXPECT_TRUE (probe->contains ("codec_name=mp3")) << *probe;
    EXPECT_TRUE (probe->contains ("sample_rate=44100")) << *probe;
    EXPECT_TRUE (probe->contains ("channels=2")) << *probe;
    EXPECT_TRUE (probe->contains ("bit_rate=192000")) << *probe;

    const auto decoded = folder.getChildFile ("decoded.wav");
    // "-y" overwrites without asking, since a question would leave the command waiting until its
    // time limit. Decoding to float avoids a further rounding to whole numbers before the levels
    // are measured.
    ASSERT_TRUE (runBounded ({"ffmpeg", "-v", "error", "-y", "-i", target.getFullPathName(), "-c:a", "pcm_f32le",
                              decoded.getFullPathName()})
                     .has_value());
    const auto heard = qo::test::readAudioFileContents (decoded);
    ASSERT_TRUE (heard.has_value());

    // The WAV the encoder was given: 2 s at 44.1 kHz.
    EXPECT_NEAR (heard->audio.getNumSamples(), 88200, 1152);
    // MP3 is lossy, so single samples cannot be compared and the levels are, in decibels: about
    // -9.0 for the first channel and -15.1 for the second. The 6 dB between them would vanish if
    // the channels were merged.
    const auto decibels = [] (double level) { return 20.0 * std::log10 (level); };
    EXPECT_NEAR (decibels (rmsOf (heard->audio, 0)), decibels (0.5 / std::sqrt (2.0)), 0.5);
    EXPECT_NEAR (decibels (rmsOf (heard->audio, 1)), decibels (0.25 / std::sqrt (2.0)), 0.5);
}
