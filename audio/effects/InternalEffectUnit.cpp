/*
 * Prepares, resets and glides one insert effect unit and sends each block to the method of its
 * current type. `prepare` must run before `process` has any effect; it builds the storage of every
 * effect type at once, so `setType` can switch effects without allocating. `setParameter` only
 * moves targets; `process` then brings the current values nearer to them once per block, before
 * the effect runs. Whenever a target or a current value moves, all recompute flags go up together.
 * `reset` ties these together, as both `prepare` and a change of type end in it.
 */
#include "audio/effects/InternalEffectUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qo::audio
{
namespace
{
    using Type = domain::InsertEffectType;

    constexpr double delayBufferSeconds = 2.5;
    constexpr int minimumDelayBufferSamples = 26;
    // Distance from the target at which a glide jumps to its end; without it the exponential
    // approach would creep on for many blocks. `isSmoothingActive` uses the same limit.
    constexpr float smoothingSnap = 0.0005f;
    constexpr double smoothingSeconds = 0.024;

    int delayBufferSamples (double sampleRate) noexcept
    {
        // 48000 Hz gives 120000 + 1 = 120001 samples; the lowest rate `prepare` stores, 1 Hz,
        // gives 3 + 1 = 4, which is raised to 26.
        return std::max (minimumDelayBufferSamples, static_cast<int> (std::ceil (delayBufferSeconds * sampleRate)) + 1);
    }

    bool isDelayType (Type type) noexcept
    {
        return type == Type::delay || type == Type::tapeDelay;
    }

    /** Message thread or device start: new memory for the line, left unwritten (see `EchoLine`);
        the line holds nothing and writes from its first slot on. */
    template <typename Line> void sizeEchoLine (Line& line, int samples)
    {
        // Plain array new leaves the floats indeterminate, where `std::make_unique` would zero
        // them and touch every page. `written` must therefore go back to 0 together with the new
        // memory.
        line.ring.reset (new float[static_cast<std::size_t> (samples)]);
        line.size = samples;
        line.written = 0;
        line.writePosition = 0;
        line.filledCount = 0;
    }
} // namespace

InternalEffectUnit::InternalEffectUnit() = default;
InternalEffectUnit::~InternalEffectUnit() = default;

void InternalEffectUnit::prepare (double newSampleRate, int newMaxBlockSize, int numChannels)
{
    sampleRate = std::max (newSampleRate, 1.0);
    maxBlockSize = std::max (newMaxBlockSize, 1);
    channels = std::clamp (numChannels, 1, 2);

    // Both lines are sized whatever the type and channel count, so a later switch to a delay type
    // finds its memory ready.
    for (auto& line : echoLines)
        sizeEchoLine (line, delayBufferSamples (sampleRate));

    const juce::dsp::ProcessSpec monoSpec{sampleRate, static_cast<juce::uint32> (maxBlockSize), 1};
    const auto prepareBank = [&monoSpec] (FilterPair& bank, Svf::Type type)
    {
        for (auto& filter : bank)
        {
            filter.prepare (monoSpec);
            filter.setType (type);
            filter.reset();
        }
    };

    prepareBank (lowPassA, Svf::Type::lowpass);
    prepareBank (bandPass, Svf::Type::bandpass);
    prepareBank (highPassA, Svf::Type::highpass);
    prepareBank (lowPassB, Svf::Type::lowpass);
    prepareBank (highPassB, Svf::Type::highpass);
    prepareBank (lowPassC, Svf::Type::lowpass);

    // Second-order pass-through coefficients give every biquad its state memory and
    // coefficient storage now, so the rendering thread only ever overwrites them.
    for (auto* bank : {&eqLowFilters, &eqMidFilters, &eqHighFilters})
    {
        for (auto& filter : *bank)
        {
            filter.coefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
            filter.prepare (monoSpec);
        }
    }

    // The chorus and phaser always run in stereo; a mono buffer borrows a scratch second channel.
    const juce::dsp::ProcessSpec stereoSpec{sampleRate, static_cast<juce::uint32> (maxBlockSize), 2};
    chorus.prepare (stereoSpec);
    phaser.prepare (stereoSpec);
    monoScratch.assign (static_cast<std::size_t> (maxBlockSize), 0.0f);

    // Let the reverb's internal dry-gain smoothing arrive at the unity dry level now,
    // so the first processed block does not ramp it up.
    reverb.setSampleRate (sampleRate);
    // JUCE doubles the dry level, so 0.5 means unity gain. Its gains ramp over 10 ms, 480 samples
    // at 48000 Hz; the roughly 530 samples of silence outlast that. The later `reverb.reset()`
    // clears the reverb's delay memories but not these gains.
    juce::Reverb::Parameters settle;
    settle.wetLevel = 0.0f;
    settle.dryLevel = 0.5f;
    reverb.setParameters (settle);
    std::vector<float> silence (static_cast<std::size_t> (std::ceil (0.011 * sampleRate)) + 2, 0.0f);
    auto right = silence;
    reverb.processStereo (silence.data(), right.data(), static_cast<int> (silence.size()));

    // Must be set before `reset`, which clears the filters, modulators and reverb only in a
    // prepared unit.
    prepared = true;
    reset();
}

void InternalEffectUnit::ensureDelayBuffers()
{
    if (! isDelayType (effectType))
        return;

    // After `prepare` both lines already have this length, as it comes from the same stored rate,
    // so nothing is allocated. Before it the rate is still 1 and a delay type gets 26 slots per
    // line.
    const auto needed = delayBufferSamples (sampleRate);

    for (auto& line : echoLines)
        if (line.size < needed)
            sizeEchoLine (line, needed);
}

// The type, the parameter targets and all memory survive. So does each line's `written`, because
// the slots it counts still hold written samples.
void InternalEffectUnit::reset() noexcept
{
    // Makes the next block take the targets at once, including those set between this reset and
    // that block.
    smoothingStarted = false;
    currentParameters = targetParameters;
    ringPhase = 0.0;
    flutterPhase = 0.0;
    setAllRecomputeFlags();

    filterGlideMode = FilterMode::none;
    // The values of -1 here, and the 1000 dB below, stand for "nothing applied yet", so the next
    // use sets its coefficients afresh.
    filterGlideCutoff = -1.0f;
    filterGlideQ = -1.0f;
    filterAppliedMode = FilterMode::none;
    filterAppliedCutoff = -1.0f;
    filterAppliedQ = -1.0f;
    filterAppliedBody = -1.0f;
    filterAppliedDrive = -1.0f;
    highPassAppliedCutoff = -1.0f;
    highPassAppliedQ = -1.0f;
    vinylAppliedRumble = -1.0f;
    vinylAppliedTone = -1.0f;
    eqAppliedGainDb = 1000.0f;

    compressorEnvelopes = {1.0f, 1.0f};
    limiterEnvelopes = {1.0f, 1.0f};
    compressorSet.started = false;
    limiterSet.started = false;
    drumSet.started = false;
    drumDetector = 0.0f;
    drumGain = 1.0f;

    // `setType` can get here on a unit that was never prepared.
    if (prepared)
    {
        for (auto* bank : {&lowPassA, &bandPass, &highPassA, &lowPassB, &highPassB, &lowPassC})
            for (auto& filter : *bank)
                filter.reset();

        for (auto* bank : {&eqLowFilters, &eqMidFilters, &eqHighFilters})
            for (auto& filter : *bank)
                filter.reset();

        chorus.reset();
        phaser.reset();
        reverb.reset();
    }

    chorusApplied = {};
    phaserApplied = {};

    // The rings keep their old samples: one is read only once `filledCount` has
    // reached the delay, and by then every position read has been rewritten.
    for (auto& line : echoLines)
    {
        line.writePosition = 0;
        line.filledCount = 0;
        line.currentDelaySamples = -1.0;
        line.filterState = 0.0f;
    }
}

void InternalEffectUnit::setType (domain::InsertEffectType newType) noexcept
{
    if (newType == effectType)
        return;

    // Targets set for the former type stay in place until `setParameter` replaces them. If that
    // happens before the next block, the new effect starts on its own values without a glide.
    effectType = newType;
    reset();
}

bool InternalEffectUnit::approximatelySame (float a, float b) noexcept
{
    // The tolerance is 0.000001 up to magnitude 1 and grows beyond it: 0.001 at 1000. NaN on
    // either side gives false, so a NaN "not yet applied" value differs from everything.
    return std::abs (a - b) <= 1.0e-6f * std::max ({1.0f, std::abs (a), std::abs (b)});
}

void InternalEffectUnit::setParameter (int index, float value) noexcept
{
    if (index < 0 || index >= parameterCount)
        return;

    // NaN is caught first because `std::clamp` would hand it through.
    const auto clamped = std::isnan (value) ? 0.0f : std::clamp (value, 0.0f, 1.0f);
    auto& target = targetParameters[static_cast<std::size_t> (index)];

    // Compared with the stored target, which an ignored change leaves alone, so tiny steps cannot
    // drift unnoticed: from 0.5, a move to 0.5000005 is dropped, but a following one to 0.500002
    // counts.
    if (approximatelySame (clamped, target))
        return;

    target = clamped;
    setAllRecomputeFlags();
}

bool InternalEffectUnit::isSmoothingActive() const noexcept
{
    if (! smoothingStarted)
        return true;

    // A target moved by less than the snap distance, say 0.5 to 0.5004, does not count as gliding,
    // although the next processed block still applies it.
    for (std::size_t i = 0; i < currentParameters.size(); ++i)
        if (std::abs (currentParameters[i] - targetParameters[i]) > smoothingSnap)
            return true;

    return false;
}

void InternalEffectUnit::setAllRecomputeFlags() noexcept
{
    recomputeFilters = true;
    recomputeHighPass = true;
    recomputeVinyl = true;
    recomputeReverb = true;
    recomputeEqualiser = true;
}

float InternalEffectUnit::limitBelowNyquist (float frequency) const noexcept
{
    // At 48000 Hz the upper limit is 23520 Hz, just under half the rate.
    return std::clamp (frequency, 1.0f, static_cast<float> (0.49 * sampleRate));
}

void InternalEffectUnit::advanceSmoothing (int numSamples) noexcept
{
    if (! smoothingStarted)
    {
        currentParameters = targetParameters;
        smoothingStarted = true;
        setAllRecomputeFlags();
        return;
    }

    // The exponential makes the glide depend on elapsed time, not on block size: two blocks of 240
    // samples move as far as one of 480. At 48000 Hz the time constant is 1152 samples, so a
    // 480-sample block covers 1 - exp(-480/1152), about 0.341 of the remaining distance. A step
    // from 0 to 1 reads 0.341, then 0.566, and snaps to 1 in the 19th block.
    const auto k =
        sampleRate > 0.0
            ? static_cast<float> (1.0 - std::exp (-std::max (numSamples, 1) / (smoothingSeconds * sampleRate)))
            : 1.0f;
    bool changed = false;

    for (std::size_t i = 0; i < currentParameters.size(); ++i)
    {
        auto& current = currentParameters[i];
        const auto target = targetParameters[i];

        // Exact comparison works because the snap below assigns the target itself.
        if (current == target)
            continue;

        current += (target - current) * k;

        if (std::abs (target - current) <= smoothingSnap)
            current = target;

        // Also set in the block that snaps, so the final value still raises the flags.
        changed = true;
    }

    if (changed)
        setAllRecomputeFlags();
}

void InternalEffectUnit::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! prepared || buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    // Runs for every type, even those that pass audio unchanged, so their glides settle too.
    advanceSmoothing (buffer.getNumSamples());

    if (isDelayType (effectType))
    {
        // Prepared units always hold their delay lines; this never allocates here.
        const auto needed = delayBufferSamples (sampleRate);

        if (echoLines[0].size < needed || echoLines[1].size < needed)
            return;
    }

    switch (effectType)
    {
    case Type::reverb:
        processReverb (buffer);
        break;
    case Type::delay:
        processDelay (buffer);
        break;
    case Type::filterLowPass:
        processFilter (buffer, FilterMode::lowPass);
        break;
    case Type::filterBandPass:
        processFilter (buffer, FilterMode::bandPass);
        break;
    case Type::filterHighPass:
        processHighPass (buffer);
        break;
    case Type::ringMod:
        processRingModulator (buffer);
        break;
    case Type::comp:
        processCompressor (buffer);
        break;
    case Type::limit:
        processLimiter (buffer);
        break;
    case Type::eqLow:
    case Type::eqMid:
    case Type::eqHigh:
        processEqualiser (buffer);
        break;
    case Type::flanger:
        processFlanger (buffer);
        break;
    case Type::phaser:
        processPhaser (buffer);
        break;
    case Type::tapeDelay:
        processTapeDelay (buffer);
        break;
    case Type::vinylSim:
        processVinyl (buffer);
        break;
    case Type::drumCompressor:
        processDrumCompressor (buffer);
        break;
    // These types, and any value without a case, leave the buffer as it came.
    case Type::pitch:
    case Type::pitchFree:
    case Type::timeStretch:
    case Type::stutter:
    default:
        break;
    }
}

} // namespace qo::audio
