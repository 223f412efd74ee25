/*
 * Checks the routine that scales a region of an audio file so that its peak reaches a target
 * level, and writes the whole file anew as float. The tests generate sine or constant sources, run
 * the routine and compare its reported peak and gain, and the decoded output, with values measured
 * from the source. There are three outcomes to tell apart: a changed file, a success that needs no
 * file because the gain would make no real difference, and a refusal with a message. Counting
 * temporary files before and after shows whether a file was written.
 */
#include "audio/sample/SampleNormalize.h"
#include "tests/audio/sample/SampleRoutineTestAudio.h"
#include "tests/audio/support/WaveformTestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qo::audio;
using qo::test::decodeAudioFile;

namespace
{
// Kept as a float because the expected gain is computed from it and compared exactly; a double
// would round differently.
constexpr float target = 0.999f;

/** Stereo sine of the given amplitude, the right channel at half that. */
juce::File writeSine (const juce::String& folderName, int frames, float amplitude)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> ((std::size_t)frames));

    for (int i = 0; i < frames; ++i)
    {
        // One period is 97 frames, which is not a multiple of four, so no frame falls exactly on a
        // crest. The nearest, i = 24, gives about 0.99987, so an amplitude of 0.25 peaks at about
        // 0.24997. Tests therefore measure the peak instead of taking the amplitude for it.
        const auto value = amplitude * (float)std::sin (2.0 * juce::MathConstants<double>::pi * i / 97.0);
        channels[0][(std::size_t)i] = value;
        channels[1][(std::size_t)i] = 0.5f * value;
    }

    const auto folder = qo::test::makeScratchFolder (folderName);
    return qo::test::writeFloatWav (folder.getChildFile ("sine.wav"), channels, 48000.0);
}

// Takes a single peak across all channels, with last exclusive, and returns 0 for an empty range.
// The caller must keep last within the decoded length, since nothing here checks it.
float regionPeak (const qo::test::DecodedAudio& audio, std::size_t first, std::size_t last)
{
    float peak = 0.0f;

    for (const auto& channel : audio.channels)
        for (auto i = first; i < last; ++i)
            peak = std::max (peak, std::abs (channel[i]));

    return peak;
}

// Having nothing to do counts as success: ok is true, but there is no output file and the caller
// should keep using the source. Peak and gain differ from case to case, so each test checks them
// itself.
void expectUnchangedOutcome (const SampleNormalizeResult& result)
{
    EXPECT_TRUE (result.ok) << result.message;
    EXPECT_FALSE (result.changed);
    EXPECT_EQ (result.outputFile, juce::File());
    EXPECT_EQ (result.numSamples, 0);
    EXPECT_TRUE (result.message.isEmpty());
}

void sampleNormalizeExpectFailure (const SampleNormalizeResult& result, const juce::String& message)
{
    EXPECT_FALSE (result.ok);
    EXPECT_FALSE (result.changed);
    EXPECT_EQ (result.message, message);
    EXPECT_EQ (result.outputFile, juce::File());
}
} // namespace

// Scales frames 10000 to 19999 and requires every other frame to be bit-identical to the source.
// One gain, set by the louder left channel, applies to both channels, so the right one stays at
// half the level.
TEST (SampleNormalize, MiddleThirdReachesTheTargetAndNothingElseChanges)
{
    constexpr int frames = 30000;
    const auto source = writeSine ("normalize-third", frames, 0.25f);
    const auto original = decodeAudioFile (source);
    const auto filesBefore = qo::test::countTemporarySampleFiles();

    const auto result = writeNormalizedSample (source, frames / 3, 2 * frames / 3, target);
    ASSERT_TRUE (result.ok) << result.message;
    ASSERT_TRUE (result.changed);
    EXPECT_EQ (qo::test::countTemporarySampleFiles(), filesBefore + 1);
    // Counts the frames of the whole file and not just those of the scaled region.
    EXPECT_EQ (result.numSamples, frames);
    EXPECT_EQ (result.numChannels, 2);
    EXPECT_EQ (result.sampleRate, 48000.0);
    EXPECT_DOUBLE_EQ (result.durationSeconds, frames / 48000.0);

    const auto measured = regionPeak (original, frames / 3, 2 * frames / 3);
    EXPECT_EQ (result.peak, measured);
    // Exact equality holds only if the routine also divides in float. With a measured peak of
    // about 0.24997 the gain is about 3.9965.
    EXPECT_EQ (result.gain, target / measured);

    const auto written = decodeAudioFile (result.outputFile);
    ASSERT_TRUE (written.floatingPoint);
    ASSERT_EQ (written.frames(), (std::size_t)frames);

    for (std::size_t c = 0; c < 2; ++c)
    {
        for (std::size_t i = 0; i < (std::size_t)frames; ++i)
        {
            const auto inside = i >= frames / 3 && i < 2 * frames / 3;
            // The limit matters because gain times peak can round to slightly above the target.
            // Without it the loudest sample could exceed the target by a rounding step.
            const auto expected = inside ? juce::jlimit (-target, target, result.gain * original.channels[c][i])
                                         : original.channels[c][i];
            ASSERT_EQ (written.channels[c][i], expected) << "channel " << c << " frame " << i;
        }
    }

    const auto writtenPeak = regionPeak (written, frames / 3, 2 * frames / 3);
    EXPECT_LE (writtenPeak, target);
    EXPECT_NEAR (writtenPeak, target, 1.0e-6f);
    result.outputFile.deleteFile();
}

// Normalizing works downwards too: a peak of about 3.4995 needs a gain of about 0.285.
TEST (SampleNormalize, LouderRegionsAreLoweredWithinTheTarget)
{
    // A 32-bit float file can hold samples far above full scale.
    const auto source = writeSine ("normalize-loud", 4800, 3.5f);
    const auto result = writeNormalizedSample (source, 0, 4800, target);
    ASSERT_TRUE (result.ok && result.changed) << result.message;
    EXPECT_LT (result.gain, 1.0f);

    const auto written = decodeAudioFile (result.outputFile);
    EXPECT_LE (regionPeak (written, 0, 4800), target);
    EXPECT_NEAR (regionPeak (written, 0, 4800), target, 1.0e-6f);
    result.outputFile.deleteFile();
}

TEST (SampleNormalize, SilenceAndRegionsAtTheTargetAreLeftAlone)
{
    const auto folder = qo::test::makeScratchFolder ("normalize-nothing");
    const auto silence =
        qo::test::writeMonoFloatWav (folder.getChildFile ("silence.wav"), 2000, [] (int) { return 0.0f; });
    // The loudest sample is negative, so this also shows that the peak is measured as a magnitude:
    // it is reported as +0.999.
    const auto atTarget = qo::test::writeMonoFloatWav (folder.getChildFile ("at-target.wav"), 2000,
                                                       [] (int i) { return i == 700 ? -target : 0.1f; });
    // Lies only four millionths above the target, which is within the tolerance for leaving a file
    // alone.
    const auto nearTarget =
        qo::test::writeMonoFloatWav (folder.getChildFile ("near-target.wav"), 2000,
                                     [] (int i) { return i == 700 ? target * (1.0f + 4.0e-6f) : 0.1f; });
    const auto filesBefore = qo::test::countTemporarySampleFiles();

    const auto silent = writeNormalizedSample (silence, 0, 2000, target);
    expectUnchangedOutcome (silent);
    EXPECT_EQ (silent.peak, 0.0f);
    // Silence has no usable gain, as target / 0 is not finite, so the neutral value 1 is reported.
    EXPECT_EQ (silent.gain, 1.0f);

    const auto exact = writeNormalizedSample (atTarget, 0, 2000, target);
    expectUnchangedOutcome (exact);
    EXPECT_EQ (exact.peak, target);
    EXPECT_EQ (exact.gain, 1.0f);

    const auto close = writeNormalizedSample (nearTarget, 0, 2000, target);
    expectUnchangedOutcome (close);
    // The computed gain, about 0.999996, is still reported although it was not applied; callers
    // must look at changed and not at gain to learn whether a file exists.
    EXPECT_NE (close.gain, 1.0f);
    EXPECT_NEAR (close.gain, 1.0f, 1.0e-5f);

    // Only the region is measured: the loud sample at 700 lies outside it.
    const auto quietRegion = writeNormalizedSample (atTarget, 800, 2000, target);
    ASSERT_TRUE (quietRegion.ok && quietRegion.changed);
    EXPECT_EQ (quietRegion.peak, 0.1f);
    // Has to happen before the count below, which expects that no files are left over.
    quietRegion.outputFile.deleteFile();

    EXPECT_EQ (qo::test::countTemporarySampleFiles(), filesBefore);
}

// Unlike truncation, normalizing refuses an empty or inverted region instead of widening it to one
// frame. A region wholly past the end is empty once clamped.
TEST (SampleNormalize, RefusalsReportTheirMessagesAndWriteNothing)
{
    const auto source = writeSine ("normalize-refusals", 1000, 0.5f);
    const auto missing = source.getSiblingFile ("missing.wav");
    const auto filesBefore = qo::test::countTemporarySampleFiles();

    struct Case
    {
        juce::File file;
        std::int64_t start, end;
        float targetPeak;
        const char* message;
    };

    // NaN needs its own case because each ordered comparison with it is false, so a check such as
    // target <= 0 would let it through.
    const Case cases[] = {
        {source, 0, 1000, 0.0f, "Normalize target is invalid."},
        {source, 0, 1000, -0.5f, "Normalize target is invalid."},
        {source, 0, 1000, std::numeric_limits<float>::infinity(), "Normalize target is invalid."},
        {source, 0, 1000, std::numeric_limits<float>::quiet_NaN(), "Normalize target is invalid."},
        {source, 400, 400, target, "Normalize region is empty."},
        {source, 600, 300, target, "Normalize region is empty."},
        {source, 5000, 9000, target, "Normalize region is empty."},
        {missing, 0, 1000, target, "Source sample could not be read."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        sampleNormalizeExpectFailure (writeNormalizedSample (c.file, c.start, c.end, c.targetPeak), c.message);
    }

    EXPECT_EQ (qo::test::countTemporarySampleFiles(), filesBefore);
}

// The region -300..5000 becomes 0..1000, the full length of the source, so partial overlap is
// accepted and not refused.
TEST (SampleNormalize, RegionIsClampedToTheFile)
{
    const auto source = writeSine ("normalize-clamp", 1000, 0.5f);
    const auto result = writeNormalizedSample (source, -300, 5000, target);
    ASSERT_TRUE (result.ok && result.changed) << result.message;
    EXPECT_EQ (result.numSamples, 1000);
    EXPECT_NEAR (regionPeak (decodeAudioFile (result.outputFile), 0, 1000), target, 1.0e-6f);
    result.outputFile.deleteFile();
}
