/*
 * Runs the whole sample analysis on WAV files: each signal is synthesised, written as a stereo
 * file to a scratch folder, and read back by analyzeSampleFile together with a source that carries
 * a content hash. The results must hold the expected tempo and key, or the defaults when there is
 * nothing to find or the file cannot be read. The last test needs no audio and checks how a result
 * is converted into the project's own analysis type.
 */
#include "audio/analysis/PadSampleAnalysis.h"

#include "tests/audio/analysis/AnalysisTestSignals.h"
#include "tests/audio/support/WaveformTestFixtures.h"

#include <gtest/gtest.h>

using namespace qo::audio;

namespace
{
constexpr double padSampleAnalysisFileRate = 44100.0;

// The static makes the folder on the first call and hands out the same one afterwards. All tests
// in the process share it, so each needs its own file name.
juce::File padSampleAnalysisScratch()
{
    static const auto folder = qo::test::makeScratchFolder ("pad-sample-analysis");
    return folder;
}

qo::domain::AudioSampleSource sourceWithHash (const std::string& hash)
{
    qo::domain::AudioSampleSource source;
    source.asset.contentHash = hash;
    return source;
}

// Both channels get the same samples, so the expected tempo and key are those of the mono signal.
juce::File writeStereo (const juce::String& name, const std::vector<float>& samples)
{
    return qo::test::writeFloatWav (padSampleAnalysisScratch().getChildFile (name), {samples, samples},
                                    padSampleAnalysisFileRate);
}
} // namespace

TEST (PadSampleAnalysis, SilenceGivesNoTempoAndNoKeyWithoutError)
{
    const auto file = writeStereo ("silence.wav",
                                   std::vector<float> (static_cast<std::size_t> (4 * padSampleAnalysisFileRate), 0.0f));
    const auto result = analyzeSampleFile (file, sourceWithHash ("hash-1"));

    // Finding nothing is a normal outcome, not an error.
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.bpm, 0.0);
    EXPECT_EQ (result.bpmConfidence, 0.0f);
    // -1 stands for no key because 0 already means C; a missing tempo is plain 0.
    EXPECT_EQ (result.keyRoot, -1);
    EXPECT_EQ (result.keyMode, 0);
    EXPECT_EQ (result.keyConfidence, 0.0f);
    EXPECT_EQ (result.analysisVersion, 1);
    EXPECT_EQ (result.assetContentHash, "hash-1");
}

TEST (PadSampleAnalysis, DrumLoopFileGivesItsTempo)
{
    // Four bars at 120 BPM make an 8 s file.
    const auto file =
        writeStereo ("loop-120.wav", qo::test::makeDrumLoop (padSampleAnalysisFileRate, 120.0, 4, qo::test::rockBeat));
    const auto result = analyzeSampleFile (file, sourceWithHash ("loop"));

    ASSERT_TRUE (result.error.isEmpty());
    EXPECT_NEAR (result.bpm, 120.0, 0.5);
    EXPECT_GT (result.bpmConfidence, 0.0f);
}

// Four beats in exactly two seconds: the whole-bar bonus must not pull the
// tempo off its beat.
TEST (PadSampleAnalysis, TwoSecondOneBarLoopReads120)
{
    // Sixteen steps of 0.125 s give 88200 samples, with a kick on each of the four beats.
    const auto file = writeStereo (
        "bar-120.wav", qo::test::makeDrumLoop (padSampleAnalysisFileRate, 120.0, 1, qo::test::fourOnTheFloor));
    const auto result = analyzeSampleFile (file, sourceWithHash ("bar"));

    ASSERT_TRUE (result.error.isEmpty());
    EXPECT_NEAR (result.bpm, 120.0, 0.5);
}

TEST (PadSampleAnalysis, CMajorProgressionFileGivesCMajor)
{
    const auto file = writeStereo (
        "c-major.wav",
        qo::test::makeChordProgression (padSampleAnalysisFileRate,
                                        {{48, 60, 64, 67}, {53, 65, 69, 72}, {55, 67, 71, 74}, {48, 60, 64, 67}}, 2.0));
    const auto result = analyzeSampleFile (file, sourceWithHash ("chords"));

    ASSERT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.keyRoot, 0);
    EXPECT_EQ (result.keyMode, 0);
    EXPECT_GE (result.keyConfidence, 0.2f);
}

TEST (PadSampleAnalysis, UnreadableFileReportsTheErrorAndKeepsDefaults)
{
    // No test here writes this file, so opening it has to fail.
    const auto result =
        analyzeSampleFile (padSampleAnalysisScratch().getChildFile ("missing.wav"), sourceWithHash ("gone"));

    EXPECT_EQ (result.error, juce::String ("Could not read sample for analysis."));
    EXPECT_EQ (result.bpm, 0.0);
    EXPECT_EQ (result.keyRoot, -1);
    // The hash is filled in even on failure, so the result can still be matched to its asset.
    EXPECT_EQ (result.assetContentHash, "gone");
}

TEST (PadSampleAnalysis, ResultBecomesAValidProjectAnalysis)
{
    // Filled by hand with values other than the defaults, so a field lost in the conversion shows
    // up. The version is left alone and must still arrive as 1.
    SampleAnalysisResult result;
    result.bpm = 97.5;
    result.bpmConfidence = 0.75f;
    result.keyRoot = 9;
    result.keyMode = 1;
    result.keyConfidence = 0.5f;
    result.assetContentHash = "abc";

    const auto analysis = toAudioSampleAnalysis (result);

    EXPECT_TRUE (analysis.isValid());
    EXPECT_EQ (analysis.bpm, 97.5);
    EXPECT_EQ (analysis.bpmConfidence, 0.75f);
    EXPECT_EQ (analysis.keyRoot, 9);
    // The plain number 1 becomes the enum value for minor.
    EXPECT_EQ (analysis.keyMode, qo::domain::KeyMode::minor);
    EXPECT_EQ (analysis.keyConfidence, 0.5f);
    EXPECT_EQ (analysis.analysisVersion, 1);
    EXPECT_EQ (analysis.assetContentHash, "abc");
    // A result with no tempo and no key must convert to a valid analysis too.
    EXPECT_TRUE (toAudioSampleAnalysis (SampleAnalysisResult{}).isValid());
}
