/*
 * Checks the small calculations that the extraction modes build on, with inputs whose results can
 * be worked out by hand. They cover velocity, the conversion from seconds to ticks, mode names,
 * level measures over a range of samples, and two one-pole filters. Most tests also pin down what
 * happens without samples, duration or sample rate, where the answer is zero or empty instead of a
 * division by zero.
 */
#include "runtime/extraction/ExtractionMeasures.h"
#include "runtime/extraction/TimelineAudioMidiExtractionRecords.h"
#include "tests/runtime/extraction/ExtractionTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace qo::runtime;
using qo::runtime::test::clipOfTicks;
using qo::runtime::test::signalOf;

TEST (ExtractionMeasures, VelocityRunsFrom45To127AndRoundsHalvesUp)
{
    struct Case
    {
        double a, b;
        std::int32_t velocity;
    };

    // The mix is 0.55 a + 0.45 b, held to 0..1 before it is scaled. NaN in one input gives the
    // minimum for the whole result; treating it as 0 would give 0.225 x 82 + 45, about 63.
    const Case cases[] = {
        {0.0, 0.0, 45},  {1.0, 1.0, 127},  {0.5, 0.5, 86}, // 0.5 x 82 + 45 = 86 exactly
        {2.0, 3.0, 127}, {-1.0, -1.0, 45}, {1.0, 0.0, 90}, // 0.55 x 82 + 45 = 90.1
        {0.0, 1.0, 82},                                    // 0.45 x 82 + 45 = 81.9
        {NAN, 0.5, 45},
    };

    for (const auto& c : cases)
        EXPECT_EQ (extractionVelocity (c.a, c.b), c.velocity) << c.a << ", " << c.b;
}

TEST (ExtractionMeasures, SecondsSpreadLinearlyOverTheClipTicks)
{
    const auto twoSeconds = signalOf (std::vector<float> (22050, 0.0f), 11025.0);
    const auto clip = clipOfTicks (768);

    struct Case
    {
        double seconds;
        std::int64_t tick;
    };

    // 768 ticks over 2 s are 384 a second, so 0.5 s is tick 192. Times outside the clip stop at 0
    // or 768, and 1/768 s is exactly half a tick.
    const Case cases[] = {{0.5, 192}, {3.0, 768}, {-1.0, 0}, {0.0, 0}, {2.0, 768}, {1.0 / 768.0, 1}};

    for (const auto& c : cases)
        EXPECT_EQ (secondsToClipTicks (c.seconds, clip, twoSeconds), c.tick) << c.seconds;

    // A quarter of a tick rounds down, a half rounds away from zero.
    EXPECT_EQ (secondsToClipTicks (2.0 * 0.25 / 768.0, clip, twoSeconds), 0);
    EXPECT_EQ (secondsToClipTicks (2.0 * 0.5 / 768.0, clip, twoSeconds), 1);

    // Without a total length the analysed seconds are the duration; without either, or
    // without ticks, every time maps to 0.
    auto analysedOnly = twoSeconds;
    analysedOnly.totalSeconds = 0.0;
    analysedOnly.analyzedSeconds = 4.0;
    // 1 s of 4 s is a quarter of the clip: 768 / 4 = 192.
    EXPECT_EQ (secondsToClipTicks (1.0, clip, analysedOnly), 192);
    analysedOnly.analyzedSeconds = 0.0;
    EXPECT_EQ (secondsToClipTicks (1.0, clip, analysedOnly), 0);
    EXPECT_EQ (secondsToClipTicks (1.0, clipOfTicks (0), twoSeconds), 0);
}

TEST (ExtractionMeasures, ModesHaveTheirNamesAndParseFromTrimmedWordsInAnyCase)
{
    EXPECT_EQ (timelineAudioMidiExtractionModeName (TimelineAudioMidiExtractionMode::drums), "DRUMS");
    EXPECT_EQ (timelineAudioMidiExtractionModeName (TimelineAudioMidiExtractionMode::chords), "CHORDS");
    EXPECT_EQ (timelineAudioMidiExtractionModeName (TimelineAudioMidiExtractionMode::melody), "MELODY");
    // A value outside the three modes falls back to the melody name.
    EXPECT_EQ (timelineAudioMidiExtractionModeName (static_cast<TimelineAudioMidiExtractionMode> (7)), "MELODY");

    struct Case
    {
        const char* text;
        std::optional<TimelineAudioMidiExtractionMode> mode;
    };

    // Spaces, tabs and newlines around the word are ignored, but the word has to match in full:
    // the singular "chord" is refused.
    const Case cases[] = {
        {"melody ", TimelineAudioMidiExtractionMode::melody},
        {" Melody", TimelineAudioMidiExtractionMode::melody},
        {"CHORDS", TimelineAudioMidiExtractionMode::chords},
        {"\tdrums\n", TimelineAudioMidiExtractionMode::drums},
        {"bass", std::nullopt},
        {"", std::nullopt},
        {"chord", std::nullopt},
    };

    // The quotes make surrounding blanks visible in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ (parseTimelineAudioMidiExtractionMode (c.text), c.mode) << "'" << c.text << "'";

    // The message carries the mode's name in lower case, in its plural form.
    EXPECT_EQ (noExtractableNotesMessage (TimelineAudioMidiExtractionMode::chords),
               "No extractable chords notes were detected in the selected audio clip.");
}

TEST (ExtractionMeasures, MeasuresOverARangeAndZeroOutsideTheSignal)
{
    const auto signal = signalOf ({1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.5f, 0.0f, -0.5f}, 8.0);

    struct Case
    {
        std::int64_t from, to;
        double rms, peak, differenceRms, zeroCrossingRate;
    };

    // Ranges include their first index and exclude their last. One that reaches outside the signal
    // gives zero and is not shortened to fit: [-1, 2) cut to [0, 2) would have an RMS of 1. Steps
    // and crossings are averaged over pairs, one fewer than the samples, so the full range divides
    // by 8 for the RMS but by 7 for the others.
    const Case cases[] = {
        {0, 4, 1.0, 1.0, 2.0, 1.0},                     // steps of 2, a crossing at each
        {4, 8, std::sqrt (0.125), 0.5, 0.5, 1.0 / 3.0}, // 0 counts as positive: one crossing at -0.5
        {2, 3, 1.0, 1.0, 0.0, 0.0},                     // one sample: no step, no crossing
        {3, 3, 0.0, 0.0, 0.0, 0.0},                     // empty
        {6, 9, 0.0, 0.0, 0.0, 0.0},                     // past the end
        {-1, 2, 0.0, 0.0, 0.0, 0.0},                    // before the start
        {0, 8, std::sqrt (4.5 / 8.0), 1.0, std::sqrt (13.75 / 7.0), 5.0 / 7.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "[" << c.from << ", " << c.to << ")");
        EXPECT_DOUBLE_EQ (rmsBetween (signal, c.from, c.to), c.rms);
        EXPECT_DOUBLE_EQ (peakBetween (signal, c.from, c.to), c.peak);
        EXPECT_DOUBLE_EQ (differenceRmsBetween (signal, c.from, c.to), c.differenceRms);
        EXPECT_DOUBLE_EQ (zeroCrossingRateBetween (signal, c.from, c.to), c.zeroCrossingRate);
    }
}

TEST (ExtractionMeasures, LowPassRmsFollowsTheOnePoleFromZero)
{
    // The cutoff where d = exp(-2 pi fc / R) is exactly 0.5: y = 0.5, 0.75, 0.875.
    const double rate = 1000.0;
    // Solves exp(-2 pi fc / R) = 0.5 for fc, about 110.3 Hz here. Each output then lies halfway
    // between the previous output and the new sample, which keeps the expected values short.
    const double halfPoleCutoff = rate * std::numbers::ln2 / (2.0 * std::numbers::pi);
    const auto ones = signalOf ({1.0f, 1.0f, 1.0f}, rate);

    EXPECT_NEAR (lowPassRmsBetween (ones, 0, 3, halfPoleCutoff), std::sqrt ((0.25 + 0.5625 + 0.765625) / 3.0), 1e-12);
    // The filter starts from 0 at the range's first sample, not at the signal's.
    EXPECT_NEAR (lowPassRmsBetween (ones, 1, 3, halfPoleCutoff), std::sqrt ((0.25 + 0.5625) / 2.0), 1e-12);
    // A cutoff or a sample rate of zero leaves no filter to compute, and the result is 0.
    EXPECT_EQ (lowPassRmsBetween (ones, 0, 3, 0.0), 0.0);
    EXPECT_EQ (lowPassRmsBetween (signalOf ({1.0f}, 0.0), 0, 1, 100.0), 0.0);
}

TEST (ExtractionMeasures, BandFilterIsAHighPassThenALowPassClampedToOne)
{
    const double rate = 1000.0;
    const double halfPoleCutoff = rate * std::numbers::ln2 / (2.0 * std::numbers::pi);
    // The -3 lies outside full scale on purpose, to make the clamp visible. The two durations do
    // not match three samples at 1000 Hz, so a result that recalculated them would fail.
    auto input = signalOf ({1.0f, 1.0f, -3.0f}, rate);
    input.totalSeconds = 9.0;
    input.analyzedSeconds = 3.0;
    input.error = "kept";

    // High-pass alone: s = 0.5, 0.75, -1.125; x - s = 0.5, 0.25, -1.875 -> clamped to -1.
    const auto highPassed = bandLimitAnalysisBuffer (input, halfPoleCutoff, 0.0);
    EXPECT_EQ (highPassed.samples, (std::vector<float>{0.5f, 0.25f, -1.0f}));
    // The peak is measured again on the clamped output and is not taken from the input.
    EXPECT_EQ (highPassed.peak, 1.0f);
    EXPECT_EQ (highPassed.sampleRate, rate);
    EXPECT_EQ (highPassed.totalSeconds, 9.0);
    EXPECT_EQ (highPassed.analyzedSeconds, 3.0);
    EXPECT_EQ (highPassed.error, "kept");

    // Then the low-pass on the unclamped high-pass output: 0.25, 0.25, -0.8125.
    const auto both = bandLimitAnalysisBuffer (input, halfPoleCutoff, halfPoleCutoff);
    // Clamping between the filters would change the last sample: 0.25 + 0.5 x (-1 - 0.25) = -0.375
    // instead of -0.8125.
    EXPECT_EQ (both.samples, (std::vector<float>{0.25f, 0.25f, -0.8125f}));
    EXPECT_EQ (both.peak, 0.8125f);

    // No filter at all only clamps.
    EXPECT_EQ (bandLimitAnalysisBuffer (input, 0.0, 0.0).samples, (std::vector<float>{1.0f, 1.0f, -1.0f}));

    EXPECT_TRUE (bandLimitAnalysisBuffer (signalOf ({}, rate), 10.0, 10.0).samples.empty());
    // Without a sample rate the filters have no coefficients, so the samples are dropped rather
    // than passed through unfiltered.
    const auto noRate = bandLimitAnalysisBuffer (signalOf ({0.5f}, 0.0), 10.0, 10.0);
    EXPECT_TRUE (noRate.samples.empty());
    EXPECT_EQ (noRate.peak, 0.0f);
}
