/*
 * Runs the audio through a fixed row of effect slots, blends the result with the untouched input
 * and finishes with a DC blocker and a soft limiter. The setters store controls in atomics, and
 * processSlot picks them up once per sub-block and smooths them. A slot changes kind only once its
 * fade is silent, and its units are reset at that point. prepare must run off the rendering thread
 * before process does anything. After the slots are switched off, process has to keep running
 * until isIdle returns true, since the fades and the last unit resets happen there.
 */
#include "audio/live/LiveEffectRack.h"
#include "audio/live/LiveEffectUnitMath.h"

#include "domain/ThreadContract.h"

#include "audio/live/LiveEffectBeatRepeatUnit.h"
#include "audio/live/LiveEffectDelayUnits.h"
#include "audio/live/LiveEffectDynamicsUnits.h"
#include "audio/live/LiveEffectFilterUnits.h"
#include "audio/live/LiveEffectGrainScatterUnit.h"
#include "audio/live/LiveEffectModulationUnits.h"
#include "audio/live/LiveEffectTapeStopUnit.h"

#include <algorithm>
#include <cmath>

namespace qo::audio::live
{

namespace
{
    // A fade at or below this level counts as silent: processSlot may then swap or reset units,
    // and isIdle no longer counts the fade as sounding.
    constexpr float silentFade = 0.0001f;

    float clampUnit (float value) noexcept
    {
        // std::clamp would let a NaN through, and it would travel by way of the smoothers into the
        // audio.
        return std::isnan (value) ? 0.0f : std::clamp (value, 0.0f, 1.0f);
    }

    bool isKind (int kind, LiveEffectType type) noexcept
    {
        return kind == static_cast<int> (type);
    }
} // namespace

//==============================================================================
// Every unit of every kind for one slot. All of them exist all the time, so a kind
// change never allocates; the recording kinds' lines are sized in `prepare`.
struct LiveEffectRack::SlotUnits
{
    FilterUnit filter;
    IsolatorUnit isolator;
    CompressorUnit compressor;
    CrusherUnit crusher;
    TranceGateUnit tranceGate;
    PhaserUnit phaser;
    RingModUnit ringMod;
    StereoSpinUnit stereoSpin;
    TapeStopUnit tapeStop;
    BeatRepeatUnit beatRepeat;
    GrainScatterUnit grainScatter;
    VinylWarpUnit vinylWarp;
    DubDelayUnit dubDelay;
    SpaceFreezeUnit spaceFreeze;
    ResonatorUnit resonator;
    PitchDiveUnit pitchDive;

    explicit SlotUnits (std::uint32_t randomSeed) noexcept
        : grainScatter (randomSeed)
    {
    }

    void prepare (double sampleRate, int blockSize)
    {
        // A new kind needs a line here if it depends on the sample rate, a line in reset, a case
        // in runUnit and, if it stores audio, a line in clearBuffers.
        filter.prepare (sampleRate, blockSize);
        isolator.prepare (sampleRate, blockSize);
        compressor.prepare (sampleRate);
        tranceGate.prepare (sampleRate);
        phaser.prepare (sampleRate);
        ringMod.prepare (sampleRate);
        stereoSpin.prepare (sampleRate);
        tapeStop.prepare (sampleRate);
        beatRepeat.prepare (sampleRate);
        grainScatter.prepare (sampleRate);
        vinylWarp.prepare (sampleRate);
        dubDelay.prepare (sampleRate);
        spaceFreeze.prepare (sampleRate);
        resonator.prepare (sampleRate);
        pitchDive.prepare (sampleRate);
    }

    /** Initial state; the recording kinds keep their buffers' contents (never read again
        before they are rewritten).
    */
    void reset() noexcept
    {
        filter.reset();
        isolator.reset();
        compressor.reset();
        crusher.reset();
        tranceGate.reset();
        phaser.reset();
        ringMod.reset();
        stereoSpin.reset();
        tapeStop.reset();
        beatRepeat.reset();
        grainScatter.reset();
        vinylWarp.reset();
        dubDelay.reset();
        spaceFreeze.reset();
        resonator.reset();
        pitchDive.reset();
    }

    /** Silences every delay line and capture buffer. */
    void clearBuffers() noexcept
    {
        // Used by the rack's full reset only; a kind change goes through reset, which leaves the
        // stored audio in place.
        tapeStop.clear();
        beatRepeat.clear();
        grainScatter.clear();
        vinylWarp.clear();
        dubDelay.clear();
        spaceFreeze.clear();
        resonator.clear();
        pitchDive.clear();
    }

    // A true result keeps isIdle from reporting idle and makes processSlot reset a slot that is
    // off and silent once more.
    bool holdsDelayAudio() const noexcept { return dubDelay.holdsAudio() || spaceFreeze.holdsAudio(); }
};

//==============================================================================
LiveEffectRack::LiveEffectRack (std::uint32_t randomSeed)
{
    // The slots get the same seed, so grain units in two slots start from the same random
    // sequence.
    for (auto& slot : slots)
        slot.units = std::make_unique<SlotUnits> (randomSeed);

    mixSmoother.setCurrentAndTargetValue (1.0f);
}

// Defined here because destroying the slots' unit pointers needs the full SlotUnits type, which is
// defined above.
LiveEffectRack::~LiveEffectRack() = default;

void LiveEffectRack::prepare (double newSampleRate, int newBlockSize, int newChannels, std::uint32_t slotsInUse)
{
    QO_ASSERT_NOT_RENDERING_THREAD();
    // The comparison also fails for NaN, so 0, negative and NaN rates all become 44100.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = std::max (newBlockSize, 1);
    channels = std::clamp (newChannels, 1, 2);
    outputSampleRate = sampleRate;
    resetOutputStage();

    // Both scratch buffers hold one sub-block for two channels, whatever the channel count;
    // process splits longer calls so that they fit.
    dry.setSize (2, blockSize, false, false, true);
    wet.setSize (2, blockSize, false, false, true);

    for (int s = 0; s < liveEffectSlotCount; ++s)
    {
        auto& slot = slots[static_cast<std::size_t> (s)];
        // One bit stands for one slot: a mask of 5, binary 101, prepares slots 0 and 2 only.
        slot.unitsPrepared = (slotsInUse & (1u << s)) != 0;

        if (slot.unitsPrepared)
            slot.units->prepare (sampleRate, blockSize);
    }

    mixSmoother.reset (stepsFor (sampleRate, 0.02));
    mixSmoother.setCurrentAndTargetValue (clampUnit (mix.load (std::memory_order_relaxed)));

    for (int s = 0; s < liveEffectSlotCount; ++s)
    {
        auto& slot = slots[static_cast<std::size_t> (s)];
        auto& setting = settings[static_cast<std::size_t> (s)];

        slot.parameterASmoother.reset (stepsFor (sampleRate, 0.02));
        slot.parameterASmoother.setCurrentAndTargetValue (0.5f);
        slot.parameterBSmoother.reset (stepsFor (sampleRate, 0.02));
        slot.parameterBSmoother.setCurrentAndTargetValue (0.5f);
        slot.fade.reset (stepsFor (sampleRate, 0.012));
        slot.fade.setCurrentAndTargetValue (0.0f);

        // Each slot starts on a different kind; the live page sends the real ones with
        // the slot's next change.
        setting.parameterA.store (0.5f, std::memory_order_relaxed);
        setting.parameterB.store (0.5f, std::memory_order_relaxed);
        setting.type.store (s + 1, std::memory_order_relaxed);
        // The active kind has to match the type just stored, or the first block would go through a
        // kind switch.
        slot.activeKind = s + 1;
    }

    prepared = true;
    reset();
}

void LiveEffectRack::reset() noexcept
{
    for (int s = 0; s < liveEffectSlotCount; ++s)
    {
        auto& slot = slots[static_cast<std::size_t> (s)];
        slot.units->clearBuffers();
        resetSlot (s);
        // The fade is left where it is, so a slot that is still fading goes on feeding its units
        // after this. processSlot checks holdsDelayAudio to catch what was written in that time.
        slot.unitsReset = true;
        slot.switchPending = false;
    }

    resetOutputStage();
}

void LiveEffectRack::resetSlot (int slotIndex) noexcept
{
    if (! isValidSlot (slotIndex))
        return;

    auto& slot = slots[static_cast<std::size_t> (slotIndex)];
    // Restarts the units of every kind, not just the active one. The fade and the unitsReset and
    // switchPending flags are left to the callers.
    slot.units->reset();
    slot.sync.clear();
}

void LiveEffectRack::resetControls() noexcept
{
    for (auto& setting : settings)
    {
        // The types and the mix are kept. A sounding slot is not cut off: processSlot sees the
        // flag go false and fades it out.
        setting.enabled.store (false, std::memory_order_relaxed);
        setting.parameterA.store (0.5f, std::memory_order_relaxed);
        setting.parameterB.store (0.5f, std::memory_order_relaxed);
    }
}

//==============================================================================
void LiveEffectRack::setSlotType (int slot, LiveEffectType type) noexcept
{
    // This only requests a kind; processSlot makes it active once the old one is silent. Relaxed
    // order is enough because no other data is handed over with the value.
    if (isValidSlot (slot))
        settings[static_cast<std::size_t> (slot)].type.store (toLiveEffectKind (type), std::memory_order_relaxed);
}

void LiveEffectRack::setSlotParameters (int slot, float a, float b) noexcept
{
    if (! isValidSlot (slot))
        return;

    auto& setting = settings[static_cast<std::size_t> (slot)];
    // processSlot loads these without checking them again, so the range 0 to 1 that the units'
    // formulas expect is set here. A block may see a new A with an old B, since the two stores are
    // separate.
    setting.parameterA.store (clampUnit (a), std::memory_order_relaxed);
    setting.parameterB.store (clampUnit (b), std::memory_order_relaxed);
}

void LiveEffectRack::setSlotEnabled (int slot, bool enabled) noexcept
{
    if (isValidSlot (slot))
        settings[static_cast<std::size_t> (slot)].enabled.store (enabled, std::memory_order_relaxed);
}

void LiveEffectRack::setMix (float newMix) noexcept
{
    mix.store (clampUnit (newMix), std::memory_order_relaxed);
}

LiveEffectRackState LiveEffectRack::getWorkingState() const noexcept
{
    // Reports the requested controls, not the smoothed values or the kind that is sounding. A
    // setter running at the same time may show up half done, because the values are loaded one by
    // one.
    LiveEffectRackState state;

    for (std::size_t s = 0; s < state.slots.size(); ++s)
    {
        state.slots[s].type = toLiveEffectType (settings[s].type.load (std::memory_order_relaxed));
        state.slots[s].parameterA = settings[s].parameterA.load (std::memory_order_relaxed);
        state.slots[s].parameterB = settings[s].parameterB.load (std::memory_order_relaxed);
        state.slots[s].enabled = settings[s].enabled.load (std::memory_order_relaxed);
    }

    state.mix = mix.load (std::memory_order_relaxed);
    return state;
}

//==============================================================================
void LiveEffectRack::process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                              const LiveEffectPositionInfo& position) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    const int effectiveChannels = std::min ({buffer.getNumChannels(), 2, channels, numChannels});
    // A caller's sample count beyond the buffer would read and write past its end.
    const int samples = std::min (numSamples, buffer.getNumSamples());

    if (! prepared || effectiveChannels <= 0 || samples <= 0)
        return;

    // Decaying filters and delay tails end in denormal numbers, which many processors handle
    // slowly; within this scope they are flushed to zero.
    const juce::ScopedNoDenormals noDenormals;

    for (int offset = 0; offset < samples; offset += blockSize)
    {
        auto subBlockPosition = position;
        // With blockSize 512, a call of 1100 samples runs as 512, 512 and 76. At 120 bpm and 48000
        // Hz the second sub-block starts 512 x 120 / 2880000, about 0.0213 quarter notes, after
        // the first.
        subBlockPosition.ppqPosition = position.ppqPosition + offset * position.bpm / (60.0 * sampleRate);
        processSubBlock (buffer, offset, std::min (blockSize, samples - offset), effectiveChannels, subBlockPosition);
    }

    // Runs once over the whole call and after the mix, so it also shapes the dry signal, even with
    // no slot switched on.
    applyOutputStage (buffer, samples, effectiveChannels);
}

void LiveEffectRack::processSubBlock (juce::AudioBuffer<float>& buffer, int start, int length, int numChannels,
                                      const LiveEffectPositionInfo& position) noexcept
{
    // The slots overwrite the buffer, so the input has to be saved first for the mix at the end.
    for (int c = 0; c < numChannels; ++c)
    {
        if (buffer.hasBeenCleared())
            dry.clear (c, 0, length);
        else
            dry.copyFrom (c, 0, buffer, c, start, length);
    }

    // The slots run in series, each on the output of the one before it, so their order affects the
    // sound.
    for (int s = 0; s < liveEffectSlotCount; ++s)
        processSlot (s, buffer, start, length, numChannels, position);

    mixSmoother.setTargetValue (clampUnit (mix.load (std::memory_order_relaxed)));

    float* const* output = buffer.getArrayOfWritePointers();
    const float* const* input = dry.getArrayOfReadPointers();

    for (int n = 0; n < length; ++n)
    {
        // One value per frame gives both channels the same blend: at m = 0.25 a quarter is
        // processed signal and the rest is dry. The dry copy counts from 0 while the buffer counts
        // from start.
        const float m = mixSmoother.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            output[c][start + n] = m * output[c][start + n] + (1.0f - m) * input[c][n];
    }
}

void LiveEffectRack::processSlot (int slotIndex, juce::AudioBuffer<float>& buffer, int start, int length,
                                  int numChannels, const LiveEffectPositionInfo& position) noexcept
{
    auto& slot = slots[static_cast<std::size_t> (slotIndex)];
    const auto& setting = settings[static_cast<std::size_t> (slotIndex)];
    const int kind = toLiveEffectKind (static_cast<LiveEffectType> (setting.type.load (std::memory_order_relaxed)));
    // An unprepared slot counts as off. prepare leaves its fade at 0, so it takes an early return
    // below and its units are not run.
    const bool enabled = slot.unitsPrepared && setting.enabled.load (std::memory_order_relaxed);

    // A new kind waits until the old one has faded out; the slot's units restart clean.
    if (kind != slot.activeKind)
    {
        // The old kind goes on sounding while it fades. With a fade of 576 samples and sub-blocks
        // of 512, silence comes in the second sub-block and the third makes the swap; an enabled
        // new kind starts in that same sub-block.
        slot.fade.setTargetValue (0.0f);

        if (slot.fade.getCurrentValue() <= silentFade)
        {
            resetSlot (slotIndex);
            slot.activeKind = kind;
            slot.fade.setCurrentAndTargetValue (0.0f);
            slot.switchPending = false;
            slot.unitsReset = true;
        }
        else
        {
            slot.switchPending = true;
            slot.unitsReset = false;
        }
    }

    if (slot.activeKind == 0)
    {
        slot.fade.setTargetValue (0.0f);
        slot.sync.clear();
        return;
    }

    if (! enabled && kind == slot.activeKind && slot.fade.getCurrentValue() <= silentFade)
    {
        // A line that was written after an outside reset (while the slot still faded
        // out) is reset too, or its tail would keep the rack from ever turning idle.
        if (! slot.unitsReset || slot.units->holdsDelayAudio())
        {
            // Once unitsReset is set, later sub-blocks skip this work unless a delay line still
            // holds audio.
            resetSlot (slotIndex);
            slot.unitsReset = true;
            slot.switchPending = false;
        }

        slot.sync.clear();
        return;
    }

    if (enabled)
    {
        // The units are about to take in audio, so they will need a reset the next time the slot
        // is off and silent.
        slot.unitsReset = false;
        slot.switchPending = false;
    }

    LiveEffectParameterRamp ramp;
    slot.parameterASmoother.setTargetValue (setting.parameterA.load (std::memory_order_relaxed));
    slot.parameterBSmoother.setTargetValue (setting.parameterB.load (std::memory_order_relaxed));
    // The start values must be read before skip, which moves the smoothers on by the whole
    // sub-block. The end of this ramp is the start of the next one, so the ramps join without a
    // step.
    ramp.aStart = slot.parameterASmoother.getCurrentValue();
    ramp.bStart = slot.parameterBSmoother.getCurrentValue();
    ramp.aEnd = slot.parameterASmoother.skip (length);
    ramp.bEnd = slot.parameterBSmoother.skip (length);
    ramp.numSamples = std::max (length, 1);

    // During a kind switch the target has to stay 0; an enabled slot would otherwise turn its
    // fade-out back up and the swap would not come.
    if (kind == slot.activeKind)
        slot.fade.setTargetValue (enabled ? 1.0f : 0.0f);

    // The units work in place on this copy, so the buffer still holds the slot's input for the
    // crossfade below.
    for (int c = 0; c < numChannels; ++c)
        wet.copyFrom (c, 0, buffer, c, start, length);

    // The grain ring also records while the slot fades toward GRAIN SCATTER, so the new
    // kind starts with audio to scatter.
    if (isKind (slot.activeKind, LiveEffectType::grainScatter) || isKind (kind, LiveEffectType::grainScatter))
        slot.units->grainScatter.capture (wet, length, numChannels);

    runUnit (slot, length, numChannels, ramp, position, enabled);

    float* const* output = buffer.getArrayOfWritePointers();
    const float* const* processed = wet.getArrayOfReadPointers();

    for (int n = 0; n < length; ++n)
    {
        // The unit also runs while a disabled slot fades, so this moves smoothly from its output
        // back to the slot's input. At f = 0.25 a quarter comes from the unit.
        const float f = slot.fade.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            output[c][start + n] = f * processed[c][n] + (1.0f - f) * output[c][start + n];
    }
}

void LiveEffectRack::runUnit (Slot& slot, int length, int numChannels, const LiveEffectParameterRamp& ramp,
                              const LiveEffectPositionInfo& position, bool enabled) noexcept
{
    auto& units = *slot.units;

    // The choice goes by the active kind, not the requested one, so the old effect is heard until
    // its fade ends. Without a default case, compilers can warn when a new enumerator is not
    // handled.
    switch (static_cast<LiveEffectType> (slot.activeKind))
    {
    case LiveEffectType::filter:
        units.filter.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::isolator:
        units.isolator.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::compressor:
        units.compressor.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::crusher:
        units.crusher.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::tranceGate:
        units.tranceGate.process (wet, length, numChannels, ramp, position, slot.sync, enabled);
        break;
    case LiveEffectType::phaser:
        units.phaser.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::ringMod:
        units.ringMod.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::stereoSpin:
        units.stereoSpin.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::none:
        break;
    case LiveEffectType::tapeStop:
        units.tapeStop.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::beatRepeat:
        units.beatRepeat.process (wet, length, numChannels, ramp, position, slot.sync, enabled);
        break;
    case LiveEffectType::grainScatter:
        units.grainScatter.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::vinylWarp:
        units.vinylWarp.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::dubDelay:
        units.dubDelay.process (wet, length, numChannels, ramp, position);
        break;
    case LiveEffectType::spaceFreeze:
        units.spaceFreeze.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::resonator:
        units.resonator.process (wet, length, numChannels, ramp);
        break;
    case LiveEffectType::pitchDive:
        units.pitchDive.process (wet, length, numChannels, ramp);
        break;
    }
}

//==============================================================================
LiveEffectPositionInfo liveEffectPositionFor (const BlockTiming& timing) noexcept
{
    LiveEffectPositionInfo position;
    // A tempo that is 0, negative or NaN becomes 120, so process advances the position with a
    // positive tempo.
    position.bpm = timing.bpm > 0.0 ? timing.bpm : 120.0;
    position.ppqPosition = timing.startTicks / static_cast<double> (sequencer::ticksPerQuarterNote);
    position.isPlaying = timing.playing;
    // Playing alone is not enough: with a tick step of 0, infinity or NaN the position counts as
    // standing still.
    position.isAdvancing = timing.playing && timing.ticksPerSample > 0.0 && std::isfinite (timing.ticksPerSample);
    return position;
}

//==============================================================================
void LiveEffectRack::resetOutputStage() noexcept
{
    dcBlockers = {};
}

void LiveEffectRack::applyOutputStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept
{
    const double rateForBlocker = std::max (outputSampleRate, 1.0);
    // At 48000 Hz, 20 / 48000 is about 0.000417 and r about 0.99958. The limits keep r between
    // 0.99 and 0.99999; it must stay below 1 for the blocker's memory to decay.
    const auto r = static_cast<float> (1.0 - std::clamp (20.0 / rateForBlocker, 0.00001, 0.01));

    for (int c = 0; c < std::min (numChannels, 2); ++c)
    {
        auto& blocker = dcBlockers[static_cast<std::size_t> (c)];
        float* samples = buffer.getWritePointer (c);

        for (int n = 0; n < numSamples; ++n)
        {
            float x = samples[n];

            // A NaN kept in previousOutput would return on every later sample through the
            // feedback, so the memory is cleared along with the sample.
            if (! std::isfinite (x))
            {
                x = 0.0f;
                blocker = {};
            }

            // A steady input of 0.5 gives 0.5 at first, then 0.5 x r, and shrinks towards 0, while
            // quick changes pass almost unaltered.
            const float y = x - blocker.previousInput + r * blocker.previousOutput;
            blocker.previousInput = x;
            blocker.previousOutput = y;

            const float magnitude = std::abs (y);
            if (magnitude > 0.98f)
            {
                const float over = magnitude - 0.98f;
                // The curve leaves 0.98 with a slope of 1, so it joins the straight part smoothly,
                // and it stays below 0.98 + 1/8 = 1.105. A magnitude of 1.48 has over = 0.5 and
                // comes out as 0.98 + 0.5 / 5 = 1.08. The blocker has stored y before this, so
                // limiting does not disturb its feedback.
                samples[n] = std::copysign (0.98f + over / (8.0f * over + 1.0f), y);
            }
            else
            {
                samples[n] = y;
            }
        }
    }
}

//==============================================================================
bool LiveEffectRack::isIdle() const noexcept
{
    for (std::size_t s = 0; s < slots.size(); ++s)
    {
        const auto& slot = slots[s];

        // A silent fade is not enough, because the units may still hold old state until
        // processSlot has reset them. The last test catches delay lines that were filled again
        // after an outside reset.
        if (settings[s].enabled.load (std::memory_order_relaxed) || slot.fade.isSmoothing() ||
            slot.fade.getCurrentValue() > silentFade || slot.switchPending || ! slot.unitsReset ||
            slot.units->holdsDelayAudio())
            return false;
    }

    return true;
}

LiveEffectType LiveEffectRack::getActiveKind (int slot) const noexcept
{
    // During a kind switch this is still the old kind, while getWorkingState already shows the
    // requested one.
    return isValidSlot (slot) ? static_cast<LiveEffectType> (slots[static_cast<std::size_t> (slot)].activeKind)
                              : LiveEffectType::none;
}

bool LiveEffectRack::isSwitchPending (int slot) const noexcept
{
    return isValidSlot (slot) && slots[static_cast<std::size_t> (slot)].switchPending;
}

bool LiveEffectRack::areUnitsReset (int slot) const noexcept
{
    // A slot number out of range counts as reset, since there is nothing to wait for.
    return ! isValidSlot (slot) || slots[static_cast<std::size_t> (slot)].unitsReset;
}

float LiveEffectRack::getFadeLevel (int slot) const noexcept
{
    return isValidSlot (slot) ? slots[static_cast<std::size_t> (slot)].fade.getCurrentValue() : 0.0f;
}

bool LiveEffectRack::isFading (int slot) const noexcept
{
    return isValidSlot (slot) && slots[static_cast<std::size_t> (slot)].fade.isSmoothing();
}

LiveEffectSlotSync LiveEffectRack::getSync (int slot) const noexcept
{
    return isValidSlot (slot) ? slots[static_cast<std::size_t> (slot)].sync : LiveEffectSlotSync{};
}

} // namespace qo::audio::live
