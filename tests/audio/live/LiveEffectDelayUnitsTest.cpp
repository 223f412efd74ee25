/*
 * Checks five delay-based effect units by feeding them signals whose output reveals the delay,
 * feedback or pitch that was applied. A test prepares a unit for a sample rate, fills a stereo
 * buffer with a ramp, constant, impulse or sine, and passes it through the unit in sub-blocks that
 * overwrite the buffer in place. The units carry their state from one call to the next, so
 * sub-blocks must run in time order. Where parameters glide from their restart values, the
 * assertions skip the start and compare the rest with figures worked out from the expected
 * formula. The last tests drive all five units through one shared switch.
 */
#include "audio/live/LiveEffectDelayUnits.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qo::audio::live;

namespace
{
// The first pair is A at the start and end of the sub-block, the second pair the same for B. Equal
// ends mean no ramp inside the sub-block, so movement seen in a test comes from the unit itself.
LiveEffectParameterRamp steady (float a, float b, int numSamples)
{
    return {a, a, b, b, numSamples};
}

LiveEffectPositionInfo transport (double bpm, double ppq, bool playing)
{
    LiveEffectPositionInfo position;
    position.bpm = bpm;
    position.ppqPosition = ppq;
    // Both flags move together, so a test has either a running song or a fully stopped one.
    position.isPlaying = playing;
    position.isAdvancing = playing;
    return position;
}

/** Runs samples [from, to) of `signal` through `processBlock (wet, n, start)` in sub-blocks. */
template <typename ProcessBlock>
void render (juce::AudioBuffer<float>& signal, int from, int to, int blockSize, ProcessBlock&& processBlock)
{
    // One scratch buffer, allocated before the ScopedRealtimeThread object exists, serves the
    // whole loop.
    juce::AudioBuffer<float> wet (2, blockSize);
    qo::test::ScopedRealtimeThread rendering;

    for (int start = from; start < to; start += blockSize)
    {
        // The last sub-block may be shorter: 1000 samples at block size 256 give 256, 256, 256 and
        // 232. The wet buffer keeps its full size, so processBlock must go by n; what lies past n
        // is left over from the sub-block before.
        const auto n = std::min (blockSize, to - start);

        for (int channel = 0; channel < 2; ++channel)
            wet.copyFrom (channel, 0, signal, channel, start, n);

        // start is the absolute position in the signal, so callers can derive a song position that
        // runs on across sub-blocks and across separate render calls.
        processBlock (wet, n, start);

        for (int channel = 0; channel < 2; ++channel)
            signal.copyFrom (channel, start, wet, channel, 0, n);
    }
}

// Serves the units whose process takes no transport. A fresh ramp is built for each sub-block
// because its length has to equal n, which can shrink at the end.
template <typename Unit>
void renderSteady (Unit& unit, juce::AudioBuffer<float>& signal, float a, float b, int blockSize = 256)
{
    render (signal, 0, signal.getNumSamples(), blockSize,
            [&] (juce::AudioBuffer<float>& wet, int n, int) { unit.process (wet, n, 2, steady (a, b, n)); });
}

/** Sample i holds i on the left and 2 i on the right. */
juce::AudioBuffer<float> liveEffectDelayUnitsStaircase (int numSamples)
{
    juce::AudioBuffer<float> signal (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // With the index as the value, the output states its own delay: reading 904 at sample 1000
        // means 96 samples late. A float holds whole numbers exactly up to 2^24, far above the
        // largest value used here, just under 192000.
        signal.setSample (0, i, static_cast<float> (i));
        signal.setSample (1, i, 2.0f * static_cast<float> (i));
    }

    return signal;
}

juce::AudioBuffer<float> constant (int numSamples, float value)
{
    // JUCE leaves the samples of a new buffer undefined, so silence has to be written too;
    // constant (n, 0.0f) is how the tests get it.
    juce::AudioBuffer<float> signal (2, numSamples);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (signal.getWritePointer (channel), value, numSamples);

    return signal;
}

juce::AudioBuffer<float> sine (int numSamples, double frequency, double sampleRate)
{
    juce::AudioBuffer<float> signal (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value =
            static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
        signal.setSample (0, i, value);
        signal.setSample (1, i, value);
    }

    return signal;
}

// Counts sign changes on channel 0 between neighbours inside [from, to). Zero counts as positive,
// so silence gives 0 and a sample landing exactly on zero is not counted twice. A sine of f Hz
// gives about 2 f crossings a second.
int zeroCrossings (const juce::AudioBuffer<float>& signal, int from, int to)
{
    int count = 0;

    for (int i = from + 1; i < to; ++i)
        count += (signal.getSample (0, i - 1) < 0.0f) != (signal.getSample (0, i) < 0.0f) ? 1 : 0;

    return count;
}

/** The lag in [minLag, maxLag] at which channel 0 of [from, to) best matches itself. */
int strongestPeriod (const juce::AudioBuffer<float>& signal, int from, int to, int minLag, int maxLag)
{
    const auto* data = signal.getReadPointer (0);
    int best = minLag;
    // Starts below any score the data can reach, so the first lag is accepted even if its sum is
    // negative.
    double bestScore = -1.0e300;

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        // The sum is not divided by its number of terms, and longer lags have fewer: over [4000,
        // 40000) lag 500 sums 35500 products and lag 1000 sums 35000. The range of lags should
        // therefore stay narrow enough to hold one period but not its multiples.
        double score = 0.0;

        for (int i = from; i + lag < to; ++i)
            score += static_cast<double> (data[i]) * data[i + lag];

        // The strict comparison keeps the shorter lag on a tie.
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }

    return best;
}
} // namespace

//==============================================================================
TEST (LiveEffectVinylWarpUnit, WithoutDepthItIsATwoMillisecondDelay)
{
    VinylWarpUnit unit;
    unit.prepare (48000.0);
    // 7208 is 0.15 s at 48 kHz, 7200 samples, plus 8. The longest lag this unit is tested for, 52
    // ms or 2496 samples, fits well inside.
    EXPECT_EQ (unit.getLineLength(), 7208);

    auto signal = liveEffectDelayUnitsStaircase (12000);
    renderSteady (unit, signal, 0.5f, 0.0f);

    // The depth glides from its restart value to 0 and the wet share in over 45 ms; once
    // the lag has followed, the output is the staircase 96 samples late.
    for (int i = 6000; i < signal.getNumSamples(); ++i)
    {
        // 2 ms at 48 kHz is 96 samples. The right channel climbs twice as fast, so the same timing
        // error shows up doubled there and gets twice the tolerance.
        ASSERT_NEAR (signal.getSample (0, i), static_cast<float> (i - 96), 0.02f) << i;
        ASSERT_NEAR (signal.getSample (1, i), 2.0f * static_cast<float> (i - 96), 0.04f) << i;
    }
}

TEST (LiveEffectVinylWarpUnit, DepthWobblesTheDelayBetweenTwoAndFiftyTwoMilliseconds)
{
    VinylWarpUnit unit;
    unit.prepare (48000.0);

    auto signal = liveEffectDelayUnitsStaircase (96000);
    renderSteady (unit, signal, 0.5f, 1.0f); // about 1.1 Hz, 25 ms depth

    double shortest = 1.0e9;
    double longest = 0.0;

    // Skipping the first 100 ms leaves 1.9 s, about two full turns at 1.1 Hz, enough to meet both
    // the shortest and the longest delay.
    for (int i = 4800; i < signal.getNumSamples(); ++i)
    {
        // Sample i went in with the value i, so the index minus the output is the delay in
        // samples, fractions included.
        const auto delay = static_cast<double> (i) - signal.getSample (0, i);
        shortest = std::min (shortest, delay);
        longest = std::max (longest, delay);
    }

    // The wobble adds between 0 and twice the 25 ms depth to the fixed 96 samples: 2 x 1200 =
    // 2400, so at most 2496. The two inner limits, 200 and 2300, make sure the delay really
    // travels most of that range.
    EXPECT_GE (shortest, 96.0 - 0.5);
    EXPECT_LT (shortest, 200.0);
    EXPECT_LE (longest, 96.0 + 2400.0 + 0.5);
    EXPECT_GT (longest, 2300.0);
}

//==============================================================================
TEST (LiveEffectDubDelayUnit, DelayTimeFollowsTheTableAndItsLimits)
{
    struct Case
    {
        double bpm;
        float a;
        bool playing;
        float seconds;
    };

    // A synced time is a count of quarter notes times 60 / BPM. At 90 BPM a quarter note lasts 2/3
    // s, and A = 0.3 picks 1/4 of it, hence 1/6 s; at 120 BPM A = 0.1 picks 1/8 of 0.5 s, hence
    // 0.0625 s.
    const Case cases[] = {
        {120.0, 0.9f, true, 1.0f},                                     // 2 quarter notes
        {40.0, 0.9f, true, 1.2f},                                      // 3 s, limited to 1.2 s
        {120.0, 0.5f, true, 0.25f},                                    // 1/2 quarter note
        {90.0, 0.3f, true, 1.0f / 6.0f}, {120.0, 0.1f, true, 0.0625f}, // 1/8 quarter note
        {120.0, 1.0f, false, 1.2f},                                    // stopped: 0.035 + 1.165 A
        {120.0, 0.0f, false, 0.035f},
    };

    for (const auto& c : cases)
    {
        DubDelayUnit unit;
        unit.prepare (48000.0);
        // 60008 is 1.25 s at 48 kHz plus 8, which leaves room for the 1.2 s limit, 57600 samples.
        EXPECT_EQ (unit.getLineLength(), 60008);

        // Starting on a grid line (ppq 0), so a synced time is taken at once.
        auto signal = constant (4800, 0.0f);
        render (signal, 0, signal.getNumSamples(), 480,
                [&] (juce::AudioBuffer<float>& wet, int n, int start) {
                    unit.process (wet, n, 2, steady (c.a, 0.5f, n),
                                  transport (c.bpm, start * c.bpm / (60.0 * 48000.0), c.playing));
                });

        // Reads the time in use rather than the target, so the unit must have arrived there within
        // the 4800 samples rendered.
        EXPECT_NEAR (unit.getTimeSeconds(), c.seconds, 1.0e-6f)
            << c.bpm << " BPM, A " << c.a << (c.playing ? " playing" : " stopped");
        // 0.88 x B with B = 0.5, whatever the tempo or transport state.
        EXPECT_FLOAT_EQ (unit.getFeedbackTarget(), 0.44f);
    }
}

TEST (LiveEffectDubDelayUnit, EchoesAnImpulseAtTheSyncedTimeWithItsEchoLevelAndFeedback)
{
    DubDelayUnit unit;
    unit.prepare (48000.0);

    // 120 BPM, A = 0.9: 2 quarter notes = 1.0 s = 48000 samples. The impulse is small
    // enough for the saturation to stay out of the way: each echo is the echo level
    // 0.72 times what the line holds, and each pass through the line keeps the
    // feedback 0.88 x B = 0.44 of it.
    constexpr float impulse = 0.01f;
    // The impulse comes 100 ms in, after ten sub-blocks of silence at the same settings, and the
    // third echo at 148800 still falls inside the four seconds.
    constexpr int impulseAt = 4800;
    auto signal = constant (4 * 48000, 0.0f);
    signal.setSample (0, impulseAt, impulse);
    signal.setSample (1, impulseAt, -impulse);

    // At 120 BPM a quarter note is 24000 samples, so start / 24000 is the song position, beginning
    // on the grid line at 0.
    render (signal, 0, signal.getNumSamples(), 480,
            [&] (juce::AudioBuffer<float>& wet, int n, int start)
            { unit.process (wet, n, 2, steady (0.9f, 0.5f, n), transport (120.0, start / 24000.0, true)); });

    const auto echo = [&] (int n) { return signal.getSample (0, impulseAt + n * 48000); };

    // The input passes at full level. From 0.01 the echoes should then be 0.0072, 0.003168 and
    // about 0.00139.
    EXPECT_FLOAT_EQ (echo (0), impulse);
    EXPECT_NEAR (echo (1) / impulse, 0.72f, 1.0e-3f);
    EXPECT_NEAR (echo (2) / echo (1), 0.44f, 1.0e-3f);
    EXPECT_NEAR (echo (3) / echo (2), 0.44f, 1.0e-3f);

    // The right input is the negated left, so exact mirroring shows that the channels do not leak
    // into each other and that the saturation treats both signs alike.
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ (signal.getSample (1, impulseAt + n * 48000), -echo (n)) << "the right channel mirrors, echo " << n;

    // Nothing sounds between the echoes.
    for (int n = 0; n < 4; ++n)
        signal.setSample (0, impulseAt + n * 48000, 0.0f);

    // With the four known peaks blanked, left silence must be exactly 0: an echo smeared over
    // neighbouring samples would already fail.
    EXPECT_EQ (signal.getMagnitude (0, 0, signal.getNumSamples()), 0.0f);
}

TEST (LiveEffectDubDelayUnit, ASyncedTimeChangesOnlyOnItsGridLine)
{
    DubDelayUnit unit;
    unit.prepare (48000.0);

    // From ppq 0.1 at 120 BPM with a 2-quarter-note time, the next line (ppq 2) is
    // 45600 samples in; until then the restarted unit keeps its 0.25 s.
    auto signal = constant (48000, 0.0f);
    // Takes a range so the test can stop and look at the unit midway. The position is computed
    // from the absolute start, so the second call continues the song instead of jumping back to
    // 0.1.
    auto renderUntil = [&] (int from, int to)
    {
        render (signal, from, to, 480,
                [&] (juce::AudioBuffer<float>& wet, int n, int start)
                { unit.process (wet, n, 2, steady (0.9f, 0.0f, n), transport (120.0, 0.1 + start / 24000.0, true)); });
    };

    // 45120 samples is 94 whole sub-blocks and ends 480 short of the grid line, at ppq 1.98. The
    // new time is known by now but only waits as pending.
    renderUntil (0, 45120);
    EXPECT_FLOAT_EQ (unit.getTimeTargetSeconds(), 0.25f);
    EXPECT_FLOAT_EQ (unit.getPendingSyncedSeconds(), 1.0f);

    renderUntil (45120, 48000);
    EXPECT_FLOAT_EQ (unit.getTimeTargetSeconds(), 1.0f);
}

TEST (LiveEffectDubDelayUnit, SaturatesItsFeedbackAndLimitsItsOutput)
{
    DubDelayUnit unit;
    unit.prepare (48000.0);

    auto signal = constant (6 * 48000, 0.0f);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (signal.getWritePointer (channel), 6.0f, 24000);

    // Stopped: 0.6175 s, feedback 0.88.
    render (signal, 0, signal.getNumSamples(), 480,
            [&] (juce::AudioBuffer<float>& wet, int n, int)
            { unit.process (wet, n, 2, steady (0.5f, 1.0f, n), transport (120.0, 0.0, false)); });

    EXPECT_LE (signal.getMagnitude (0, signal.getNumSamples()), 2.0f);
    // The delay is 29640 samples, so at sample 100 no echo has returned: this is the input of 6
    // alone, limited to 2.
    EXPECT_FLOAT_EQ (signal.getSample (0, 100), 2.0f);

    // With the input gone the echoes shrink second by second.
    const auto early = signal.getMagnitude (0, 48000, 48000);
    // The sixth second, five seconds after the window that gave the early peak began at 1 s and
    // long after the input stopped at 0.5 s.
    const auto late = signal.getMagnitude (0, 5 * 48000, 48000);
    EXPECT_GT (early, 0.3f);
    EXPECT_LT (late, early);
    EXPECT_TRUE (unit.holdsAudio());

    unit.reset();
    EXPECT_FALSE (unit.holdsAudio());
}

//==============================================================================
TEST (LiveEffectSpaceFreezeUnit, SettlesAtTheGainItsFeedbackImplies)
{
    // With a constant input c the line settles where v = m v + 0.25 c, and the output at
    // 0.75 v + 0.45 c: the output-to-input ratio tells the feedback m that is applied.
    struct Case
    {
        float b;
        float feedback;
    };

    // The feedback is 0.55 + 0.415 B, so B = 0.5 gives 0.7575.
    const Case cases[] = {{0.0f, 0.55f}, {0.5f, 0.7575f}, {1.0f, 0.965f}};

    for (const auto& c : cases)
    {
        SpaceFreezeUnit unit;
        unit.prepare (8000.0);
        EXPECT_EQ (unit.getLineLength(), 12008);

        // At 400 samples a pass, 200000 samples make 500 passes. Even at 0.965 the remaining error
        // is 0.965^500, about 2e-8, so the last sample has settled. The small input keeps the line
        // far below its 1.2 limit.
        auto signal = constant (200000, 0.01f);
        renderSteady (unit, signal, 0.0f, c.b); // 50 ms: 400 samples

        EXPECT_FLOAT_EQ (unit.getFeedbackTarget(), c.feedback);
        // Solving for v gives 0.25 c / (1 - m). For m = 0.55 the gain is 0.45 + 0.1875 / 0.45 =
        // 0.867, for m = 0.965 it is 0.45 + 0.1875 / 0.035 = 5.81.
        const auto expectedGain = 0.45f + 0.75f * 0.25f / (1.0f - c.feedback);
        EXPECT_NEAR (signal.getSample (0, 199999) / 0.01f, expectedGain, expectedGain * 0.002f) << "B " << c.b;
        EXPECT_NEAR (signal.getSample (1, 199999) / 0.01f, expectedGain, expectedGain * 0.002f) << "B " << c.b;
    }
}

TEST (LiveEffectSpaceFreezeUnit, StoresAtMostOnePointTwo)
{
    SpaceFreezeUnit unit;
    unit.prepare (48000.0);

    auto input = sine (96000, 220.0, 48000.0);
    // At amplitude 10 the input share alone, 0.25 x 10 = 2.5, exceeds 1.2, so the limit has to
    // act.
    input.applyGain (10.0f);
    // Rendering overwrites its buffer, and the untouched input is needed below to subtract the
    // direct share.
    auto output = input;
    renderSteady (unit, output, 0.3f, 1.0f);

    // The output is 0.45 x the input plus 0.75 x the average of two stored values.
    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_LE (std::abs (output.getSample (0, i) - 0.45f * input.getSample (0, i)), 0.75f * 1.2f + 1.0e-4f) << i;

    EXPECT_TRUE (unit.holdsAudio());
    unit.reset();
    EXPECT_FALSE (unit.holdsAudio());
}

//==============================================================================
TEST (LiveEffectResonatorUnit, PitchAndFeedbackFollowTheirTablesAndLimits)
{
    EXPECT_FLOAT_EQ (ResonatorUnit::pitchFor (0.0f), 65.406f);
    // The range is six octaves: 65.406 x 2^6 is about 4186.
    EXPECT_NEAR (ResonatorUnit::pitchFor (1.0f), 4186.0f, 0.1f);
    // One pass lasts 1 / 65.406 s, and the ringing falls to 1/e in 0.07 s, which gives about 0.804
    // a pass.
    EXPECT_NEAR (ResonatorUnit::feedbackFor (0.0f, 0.0f), std::exp (-1.0f / (65.406f * 0.07f)), 1.0e-6f);
    EXPECT_FLOAT_EQ (ResonatorUnit::feedbackFor (1.0f, 1.0f), 0.935f);

    for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b)
            EXPECT_LE (ResonatorUnit::feedbackFor (a * 0.1f, b * 0.1f), 0.935f);

    ResonatorUnit unit;
    unit.prepare (48000.0);
    auto signal = constant (4800, 0.0f);
    renderSteady (unit, signal, 1.0f, 1.0f);
    EXPECT_NEAR (unit.getFrequency(), 4186.0f, 0.1f);
    EXPECT_FLOAT_EQ (unit.getFeedback(), 0.935f);
}

TEST (LiveEffectResonatorUnit, AnImpulseRingsAtTheTunedPeriod)
{
    ResonatorUnit unit;
    unit.prepare (48000.0);

    // A = 0: 65.4 Hz, a period of about 734 samples (plus the damping filter's delay).
    auto signal = constant (48000, 0.0f);
    signal.setSample (0, 2000, 1.0f);
    signal.setSample (1, 2000, 1.0f);
    renderSteady (unit, signal, 0.0f, 1.0f);

    // The window opens 2000 samples after the impulse, so only the ringing is compared. Lags 500
    // to 1000 contain the period of 734 but neither its half, 367, nor its double, 1468, which
    // could win instead.
    const auto period = strongestPeriod (signal, 4000, 40000, 500, 1000);
    EXPECT_NEAR (period, 48000.0 / 65.406, 48000.0 / 65.406 * 0.02);
    EXPECT_LE (signal.getMagnitude (0, signal.getNumSamples()), 2.0f);
}

//==============================================================================
TEST (LiveEffectPitchDiveUnit, AtTheMiddlePitchItIsAPureDelayOfOneAndAHalfWindows)
{
    PitchDiveUnit unit;
    unit.prepare (48000.0);
    // 55 ms at 48 kHz; one and a half windows are 3960 samples, which is why the comparison below
    // starts at 4000.
    EXPECT_DOUBLE_EQ (unit.getWindowLength(), 2640.0);
    EXPECT_EQ (unit.getLineLength(), 16808);

    auto signal = liveEffectDelayUnitsStaircase (12000);
    renderSteady (unit, signal, 0.5f, 0.5f);

    for (int i = 4000; i < signal.getNumSamples(); ++i)
    {
        ASSERT_NEAR (signal.getSample (0, i), static_cast<float> (i - 3960), 0.02f) << i;
        ASSERT_NEAR (signal.getSample (1, i), 2.0f * static_cast<float> (i - 3960), 0.04f) << i;
    }
}

TEST (LiveEffectPitchDiveUnit, TheTapsReadAtTwoMinusTheRatio)
{
    struct Case
    {
        float a;
        double readSpeed; // 2 - 2^((24 A - 12) / 12)
    };

    // At A = 0 the ratio is 2^-1 = 0.5 and the speed 1.5; at A = 1 the ratio is 2 and the speed 0.
    const Case cases[] = {
        {0.0f, 1.5},
        {0.25f, 2.0 - std::sqrt (0.5)},
        {0.75f, 2.0 - std::sqrt (2.0)},
        {1.0f, 0.0}, // each tap stands still between two wraps of its window
    };

    constexpr double rate = 48000.0;
    // 997 Hz: a frequency whose zeros do not line up with the window length.
    const auto input = sine (static_cast<int> (rate * 1.5), 997.0, rate);
    // One second of 997 Hz has about 1994 crossings, so speed 1.5 should give about 2991.
    const auto inputCrossings = zeroCrossings (input, 24000, 72000);

    for (const auto& c : cases)
    {
        PitchDiveUnit unit;
        unit.prepare (rate);
        auto output = input;
        renderSteady (unit, output, c.a, 0.0f);

        EXPECT_FLOAT_EQ (unit.getRatio(), PitchDiveUnit::ratioFor (c.a));
        const auto crossings = zeroCrossings (output, 24000, 72000);

        // A speed of 0 would make the relative tolerance 0 too, yet window wraps still cause a few
        // crossings, so this case gets a ceiling of a twentieth of the input's count.
        if (c.readSpeed == 0.0)
            EXPECT_LT (crossings, inputCrossings / 20) << "A " << c.a;
        else
            EXPECT_NEAR (crossings, inputCrossings * c.readSpeed, inputCrossings * c.readSpeed * 0.04) << "A " << c.a;
    }
}

TEST (LiveEffectPitchDiveUnit, AGlideIsCutShortAtTheNextSubBlock)
{
    PitchDiveUnit unit;
    unit.prepare (48000.0);

    auto signal = constant (128, 0.0f);
    renderSteady (unit, signal, 1.0f, 1.0f, 128); // glide of 600 ms toward ratio 2
    // 600 ms is 28800 samples, so 128 of them move the ratio from 1 to about 1.0044.
    EXPECT_NEAR (unit.getRatio(), 1.0f + 128.0f / 28800.0f, 1.0e-5f);

    // One-sample sub-blocks follow. A glide that simply went on would stand near 1.009 after
    // another 128 samples, so a reading of 2 shows the jump.
    renderSteady (unit, signal, 1.0f, 1.0f, 1); // the next sub-block starts at the target
    EXPECT_FLOAT_EQ (unit.getRatio(), 2.0f);
}

//==============================================================================
namespace
{
/** The five units behind one call shape, so one table can drive them all. */
struct AnyDelayUnit
{
    VinylWarpUnit vinylWarp;
    DubDelayUnit dubDelay;
    SpaceFreezeUnit spaceFreeze;
    ResonatorUnit resonator;
    PitchDiveUnit pitchDive;

    // kind runs from 0 to 4 in the order of delayKindNames, and other values fall to the last
    // unit. The same order must hold in all three switches, or a failure is reported under the
    // wrong name.
    void prepare (int kind, double rate)
    {
        switch (kind)
        {
        case 0:
            vinylWarp.prepare (rate);
            break;
        case 1:
            dubDelay.prepare (rate);
            break;
        case 2:
            spaceFreeze.prepare (rate);
            break;
        case 3:
            resonator.prepare (rate);
            break;
        default:
            pitchDive.prepare (rate);
            break;
        }
    }

    void reset (int kind)
    {
        switch (kind)
        {
        case 0:
            vinylWarp.reset();
            break;
        case 1:
            dubDelay.reset();
            break;
        case 2:
            spaceFreeze.reset();
            break;
        case 3:
            resonator.reset();
            break;
        default:
            pitchDive.reset();
            break;
        }
    }

    void process (int kind, juce::AudioBuffer<float>& wet, int n, float a, float b)
    {
        switch (kind)
        {
        case 0:
            vinylWarp.process (wet, n, 2, steady (a, b, n));
            break;
        case 1:
            // A stopped transport keeps the time independent of the grid: A = 0.6 gives 0.035 +
            // 1.165 x 0.6 = 0.734 s.
            dubDelay.process (wet, n, 2, steady (a, b, n), transport (120.0, 0.0, false));
            break;
        case 2:
            spaceFreeze.process (wet, n, 2, steady (a, b, n));
            break;
        case 3:
            resonator.process (wet, n, 2, steady (a, b, n));
            break;
        default:
            pitchDive.process (wet, n, 2, steady (a, b, n));
            break;
        }
    }

    // The leading :: on the call is needed because this member hides the free function of the same
    // name.
    void render (int kind, juce::AudioBuffer<float>& signal, float a, float b)
    {
        ::render (signal, 0, signal.getNumSamples(), 256,
                  [&] (juce::AudioBuffer<float>& wet, int n, int) { process (kind, wet, n, a, b); });
    }
};

constexpr const char* delayKindNames[] = {"VINYL WARP", "DUB DELAY", "SPACE FREEZE", "RESONATOR", "PITCH DIVE"};
} // namespace

TEST (LiveEffectDelayUnits, AnUnpreparedUnitLeavesTheSignalUnchanged)
{
    for (int kind = 0; kind < 5; ++kind)
    {
        AnyDelayUnit units;
        auto signal = sine (1024, 440.0, 48000.0);
        const auto input = signal;
        // No prepare call comes first, so the units have no sample rate. The result must match bit
        // for bit, which also rules out a wet or dry gain.
        units.render (kind, signal, 0.7f, 0.7f);

        for (int i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_EQ (signal.getSample (0, i), input.getSample (0, i)) << delayKindNames[kind] << " sample " << i;
    }
}

TEST (LiveEffectDelayUnits, AudioFromBeforeASlotResetIsNeverHeard)
{
    // A slot reset keeps the lines' contents; the fill counts keep every tap off them.
    for (int kind = 0; kind < 5; ++kind)
    {
        AnyDelayUnit units;
        units.prepare (kind, 48000.0);

        // Two seconds at 48 kHz is more than the dub delay's 60008 samples, so old audio fills
        // that line completely.
        auto loud = sine (96000, 330.0, 48000.0);
        units.render (kind, loud, 0.6f, 0.9f);

        units.reset (kind);
        // Two silent seconds give the taps time to pass over the old contents; a single leaked
        // sample makes the peak differ from 0.
        auto quiet = constant (96000, 0.0f);
        units.render (kind, quiet, 0.6f, 0.9f);

        EXPECT_EQ (quiet.getMagnitude (0, quiet.getNumSamples()), 0.0f) << delayKindNames[kind];
    }
}
