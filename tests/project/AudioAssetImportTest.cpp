/*
 * Checks the import of an audio file into a project's asset folder, from the first probe to the
 * stored copy and the description returned with it. An import either copies the file byte for byte
 * or, when a rate or bit depth calls for it, converts it to a WAV, and many tests run both ways
 * with the same source. Sources are generated signals with known values, so the copy can be read
 * back and compared sample by sample or by level. Damaged inputs run in a child process with
 * limits, because a wrong result there could be an endless loop or a huge file.
 */
#include "project/AudioAssetImport.h"

#include "tests/audio/support/UntrustedAudioFiles.h"
#include "tests/project/PackageTestSupport.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/BoundedCommand.h"
#include "tests/support/LogCapture.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace qo::project
{
namespace
{
    using project::test::readBytes;
    using project::test::ScratchFolder;
    using project::test::snapshotTree;

    constexpr double pi = 3.14159265358979323846;

    /** Sample i of channel c: a 16-bit step value, so that 16-bit, 24-bit and float files hold
        exactly the same numbers and any offset or lost frame shows. */
    float stepValue (int channel, std::int64_t i)
    {
        // The inner term runs from 0 to 1999, so the steps lie between -1000 and 999, and a 16-bit
        // file stores them without rounding. Neighbouring frames differ by 37 steps and
        // neighbouring channels by 1001, before wrapping. Channel 0 starts at -1000 / 32768 and
        // channel 1 at 1 / 32768, so swapped channels are noticed too.
        return static_cast<float> (((i * 37 + channel * 1001) % 2000) - 1000) / 32768.0f;
    }

    // At 44100 Hz one cycle of 441 Hz is exactly 100 frames. The channel number is added as a
    // phase in radians, so the channels differ but have the same level.
    float sineValue (int channel, std::int64_t i, double sampleRate)
    {
        return 0.5f * static_cast<float> (std::sin (2.0 * pi * 441.0 * (double)i / sampleRate + channel));
    }

    enum class Signal
    {
        steps,
        sine
    };

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves this helper but not
    // the calling test, which goes on with whatever file there is.
    void writeWav (const juce::File& file, double sampleRate, int channels, int frames, int bits,
                   Signal signal = Signal::steps, float gain = 1.0f)
    {
        file.getParentDirectory().createDirectory();
        // A FileOutputStream opened on an existing file continues at its end, so an old file has
        // to go first.
        file.deleteFile();

        juce::AudioBuffer<float> buffer (channels, frames);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i,
                                  gain * (signal == Signal::steps ? stepValue (c, i) : sineValue (c, i, sampleRate)));

        auto stream = std::make_unique<juce::FileOutputStream> (file);
        ASSERT_TRUE (stream->openedOk());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it has been created. Releasing before the null check
        // would leak the stream when the format refuses the parameters; not releasing at all would
        // delete it twice.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, frames));
    }

    struct WavContents
    {
        double sampleRate = 0.0;
        int channels = 0;
        int bits = 0;
        bool isFloat = false;
        juce::AudioBuffer<float> samples;
    };

    // Reads the stored copy with JUCE's WAV reader directly, independently of the import's own
    // probe. A file that is not a readable WAV gives the default contents, with rate, channels and
    // bits at 0, so the caller's comparisons fail instead of crashing.
    WavContents readWav (const juce::File& file)
    {
        WavContents contents;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return contents;

        contents.sampleRate = reader->sampleRate;
        contents.channels = static_cast<int> (reader->numChannels);
        contents.bits = static_cast<int> (reader->bitsPerSample);
        contents.isFloat = reader->usesFloatingPointData;
        contents.samples.setSize (contents.channels, static_cast<int> (reader->lengthInSamples));
        reader->read (&contents.samples, 0, static_cast<int> (reader->lengthInSamples), 0, true, true);
        return contents;
    }

    /** Makes an AAC ".m4a" from a WAV with the ffmpeg command. */
    bool encodeAac (const juce::File& wav, const juce::File& m4a)
    {
        const juce::StringArray command{"ffmpeg", "-hide_banner",        "-loglevel", "error", "-y",
                                        "-i",     wav.getFullPathName(), "-c:a",      "aac",   "-b:a",
                                        "128k",   m4a.getFullPathName()};
        // Success needs a clean run within 60 seconds and a file that is not empty.
        return qo::test::runBoundedCommand (command, {std::chrono::seconds (60), 2, {}}).succeeded() &&
               m4a.getSize() > 0;
    }

    /** Temporary files the import leaves in the (private) temporary folder. */
    juce::Array<juce::File> leftoverTemporaryFiles()
    {
        // Looks at the top level of the temporary folder, not below it, for names starting with
        // the prefix the import gives its files.
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .findChildFiles (juce::File::findFiles, false, "QO Studio import *");
    }

    // Every test of this fixture ends with the check for leftover temporary files, including those
    // where the import fails. The package root is left empty, so assets land under "session". The
    // scratch folder must stay declared before the roots, whose initializer calls it.
    class AudioAssetImportTest : public ::testing::Test
    {
    protected:
        void TearDown() override { EXPECT_TRUE (leftoverTemporaryFiles().isEmpty()); }

        ScratchFolder scratch;
        const project::ProjectAssetRoots roots{scratch.child ("session"), {}};

        juce::File assets() const { return scratch.child ("session/assets"); }
    };

    // The import fills in the asset and its metadata and leaves playback, analysis and chop
    // settings as a default source has them. Comparing with a fresh object keeps this valid when
    // those defaults change.
    void expectOnlyAssetAndMetadataSet (const domain::AudioSampleSource& source)
    {
        const domain::AudioSampleSource defaults;
        EXPECT_EQ (source.playback, defaults.playback);
        EXPECT_EQ (source.analysis, defaults.analysis);
        EXPECT_EQ (source.chop, defaults.chop);
        EXPECT_TRUE (source.asset.contentHash.empty());
    }

    TEST_F (AudioAssetImportTest, CopiesAFileThatNeedsNoConversionByteForByte)
    {
        constexpr int frames = 4410;
        const auto source = scratch.child ("music/Snare Hit.WAV");
        writeWav (source, 44100.0, 2, frames, 16);

        struct Case
        {
            double targetSampleRate;
            int bitDepth;
        };

        // Unset targets, the file's own rate, and a rate less than 1 Hz away.
        const Case cases[] = {{0.0, 0}, {44100.0, 0}, {44100.4, 0}, {-48000.0, 0}};

        for (const auto& c : cases)
        {
            const auto result = importAudioFileAsAsset (source, roots, {c.targetSampleRate, c.bitDepth});
            SCOPED_TRACE (c.targetSampleRate);

            ASSERT_TRUE (result.succeeded) << result.message;
            EXPECT_TRUE (result.message.isEmpty());
            // Equal bytes mean that the file was copied, not decoded and written again, which
            // could have given the same samples under a different header.
            EXPECT_EQ (readBytes (result.storedFile), readBytes (source));
            EXPECT_EQ (result.storedFile.getParentDirectory(), assets());
            // The returned source must lead back to the stored file through the roots alone, since
            // that is how the asset is found later. The extension ends up in lower case although
            // the source is named ".WAV".
            EXPECT_EQ (result.storedFile, roots.resolveAssetFile (result.source.asset));
            EXPECT_EQ (result.source.asset.packageRelativeAssetPath, "assets/" + result.source.asset.assetId + ".wav");
            EXPECT_EQ (result.source.asset.displayName, "Snare Hit");
            EXPECT_EQ (result.source.asset.fileExtension, "wav");
            EXPECT_EQ (result.source.metadata.sampleRate, 44100.0);
            EXPECT_EQ (result.source.metadata.numChannels, 2);
            EXPECT_EQ (result.source.metadata.lengthInSamples, frames);
            // 4410 frames at 44100 Hz.
            EXPECT_DOUBLE_EQ (result.source.metadata.durationSeconds, 0.1);
            expectOnlyAssetAndMetadataSet (result.source);
        }
    }

    TEST_F (AudioAssetImportTest, ABitDepthAloneConvertsAtTheSameRateWithEverySampleKept)
    {
        constexpr int frames = 40000;
        const auto source = scratch.child ("Kick.wav");
        writeWav (source, 44100.0, 2, frames, 16);
        const auto original = readWav (source);

        struct Case
        {
            int bitDepth;
            int bits;
            bool isFloat;
        };

        // Options 1, 2 and 3 give 16-bit, 24-bit and 32-bit float. The numbers outside that range,
        // 7 and -1, still ask for a conversion and get 24 bits; 0, which leaves the depth alone,
        // belongs to the byte-for-byte test.
        const Case cases[] = {{1, 16, false}, {2, 24, false}, {3, 32, true}, {7, 24, false}, {-1, 24, false}};

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.bitDepth);
            // The target rate equals the source rate, so the bit depth is the one reason to
            // convert and no resampling may touch the samples.
            const auto result = importAudioFileAsAsset (source, roots, {44100.0, c.bitDepth});
            ASSERT_TRUE (result.succeeded) << result.message;

            const auto copy = readWav (result.storedFile);
            EXPECT_EQ (copy.sampleRate, 44100.0);
            EXPECT_EQ (copy.bits, c.bits);
            EXPECT_EQ (copy.isFloat, c.isFloat);
            ASSERT_EQ (copy.samples.getNumSamples(), frames);
            ASSERT_EQ (copy.channels, 2);

            // Exact equality is fair here: the steps are multiples of 1 / 32768, which all three
            // formats hold without rounding. Dither, a gain change or a shift by one frame would
            // fail at once.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < frames; ++i)
                    ASSERT_EQ (copy.samples.getSample (channel, i), original.samples.getSample (channel, i))
                        << "channel " << channel << " frame " << i;

            EXPECT_EQ (result.source.asset.fileExtension, "wav");
            EXPECT_EQ (result.source.asset.displayName, "Kick");
        }
    }

    TEST_F (AudioAssetImportTest, ATargetRateResamplesToTheRoundedLengthAndTheCopyDescribesItself)
    {
        // One frame more than a second, so that the length has to be rounded: 44101 x 48000 /
        // 44100 is 48001.09, which gives 48001 frames.
        constexpr int frames = 44101;
        const auto source = scratch.child ("Loop.aiff.wav");
        writeWav (source, 44100.0, 1, frames, 16, Signal::sine);

        qo::test::LogCapture log;
        const auto result = importAudioFileAsAsset (source, roots, {48000.0, 0});
        ASSERT_TRUE (result.succeeded) << result.message;

        const auto expectedLength = std::llround (frames * 48000.0 / 44100.0);
        const auto copy = readWav (result.storedFile);
        EXPECT_EQ (copy.sampleRate, 48000.0);
        EXPECT_EQ (copy.bits, 16);
        EXPECT_EQ (copy.samples.getNumSamples(), expectedLength);
        // The metadata must describe the converted copy, not the file it came from.
        EXPECT_EQ (result.source.metadata.sampleRate, 48000.0);
        EXPECT_EQ (result.source.metadata.numChannels, 1);
        EXPECT_EQ (result.source.metadata.lengthInSamples, expectedLength);
        EXPECT_DOUBLE_EQ (result.source.metadata.durationSeconds, (double)expectedLength / 48000.0);
        // Just the last extension is removed, so the inner ".aiff" stays in the name.
        EXPECT_EQ (result.source.asset.displayName, "Loop.aiff");

        // A 441 Hz sine of amplitude 0.5 keeps its level: RMS 0.5 / sqrt 2, away from the edges.
        EXPECT_NEAR (copy.samples.getRMSLevel (0, 1000, copy.samples.getNumSamples() - 2000), 0.5 / std::sqrt (2.0),
                     0.01);

        EXPECT_TRUE (log.lines().contains ("QO Studio audio import: candidate validation started name=Loop.aiff.wav "
                                           "ext=wav"));
        // The option was 0, yet the log names 16 bits: without a requested depth the conversion
        // takes the source's own.
        EXPECT_TRUE (log.lines().contains ("QO Studio audio import: converted managed copy name=Loop.aiff.wav "
                                           "targetSampleRate=48000 targetBitDepth=16"));
    }

    TEST_F (AudioAssetImportTest, TargetRatesAreClampedAndUnusableOnesKeepTheSourceRate)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();

        struct Case
        {
            double target;
            double sourceRate;
            double expected;
        };

        // The first row covers the limits, 8000 and 192000 Hz, and a rate between them that passes
        // unchanged. A target that is not a positive finite number gives way to the source rate,
        // and when that is unusable as well, as with 0 or -5, the result is 44100 Hz.
        const Case cases[] = {
            {4000.0, 44100.0, 8000.0},    {384000.0, 44100.0, 192000.0}, {48000.0, 44100.0, 48000.0},
            {nan, 44100.0, 44100.0},      {0.0, 22050.0, 22050.0},       {-1.0, 96000.0, 96000.0},
            {infinity, 44100.0, 44100.0}, {0.0, 0.0, 44100.0},           {nan, -5.0, 44100.0},
        };

        for (const auto& c : cases)
            EXPECT_EQ (resolveImportSampleRate ({c.target, 0}, c.sourceRate), c.expected)
                << c.target << " from " << c.sourceRate;

        const auto source = scratch.child ("Short.wav");
        writeWav (source, 44100.0, 1, 1000, 16);

        // The same clamping through a whole import, where the length must follow the clamped rate
        // and not the requested one: 1000 frames become 181 at 8000 Hz and 4354 at 192000 Hz.
        for (const auto& [target, expectedRate] : {std::pair{4000.0, 8000.0}, std::pair{384000.0, 192000.0}})
        {
            const auto result = importAudioFileAsAsset (source, roots, {target, 0});
            ASSERT_TRUE (result.succeeded) << result.message;
            EXPECT_EQ (result.source.metadata.sampleRate, expectedRate);
            EXPECT_EQ (result.source.metadata.lengthInSamples, std::llround (1000 * expectedRate / 44100.0));
        }
    }

    TEST_F (AudioAssetImportTest, AFloatSourceResampledWithoutABitDepthStaysFloat)
    {
        const auto source = scratch.child ("Hot.wav");
        // The gain of 3 lifts the 0.5 sine to a peak of 1.5, above full scale. An integer format
        // would clip it at 1.0, so the peak above 1.4 checked below can survive only if the
        // samples stay float from reading to writing.
        writeWav (source, 48000.0, 1, 9600, 32, Signal::sine, 3.0f);

        const auto result = importAudioFileAsAsset (source, roots, {44100.0, 0});
        ASSERT_TRUE (result.succeeded) << result.message;

        const auto copy = readWav (result.storedFile);
        EXPECT_TRUE (copy.isFloat);
        EXPECT_EQ (copy.bits, 32);
        EXPECT_GT (copy.samples.getMagnitude (0, 0, copy.samples.getNumSamples()), 1.4f);
    }

    TEST_F (AudioAssetImportTest, AnUndecodableFileFailsAtTheProbeAndWritesNothing)
    {
        // An asset from before makes the snapshot meaningful: it must neither change nor vanish,
        // and nothing may join it.
        project::test::writeBytes (assets().getChildFile ("earlier.wav"), "an earlier import");
        project::test::writeBytes (scratch.child ("noise.wav"), "this is plain text, not audio");
        project::test::writeBytes (scratch.child ("notes.m4a"), std::string (4096, 'x'));
        project::test::writeBytes (scratch.child ("empty.flac"), "");
        const auto before = snapshotTree (scratch.child ("session"));

        qo::test::LogCapture log;
        const char* names[] = {"noise.wav", "notes.m4a", "empty.flac", "absent.wav"};

        for (const auto* name : names)
        {
            // Both ways are tried, the plain copy and the conversion, because the probe has to
            // stop the file before they part.
            for (const AudioAssetImportOptions options :
                 {AudioAssetImportOptions{}, AudioAssetImportOptions{48000.0, 1}})
            {
                const auto result = importAudioFileAsAsset (scratch.child (name), roots, options);
                EXPECT_FALSE (result.succeeded) << name;
                EXPECT_EQ (result.message, "Selected file could not be decoded as audio.") << name;
                EXPECT_EQ (result.storedFile, juce::File());
                EXPECT_EQ (result.source, domain::AudioSampleSource());
            }

            // The message for the user is the same for all four files, so the log is where the
            // file can be told.
            EXPECT_TRUE (
                log.lines().contains (juce::String ("QO Studio audio import: no registered decoder accepted file "
                                                    "name=") +
                                      name));
        }

        EXPECT_EQ (snapshotTree (scratch.child ("session")), before);
    }

    TEST_F (AudioAssetImportTest, AnAacFileImportsThroughFfmpegAsAWavCopy)
    {
        constexpr int frames = 44100;
        const auto wav = scratch.child ("make/Pad Chord.wav");
        const auto m4a = scratch.child ("Pad Chord.m4a");
        writeWav (wav, 44100.0, 2, frames, 16, Signal::sine);
        ASSERT_TRUE (encodeAac (wav, m4a));
        // Makes sure that the normal probe cannot read this file. Otherwise the import below would
        // succeed without the FFmpeg command and the test would show nothing about it.
        ASSERT_FALSE (readAudioFileInfo (m4a).valid);

        const auto plain = importAudioFileAsAsset (m4a, roots, {});
        ASSERT_TRUE (plain.succeeded) << plain.message;
        EXPECT_EQ (plain.storedFile.getFileExtension(), ".wav");
        EXPECT_EQ (plain.source.asset.fileExtension, "wav");
        EXPECT_EQ (plain.source.asset.displayName, "Pad Chord");
        EXPECT_EQ (plain.source.metadata.sampleRate, 44100.0);
        EXPECT_EQ (plain.source.metadata.numChannels, 2);
        // The encoder may pad the end to a whole AAC frame of 1024.
        EXPECT_GE (plain.source.metadata.lengthInSamples, frames);
        EXPECT_LE (plain.source.metadata.lengthInSamples, frames + 2048);

        const auto decoded = readWav (plain.storedFile);
        EXPECT_TRUE (decoded.isFloat);
        // The window starts at frame 4096 and ends at 40004, clear of the codec's edges at both
        // ends. AAC is lossy, so the level is compared with a wider tolerance than for a WAV
        // source.
        EXPECT_NEAR (decoded.samples.getRMSLevel (0, 4096, frames - 8192), 0.5 / std::sqrt (2.0), 0.02);

        const auto converted = importAudioFileAsAsset (m4a, roots, {48000.0, 1});
        ASSERT_TRUE (converted.succeeded) << converted.message;
        const auto copy = readWav (converted.storedFile);
        EXPECT_EQ (copy.sampleRate, 48000.0);
        EXPECT_EQ (copy.bits, 16);
        // Computed from the length of the plain import, not from the 44100 frames encoded, because
        // the decoded file may carry padding that is resampled with the rest.
        EXPECT_EQ (converted.source.metadata.lengthInSamples,
                   std::llround (plain.source.metadata.lengthInSamples * 48000.0 / 44100.0));
        EXPECT_EQ (converted.source.asset.displayName, "Pad Chord");
    }

    TEST_F (AudioAssetImportTest, ConversionKeepsAtMostSixtyFourChannels)
    {
        const auto source = scratch.child ("Array.wav");
        writeWav (source, 44100.0, 70, 500, 16);
        // The probe still sees all 70 channels, so the smaller number below comes from the
        // conversion.
        ASSERT_EQ (readAudioFileInfo (source).numChannels, 70);

        // The rate is left alone and a depth is requested, which forces a conversion without
        // resampling, so samples can be compared exactly.
        const auto result = importAudioFileAsAsset (source, roots, {0.0, 1});
        ASSERT_TRUE (result.succeeded) << result.message;
        EXPECT_EQ (result.source.metadata.numChannels, 64);

        const auto copy = readWav (result.storedFile);
        ASSERT_EQ (copy.channels, 64);
        // Channel 63 is the last one kept. Frame 10 there is (370 + 63063) % 2000 - 1000 = 433
        // steps, so a channel taken from the wrong place would show.
        EXPECT_EQ (copy.samples.getSample (63, 10), stepValue (63, 10));
    }

    TEST_F (AudioAssetImportTest, AFailedConversionReportsItsMessageAndWritesNothing)
    {
        const auto empty = scratch.child ("Silence.wav");
        // A WAV with a correct header and no frames passes the probe and fails later, when the
        // conversion finds nothing to read. This is how the test gets past the first check to the
        // second kind of failure.
        writeWav (empty, 44100.0, 1, 0, 16);
        ASSERT_TRUE (readAudioFileInfo (empty).valid);

        const auto converted = convertAudioForImport (empty, {48000.0, 0}, readAudioFileInfo (empty));
        EXPECT_FALSE (converted.ok);
        EXPECT_EQ (converted.message, "Source sample could not be read for conversion.");

        // The conversion's own message is passed on unchanged, and the asset folder is not even
        // created, since storing comes after converting.
        const auto result = importAudioFileAsAsset (empty, roots, {48000.0, 0});
        EXPECT_FALSE (result.succeeded);
        EXPECT_EQ (result.message, "Source sample could not be read for conversion.");
        EXPECT_FALSE (assets().exists());
    }

    TEST_F (AudioAssetImportTest, StorageFailuresBecomeTheMessageAndLeaveNoTemporaryFile)
    {
        const auto source = scratch.child ("Hat.wav");
        writeWav (source, 44100.0, 1, 1000, 16);
        // With neither a session nor a package folder there is no place for assets, although the
        // source itself is fine.
        const project::ProjectAssetRoots nowhere{juce::File(), juce::File()};

        qo::test::LogCapture log;

        // The second option set converts before it stores, so a temporary WAV may exist when
        // storing fails. The check in TearDown covers its removal.
        for (const AudioAssetImportOptions options : {AudioAssetImportOptions{}, AudioAssetImportOptions{48000.0, 3}})
        {
            const auto result = importAudioFileAsAsset (source, nowhere, options);
            EXPECT_FALSE (result.succeeded);
            EXPECT_EQ (result.message, "Could not create project asset storage.");
            EXPECT_EQ (result.storedFile, juce::File());
        }

        EXPECT_TRUE (log.lines().contains ("QO Studio audio import: managed copy failed name=Hat.wav"));
    }

    TEST_F (AudioAssetImportTest, ImportsLandInThePackageOnceItExists)
    {
        const auto source = scratch.child ("Clap.wav");
        writeWav (source, 44100.0, 1, 1000, 16);
        const auto package = scratch.child ("Song.qostudio");
        package.createDirectory();
        // Both roots are set, and the package folder exists on disk. It then wins over the session
        // folder, for storing as well as for resolving the asset afterwards.
        const project::ProjectAssetRoots saved{scratch.child ("session"), package};

        const auto result = importAudioFileAsAsset (source, saved, {48000.0, 2});
        ASSERT_TRUE (result.succeeded) << result.message;
        EXPECT_EQ (result.storedFile.getParentDirectory(), package.getChildFile ("assets"));
        EXPECT_EQ (saved.resolveAssetFile (result.source.asset), result.storedFile);
        EXPECT_FALSE (assets().exists());
    }

    /** Files written under a limit of a few megabytes: an import padding up to a header's claim is stopped. */
    qo::test::ChildLimits smallFilesOnly()
    {
        qo::test::ChildLimits limits;
        // 4 x 1048576 = 4194304 bytes, well above what the small test files and their correct
        // copies need.
        limits.maxFileBytes = 4 << 20;
        return limits;
    }

    TEST_F (AudioAssetImportTest, DamagedOrHostileFilesAreRefusedWithTheirReasonAndLeaveNothing)
    {
        struct Case
        {
            const char* name;
            std::function<juce::File (const juce::File&)> make;
            const char* reason;
        };

        // Each maker writes a file that is wrong in one way, and the reason names the value found,
        // so the test also shows which check refused it. The chunk size 0xfffffff0 is the
        // 4294967280 in the third message. The pipe has no content to judge and is refused for its
        // type.
        const Case cases[] = {
            {"Wide.aiff", [] (const juce::File& f) { return qo::test::writeAiffWithSampleSize (f, 8192, 32767); },
             "its sample size of 32767 bits cannot be read"},
            {"Slow.wav", [] (const juce::File& f) { return qo::test::writeWavClaimingRate (f, 4000, 1); },
             "its sample rate of 1 Hz is outside 8000 to 384000 Hz"},
            {"Sampler.wav",
             [] (const juce::File& f) { return qo::test::writeWavWithChunk (f, 4000, "smpl", 0xfffffff0u, true); },
             "its \"smpl\" chunk claims 4294967280 bytes, more than the file holds"},
            {"Pipe.wav", [] (const juce::File& f) { return qo::test::makeNamedPipe (f); }, "it is not a regular file"},
        };

        // A converting import of the 32767-bit AIFF never returned, one of the 1 Hz WAV wrote
        // gigabytes, and the pipe blocked the message thread: the child process stops them.
        qo::test::expectBoundedChild (
            smallFilesOnly(),
            [&]
            {
                // Created inside the lambda because this is the code that runs in the child, where
                // the import writes its log lines.
                qo::test::LogCapture log;

                for (const auto& c : cases)
                {
                    SCOPED_TRACE (c.name);
                    const auto file = c.make (scratch.child (c.name));

                    const auto info = readAudioFileInfo (file);
                    EXPECT_FALSE (info.valid);
                    // A refusal is more than an invalid file: it carries a reason, which the
                    // import then builds into its message and its log line. A file that no decoder
                    // accepts gets the shorter message without one.
                    EXPECT_TRUE (info.refused);
                    EXPECT_EQ (info.error, c.reason);

                    for (const AudioAssetImportOptions options :
                         {AudioAssetImportOptions{}, AudioAssetImportOptions{48000.0, 1}})
                    {
                        const auto result = importAudioFileAsAsset (file, roots, options);
                        EXPECT_FALSE (result.succeeded);
                        EXPECT_EQ (result.message,
                                   juce::String ("Selected file could not be decoded as audio: ") + c.reason + ".");
                        EXPECT_EQ (result.storedFile, juce::File());
                    }

                    EXPECT_TRUE (log.lines().contains (juce::String ("QO Studio audio import: refused file name=") +
                                                       c.name + " reason=\"" + c.reason + "\""));
                }

                // Checked here as well as in TearDown, so that a trace left by an import is
                // reported from the process that ran it.
                EXPECT_FALSE (assets().exists());
                EXPECT_TRUE (leftoverTemporaryFiles().isEmpty());
            });
    }

    TEST_F (AudioAssetImportTest, LengthsAFileCannotHoldImportAsTheAudioPresent)
    {
        struct Case
        {
            const char* name;
            std::function<juce::File (const juce::File&)> make;
            std::int64_t framesPresent;
        };

        // Headers that promise more than the file holds: a WAV written to a pipe, a FLAC claiming
        // 2147483648 frames, and a WAV of 10000 frames cut to 0.4 of its audio, which leaves 4000.
        // The number of frames present is what the probe must report.
        const Case cases[] = {
            {"Piped.wav", [] (const juce::File& f) { return qo::test::writePipedWav (f, 3000); }, 3000},
            {"Claims.flac",
             [] (const juce::File& f) { return qo::test::writeFlacClaiming (f, 3000, std::uint64_t{1} << 31); }, 3000},
            {"Cut.wav", [] (const juce::File& f) { return qo::test::writeCutWav (f, 10000, 0.4); }, 4000},
        };

        // A converting import of the piped WAV wrote past 2 GiB; the limit stops any such write.
        qo::test::expectBoundedChild (
            smallFilesOnly(),
            [&]
            {
                for (const auto& c : cases)
                {
                    SCOPED_TRACE (c.name);
                    const auto file = c.make (scratch.child (c.name));
                    EXPECT_EQ (readAudioFileInfo (file).lengthInSamples, c.framesPresent);

                    const auto converted = importAudioFileAsAsset (file, roots, {48000.0, 1});
                    ASSERT_TRUE (converted.succeeded) << converted.message;
                    // 3000 frames give 3265 at 48000 Hz and 4000 give 4354. A length taken from
                    // the header would miss these by far or run into the file size limit.
                    const auto expected = std::llround (static_cast<double> (c.framesPresent) * 48000.0 / 44100.0);
                    EXPECT_EQ (converted.source.metadata.lengthInSamples, expected);

                    const auto copy = readWav (converted.storedFile);
                    ASSERT_EQ (copy.samples.getNumSamples(), expected);
                    // The end of the copy is the file's last frames resampled, not padding.
                    EXPECT_GT (copy.samples.getMagnitude (0, static_cast<int> (expected) - 40, 30), 0.05f);

                    // The plain import must report the frames present too, although no conversion
                    // has written a fresh header for it.
                    const auto plain = importAudioFileAsAsset (file, roots, {});
                    ASSERT_TRUE (plain.succeeded) << plain.message;
                    EXPECT_EQ (plain.source.metadata.lengthInSamples, c.framesPresent);
                }

                EXPECT_TRUE (leftoverTemporaryFiles().isEmpty());
            });
    }

    TEST_F (AudioAssetImportTest, Mp3AndOgaFilesImportAtTheLengthTheFfmpegProgramDecodes)
    {
        struct Case
        {
            const char* name;
            int rate;
            juce::StringArray codec;
        };

        // Two MP3 files at different rates and one Vorbis file. The 22050 Hz and 44100 Hz files
        // are resampled by the converting import below, while the 48000 Hz one already has its
        // target rate and changes just its format.
        const Case cases[] = {
            {"Voice.mp3", 22050, {"-c:a", "libmp3lame", "-b:a", "64k"}},
            {"Loop.mp3", 44100, {"-c:a", "libmp3lame", "-b:a", "128k"}},
            {"Pad.oga", 48000, {"-c:a", "libvorbis"}},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto file = scratch.child (c.name);
            ASSERT_TRUE (qo::test::encodeSineWithFfmpeg (file, 1.5, c.rate, 1, c.codec));
            // The expected length is what the ffmpeg program decodes, not 1.5 seconds times the
            // rate, since lossy codecs may add or drop frames at the ends. The assertion after it
            // keeps a failed decode from making 0 the expected value.
            const auto frames = qo::test::framesFfmpegDecodes (file, 1);
            ASSERT_GT (frames, 0);

            const auto info = readAudioFileInfo (file);
            ASSERT_TRUE (info.valid) << info.error;
            EXPECT_EQ (info.lengthInSamples, frames);
            EXPECT_EQ (info.sampleRate, c.rate);

            // Kept as it is, under its own extension; read through FFmpeg wherever it is used.
            const auto plain = importAudioFileAsAsset (file, roots, {});
            ASSERT_TRUE (plain.succeeded) << plain.message;
            EXPECT_EQ (plain.source.metadata.lengthInSamples, frames);
            EXPECT_EQ (plain.storedFile.getFileExtension(), file.getFileExtension());

            const auto converted = importAudioFileAsAsset (file, roots, {48000.0, 1});
            ASSERT_TRUE (converted.succeeded) << converted.message;
            // Multiplied as a double, then rounded once. For the 48000 Hz file the factor is 1 and
            // the length stays the same.
            const auto expected = std::llround (static_cast<double> (frames) * 48000.0 / c.rate);
            EXPECT_EQ (converted.source.metadata.lengthInSamples, expected);
            const auto copy = readWav (converted.storedFile);
            // Leaves out 2048 frames at each end, where the codec may fade or pad. The expected
            // level is that of a sine with amplitude 0.125, about 0.088.
            EXPECT_NEAR (copy.samples.getRMSLevel (0, 2048, static_cast<int> (expected) - 4096),
                         0.125 / std::sqrt (2.0), 0.03);
        }
    }

    TEST (AudioFileInfo, ProbesThroughTheSharedFormatManager)
    {
        ScratchFolder scratch;
        // The doubled dot and the capitals check that the reported format is "wav" all the same.
        const auto source = scratch.child ("Bass..WAV");
        writeWav (source, 22050.0, 2, 11025, 24);

        const auto info = readAudioFileInfo (source);
        EXPECT_TRUE (info.valid);
        EXPECT_EQ (info.sampleRate, 22050.0);
        EXPECT_EQ (info.numChannels, 2);
        EXPECT_EQ (info.lengthInSamples, 11025);
        // 11025 frames at 22050 Hz.
        EXPECT_DOUBLE_EQ (info.durationSeconds, 0.5);
        EXPECT_EQ (info.formatExtension, "wav");

        // An absent file and a folder give an invalid result instead of an exception.
        EXPECT_FALSE (readAudioFileInfo (scratch.child ("absent.wav")).valid);
        EXPECT_FALSE (readAudioFileInfo (scratch.path()).valid);
    }

    TEST (AudioFileInfo, BitDepthOptionsNameTheWrittenDepth)
    {
        // The same mapping that the conversion test sees in finished files, here by itself: 1, 2
        // and 3 are the known options, and 0, 4 and -3 fall back to 24 bits.
        const std::pair<int, int> cases[] = {{1, 16}, {2, 24}, {3, 32}, {0, 24}, {4, 24}, {-3, 24}};

        for (const auto& [option, bits] : cases)
            EXPECT_EQ (importBitsPerSample (option), bits) << option;
    }

} // namespace
} // namespace qo::project
