/*
 * Checks keyProfileCorrelation on hand-made histograms and estimateKey on synthetic music. The
 * tonal signals are rendered at 44100 Hz and thinned by four to 11025 Hz before they reach the
 * estimator. Roots are pitch classes counted from C = 0, and mode 0 is major, 1 minor. The later
 * tests cover signals that must give no key: too few pitched frames, silence, too little audio, or
 * music that starts too late.
 */
#include "audio/analysis/KeyEstimator.h"

#include "tests/audio/analysis/AnalysisTestSignals.h"

#include <gtest/gtest.h>

using namespace qo::audio;

namespace
{
constexpr double fileRate = 44100.0;

AnalysisSignal progression (const std::vector<std::vector<int>>& chords, double secondsPerChord = 1.0)
{
    return qo::test::makeAnalysisSignal (qo::test::makeChordProgression (fileRate, chords, secondsPerChord), fileRate);
}
} // namespace

TEST (KeyProfileCorrelation, RotatedProfileMatchesItsOwnRootExactly)
{
    for (int root = 0; root < 12; ++root)
    {
        PitchClassProfile histogram{};

        // Shifts the profile up by root: for root 7 the tonic's weight lands on pitch class 7,
        // which is G.
        for (int i = 0; i < 12; ++i)
            histogram[static_cast<std::size_t> ((i + root) % 12)] = majorKeyProfile[static_cast<std::size_t> (i)];

        SCOPED_TRACE (root);
        EXPECT_NEAR (keyProfileCorrelation (histogram, majorKeyProfile, root), 1.0, 1e-12);
        // The root a semitone up must score clearly lower, or the match could not tell keys apart.
        EXPECT_LT (keyProfileCorrelation (histogram, majorKeyProfile, (root + 1) % 12), 0.95);
    }
}

TEST (KeyProfileCorrelation, EmptyHistogramGivesZero)
{
    // Equal bins have no spread, where a plain Pearson correlation would divide zero by zero; the
    // result must be exactly 0.
    EXPECT_EQ (keyProfileCorrelation (PitchClassProfile{}, minorKeyProfile, 3), 0.0);
}

TEST (KeyEstimator, CMajorProgressionGivesCMajor)
{
    // C - F - G - C, each chord over its root an octave down.
    const auto signal = progression ({{48, 60, 64, 67}, {53, 65, 69, 72}, {55, 67, 71, 74}, {48, 60, 64, 67}}, 2.0);
    const auto key = estimateKey (signal);

    ASSERT_TRUE (key.valid);
    EXPECT_EQ (key.root, 0);
    EXPECT_EQ (key.mode, 0);
    EXPECT_GE (key.confidence, 0.2f);
    EXPECT_LE (key.confidence, 1.0f);
}

TEST (KeyEstimator, MelodiesNameTheirKey)
{
    struct Case
    {
        const char* name;
        std::vector<int> notes;
        int root;
        std::uint8_t mode;
    };

    // The accidentals carry the key: note 56 is the G sharp leading to A minor, and note 66 the F
    // sharp that sets G major apart from C.
    const Case cases[] = {
        {"C major scale and cadence", {60, 62, 64, 65, 67, 69, 71, 72, 67, 64, 60, 67, 60}, 0, 0},
        {"A minor arpeggios", {57, 60, 64, 57, 62, 65, 52, 56, 59, 57, 60, 64, 57}, 9, 1},
        {"G major tune", {67, 71, 74, 72, 71, 69, 66, 67, 62, 67, 71, 67}, 7, 0},
    };

    for (const auto& c : cases)
    {
        std::vector<std::vector<int>> chords;

        for (const int note : c.notes)
            chords.push_back ({note});

        // Each note lasts 0.6 s, about 6615 samples after thinning, or a little over three
        // 2048-sample frames.
        const auto key = estimateKey (progression (chords, 0.6));

        SCOPED_TRACE (c.name);
        ASSERT_TRUE (key.valid);
        EXPECT_EQ (key.root, c.root);
        EXPECT_EQ (key.mode, c.mode);
    }
}

// The factor 4 in the length makes up for the thinning: 24576 samples at 44100 Hz become 6144,
// exactly three frames, one short of the minimum.
TEST (KeyEstimator, FewerThanFourPitchedFramesGiveNoKey)
{
    // Three frames of 2048 samples at 11025 Hz of tone, the rest silence.
    auto samples = qo::test::makeChordProgression (fileRate, {{60}}, 3 * 2048 * 4 / fileRate);
    samples.resize (samples.size() + static_cast<std::size_t> (2 * fileRate), 0.0f);
    const auto key = estimateKey (qo::test::makeAnalysisSignal (samples, fileRate));

    EXPECT_FALSE (key.valid);
}

TEST (KeyEstimator, SilenceAndTinySignalsGiveNoKey)
{
    EXPECT_FALSE (estimateKey (qo::test::makeAnalysisSignal (std::vector<float> (44100 * 4, 0.0f), fileRate)).valid);
    EXPECT_FALSE (estimateKey (AnalysisSignal{}).valid);

    // 0.1 s leaves about 1103 samples after thinning, less than one 2048-sample frame.
    auto shortSignal = progression ({{60}}, 0.1);
    EXPECT_FALSE (estimateKey (shortSignal).valid);
}

TEST (KeyEstimator, LooksAtTheFirst90SecondsOnly)
{
    // 90 s of silence, then a clear C major tune: nothing is heard.
    std::vector<float> samples (static_cast<std::size_t> (90 * fileRate), 0.0f);
    const auto tune = qo::test::makeChordProgression (fileRate, {{60}, {64}, {67}, {72}, {67}, {60}}, 1.0);
    // The tune starts right at the 90 s mark, so looking even a few seconds further would find
    // pitched frames.
    samples.insert (samples.end(), tune.begin(), tune.end());

    EXPECT_FALSE (estimateKey (qo::test::makeAnalysisSignal (samples, fileRate)).valid);
}
