#include "audio/effects/MarlCharacterProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qo::audio
{

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    /** Limits to lo..hi; when a very low output rate puts hi below lo, hi wins
        (std::clamp would be undefined there).
    */
    double limit (double value, double lo, double hi) noexcept
    {
        return std::min (std::max (value, lo), hi);
    }

    std::int32_t clampInt (std::int32_t value, std::int32_t lo, std::int32_t hi) noexcept
    {
        return std::min (std::max (value, lo), hi);
    }

    constexpr double minimumPitchRatio = 0.001;

    double usablePitchRatio (double ratio) noexcept
    {
        return ratio > minimumPitchRatio ? ratio : minimumPitchRatio;
    }

    double usableRate (double sampleRate) noexcept
    {
        return sampleRate >= 1.0 ? sampleRate : 1.0;
    }

    /** 3000 Hz at `rate` 30 rising exponentially to 20000 Hz at 200. */
    double targetRateFor (std::int32_t rate) noexcept
    {
        const auto p = limit ((100.0 * rate - 3000.0) / 17000.0, 0.0, 1.0);
        return 3000.0 * std::pow (20000.0 / 3000.0, p);
    }
} // namespace

std::int32_t MarlCharacterProcessor::pitchNoteForRatio (double ratio) noexcept
{
    const auto semitones = std::round (12.0 * std::log2 (usablePitchRatio (ratio)));
    return static_cast<std::int32_t> (limit (60.0 + semitones, 0.0, 127.0));
}

MarlCharacterProcessor::MarlCharacterProcessor() noexcept
{
    prepare (hostSampleRate);
}

void MarlCharacterProcessor::prepare (double sampleRate) noexcept
{
    running = {};
    running.quantisedHeldValue = quantiseHeldValue (running.heldValue);
    hostSampleRate = usableRate (sampleRate);
    running.phase = hostSampleRate;
    updateCoefficients();
}

void MarlCharacterProcessor::setHostSampleRate (double sampleRate) noexcept
{
    hostSampleRate = usableRate (sampleRate);
    running.phase = limit (running.phase, 0.0, hostSampleRate);
    updateCoefficients();
}

void MarlCharacterProcessor::reset() noexcept
{
    prepare (hostSampleRate);
}

void MarlCharacterProcessor::applySettings (const domain::SampleCharacterSettings& settings) noexcept
{
    Settings marl{settings.marlRate, settings.marlFilter, settings.marlAaFilter, settings.marlGain,
                  settings.marlOutput};
    setSettings (marl);
}

void MarlCharacterProcessor::setPitchTracking (double ratio, std::int32_t note) noexcept
{
    pitchRatio = usablePitchRatio (ratio);
    pitchNote = clampInt (note, 0, 127);
    updateCoefficients();
}

void MarlCharacterProcessor::setSettings (Settings& settings) noexcept
{
    settings.rate = clampInt (settings.rate, 30, 200);
    settings.filter = clampInt (settings.filter, 0, 99);
    settings.aaFilter = clampInt (settings.aaFilter, 0, 99);
    settings.gain = clampInt (settings.gain, 0, 99);
    settings.output = clampInt (settings.output, 0, 99);

    rate = settings.rate;
    filter = settings.filter;
    aaFilter = settings.aaFilter;
    gain = settings.gain;
    output = settings.output;
    updateCoefficients();
}

MarlCharacterProcessor::Settings MarlCharacterProcessor::getSettings() const noexcept
{
    return {rate, filter, aaFilter, gain, output};
}

double MarlCharacterProcessor::getTargetRate() const noexcept
{
    return targetRateFor (rate);
}

double MarlCharacterProcessor::onePoleCoefficient (double cutoff) const noexcept
{
    const auto fc = limit (cutoff, 1.0, 0.49 * hostSampleRate);
    const auto c = std::exp (-twoPi * fc / hostSampleRate);
    return 1.0 - c;
}

double MarlCharacterProcessor::dcBlockCoefficient (double corner) const noexcept
{
    const auto rc = 1.0 / (twoPi * std::min (0.49 * hostSampleRate, corner));
    return rc / (1.0 / hostSampleRate + rc);
}

float MarlCharacterProcessor::onePole (float& state, double coefficient, double input) noexcept
{
    state = static_cast<float> (state + coefficient * (input - state));
    return state;
}

float MarlCharacterProcessor::dcBlock (DcBlockerState& state, double coefficient, double input) noexcept
{
    const auto y = coefficient * (input + state.previousOutput - state.previousInput);
    state.previousInput = static_cast<float> (input);
    state.previousOutput = static_cast<float> (y);
    return state.previousOutput;
}

void MarlCharacterProcessor::updateCoefficients() noexcept
{
    const auto fs = hostSampleRate;
    const auto& d = coefficients.derived = deriveValues (getSettings(), fs, pitchRatio, pitchNote);

    coefficients.antiAlias = onePoleCoefficient (d.antiAliasCutoff);
    coefficients.filter = onePoleCoefficient (d.filterCutoff);
    coefficients.lowShelf = onePoleCoefficient (limit (90.0 + 170.0 * d.character, 80.0, 260.0));
    coefficients.highSplit = onePoleCoefficient (std::min (0.49 * fs, 2600.0));
    coefficients.smoothing =
        onePoleCoefficient (std::min ({1.05 * d.antiAliasCutoff, 1.65 * d.filterCutoff, 0.45 * fs}));
    coefficients.inputBlocker = dcBlockCoefficient (30.0);
    coefficients.outputBlocker = dcBlockCoefficient (18.0);
    coefficients.driveScale = 1.012 * d.drive;
    coefficients.shelfAmount = 0.18 * d.character;
    coefficients.smoothedShare = 0.75 * d.antiAliasBlend;
    coefficients.directShare = 1.0 - 0.75 * d.antiAliasBlend;
    coefficients.noiseAmplitude = 0.0018 * d.character + 0.0008;
}

MarlCharacterProcessor::DerivedValues MarlCharacterProcessor::deriveValues (const Settings& settings, double fs,
                                                                            double ratio, std::int32_t note) noexcept
{
    const auto nyquist = fs / 2.0;
    DerivedValues d;

    d.targetRate = targetRateFor (settings.rate);
    const auto v = 100.0 * settings.rate / 20000.0;

    const auto base = limit (0.25 * d.targetRate, 80.0, 0.95 * nyquist);
    d.curvePosition = (settings.rate - 30) / 170.0;
    const auto curve = d.curvePosition * d.curvePosition * (0.95 * nyquist - base) + base;
    const auto pitchLimit = limit (nyquist / ratio, 120.0, 0.95 * nyquist);
    d.antiAliasCutoff = std::min (pitchLimit, curve);

    const auto aaAmount = settings.aaFilter / 99.0;
    d.antiAliasBlend = (1.0 - 0.9 * d.curvePosition) * aaAmount;
    d.levelTrim = std::pow (10.0, -3.0 * (1.0 - aaAmount) / 20.0);

    const auto tone =
        limit (80.0 * std::pow (225.0, std::pow (settings.filter / 99.0, 2.2)) * limit (v, 0.35, 1.0), 30.0, 0.45 * fs);
    d.filterCutoff = limit (std::pow (2.0, (note - 60) / 24.0) * tone, 30.0, 0.45 * fs);

    d.drive = std::pow (10.0, (24.0 * limit (settings.gain / 99.0, 0.0, 1.0) - 6.0) / 20.0);
    d.outputLevel = 1.2 * settings.output / 99.0;
    d.character = 1.0 - v;
    return d;
}

float MarlCharacterProcessor::quantiseHeldValue (float value) noexcept
{
    // Rounded as a double and never converted to an integer, so a stray
    // non-finite sample cannot reach an undefined conversion.
    const auto level = std::round (limit (value, -1.0, 1.0) * 2047.0);
    return static_cast<float> (std::tanh (1.12 * level / 2047.0));
}

namespace
{
    /** quantiseHeldValue of every level -2047..2047, worked out once when the program loads. */
    const auto quantisedLevels = []
    {
        std::array<float, 4095> levels{};

        for (int level = -2047; level <= 2047; ++level)
            levels[static_cast<std::size_t> (level + 2047)] =
                static_cast<float> (std::tanh (1.12 * static_cast<double> (level) / 2047.0));

        return levels;
    }();

    /**
        quantiseHeldValue through the table. The level is std::round of the scaled value (half
        away from zero) worked out on integers. Level 0 is a zero with the sign of the value
        (the formula rounds to a signed zero, and tanh keeps it), which the table would lose;
        only a value that is not a number takes the formula. Inlined: a call would make the
        callers' filters spill every vector register around it.
    */
    [[gnu::always_inline]] inline float quantiseThroughTable (float value) noexcept
    {
        const auto scaled = limit (value, -1.0, 1.0) * 2047.0;

        if (! (scaled >= -2047.0 && scaled <= 2047.0))
            return MarlCharacterProcessor::quantiseHeldValue (value);

        // Worked out without branches: which way a held value rounds follows the signal, which no
        // branch predictor foresees.
        auto level = static_cast<int> (scaled);
        const auto rest = scaled - level;
        level += static_cast<int> (rest >= 0.5) - static_cast<int> (rest <= -0.5);

        if (level == 0)
            return std::signbit (value) ? -0.0f : 0.0f;

        return quantisedLevels[static_cast<std::size_t> (level + 2047)];
    }
} // namespace

[[gnu::always_inline]] inline double MarlCharacterProcessor::saturateSample (RunningState& s, const Coefficients& c,
                                                                             float x) noexcept
{
    const auto blocked = dcBlock (s.inputBlocker, c.inputBlocker, x);
    return 1.55 * std::tanh (c.driveScale * blocked);
}

[[gnu::always_inline]] inline float MarlCharacterProcessor::toneAndHold (RunningState& s, const Coefficients& c,
                                                                         double fs, double saturated) noexcept
{
    // Every setter works the coefficients out again, so a settings command on a
    // sounding voice takes effect at once with every state kept.
    const auto& d = c.derived;

    const auto antiAliased = onePole (s.antiAlias, c.antiAlias, saturated);
    const auto mixed = saturated + d.antiAliasBlend * (antiAliased - saturated);
    const auto toned = onePole (s.filter, c.filter, mixed);

    s.phase += d.targetRate;

    if (s.phase >= fs)
    {
        // Below twice the rate, fmod takes the rate away once, and that difference is exact.
        s.phase = s.phase < 2.0 * fs ? s.phase - fs : std::fmod (s.phase, fs);
        s.heldValue = toned;
        s.quantisedHeldValue = quantiseThroughTable (s.heldValue);
    }

    return s.quantisedHeldValue;
}

[[gnu::always_inline]] inline double MarlCharacterProcessor::emphasise (RunningState& s, const Coefficients& c,
                                                                        float quantisedHeld) noexcept
{
    const double quantised = quantisedHeld;

    const auto low = onePole (s.lowShelf, c.lowShelf, quantised);
    const auto shelved = quantised + c.shelfAmount * low;
    const auto high = onePole (s.highSplit, c.highSplit, shelved);
    return shelved + 0.08 * (shelved - high);
}

[[gnu::always_inline]] inline float MarlCharacterProcessor::smoothAndLevel (RunningState& s, const Coefficients& c,
                                                                            double emphasised) noexcept
{
    const auto& d = c.derived;
    const auto smoothed = onePole (s.smoothing, c.smoothing, emphasised);

    s.noiseSeed = s.noiseSeed * 1664525u + 1013904223u;
    const auto noise = (static_cast<double> (s.noiseSeed >> 8) / 16777215.0 * 2.0 - 1.0) * c.noiseAmplitude;

    const auto out = (c.directShare * emphasised + c.smoothedShare * smoothed) * d.levelTrim + noise;

    return static_cast<float> (dcBlock (s.outputBlocker, c.outputBlocker, out) * d.outputLevel);
}

[[gnu::always_inline]] inline float MarlCharacterProcessor::finish (RunningState& s, const Coefficients& c, double fs,
                                                                    double saturated) noexcept
{
    return smoothAndLevel (s, c, emphasise (s, c, toneAndHold (s, c, fs, saturated)));
}

float MarlCharacterProcessor::processSample (float x) noexcept
{
    return finish (running, coefficients, hostSampleRate, saturateSample (running, coefficients, x));
}

void MarlCharacterProcessor::processBlock (float* samples, int numSamples) noexcept
{
    if (samples == nullptr)
        return;

    auto s = running;
    const auto& c = coefficients;
    std::array<double, blockChunk> values;

    for (int done = 0; done < numSamples; done += blockChunk)
    {
        const auto count = std::min (blockChunk, numSamples - done);
        auto* out = samples + done;
        saturate (s, c, out, values.data(), count);

        for (int i = 0; i < count; ++i)
            out[i] = finish (s, c, hostSampleRate, values[static_cast<std::size_t> (i)]);
    }

    running = s;
}

void MarlCharacterProcessor::processPair (MarlCharacterProcessor& first, float* firstSamples,
                                          MarlCharacterProcessor& second, float* secondSamples, int numSamples) noexcept
{
    if (firstSamples == nullptr || secondSamples == nullptr || &first == &second)
    {
        first.processBlock (firstSamples, numSamples);
        second.processBlock (secondSamples, numSamples);
        return;
    }

    // A mono source (or a stereo one mixed to mono) gives both channels the same samples; two
    // engines in the same state with the same coefficients then give the same samples too, so
    // one works them out and the other takes its samples and its state.
    if (numSamples > 0 && firstSamples != secondSamples && first.sameStateAndCoefficients (second) &&
        std::memcmp (firstSamples, secondSamples, sizeof (float) * static_cast<std::size_t> (numSamples)) == 0)
    {
        first.processBlock (firstSamples, numSamples);
        std::copy_n (firstSamples, numSamples, secondSamples);
        second.running = first.running;
        return;
    }

    auto a = first.running;
    auto b = second.running;
    const auto& ac = first.coefficients;
    const auto& bc = second.coefficients;
    std::array<double, blockChunk> firstValues;
    std::array<double, blockChunk> secondValues;
    std::array<float, blockChunk> firstHeld;
    std::array<float, blockChunk> secondHeld;

    for (int done = 0; done < numSamples; done += blockChunk)
    {
        const auto count = std::min (blockChunk, numSamples - done);
        auto* firstOut = firstSamples + done;
        auto* secondOut = secondSamples + done;
        saturatePair (a, ac, b, bc, firstOut, secondOut, firstValues.data(), secondValues.data(), count);

        toneAndHoldPair (a, ac, first.hostSampleRate, b, bc, second.hostSampleRate, firstValues.data(),
                         secondValues.data(), firstHeld.data(), secondHeld.data(), count);

        emphasiseAndLevelPair (a, ac, b, bc, firstHeld.data(), secondHeld.data(), firstOut, secondOut, count);
    }

    first.running = a;
    second.running = b;
}

namespace
{
    /** Two doubles or two floats, one per engine of a pair: each operation works on both lanes at once. */
    using DoublePair = double __attribute__ ((vector_size (16)));
    using FloatPair = float __attribute__ ((vector_size (8)));
    using IntPair = std::int64_t __attribute__ ((vector_size (16)));

    /** The double a float state holds after being stored as a float, as onePole and dcBlock store it. */
    DoublePair throughFloat (DoublePair value) noexcept
    {
        return __builtin_convertvector(__builtin_convertvector(value, FloatPair), DoublePair);
    }

    /** `dcBlock` of each lane: the output, with both states kept as floats hold them. */
    DoublePair dcBlockPair (DoublePair& previousInput, DoublePair& previousOutput, DoublePair coefficient,
                            DoublePair input) noexcept
    {
        const auto y = coefficient * (input + previousOutput - previousInput);
        previousInput = throughFloat (input);
        previousOutput = throughFloat (y);
        return previousOutput;
    }
} // namespace

void MarlCharacterProcessor::toneAndHoldPair (RunningState& a, const Coefficients& ac, double firstRate,
                                              RunningState& b, const Coefficients& bc, double secondRate,
                                              const double* firstSaturated, const double* secondSaturated,
                                              float* firstHeld, float* secondHeld, int count) noexcept
{
    // `toneAndHold` of each engine: the two filters lane by lane in one vector, the hold per engine.
    const DoublePair antiAliasCoefficient{ac.antiAlias, bc.antiAlias};
    const DoublePair blend{ac.derived.antiAliasBlend, bc.derived.antiAliasBlend};
    const DoublePair filterCoefficient{ac.filter, bc.filter};
    DoublePair antiAlias{a.antiAlias, b.antiAlias};
    DoublePair filter{a.filter, b.filter};

    // The hold of each engine works on copies of its state, which stay in registers: written
    // through the references, they would go to memory every sample, since the output arrays
    // might share it.
    struct Hold
    {
        double phase;
        float heldValue;
        float quantisedHeldValue;
        const double rate;
        const double fs;

        float next (double toned) noexcept
        {
            phase += rate;

            if (phase >= fs)
            {
                phase = phase < 2.0 * fs ? phase - fs : std::fmod (phase, fs);
                heldValue = static_cast<float> (toned);
                quantisedHeldValue = quantiseThroughTable (heldValue);
            }

            return quantisedHeldValue;
        }
    };

    Hold firstHold{a.phase, a.heldValue, a.quantisedHeldValue, ac.derived.targetRate, firstRate};
    Hold secondHold{b.phase, b.heldValue, b.quantisedHeldValue, bc.derived.targetRate, secondRate};

    // Step j works the anti-alias filter of sample j and the tone filter and hold of j - 1, so
    // the two filters' chains overlap (see `emphasiseAndLevelPair`).
    DoublePair mixed{};

    for (int j = 0; j <= count; ++j)
    {
        if (j >= 1)
        {
            filter = throughFloat (filter + filterCoefficient * (mixed - filter));
            firstHeld[j - 1] = firstHold.next (filter[0]);
            secondHeld[j - 1] = secondHold.next (filter[1]);
        }

        if (j < count)
        {
            const DoublePair saturated{firstSaturated[j], secondSaturated[j]};
            antiAlias = throughFloat (antiAlias + antiAliasCoefficient * (saturated - antiAlias));
            mixed = saturated + blend * (antiAlias - saturated);
        }
    }

    a.phase = firstHold.phase;
    a.heldValue = firstHold.heldValue;
    a.quantisedHeldValue = firstHold.quantisedHeldValue;
    b.phase = secondHold.phase;
    b.heldValue = secondHold.heldValue;
    b.quantisedHeldValue = secondHold.quantisedHeldValue;
    a.antiAlias = static_cast<float> (antiAlias[0]);
    b.antiAlias = static_cast<float> (antiAlias[1]);
    a.filter = static_cast<float> (filter[0]);
    b.filter = static_cast<float> (filter[1]);
}

void MarlCharacterProcessor::emphasiseAndLevelPair (RunningState& a, const Coefficients& ac, RunningState& b,
                                                    const Coefficients& bc, const float* firstHeld,
                                                    const float* secondHeld, float* firstOut, float* secondOut,
                                                    int count) noexcept
{
    // `emphasise` then `smoothAndLevel` of each engine, lane by lane: the same operations on the
    // same values in the same order, so every lane gives that engine's own samples bit for bit.
    const DoublePair lowShelfCoefficient{ac.lowShelf, bc.lowShelf};
    const DoublePair shelfAmount{ac.shelfAmount, bc.shelfAmount};
    const DoublePair highSplitCoefficient{ac.highSplit, bc.highSplit};
    const DoublePair smoothingCoefficient{ac.smoothing, bc.smoothing};
    const DoublePair noiseAmplitude{ac.noiseAmplitude, bc.noiseAmplitude};
    const DoublePair directShare{ac.directShare, bc.directShare};
    const DoublePair smoothedShare{ac.smoothedShare, bc.smoothedShare};
    const DoublePair levelTrim{ac.derived.levelTrim, bc.derived.levelTrim};
    const DoublePair blockerCoefficient{ac.outputBlocker, bc.outputBlocker};
    const DoublePair outputLevel{ac.derived.outputLevel, bc.derived.outputLevel};

    DoublePair lowShelf{a.lowShelf, b.lowShelf};
    DoublePair highSplit{a.highSplit, b.highSplit};
    DoublePair smoothing{a.smoothing, b.smoothing};
    DoublePair previousInput{a.outputBlocker.previousInput, b.outputBlocker.previousInput};
    DoublePair previousOutput{a.outputBlocker.previousOutput, b.outputBlocker.previousOutput};
    auto firstSeed = a.noiseSeed;
    auto secondSeed = b.noiseSeed;

    // Each sample passes four stages, every one a filter that depends on its own last value: the
    // shelf, the emphasis, the smoothing with the noise, and the output DC blocker. Step j works
    // the shelf of sample j, the emphasis of j - 1, the smoothing of j - 2 and the blocker of
    // j - 3, so the values each stage needs were made a step earlier and the processor overlaps
    // the four chains instead of waiting on each sample's long path through all of them. Every
    // sample still meets the same operations in the same order.
    DoublePair shelved{};
    DoublePair emphasised{};
    DoublePair out{};

    const auto shelf = [&] (int i)
    {
        const DoublePair quantised{firstHeld[i], secondHeld[i]};
        lowShelf = throughFloat (lowShelf + lowShelfCoefficient * (quantised - lowShelf));
        shelved = quantised + shelfAmount * lowShelf;
    };
    const auto emphasise = [&]()
    {
        highSplit = throughFloat (highSplit + highSplitCoefficient * (shelved - highSplit));
        emphasised = shelved + 0.08 * (shelved - highSplit);
    };
    const auto smoothAndAddNoise = [&]()
    {
        smoothing = throughFloat (smoothing + smoothingCoefficient * (emphasised - smoothing));

        firstSeed = firstSeed * 1664525u + 1013904223u;
        secondSeed = secondSeed * 1664525u + 1013904223u;
        const IntPair seeds{firstSeed >> 8, secondSeed >> 8};
        const auto noise = (__builtin_convertvector(seeds, DoublePair) / 16777215.0 * 2.0 - 1.0) * noiseAmplitude;

        out = (directShare * emphasised + smoothedShare * smoothing) * levelTrim + noise;
    };
    const auto block = [&] (int i)
    {
        const auto blocked = dcBlockPair (previousInput, previousOutput, blockerCoefficient, out);
        const auto level = __builtin_convertvector(blocked * outputLevel, FloatPair);
        firstOut[i] = level[0];
        secondOut[i] = level[1];
    };

    for (int j = 0; j < count + 3; ++j)
    {
        // In this order, each stage takes the value the stage before it made in the last step.
        if (j >= 3)
            block (j - 3);
        if (j >= 2 && j - 2 < count)
            smoothAndAddNoise();
        if (j >= 1 && j - 1 < count)
            emphasise();
        if (j < count)
            shelf (j);
    }

    a.lowShelf = static_cast<float> (lowShelf[0]);
    b.lowShelf = static_cast<float> (lowShelf[1]);
    a.highSplit = static_cast<float> (highSplit[0]);
    b.highSplit = static_cast<float> (highSplit[1]);
    a.smoothing = static_cast<float> (smoothing[0]);
    b.smoothing = static_cast<float> (smoothing[1]);
    a.outputBlocker.previousInput = static_cast<float> (previousInput[0]);
    b.outputBlocker.previousInput = static_cast<float> (previousInput[1]);
    a.outputBlocker.previousOutput = static_cast<float> (previousOutput[0]);
    b.outputBlocker.previousOutput = static_cast<float> (previousOutput[1]);
    a.noiseSeed = firstSeed;
    b.noiseSeed = secondSeed;
}

bool MarlCharacterProcessor::sameStateAndCoefficients (const MarlCharacterProcessor& other) const noexcept
{
    // Compared byte for byte: equal bytes give equal arithmetic (a -0 against a +0, or two NaNs,
    // count as different); padding that differs only costs the shortcut.
    return std::memcmp (&running, &other.running, sizeof (running)) == 0 &&
           std::memcmp (&coefficients, &other.coefficients, sizeof (coefficients)) == 0 &&
           std::memcmp (&hostSampleRate, &other.hostSampleRate, sizeof (hostSampleRate)) == 0;
}

void MarlCharacterProcessor::saturate (RunningState& s, const Coefficients& c, const float* samples, double* saturated,
                                       int count) noexcept
{
    for (int i = 0; i < count; ++i)
        saturated[i] = saturateSample (s, c, samples[i]);
}

double MarlCharacterProcessor::saturationTanh (double x) noexcept
{
    // tanh (x) = 1 - 2 / (expm1 (2|x|) + 2) for |x| >= 1, and -t / (t + 2) with t = expm1 (-2|x|)
    // below, with the sign of x: the C library's own steps, in its order, on the same expm1.
    const auto magnitude = std::fabs (x);

    if (! (magnitude >= 0x1p-55 && magnitude < 22.0))
        return std::tanh (x);

    double z;

    if (magnitude >= 1.0)
    {
        const auto t = std::expm1 (2.0 * magnitude);
        z = 1.0 - 2.0 / (t + 2.0);
    }
    else
    {
        const auto t = std::expm1 (-2.0 * magnitude);
        z = -t / (t + 2.0);
    }

    return std::signbit (x) ? -z : z;
}

void MarlCharacterProcessor::saturatePair (RunningState& a, const Coefficients& ac, RunningState& b,
                                           const Coefficients& bc, const float* firstSamples,
                                           const float* secondSamples, double* firstSaturated, double* secondSaturated,
                                           int count) noexcept
{
    // `saturateSample` of each engine: the two input DC blockers lane by lane in one vector, as
    // `dcBlock` works each; then the saturator of both, whose calls into the library need no
    // filter state at hand.
    const DoublePair blockerCoefficient{ac.inputBlocker, bc.inputBlocker};
    const DoublePair driveScale{ac.driveScale, bc.driveScale};
    DoublePair previousInput{a.inputBlocker.previousInput, b.inputBlocker.previousInput};
    DoublePair previousOutput{a.inputBlocker.previousOutput, b.inputBlocker.previousOutput};

    for (int i = 0; i < count; ++i)
    {
        const DoublePair input{firstSamples[i], secondSamples[i]};
        const auto driven = driveScale * dcBlockPair (previousInput, previousOutput, blockerCoefficient, input);
        firstSaturated[i] = driven[0];
        secondSaturated[i] = driven[1];
    }

    a.inputBlocker.previousInput = static_cast<float> (previousInput[0]);
    b.inputBlocker.previousInput = static_cast<float> (previousInput[1]);
    a.inputBlocker.previousOutput = static_cast<float> (previousOutput[0]);
    b.inputBlocker.previousOutput = static_cast<float> (previousOutput[1]);

    for (int i = 0; i < count; ++i)
    {
        firstSaturated[i] = 1.55 * saturationTanh (firstSaturated[i]);
        secondSaturated[i] = 1.55 * saturationTanh (secondSaturated[i]);
    }
}

} // namespace qo::audio
