/*
 * Sends each test file through the audio layer's reading paths and checks that they agree on
 * whether it can be read and how long it is. readEveryWay gathers the results of one file into an
 * EveryPath, which the tests then compare with a known reason or frame count. The damaged and
 * misleading files are both made and read inside a bounded child, so a hang or runaway write ends
 * there and not in the test program. Compressed files are measured against the ffmpeg program, and
 * a last test moves one reader back and forth.
 */
#include "audio/files/AudioFileOpening.h"

#include "audio/analysis/AnalysisSignal.h"
#include "audio/files/AudioFileLoading.h"
#include "audio/sample/OfflineSampleRoutines.h"
#include "audio/voices/PadSampleCache.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "tests/audio/support/UntrustedAudioFiles.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace qo::audio
{
namespace
{
    // Only builds a path under the temporary home; the file itself is made by the caller.
    juce::File scratch (const juce::String& name)
    {
        return juce::File (juce::String (test::temporaryHome().string())).getChildFile ("opening").getChildFile (name);
    }

    /** What each reading path of the audio layer makes of one file. */
    struct EveryPath
    {
        AudioFileOpening opening;
        PeakPyramidGenerationResult peaks;
        AnalysisSignal analysis;
        std::optional<PadSampleCacheEntry> padSample;
        std::shared_ptr<const juce::AudioBuffer<float>> clip;
        SampleRenderResult truncated;
    };

    // Reads the file afresh for each field, so no path profits from another's reader.
    // metadataLength reaches the pad path alone; the other paths have to find the length
    // themselves.
    EveryPath readEveryWay (const juce::File& file, std::int64_t metadataLength)
    {
        EveryPath seen;
        seen.opening = openAudioFile (file);
        seen.peaks = WaveformPreviewModel::createPeakPyramid (file, 2048, {});
        seen.analysis = loadAnalysisSignal (file, nullptr, 0.0);

        // A cache local to the call starts empty, so an entry for an earlier file can't answer for
        // this one.
        PadSampleCache cache;
        PadPlaybackSource source;
        source.sampleFile = file;
        source.metadata.lengthInSamples = metadataLength;
        seen.padSample = cache.load (source);

        double clipRate = 0.0;
        seen.clip = loadAudioFileIntoBuffer (file, clipRate);
        // The bound of 1 << 30 = 1,073,741,824 is far beyond the audio in these files, so a result
        // of the true length, such as 3000, shows that the range was cut to what exists.
        seen.truncated = writeTruncatedSample (file, 0, 1 << 30, false);

        // A successful truncation leaves a new file behind. Its frame count stays in the result
        // for the checks after the file is gone.
        if (seen.truncated.ok)
            seen.truncated.outputFile.deleteFile();

        return seen;
    }

    /** Files written under a limit of a few megabytes: a reader padding up to a header's claim is stopped. */
    test::ChildLimits smallFilesOnly()
    {
        test::ChildLimits limits;
        // 4 << 20 is 4,194,304 bytes: ample for 10,000 stereo 16-bit frames (40,000 bytes), yet
        // far below output padded to 2^31 such frames (8 GiB).
        limits.maxFileBytes = 4 << 20;
        return limits;
    }

    // One file that must not open. The file is made by a function so that this happens inside the
    // child, and the reason is compared word for word.
    struct Refusal
    {
        const char* what;
        std::function<juce::File()> make;
        const char* reason;
    };

    // The rates of 1 and 400,000 Hz fall on either side of the accepted 8000 to 384,000 Hz. The
    // chunk size 0xfffffff0 is the 4,294,967,280 bytes named in its message. The pipe has no fixed
    // contents to measure, and opening one for reading can block until something writes to it.
    TEST (AudioFileOpening, DamagedOrHostileFilesAreRefusedOnEveryPathAtOnce)
    {
        // Each of these hung a reading thread, allocated what a header claimed or read a pipe
        // for ever. The child process ends them if they still do.
        const Refusal cases[] = {
            {"a 32767-bit AIFF", [] { return test::writeAiffWithSampleSize (scratch ("wide.aiff"), 8192, 32767); },
             "its sample size of 32767 bits cannot be read"},
            {"a 0-bit AIFF", [] { return test::writeAiffWithSampleSize (scratch ("zero.aiff"), 512, 0); },
             "its sample size of 0 bits cannot be read"},
            {"a 1 Hz WAV", [] { return test::writeWavClaimingRate (scratch ("slow.wav"), 4000, 1); },
             "its sample rate of 1 Hz is outside 8000 to 384000 Hz"},
            {"a 400 kHz WAV", [] { return test::writeWavClaimingRate (scratch ("fast.wav"), 4000, 400000); },
             "its sample rate of 400000 Hz is outside 8000 to 384000 Hz"},
            {"a 4 GiB chunk before the data",
             [] { return test::writeWavWithChunk (scratch ("smpl-first.wav"), 4000, "smpl", 0xfffffff0u, true); },
             "its \"smpl\" chunk claims 4294967280 bytes, more than the file holds"},
            {"a named pipe", [] { return test::makeNamedPipe (scratch ("pipe.wav")); }, "it is not a regular file"},
        };

        test::expectBoundedChild (smallFilesOnly(),
                                  [&]
                                  {
                                      for (const auto& c : cases)
                                      {
                                          SCOPED_TRACE (c.what);
                                          const auto file = c.make();
                                          // The pad path is given a plausible length, so its
                                          // refusal can't be put down to a length of zero.
                                          const auto seen = readEveryWay (file, 4000);

                                          EXPECT_EQ (seen.opening.reader, nullptr);
                                          EXPECT_TRUE (seen.opening.refused);
                                          EXPECT_EQ (seen.opening.error, c.reason);
                                          EXPECT_TRUE (seen.peaks.levels.empty());
                                          EXPECT_EQ (seen.peaks.error, c.reason);
                                          // Analysis reports its own general message in place of
                                          // the detailed reason. The pad, clip and truncation
                                          // checks below look only at whether there is a result.
                                          EXPECT_EQ (seen.analysis.error, "Could not read sample for analysis.");
                                          EXPECT_FALSE (seen.padSample.has_value());
                                          EXPECT_EQ (seen.clip, nullptr);
                                          EXPECT_FALSE (seen.truncated.ok);
                                      }
                                  });
    }

    // One file that must open although its header misstates a length. framesPresent serves both as
    // the pad metadata and as the length expected from each path.
    struct Lie
    {
        const char* what;
        std::function<juce::File()> make;
        std::int64_t framesPresent;
    };

    TEST (AudioFileOpening, LengthsAreTheAudioPresentNeverAHeadersClaim)
    {
        // The claim of 2^31 frames is one more than a signed 32-bit integer can hold. The chunk
        // claiming 0xfffffff0 bytes is refused when it stands before the data, but here it follows
        // the audio and all 3000 frames must still be readable.
        const Lie cases[] = {
            {"a WAV written to a pipe", [] { return test::writePipedWav (scratch ("piped.wav"), 3000); }, 3000},
            {"a FLAC claiming 2^31 frames",
             [] { return test::writeFlacClaiming (scratch ("claims.flac"), 3000, std::uint64_t{1} << 31); }, 3000},
            // 40 % of 10,000 stereo 16-bit frames: 16,000 of the 40,000 data bytes.
            {"a WAV cut at 40 %", [] { return test::writeCutWav (scratch ("cut.wav"), 10000, 0.4); }, 4000},
            {"a 4 GiB chunk after the data",
             [] { return test::writeWavWithChunk (scratch ("smpl-last.wav"), 3000, "smpl", 0xfffffff0u, false); },
             3000},
        };

        test::expectBoundedChild (
            smallFilesOnly(),
            [&]
            {
                for (const auto& c : cases)
                {
                    SCOPED_TRACE (c.what);
                    const auto file = c.make();
                    const auto seen = readEveryWay (file, c.framesPresent);

                    // The checks below dereference the reader, so a null one has to stop the test
                    // here, with the opening's error as the message.
                    ASSERT_NE (seen.opening.reader, nullptr) << seen.opening.error;
                    const auto& reader = *seen.opening.reader;
                    EXPECT_EQ (reader.lengthInSamples, c.framesPresent);
                    EXPECT_EQ (reader.sampleRate, 44100.0);

                    // The last frame present reads as written: nothing shifted, nothing invented.
                    juce::AudioBuffer<float> last (2, 1);
                    // Reads a single frame at the last valid position, 2999 for a 3000-frame file.
                    // Checking the right channel also shows that the second channel was filled.
                    ASSERT_TRUE (seen.opening.reader->read (&last, 0, 1, c.framesPresent - 1, true, true));
                    const auto lastFrame = static_cast<int> (c.framesPresent - 1);
                    EXPECT_EQ (last.getSample (1, 0), test::untrustedSampleValue (1, lastFrame));

                    EXPECT_EQ (seen.peaks.totalFrames, c.framesPresent) << seen.peaks.error;
                    // Analysis gives seconds, not frames: 4000 frames at 44.1 kHz are about 0.0907
                    // s.
                    EXPECT_DOUBLE_EQ (seen.analysis.totalSeconds, static_cast<double> (c.framesPresent) / 44100.0);
                    ASSERT_TRUE (seen.padSample.has_value());
                    EXPECT_EQ (seen.padSample->sample->getNumSamples(), c.framesPresent);
                    ASSERT_NE (seen.clip, nullptr);
                    EXPECT_EQ (seen.clip->getNumSamples(), c.framesPresent);
                    EXPECT_EQ (seen.clip->getSample (1, lastFrame), test::untrustedSampleValue (1, lastFrame));
                    EXPECT_EQ (seen.truncated.numSamples, c.framesPresent);
                }
            });
    }

    TEST (AudioFileOpening, CompressedFilesHaveTheLengthTheFfmpegProgramDecodes)
    {
        // JUCE's MP3 reader gave 22.05 kHz files twice their length and 44.1 kHz files up to
        // 3,456 frames too many; ".oga" files were not read at all.
        struct Case
        {
            const char* name;
            int rate;
            int channels;
            juce::StringArray codec;
        };

        const Case cases[] = {
            {"tone-22k.mp3", 22050, 1, {"-c:a", "libmp3lame", "-b:a", "64k"}},
            {"tone-44k.mp3", 44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}},
            {"tone-48k.mp3", 48000, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}},
            {"tone.oga", 44100, 2, {"-c:a", "libvorbis"}},
            {"tone.ogg", 48000, 1, {"-c:a", "libvorbis"}},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto file = scratch (c.name);
            ASSERT_TRUE (test::encodeSineWithFfmpeg (file, 1.3, c.rate, c.channels, c.codec));
            // The expected length comes from decoding the finished file, not from the duration
            // asked for, because lossy encoders can add padding of their own.
            const auto expected = test::framesFfmpegDecodes (file, c.channels);
            ASSERT_GT (expected, 0);

            const auto seen = readEveryWay (file, expected);
            ASSERT_NE (seen.opening.reader, nullptr) << seen.opening.error;
            EXPECT_EQ (seen.opening.reader->lengthInSamples, expected);
            EXPECT_EQ (seen.opening.reader->sampleRate, c.rate);
            EXPECT_EQ (seen.opening.reader->numChannels, static_cast<unsigned int> (c.channels));

            EXPECT_EQ (seen.peaks.totalFrames, expected);
            EXPECT_EQ (seen.peaks.sampleRate, c.rate);
            EXPECT_DOUBLE_EQ (seen.analysis.totalSeconds, static_cast<double> (expected) / c.rate);
            ASSERT_TRUE (seen.padSample.has_value());
            EXPECT_EQ (seen.padSample->sample->getNumSamples(), expected);
            ASSERT_NE (seen.clip, nullptr);
            // The count also sets the window of the level check below, which skips 4096 frames at
            // either end and so needs more than 8192. A sine with a peak of 0.125 has an RMS of
            // 0.125 / 1.414, about 0.088, so levels from roughly 0.058 to 0.118 pass.
            EXPECT_EQ (seen.clip->getNumSamples(), expected);
            EXPECT_EQ (seen.truncated.numSamples, expected);

            // The tone is there (an RMS near a full-scale sine's), not silence or noise.
            EXPECT_NEAR (seen.clip->getRMSLevel (0, 4096, static_cast<int> (expected) - 8192), 0.125 / std::sqrt (2.0),
                         0.03);
        }
    }

    TEST (AudioFileOpening, ReadingBackwardsDecodesAgainFromTheStart)
    {
        const auto file = scratch ("seek.flac");
        juce::FlacAudioFormat flac;
        ASSERT_TRUE (test::writeRampFile (flac, file, 44100.0, 2, 20000, 16));
        // One reader serves all the reads below, so each starts from the position the previous one
        // left.
        const auto opening = openAudioFile (file);
        ASSERT_NE (opening.reader, nullptr) << opening.error;

        juce::AudioBuffer<float> frame (2, 1);

        // The order mixes long jumps back (15000 to 100, 19999 to 0) with jumps forward, and ends
        // with the shortest step back, 4096 to 4095. A reader that only moved forward would return
        // the wrong frame.
        for (const int position : {15000, 100, 19999, 0, 4096, 4095})
        {
            ASSERT_TRUE (opening.reader->read (&frame, 0, 1, position, true, true));
            EXPECT_EQ (frame.getSample (0, 0), test::untrustedSampleValue (0, position)) << position;
            EXPECT_EQ (frame.getSample (1, 0), test::untrustedSampleValue (1, position)) << position;
        }

        // Past the end: silence, never a read of anything else.
        frame.setSample (0, 0, 1.0f);
        // Frame 19999 is the last, so 20000 is the first one past the end. The read still
        // succeeds, and the 1.0 set beforehand has to be overwritten with zero.
        ASSERT_TRUE (opening.reader->read (&frame, 0, 1, 20000, true, true));
        EXPECT_EQ (frame.getSample (0, 0), 0.0f);
    }
} // namespace
} // namespace qo::audio
