/*
 * Pins down the sample-rate-reducing character engine: its derived values, its 12-bit quantiser,
 * its hold timing, its seeded noise and the states it keeps. The first tests compare single stages
 * and settings with worked numbers. The later ones compare whole signals bit for bit: the engine
 * against a plain model that derives its coefficients for each sample, and two engines run as a
 * pair against the same two run alone. Exact comparison is possible because the noise is a seeded
 * sequence that advances once per sample, so engines with equal state, settings and input give
 * equal output. The signal path itself can be read from the model's process method.
 */
#include "audio/effects/MarlCharacterProcessor.h"
#include "tests/audio/support/SignalVectors.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

using namespace qo::audio;
using qo::test::rmsFrom;
using qo::test::sine;
using qo::test::twoPi;
using Settings = MarlCharacterProcessor::Settings;

namespace
{

// Works on the caller's engine, so a second call continues from the state the first one left. The
// output vector is sized before the guard begins.
std::vector<float> processAll (MarlCharacterProcessor& processor, const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    qo::test::ScopedRealtimeThread rendering;

    for (std::size_t i = 0; i < input.size(); ++i)
        output[i] = processor.processSample (input[i]);

    return output;
}

// The note is derived from the ratio, so the tone filter's tracking and the anti-alias cutoff
// agree. Tests that need them apart call setPitchTracking again with a ratio and note of their
// own. settings is taken by value because setSettings writes the clamped values back into its
// argument.
MarlCharacterProcessor makeProcessor (double sampleRate, Settings settings = {}, double ratio = 1.0)
{
    MarlCharacterProcessor processor;
    processor.prepare (sampleRate);
    processor.setSettings (settings);
    processor.setPitchTracking (ratio, MarlCharacterProcessor::pitchNoteForRatio (ratio));
    return processor;
}

// One step of the engine's noise generator, relying on unsigned wrap-around modulo 2^32. The
// constants must stay equal to those of the engine, or the expected seeds drift away after one
// sample.
std::uint32_t nextSeed (std::uint32_t seed)
{
    return seed * 1664525u + 1013904223u;
}
} // namespace

TEST (MarlCharacterProcessor, SettingsAreClampedAndTheClampedValuesWrittenBack)
{
    struct ClampCase
    {
        Settings given;
        Settings stored;
    };

    // The first field is limited to 30..200, the other four to 0..99. The rows cover values below,
    // above and exactly on the limits, and one row that must come through unchanged.
    const ClampCase cases[] = {
        {{10, 150, 99, 25, 66}, {30, 99, 99, 25, 66}}, {{250, -1, -40, 100, 1000}, {200, 0, 0, 99, 99}},
        {{30, 0, 0, 0, 0}, {30, 0, 0, 0, 0}},          {{200, 99, 99, 99, 99}, {200, 99, 99, 99, 99}},
        {{117, 42, 7, 63, 12}, {117, 42, 7, 63, 12}},
    };

    for (const auto& c : cases)
    {
        MarlCharacterProcessor processor;
        // A copy is passed, since the call overwrites it; both the written-back record and the
        // stored settings are then compared with the same expectation.
        auto record = c.given;
        processor.setSettings (record);
        EXPECT_EQ (record, c.stored);
        EXPECT_EQ (processor.getSettings(), c.stored);
    }

    // Only two fields are set, so the expected 99, 25 and 66 also pin the defaults of the other
    // three.
    qo::domain::SampleCharacterSettings character;
    character.marlRate = 10;
    character.marlFilter = 150;
    MarlCharacterProcessor processor;
    processor.applySettings (character);
    EXPECT_EQ (processor.getSettings(), (Settings{30, 99, 99, 25, 66}));
}

TEST (MarlCharacterProcessor, PitchTrackingKeepsRatioAndNoteInRange)
{
    struct PitchCase
    {
        double ratio;
        std::int32_t note;
        double storedRatio;
        std::int32_t storedNote;
        std::int32_t noteForRatio;
    };

    // A ratio becomes a note as 60 + 12 x log2(ratio): 1.5 gives 67.02, so 67. Ratio and note are
    // limited separately, so ratio 0 with note 200 stores 0.001 and 127, while the note computed
    // from that ratio is 0. NaN ends at the lowest ratio, as negative values do.
    const PitchCase cases[] = {
        {1.0, 60, 1.0, 60, 60},          {2.0, 72, 2.0, 72, 72},
        {0.5, 48, 0.5, 48, 48},          {1.5, 67, 1.5, 67, 67},
        {0.001, -5, 0.001, 0, 0},        {0.0, 200, 0.001, 127, 0},
        {-3.0, 60, 0.001, 60, 0},        {std::nan (""), 60, 0.001, 60, 0},
        {1000.0, 127, 1000.0, 127, 127},
    };

    for (const auto& c : cases)
    {
        MarlCharacterProcessor processor;
        processor.setPitchTracking (c.ratio, c.note);
        EXPECT_EQ (processor.getPitchRatio(), c.storedRatio) << c.ratio;
        EXPECT_EQ (processor.getPitchNote(), c.storedNote) << c.ratio;
        EXPECT_EQ (MarlCharacterProcessor::pitchNoteForRatio (c.ratio), c.noteForRatio) << c.ratio;
    }
}

TEST (MarlCharacterProcessor, DerivedValuesFollowTheSettings)
{
    const double fs = 48000.0;
    // deriveValues is static and gets all it needs as arguments, so no engine state can affect
    // these checks.
    const auto at = [fs] (Settings settings, double ratio = 1.0, std::int32_t note = 60)
    { return MarlCharacterProcessor::deriveValues (settings, fs, ratio, note); };

    // Hold rate: 3000 Hz at 30, 20000 Hz at 200.
    EXPECT_NEAR (at ({30, 99, 99, 25, 66}).targetRate, 3000.0, 1.0e-9);
    EXPECT_NEAR (at ({200, 99, 99, 25, 66}).targetRate, 20000.0, 1.0e-9);

    // Rate 200 puts the anti-alias curve at its top (s = 1): no reduction below 0.95 N.
    const auto top = at ({200, 99, 99, 25, 66});
    // At 48 kHz the Nyquist limit N is 24000 Hz, so the cutoff expected here is 22800 Hz.
    EXPECT_EQ (top.curvePosition, 1.0);
    EXPECT_NEAR (top.antiAliasCutoff, 0.95 * fs / 2.0, 1.0e-9);
    EXPECT_NEAR (top.antiAliasBlend, 0.1, 1.0e-12);

    // aaFilter 0: no anti-alias blend and a -3 dB trim; 99: full blend at rate 30, 0 dB.
    const auto noAntiAlias = at ({30, 99, 0, 25, 66});
    EXPECT_EQ (noAntiAlias.antiAliasBlend, 0.0);
    // -3 dB is a factor of about 0.708.
    EXPECT_NEAR (noAntiAlias.levelTrim, std::pow (10.0, -3.0 / 20.0), 1.0e-12);
    const auto fullAntiAlias = at ({30, 99, 99, 25, 66});
    EXPECT_EQ (fullAntiAlias.antiAliasBlend, 1.0);
    EXPECT_EQ (fullAntiAlias.levelTrim, 1.0);

    // Rate 30, ratio 1: the curve is its base, 0.25 x 3000 Hz.
    EXPECT_NEAR (fullAntiAlias.antiAliasCutoff, 750.0, 1.0e-9);
    // A high ratio lowers the cutoff to N / ratio, never below 120 Hz.
    EXPECT_NEAR (at ({100, 99, 99, 25, 66}, 8.0).antiAliasCutoff, 3000.0, 1.0e-9);
    // N / ratio would be 24 Hz here, so the lower limit of 120 Hz decides.
    EXPECT_NEAR (at ({200, 99, 99, 25, 66}, 1000.0).antiAliasCutoff, 120.0, 1.0e-9);

    struct CutoffCase
    {
        Settings settings;
        std::int32_t note;
        double cutoff;
    };

    // The cutoff is a base that depends on the settings, times 2^((note - 60) / 24), held between
    // 30 Hz and 0.45 x fs. Note 84 doubles 18000 to 36000 Hz, which is cut to 21600; note 36
    // halves 40 to 20 Hz, which is raised to 30.
    const CutoffCase cutoffs[] = {
        {{200, 99, 99, 25, 66}, 60, 18000.0},   // 80 x 225
        {{200, 99, 99, 25, 66}, 84, 0.45 * fs}, // two octaves of tracking, limited
        {{100, 0, 99, 25, 66}, 60, 40.0},       // 80 x 0.5
        {{100, 0, 99, 25, 66}, 84, 80.0},       // one octave per 24 semitones
        {{100, 0, 99, 25, 66}, 36, 30.0},       // 20 Hz limited to 30
        {{30, 0, 99, 25, 66}, 60, 30.0},        // 80 x 0.35 = 28, limited to 30
    };

    for (const auto& c : cutoffs)
        EXPECT_NEAR (at (c.settings, 1.0, c.note).filterCutoff, c.cutoff, 1.0e-9) << c.settings.rate << " " << c.note;

    // The drive setting runs from -6 dB at 0 to +18 dB at 99, and the values are compared as plain
    // factors, about 0.5 and 7.9.
    EXPECT_NEAR (at ({100, 99, 99, 0, 66}).drive, std::pow (10.0, -6.0 / 20.0), 1.0e-12);
    EXPECT_NEAR (at ({100, 99, 99, 99, 66}).drive, std::pow (10.0, 18.0 / 20.0), 1.0e-12);
    EXPECT_NEAR (at ({100, 99, 99, 25, 99}).outputLevel, 1.2, 1.0e-12);
    EXPECT_EQ (at ({100, 99, 99, 25, 0}).outputLevel, 0.0);
    EXPECT_NEAR (at ({30, 99, 99, 25, 66}).character, 0.85, 1.0e-12);
    EXPECT_EQ (at ({200, 99, 99, 25, 66}).character, 0.0);
}

TEST (MarlCharacterProcessor, QuantisesToTwelveBitLevelsThenSoftClips)
{
    // The value that level k must have after the soft clip. Full scale, k = 2047, gives
    // tanh(1.12), about 0.81, so quantised values never reach 1.
    const auto level = [] (double k) { return static_cast<float> (std::tanh (1.12 * k / 2047.0)); };

    struct QuantiseCase
    {
        float held;
        float expected;
    };

    // Rounding goes to the nearest level: 0.49 of a step falls to 0, 0.51 rises to 1, and -100.6
    // becomes -101. Inputs beyond full scale are limited to level 2047 of either sign instead of
    // growing further into the tanh.
    const QuantiseCase cases[] = {
        {0.0f, 0.0f},
        {0.49f / 2047.0f, 0.0f},
        {0.51f / 2047.0f, level (1.0)},
        {100.4f / 2047.0f, level (100.0)},
        {-100.6f / 2047.0f, level (-101.0)},
        {1.0f, level (2047.0)},
        {5.0f, level (2047.0)},
        {-7.0f, level (-2047.0)},
    };

    for (const auto& c : cases)
        EXPECT_EQ (MarlCharacterProcessor::quantiseHeldValue (c.held), c.expected) << c.held;

    // 80001 inputs from -1 to 1 put about 19 in each step, so no level can be missed. The levels
    // -2047 to 2047 make 2 x 2047 + 1 = 4095; the set treats -0 and +0 as one value.
    std::set<float> levels;

    for (int i = -40000; i <= 40000; ++i)
        levels.insert (MarlCharacterProcessor::quantiseHeldValue (static_cast<float> (i) / 40000.0f));

    EXPECT_EQ (levels.size(), 4095u);
}

TEST (MarlCharacterProcessor, HoldsAtTheRateTheSettingsGive)
{
    // Rate 30 at 48 kHz: 3000 Hz. Sample 0 is held at once and leaves the phase
    // at 3000, so the next holds fall on samples 15, 31, 47 ...
    auto slow = makeProcessor (48000.0, {30, 99, 99, 25, 66});
    // The sine has a period of 48 samples and holds come every 16, a third of a period apart, so
    // consecutive held values differ and each hold is visible as a change.
    const auto input = sine (1000.0, 48000.0, 480, 0.5f);
    std::vector<float> held;
    held.reserve (input.size());

    {
        qo::test::ScopedRealtimeThread rendering;

        for (const auto x : input)
        {
            slow.processSample (x);
            held.push_back (slow.getHeldValue());
        }
    }

    // Checks both directions: a change on each 16th sample and none in between. Sample 0 is left
    // out because it has no predecessor.
    for (std::size_t i = 1; i < held.size(); ++i)
        EXPECT_EQ (held[i] != held[i - 1], (i + 1) % 16 == 0) << i;

    // Rate 200 at 40 kHz: 20000 Hz, about every second sample.
    auto fast = makeProcessor (40000.0, {200, 99, 99, 25, 66});
    // 40000 samples give holds on samples 0, 1, 3, 5 and so on, 20001 in all. The first one stores
    // the sine's starting zero and so changes nothing, which leaves 20000 visible changes; the
    // tolerance of 2 absorbs rounding in the phase.
    const auto fastInput = sine (1000.0, 40000.0, 40000, 0.5f);
    int holds = 0;
    float previous = fast.getHeldValue();

    {
        qo::test::ScopedRealtimeThread rendering;

        for (const auto x : fastInput)
        {
            fast.processSample (x);
            holds += fast.getHeldValue() != previous ? 1 : 0;
            previous = fast.getHeldValue();
        }
    }

    EXPECT_NEAR (holds, 20000, 2);
}

TEST (MarlCharacterProcessor, AntiAliasFilterOffLeavesThePitchRatioWithoutEffect)
{
    // The pitch ratio only reaches the anti-alias cutoff; with aaFilter 0 neither
    // the anti-alias filter nor the final smoothing is heard.
    const auto input = sine (3000.0, 48000.0, 4800, 0.6f);

    auto slow = makeProcessor (48000.0, {100, 60, 0, 25, 66});
    auto fast = makeProcessor (48000.0, {100, 60, 0, 25, 66});
    // Both engines get note 60, so the tone filter tracks alike and the ratio is the only
    // difference between them.
    slow.setPitchTracking (0.25, 60);
    fast.setPitchTracking (16.0, 60);
    EXPECT_EQ (processAll (slow, input), processAll (fast, input));

    // The counter-check: with aaFilter at 99 the same two ratios must sound different, otherwise
    // the equality above would prove nothing.
    auto slowFiltered = makeProcessor (48000.0, {100, 60, 99, 25, 66});
    auto fastFiltered = makeProcessor (48000.0, {100, 60, 99, 25, 66});
    slowFiltered.setPitchTracking (0.25, 60);
    fastFiltered.setPitchTracking (16.0, 60);
    EXPECT_NE (processAll (slowFiltered, input), processAll (fastFiltered, input));
}

TEST (MarlCharacterProcessor, ToneFilterCutsHighFrequenciesWhenClosed)
{
    const auto input = sine (5000.0, 48000.0, 9600, 0.5f);
    auto open = makeProcessor (48000.0, {200, 99, 0, 25, 99});
    auto closed = makeProcessor (48000.0, {200, 0, 0, 25, 99});

    // The first 4800 samples, 100 ms, are left out of the level so the filters have time to
    // settle. The limit below asks for at least 20 dB between the open and the closed filter.
    const auto openLevel = rmsFrom (processAll (open, input), 4800);
    const auto closedLevel = rmsFrom (processAll (closed, input), 4800);

    EXPECT_GT (openLevel, 0.1);
    EXPECT_LT (closedLevel, 0.1 * openLevel);
}

TEST (MarlCharacterProcessor, SilenceGivesTheSeededNoiseAndPrepareRestartsIt)
{
    auto processor = makeProcessor (48000.0, {30, 99, 99, 25, 99});
    EXPECT_EQ (processor.getNoiseSeed(), MarlCharacterProcessor::initialNoiseSeed);

    const auto first = processAll (processor, std::vector<float> (1000, 0.0f));

    // The generator moves on exactly once per sample, also when the input is silent, so 1000
    // samples mean 1000 steps from the initial seed.
    auto seed = MarlCharacterProcessor::initialNoiseSeed;

    for (int i = 0; i < 1000; ++i)
        seed = nextSeed (seed);

    EXPECT_EQ (processor.getNoiseSeed(), seed);

    // The first noise value reaches the output through the DC blocker's first
    // step, times the output level.
    const auto seed1 = nextSeed (MarlCharacterProcessor::initialNoiseSeed);
    // Rate 30 gives the character value 0.85, so the noise amplitude is 0.00153 + 0.0008 =
    // 0.00233.
    const auto amount = 0.0018 * 0.85 + 0.0008;
    // The top 24 bits divided by 2^24 - 1 give 0 to 1, which is then stretched to -1 to 1.
    const auto noise1 = (static_cast<double> (seed1 >> 8) / 16777215.0 * 2.0 - 1.0) * amount;
    const auto rc = 1.0 / (twoPi * 18.0);
    // On the first step the previous input and output are zero, so only the factor rc / (dt + rc),
    // about 0.9976 for 18 Hz at 48 kHz, is left. Level 99 contributes the 1.2.
    EXPECT_NEAR (first[0], rc / (1.0 / 48000.0 + rc) * noise1 * 1.2, 1.0e-7);

    float peak = 0.0f;

    for (const auto y : first)
        peak = std::max (peak, std::abs (y));

    EXPECT_GT (peak, 0.0f);
    // The DC blocker adds the previous output and subtracts the previous input, so a sample can
    // exceed the noise amplitude; the limit is twice that amplitude times the output level.
    EXPECT_LT (peak, 2.0 * amount * 1.2);

    {
        qo::test::ScopedRealtimeThread rendering;
        // prepare runs inside the guard here, so preparing an engine again is held to the same
        // rule as rendering.
        processor.prepare (48000.0);
    }

    EXPECT_EQ (processor.getNoiseSeed(), MarlCharacterProcessor::initialNoiseSeed);
    EXPECT_EQ (processAll (processor, std::vector<float> (1000, 0.0f)), first);
}

TEST (MarlCharacterProcessor, PrepareClearsEveryStateAndKeepsSettings)
{
    const Settings settings{70, 40, 60, 80, 50};
    const auto input = sine (700.0, 44100.0, 3000, 0.9f);
    auto fresh = makeProcessor (44100.0, settings, 1.5);
    auto used = makeProcessor (44100.0, settings, 1.5);
    // A loud low tone leaves the filters, hold, phase and noise far from their starting state, so
    // anything prepare failed to clear would show against the fresh engine.
    processAll (used, sine (90.0, 44100.0, 1234, 1.0f));

    used.prepare (44100.0);
    // prepare clears the running state only. Settings and pitch ratio must survive it, since the
    // engine is not given them again before the comparison.
    EXPECT_EQ (used.getSettings(), settings);
    EXPECT_EQ (used.getPitchRatio(), 1.5);
    EXPECT_EQ (used.getHeldValue(), 0.0f);
    EXPECT_EQ (processAll (used, input), processAll (fresh, input));
}

TEST (MarlCharacterProcessor, SettingsAndRateUpdatesOnASoundingProcessorKeepItsStates)
{
    const Settings settings{120, 70, 50, 30, 66};
    const auto input = sine (440.0, 48000.0, 2000, 0.7f);
    const std::vector<float> head (input.begin(), input.begin() + 1000);
    const std::vector<float> tail (input.begin() + 1000, input.end());

    // All three engines render the same first half, so they stand in the same state when the
    // updates come and later differences stem from the updates alone.
    auto reference = makeProcessor (48000.0, settings);
    auto updated = makeProcessor (48000.0, settings);
    auto changed = makeProcessor (48000.0, settings);
    processAll (reference, head);
    processAll (updated, head);
    processAll (changed, head);

    {
        qo::test::ScopedRealtimeThread rendering;
        auto same = settings;
        updated.setSettings (same);
        // Setting the rate already in use must leave the state alone, whereas prepare with that
        // rate would restart the noise and clear the filters.
        updated.setHostSampleRate (48000.0);
        auto brighter = Settings{120, 99, 50, 30, 66};
        changed.setSettings (brighter);
    }

    const auto referenceTail = processAll (reference, tail);
    EXPECT_EQ (processAll (updated, tail), referenceTail);

    // A different tone changes the sound from the next sample on, but the noise
    // and hold carry on where they were: no restart, no click.
    const auto changedTail = processAll (changed, tail);
    EXPECT_NE (changedTail, referenceTail);
    // Both engines have rendered 2000 samples, so equal seeds show that the new setting neither
    // restarted nor skipped the noise.
    EXPECT_EQ (changed.getNoiseSeed(), reference.getNoiseSeed());
    // The first sample after the change may differ only slightly; a cleared filter or hold would
    // make it jump.
    EXPECT_LT (std::abs (changedTail[0] - referenceTail[0]), 0.05f);
}

TEST (MarlCharacterProcessor, BlocksConstantLevelsAndStaysFiniteOnExtremeInput)
{
    // Two seconds of a constant give the DC blockers time to bring it down to almost nothing. The
    // limit is not zero because the noise goes on.
    auto processor = makeProcessor (48000.0, {100, 99, 99, 99, 99});
    const auto output = processAll (processor, std::vector<float> (96000, 0.5f));
    EXPECT_LT (std::abs (output.back()), 0.01f);

    auto extreme = makeProcessor (48000.0, {200, 99, 99, 99, 99});
    // The input swings by two million from sample to sample. The saturator limits it to 1.55 and
    // the quantiser to about 0.81, so only the small gains of the later stages remain below the
    // bound of 4.
    std::vector<float> loud;

    for (int i = 0; i < 1000; ++i)
        loud.push_back (i % 2 == 0 ? 1.0e6f : -1.0e6f);

    for (const auto y : processAll (extreme, loud))
    {
        ASSERT_TRUE (std::isfinite (y));
        EXPECT_LT (std::abs (y), 4.0f);
    }
}

TEST (MarlCharacterProcessor, BlockProcessingThroughTheBaseMatchesTheSamplePath)
{
    const auto input = sine (2500.0, 44100.0, 1024, 0.8f);
    qo::domain::SampleCharacterSettings character;
    character.marlRate = 64;
    character.marlFilter = 33;

    MarlCharacterProcessor byBlock;
    CharacterProcessor& base = byBlock;
    // These are the values applySettings yields for the record above: the two fields it sets, then
    // 99, 25 and 66 from the defaults.
    auto bySample = makeProcessor (44100.0, {64, 33, 99, 25, 66});
    auto block = input;

    {
        qo::test::ScopedRealtimeThread rendering;
        base.prepare (44100.0);
        base.applySettings (character);
        // 1000 and 24 samples as two blocks must equal one run of 1024, so the state has to carry
        // over between calls. The null pointer with a count of 10 must do nothing, not even
        // advance the noise, or the second half of the test would have no equal start.
        base.processBlock (block.data(), 1000);
        base.processBlock (block.data() + 1000, 24);
        base.processBlock (nullptr, 10);
    }

    EXPECT_EQ (block, processAll (bySample, input));

    // reset returns to the starting state but keeps settings and output rate, so the same input in
    // a single block gives the same samples again.
    byBlock.reset();
    auto again = input;
    base.processBlock (again.data(), static_cast<int> (again.size()));
    EXPECT_EQ (again, block);
    EXPECT_EQ (base.getHostSampleRate(), 44100.0);
}

namespace
{
/**
    The engine as it was before its coefficients were kept between samples: everything derived
    afresh for every sample. The reference the cached engine must match bit for bit.
*/
struct MarlDerivedEverySample
{
    // One-pole low-pass with its cutoff held between 1 Hz and 0.49 x fs. The step is computed in
    // double but the state is stored as float; that rounding is part of the result, so keeping the
    // state in double would break the bit-for-bit match.
    float onePole (float& state, double cutoff, double input) const
    {
        const auto fc = std::min (std::max (cutoff, 1.0), 0.49 * fs);
        const auto c = std::exp (-twoPi * fc / fs);
        state = static_cast<float> (state + (1.0 - c) * (input - state));
        return state;
    }

    // First-order high-pass that removes constant levels. Both remembered values are rounded to
    // float while the next step is computed in double, which has to stay that way for the same
    // reason as in onePole.
    float dcBlock (float& previousInput, float& previousOutput, double corner, double input) const
    {
        const auto rc = 1.0 / (twoPi * std::min (0.49 * fs, corner));
        const auto y = rc / (1.0 / fs + rc) * (input + previousOutput - previousInput);
        previousInput = static_cast<float> (input);
        previousOutput = static_cast<float> (y);
        return previousOutput;
    }

    // One sample goes through input DC blocker, saturator, anti-alias and tone filter, then the
    // hold and quantiser, then shelf, emphasis, smoothing, noise and output DC blocker. Stages
    // before the hold run on every sample, even though only the sample that triggers a hold gets
    // through. The order of the arithmetic matters too, as regrouping terms changes the last bits.
    float process (float x)
    {
        const auto d = MarlCharacterProcessor::deriveValues (settings, fs, ratio, note);
        const auto blocked = dcBlock (inPrevIn, inPrevOut, 30.0, x);
        const auto saturated = 1.55 * std::tanh (1.012 * d.drive * blocked);
        const auto antiAliased = onePole (antiAlias, d.antiAliasCutoff, saturated);
        const auto mixed = saturated + d.antiAliasBlend * (antiAliased - saturated);
        const auto toned = onePole (filter, d.filterCutoff, mixed);

        phase += d.targetRate;

        // The phase counts in Hz and wraps at fs. fmod instead of a subtraction covers hold rates
        // above the output rate: at fs 8000 and 20000 Hz, a phase of 28000 becomes 4000 with one
        // hold, not several.
        if (phase >= fs)
        {
            phase = std::fmod (phase, fs);
            held = toned;
        }

        const double quantised = MarlCharacterProcessor::quantiseHeldValue (held);
        const auto low = onePole (lowShelf, std::min (std::max (90.0 + 170.0 * d.character, 80.0), 260.0), quantised);
        const auto shelved = quantised + 0.18 * d.character * low;
        const auto high = onePole (highSplit, std::min (0.49 * fs, 2600.0), shelved);
        // high is the low-passed signal, so shelved - high is the part above the split; adding 8
        // percent of it lifts the top slightly.
        const auto emphasised = shelved + 0.08 * (shelved - high);
        const auto smoothed =
            onePole (smoothing, std::min ({1.05 * d.antiAliasCutoff, 1.65 * d.filterCutoff, 0.45 * fs}), emphasised);

        // The seed moves on before it is used, so the first sample takes the value after the
        // initial seed.
        seed = seed * 1664525u + 1013904223u;
        const auto noise = (static_cast<double> (seed >> 8) / 16777215.0 * 2.0 - 1.0) * (0.0018 * d.character + 0.0008);
        // At full blend the output is one quarter direct and three quarters smoothed signal; at
        // blend 0 the smoothing has no part in it. The noise is added after the level trim, so the
        // trim does not scale it.
        const auto out =
            ((1.0 - 0.75 * d.antiAliasBlend) * emphasised + 0.75 * d.antiAliasBlend * smoothed) * d.levelTrim + noise;
        // The output level is applied last, so level 0 silences the noise as well as the signal.
        return static_cast<float> (dcBlock (outPrevIn, outPrevOut, 18.0, out) * d.outputLevel);
    }

    Settings settings;
    // The test starts from an engine that was never prepared, so rate, ratio, note and settings
    // here must equal the defaults of such an engine.
    double fs = 44100.0;
    double ratio = 1.0;
    std::int32_t note = 60;
    // Starts at a full cycle, so the first sample already triggers a hold instead of leaving the
    // output at zero until the phase has filled. It must equal the starting fs.
    double phase = 44100.0;
    float held = 0.0f, antiAlias = 0.0f, filter = 0.0f, lowShelf = 0.0f, highSplit = 0.0f, smoothing = 0.0f;
    float inPrevIn = 0.0f, inPrevOut = 0.0f, outPrevIn = 0.0f, outPrevOut = 0.0f;
    std::uint32_t seed = MarlCharacterProcessor::initialNoiseSeed;
};
} // namespace

// Settings, pitch tracking and output rate change while the engine sounds, as commands and voice
// starts change them: the kept coefficients must follow every change at once.
TEST (MarlCharacterProcessor, KeptCoefficientsGiveTheSamplesOfDerivingEverySample)
{
    // The seed is fixed, so a failure at some step can be reproduced with the same settings and
    // samples.
    std::mt19937 random (5);
    const auto below = [&random] (int limit)
    { return static_cast<int> (random() % static_cast<std::uint32_t> (limit)); };

    MarlCharacterProcessor processor;
    MarlDerivedEverySample reference;
    qo::test::ScopedRealtimeThread rendering;

    for (int step = 0; step < 40000; ++step)
    {
        if (step % 1000 == 0)
        {
            // The draws lie within the allowed ranges, 30 to 200 and 0 to 99, so clamping changes
            // nothing and the model gets the same values.
            Settings settings{30 + below (171), below (100), below (100), below (100), below (100)};
            processor.setSettings (settings);
            reference.settings = settings;
        }

        // Pitch changes come at steps 1500, 4500, 7500 and so on, halfway between two settings
        // changes, so coefficients that miss a pitch change are not refreshed by new settings on
        // the same step. Ratios span two octaves either way, 0.25 to 4.
        if (step % 3000 == 1500)
        {
            reference.ratio = std::pow (2.0, (below (49) - 24) / 12.0);
            reference.note = MarlCharacterProcessor::pitchNoteForRatio (reference.ratio);
            processor.setPitchTracking (reference.ratio, reference.note);
        }

        if (step % 7000 == 6999)
        {
            reference.fs = below (2) == 0 ? 48000.0 : 96000.0;
            // The phase is measured against fs, so it is limited to the new rate before the next
            // step: 70000 at 96 kHz becomes 48000 at 48 kHz. The model does by hand what
            // setHostSampleRate must do in the engine.
            reference.phase = std::min (std::max (reference.phase, 0.0), reference.fs);
            processor.setHostSampleRate (reference.fs);
        }

        // Stretches of near-silence hold level 0 of either sign, whose sign must survive too.
        const auto scale = (step / 500) % 4 == 3 ? 1.0e7f : 7000.0f;
        // The samples reach about 1.43 in either direction, enough to overdrive the input. Every
        // fourth stretch of 500 steps stays within 0.001, where many values round to level 0.
        const auto x = static_cast<float> (below (20001) - 10000) / scale;
        const auto expected = reference.process (x);
        const auto actual = processor.processSample (x);
        // Comparing bit patterns tells -0 from +0, which a comparison of floats would take as
        // equal.
        ASSERT_EQ (std::bit_cast<std::uint32_t> (actual), std::bit_cast<std::uint32_t> (expected))
            << step << ": " << actual << " against " << expected;
    }
}

// A stereo voice's two engines run as a pair; when both channels carry the same samples and the
// engines stand in the same state, one works the samples out for both. Every case must give what
// each engine gives alone, sample by sample, and leave each engine's own state.
TEST (MarlCharacterProcessor, APairGivesWhatEachEngineGivesAlone)
{
    const auto left = sine (700.0, 48000.0, 600, 0.7f);
    const auto right = sine (1100.0, 48000.0, 600, 0.6f);
    auto leftThenSame = left;
    std::copy (left.begin(), left.begin() + 300, leftThenSame.begin());

    // The two signals are held by reference, so the vectors above must outlive the table.
    struct PairCase
    {
        const char* name;
        const std::vector<float>& first;
        const std::vector<float>& second;
        Settings secondSettings;
        double secondRate;
        /** Samples the second engine takes alone first, so the two states differ. */
        int secondLead;
    };

    const Settings usual{100, 99, 99, 25, 66};
    const PairCase cases[] = {
        {"same samples, same state", left, left, usual, 48000.0, 0},
        {"different samples", left, right, usual, 48000.0, 0},
        {"same samples, other settings", left, left, {64, 33, 10, 80, 50}, 48000.0, 0},
        {"same samples, other output rate", left, left, usual, 44100.0, 0},
        {"same samples, states apart", left, left, usual, 48000.0, 1},
        {"samples the same only in places", left, leftThenSame, usual, 48000.0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each engine of the pair gets a twin with the same rate and settings. The twins run
        // sample by sample and give the expected output and state.
        auto first = makeProcessor (48000.0, usual);
        auto second = makeProcessor (c.secondRate, c.secondSettings);
        auto firstAlone = makeProcessor (48000.0, usual);
        auto secondAlone = makeProcessor (c.secondRate, c.secondSettings);
        // processPair writes its output over its input, so it works on copies and the originals
        // stay available for the twins.
        auto firstSamples = c.first;
        auto secondSamples = c.second;
        std::vector<float> firstExpected, secondExpected;

        {
            qo::test::ScopedRealtimeThread rendering;

            for (int i = 0; i < c.secondLead; ++i)
            {
                // The twin takes the same lead sample, so the pair's engines differ from each
                // other while each still matches its own twin.
                second.processSample (0.5f);
                secondAlone.processSample (0.5f);
            }

            // Blocks of several sizes, the last running past one internal chunk.
            for (const auto& [from, count] : {std::pair{0, 1}, {1, 127}, {128, 200}, {328, 272}})
                MarlCharacterProcessor::processPair (first, firstSamples.data() + from, second,
                                                     secondSamples.data() + from, count);
        }

        // The four blocks of 1, 127, 200 and 272 samples cover all 600, so each twin renders the
        // full signal here. Running them afterwards is fine, because the engines share no state.
        for (std::size_t i = 0; i < c.first.size(); ++i)
        {
            firstExpected.push_back (firstAlone.processSample (c.first[i]));
            secondExpected.push_back (secondAlone.processSample (c.second[i]));
        }

        for (std::size_t i = 0; i < firstSamples.size(); ++i)
        {
            ASSERT_EQ (std::bit_cast<std::uint32_t> (firstSamples[i]), std::bit_cast<std::uint32_t> (firstExpected[i]))
                << i;
            ASSERT_EQ (std::bit_cast<std::uint32_t> (secondSamples[i]),
                       std::bit_cast<std::uint32_t> (secondExpected[i]))
                << i;
        }

        // A pair that computes once for both must still move each engine's own seed and held value
        // on; otherwise the second would fall behind when it next runs alone.
        EXPECT_EQ (first.getNoiseSeed(), firstAlone.getNoiseSeed());
        EXPECT_EQ (second.getNoiseSeed(), secondAlone.getNoiseSeed());
        EXPECT_EQ (std::bit_cast<std::uint32_t> (second.getHeldValue()),
                   std::bit_cast<std::uint32_t> (secondAlone.getHeldValue()));

        // The next sample shows every filter state of the pair as each engine has it alone.
        EXPECT_EQ (std::bit_cast<std::uint32_t> (first.processSample (0.25f)),
                   std::bit_cast<std::uint32_t> (firstAlone.processSample (0.25f)));
        EXPECT_EQ (std::bit_cast<std::uint32_t> (second.processSample (0.25f)),
                   std::bit_cast<std::uint32_t> (secondAlone.processSample (0.25f)));
    }
}

// The saturator of a pair calls expm1 and divides as the C library's tanh does; it must give
// the library's value for every input, boundaries of its ranges and non-finite ones included.
TEST (MarlCharacterProcessor, SaturationTanhIsTheLibrarysTanhBitForBit)
{
    // Bit patterns are compared so that the sign of zero counts. NaN is the exception: two NaNs
    // may differ in sign or payload, so any NaN matches any other.
    const auto same = [] (double x)
    {
        const auto expected = std::tanh (x);
        const auto actual = MarlCharacterProcessor::saturationTanh (x);
        return std::bit_cast<std::uint64_t> (actual) == std::bit_cast<std::uint64_t> (expected) ||
               (std::isnan (actual) && std::isnan (expected));
    };

    std::vector<double> inputs{0.0,
                               -0.0,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max()};

    // For each edge and sign, x first moves four representable values toward zero and then takes
    // eight steps outward, so the inputs run from four below the edge to three above it, the edge
    // itself included.
    for (const double edge : {0x1p-55, 1.0, 22.0, 0.5, 19.0})
        for (const double sign : {1.0, -1.0})
        {
            auto x = sign * edge;

            for (int step = 0; step < 4; ++step)
                x = std::nextafter (x, 0.0);

            for (int step = 0; step < 8; ++step, x = std::nextafter (x, sign * 100.0))
                inputs.push_back (x);
        }

    // Magnitudes spread evenly over the exponents from below the small range to past the large one.
    std::mt19937_64 random (20261214);
    // Drawing the exponent and not the value gives small magnitudes their share; an even draw of
    // values would almost never fall near zero. The range runs from 2^-60 to about 45, past the
    // edges at both ends.
    std::uniform_real_distribution<double> exponent (-60.0, 5.5);

    for (int i = 0; i < 2000000; ++i)
        inputs.push_back ((random() & 1 ? -1.0 : 1.0) * std::exp2 (exponent (random)));

    // The message prints in hexadecimal floating point, which shows a one-bit difference that
    // rounded decimals could hide.
    for (const auto x : inputs)
        ASSERT_TRUE (same (x)) << std::hexfloat << x << ": " << MarlCharacterProcessor::saturationTanh (x)
                               << " against " << std::tanh (x);
}

// Random settings, output rates (low ones hold more often than once a sample), pitch tracking,
// block lengths and signals (silence, near-silence, loud and overdriven, the two channels equal
// or apart): the pair gives, sample by sample, what each engine gives alone.
TEST (MarlCharacterProcessor, RandomPairsGiveWhatEachEngineGivesAlone)
{
    std::mt19937 random (1214);
    const auto below = [&random] (int n) { return static_cast<int> (random() % static_cast<unsigned> (n)); };
    const double rates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
    const auto randomSettings = [&] {
        return Settings{30 + below (171), below (100), below (100), below (100), below (100)};
    };
    const auto randomProcessor = [&] (double rate)
    {
        // Ratios cover four octaves either way in semitone steps, 1/16 to 16.
        const auto ratio = std::pow (2.0, (below (97) - 48) / 12.0);
        return makeProcessor (rate, randomSettings(), ratio);
    };

    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE (round);
        const auto firstRate = rates[below (6)];
        // One round in three draws a separate rate for the second engine, which may still turn out
        // equal; the others share the first engine's rate.
        const auto secondRate = below (3) == 0 ? rates[below (6)] : firstRate;
        auto first = randomProcessor (firstRate);
        // In about one round in four the second engine is a copy of the first, with equal settings
        // and state. Independent draws would hardly ever match, and the case where one engine
        // works for both would then go almost untested.
        auto second = below (4) == 0 ? first : randomProcessor (secondRate);
        // The twins are copied before any sample runs, so they start in exactly the state of the
        // pair. All four engines then keep their state through the 12 blocks of the round.
        auto firstAlone = first;
        auto secondAlone = second;

        for (int block = 0; block < 12; ++block)
        {
            // One block in four has 0 to 7 samples, so empty and very short blocks occur next to
            // lengths of up to 699.
            const auto length = below (4) == 0 ? below (8) : below (700);
            const auto kind = below (5);
            const auto amplitude = kind == 0 ? 0.0f : kind == 1 ? 1.0e-5f : kind == 2 ? 0.3f : kind == 3 ? 1.0f : 40.0f;
            std::vector<float> firstSamples (static_cast<std::size_t> (length));
            std::vector<float> secondSamples (firstSamples.size());
            // Equal channels in about a third of the blocks let a round switch between equal and
            // separate input while the engines keep running.
            const bool equalChannels = below (3) == 0;

            for (std::size_t i = 0; i < firstSamples.size(); ++i)
            {
                firstSamples[i] = amplitude * (static_cast<float> (below (20001)) / 10000.0f - 1.0f);
                secondSamples[i] = equalChannels ? firstSamples[i]
                                                 : amplitude * (static_cast<float> (below (20001)) / 10000.0f - 1.0f);
            }

            std::vector<float> firstExpected, secondExpected;

            // The twins must run first here, since processPair replaces the inputs with its
            // output.
            for (std::size_t i = 0; i < firstSamples.size(); ++i)
            {
                firstExpected.push_back (firstAlone.processSample (firstSamples[i]));
                secondExpected.push_back (secondAlone.processSample (secondSamples[i]));
            }

            {
                qo::test::ScopedRealtimeThread rendering;
                MarlCharacterProcessor::processPair (first, firstSamples.data(), second, secondSamples.data(), length);
            }

            for (std::size_t i = 0; i < firstSamples.size(); ++i)
            {
                ASSERT_EQ (std::bit_cast<std::uint32_t> (firstSamples[i]),
                           std::bit_cast<std::uint32_t> (firstExpected[i]))
                    << "block " << block << ", sample " << i;
                ASSERT_EQ (std::bit_cast<std::uint32_t> (secondSamples[i]),
                           std::bit_cast<std::uint32_t> (secondExpected[i]))
                    << "block " << block << ", sample " << i;
            }

            // Checked after each block, and with ASSERT, so the test stops at the first block
            // whose state differs and does not go on to report the errors that follow from it.
            ASSERT_EQ (first.getNoiseSeed(), firstAlone.getNoiseSeed());
            ASSERT_EQ (std::bit_cast<std::uint32_t> (first.getHeldValue()),
                       std::bit_cast<std::uint32_t> (firstAlone.getHeldValue()));
            ASSERT_EQ (std::bit_cast<std::uint32_t> (second.getHeldValue()),
                       std::bit_cast<std::uint32_t> (secondAlone.getHeldValue()));
        }
    }
}
