/*
 * Checks estimateTempo against signals whose tempo is known because they were synthesised from it.
 * Click tracks and drum loops are rendered at 44100 Hz, thinned by makeAnalysisSignal and read
 * back, mostly within half a BPM. The tests vary tempo, length, pattern and start offset, then pin
 * down single cases such as a beat between two lags or a one-bar loop. The last two feed signals
 * without a usable pulse or rate, which must come back invalid.
 */
#include "audio/analysis/TempoEstimator.h"

#include "tests/audio/analysis/AnalysisTestSignals.h"

#include <gtest/gtest.h>

#include <random>

using namespace qo::audio;

namespace
{
constexpr double tempoEstimatorFileRate = 44100.0;

// Holds several pairs an octave apart, such as 60 and 120 or 100 and 200, so an estimator that
// halves or doubles the tempo fails on one of them.
const double tempoTable[] = {60.0,  66.0,  72.0,  80.0,  85.0,  90.0,  95.0,  100.0, 105.0, 110.0,
                             115.0, 120.0, 124.0, 128.0, 132.0, 135.0, 140.0, 145.0, 150.0, 160.0,
                             165.0, 170.0, 174.0, 180.0, 185.0, 190.0, 195.0, 200.0};
} // namespace

TEST (TempoEstimator, ClickTracksFrom60To200BpmReadWithinHalfABpm)
{
    struct Length
    {
        int beats;
        double firstBeatSeconds;
    };

    // Two bars starting on the first sample, two bars after an odd lead-in,
    // and a long take.
    const Length lengths[] = {{8, 0.0}, {8, 0.0137}, {32, 0.0}, {64, 0.0137}};

    for (const double bpm : tempoTable)
    {
        for (const auto& length : lengths)
        {
            const auto signal = qo::test::makeAnalysisSignal (
                qo::test::makeClickTrack (tempoEstimatorFileRate, bpm, length.beats, length.firstBeatSeconds),
                tempoEstimatorFileRate);
            const auto estimate = estimateTempo (signal);

            SCOPED_TRACE (testing::Message() << bpm << " BPM, " << length.beats << " beats");
            ASSERT_TRUE (estimate.valid);
            EXPECT_NEAR (estimate.bpm, bpm, 0.5);
            // A valid tempo must also bring a usable confidence, at least 0.16 even for two bars.
            EXPECT_GE (estimate.confidence, 0.16f);
            EXPECT_LE (estimate.confidence, 1.0f);
        }
    }
}

TEST (TempoEstimator, DrumLoopsFrom60To200BpmReadWithinHalfABpm)
{
    const qo::test::DrumPattern patterns[] = {qo::test::rockBeat, qo::test::fourOnTheFloor};

    for (const double bpm : tempoTable)
    {
        for (const auto& pattern : patterns)
        {
            // The loops run from 2.4 s (two bars at 200 BPM) to 16 s (four bars at 60 BPM).
            for (const int bars : {2, 4})
            {
                const auto signal = qo::test::makeAnalysisSignal (
                    qo::test::makeDrumLoop (tempoEstimatorFileRate, bpm, bars, pattern), tempoEstimatorFileRate);
                const auto estimate = estimateTempo (signal);

                SCOPED_TRACE (testing::Message() << pattern.name << " at " << bpm << " BPM, " << bars << " bars");
                ASSERT_TRUE (estimate.valid);
                EXPECT_NEAR (estimate.bpm, bpm, 0.5);
            }
        }
    }
}

// The most common pad sample: one bar cut on its downbeat. Its first hit must
// count as an onset, or a quarter of the evidence is gone.
TEST (TempoEstimator, OneBarLoopsCutOnTheDownbeatReadTheirTempo)
{
    // In both patterns a kick or snare marks steps 0, 4, 8 and 12, so one bar offers just four
    // beats to measure.
    const qo::test::DrumPattern patterns[] = {qo::test::rockBeat, qo::test::fourOnTheFloor};

    // One bar lasts from 4 s at 60 BPM down to 1.875 s at 128 BPM.
    for (const double bpm : {60.0, 70.0, 80.0, 90.0, 100.0, 110.0, 120.0, 128.0})
    {
        for (const auto& pattern : patterns)
        {
            const auto signal = qo::test::makeAnalysisSignal (
                qo::test::makeDrumLoop (tempoEstimatorFileRate, bpm, 1, pattern), tempoEstimatorFileRate);
            const auto estimate = estimateTempo (signal);

            SCOPED_TRACE (testing::Message() << pattern.name << " at " << bpm << " BPM");
            ASSERT_TRUE (estimate.valid);
            EXPECT_NEAR (estimate.bpm, bpm, 0.5);
        }
    }
}

// A hop of 23 ms puts the 120 BPM beat between lags 21 and 22; read from the
// whole-lag grid it came out as 118.4.
TEST (TempoEstimator, SteadyLoopAt120IsNotReadOnTheWholeLagGrid)
{
    const auto signal = qo::test::makeAnalysisSignal (
        qo::test::makeDrumLoop (tempoEstimatorFileRate, 120.0, 4, qo::test::rockBeat), tempoEstimatorFileRate);
    const auto estimate = estimateTempo (signal);

    ASSERT_TRUE (estimate.valid);
    // Whole lags of 21 and 22 hops would read about 124 and 119 BPM, so the estimate has to place
    // the peak between them. An exact match can be asked for because results are rounded to one
    // decimal.
    EXPECT_DOUBLE_EQ (estimate.bpm, 120.0);
}

// The beat split between two neighbouring lags used to count as its own
// runner-up, leaving too little confidence for any tempo.
TEST (TempoEstimator, ShortClickTrackStillGivesATempo)
{
    // Sixteen clicks make 8 s of signal, with no other hits between the beats.
    const auto signal = qo::test::makeAnalysisSignal (qo::test::makeClickTrack (tempoEstimatorFileRate, 120.0, 16),
                                                      tempoEstimatorFileRate);
    const auto estimate = estimateTempo (signal);

    ASSERT_TRUE (estimate.valid);
    EXPECT_NEAR (estimate.bpm, 120.0, 0.5);
}

TEST (TempoEstimator, ResultHasOneDecimal)
{
    // 97.13 does not lie on a tenth, so an unrounded estimate would be noticed.
    const auto signal = qo::test::makeAnalysisSignal (qo::test::makeClickTrack (tempoEstimatorFileRate, 97.13, 32),
                                                      tempoEstimatorFileRate);
    const auto estimate = estimateTempo (signal);

    ASSERT_TRUE (estimate.valid);
    // Ten times the tempo must be a whole number; the comparison leaves room for the last bits, as
    // tenths have no exact binary form.
    EXPECT_DOUBLE_EQ (estimate.bpm * 10.0, std::round (estimate.bpm * 10.0));
}

TEST (TempoEstimator, SignalsWithoutAPulseGiveNoTempo)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        // Overrides the duration worked out from the samples, so a row can claim a length its data
        // doesn't have.
        double analyzedSeconds;
    };

    std::vector<float> noise (static_cast<std::size_t> (10 * tempoEstimatorFileRate));
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);

    for (auto& sample : noise)
        sample = uniform (random);

    std::vector<float> steadyTone (static_cast<std::size_t> (5 * tempoEstimatorFileRate));

    for (std::size_t i = 0; i < steadyTone.size(); ++i)
        steadyTone[i] =
            0.5f * static_cast<float> (std::sin (2.0 * 3.14159265358979 * 220.0 * i / tempoEstimatorFileRate));

    // Eight clicks at 120 BPM last 4 s; cutting them to 0.9 s keeps the hits at 0 and 0.5 s, so a
    // pulse is present and the length alone rules it out.
    auto shortClicks = qo::test::makeClickTrack (tempoEstimatorFileRate, 120.0, 8);
    shortClicks.resize (static_cast<std::size_t> (0.9 * tempoEstimatorFileRate));

    // The last row holds 1000 samples, about 23 ms, yet claims a full second. It gets past a check
    // on duration and has to be refused for its sample count.
    const Case cases[] = {
        {"silence", std::vector<float> (static_cast<std::size_t> (4 * tempoEstimatorFileRate), 0.0f), 4.0},
        {"below the peak floor", std::vector<float> (static_cast<std::size_t> (4 * tempoEstimatorFileRate), 0.00005f),
         4.0},
        {"white noise", noise, 10.0},
        {"steady tone", steadyTone, 5.0},
        {"under one second", shortClicks, 0.9},
        {"too few samples", std::vector<float> (1000, 0.5f), 1.0},
    };

    for (const auto& c : cases)
    {
        auto signal = qo::test::makeAnalysisSignal (c.samples, tempoEstimatorFileRate);
        signal.analyzedSeconds = c.analyzedSeconds;
        const auto estimate = estimateTempo (signal);

        SCOPED_TRACE (c.name);
        EXPECT_FALSE (estimate.valid);
        // An invalid estimate must also carry zeros, so a caller who skips the valid flag reads no
        // made-up tempo.
        EXPECT_EQ (estimate.bpm, 0.0);
        EXPECT_EQ (estimate.confidence, 0.0f);
    }
}

TEST (TempoEstimator, EmptyOrRateLessSignalGivesNoTempo)
{
    AnalysisSignal empty;
    EXPECT_FALSE (estimateTempo (empty).valid);

    auto rateless = qo::test::makeAnalysisSignal (qo::test::makeClickTrack (tempoEstimatorFileRate, 120.0, 16),
                                                  tempoEstimatorFileRate);
    // The rate is cleared after the signal is built, leaving samples that would otherwise give a
    // tempo.
    rateless.sampleRate = 0.0;
    EXPECT_FALSE (estimateTempo (rateless).valid);
}
