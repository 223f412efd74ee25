#pragma once

#include "audio/engine/BlockTiming.h"
#include "audio/live/LiveEffectTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

/*
    The performance effect section: eight slots in series (slot 0 first), each
    running one live effect kind over the signal the slots before it produced,
    then a wet/dry mix against the rack's input and an output stage (DC blocker
    and soft clip).

        rack.prepare (48000.0, 512, 2);                   // device preparation: allocates
        rack.setSlotType (1, LiveEffectType::filter);     // any thread, never blocks
        rack.setSlotParameters (1, 0.3f, 0.6f);
        rack.setSlotEnabled (1, true);
        if (! rack.isIdle())
            rack.process (buffer, numSamples, numChannels, position);  // rendering thread

    No slot switches hard: enabling, disabling and kind changes fade the slot's
    contribution over 12 ms, and a new kind starts only after the old one has
    faded out (and the slot's units were reset). Parameters and the mix glide
    over 20 ms. A block is processed in sub-blocks of at most the prepared
    block size; changes are picked up at sub-block starts.

    Threads: the setters store single atomic values and may be called from any
    thread while the rack renders; they carry no consistency between the values
    of one slot, which the fades and smoothers make inaudible. `prepare` is the
    only operation that allocates (every slot keeps every unit, about 35 MB in
    all, so a kind change never allocates) and runs when no block renders.
    `process`, `reset`, `resetSlot`, `resetControls`, `isIdle` and the status
    getters run on the thread that renders, or while nothing renders.
*/
namespace qo::audio::live
{

class LiveEffectRack
{
public:
    /** Every slot's random units (GRAIN SCATTER) start from `randomSeed`, so renders
        that start from the same seed are reproducible.
    */
    explicit LiveEffectRack (std::uint32_t randomSeed = defaultRandomSeed);
    ~LiveEffectRack();

    static constexpr std::uint32_t defaultRandomSeed = 0x12345678u;

    LiveEffectRack (const LiveEffectRack&) = delete;
    LiveEffectRack& operator= (const LiveEffectRack&) = delete;

    //==============================================================================
    /** Allocates. Rate (44100 when not above 0), block size (at least 1) and channels
        (1..2) for the coming blocks; sizes every buffer and delay line, puts the
        smoothers at rest (parameters 0.5, fades 0, the mix at its setting), makes
        slot s hold kind s + 1 with parameters 0.5 (enabled flags stay), then resets.
        With `slotsInUse` (bit s for slot s), the units of the other slots get no buffers:
        those slots process as disabled whatever their flag says. An offline render whose
        rack is set once, before it renders, prepares only the slots it enables.
    */
    void prepare (double sampleRate, int blockSize, int channels, std::uint32_t slotsInUse = allSlots);

    static constexpr std::uint32_t allSlots = (1u << liveEffectSlotCount) - 1u;

    /** Every unit of every slot and the output stage back to their initial state,
        delay lines and capture buffers cleared.
    */
    void reset() noexcept;

    /** The units of one slot back to their initial state and its sync record cleared
        (buffer contents stay; the units never read audio from before a reset). The
        slot's fade and status are the processing's business. Slots outside 0..7: nothing.
    */
    void resetSlot (int slot) noexcept;

    /** Disables every slot and puts both parameters at 0.5; kinds, smoothers and
        unit states stay (device stop, the live page's reset).
    */
    void resetControls() noexcept;

    //==============================================================================
    /** Any thread. Slots outside 0..7 are ignored; kinds outside 0..16 become none. */
    void setSlotType (int slot, LiveEffectType type) noexcept;

    /** Any thread. Each value clamped to 0..1 (a value that is not a number reads as 0). */
    void setSlotParameters (int slot, float a, float b) noexcept;

    /** Any thread. */
    void setSlotEnabled (int slot, bool enabled) noexcept;

    /** Any thread. Share of the processed signal, clamped to 0..1 (not a number reads as 0). */
    void setMix (float mix) noexcept;

    /** The working settings the rack renders with (after `prepare`, kinds s + 1). */
    LiveEffectRackState getWorkingState() const noexcept;

    //==============================================================================
    /** Rendering thread. Processes samples 0..numSamples of the buffer in place on
        min(buffer channels, numChannels, prepared channels, 2) channels. Nothing
        happens for no samples or no channels, or before the first `prepare`.
        `position` describes the block's first sample.
    */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                  const LiveEffectPositionInfo& position) noexcept;

    /** True when every slot is disabled, faded out, not switching, has its units reset
        and holds no echo or freeze tail: processing would leave the signal as it is
        (apart from the output stage), so the caller may skip the rack.
    */
    bool isIdle() const noexcept;

    //==============================================================================
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    int getChannels() const noexcept { return channels; }

    /** Slot status, for the rendering thread and tests; slots outside 0..7 read as idle. */
    LiveEffectType getActiveKind (int slot) const noexcept;
    bool isSwitchPending (int slot) const noexcept;
    bool areUnitsReset (int slot) const noexcept;
    float getFadeLevel (int slot) const noexcept;
    bool isFading (int slot) const noexcept;
    LiveEffectSlotSync getSync (int slot) const noexcept;

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct SlotSettings
    {
        std::atomic<std::int32_t> type{0};
        std::atomic<float> parameterA{0.0f};
        std::atomic<float> parameterB{0.0f};
        std::atomic<bool> enabled{false};
    };

    struct SlotUnits; // every unit of every kind, defined with the dispatch

    struct Slot
    {
        int activeKind = 0;
        Smoother parameterASmoother;
        Smoother parameterBSmoother;
        Smoother fade;
        bool switchPending = false;
        bool unitsReset = true;
        /** False while the units have no buffers: the slot then stays disabled. */
        bool unitsPrepared = false;
        LiveEffectSlotSync sync;
        std::unique_ptr<SlotUnits> units;
    };

    struct DcBlocker
    {
        float previousInput = 0.0f;
        float previousOutput = 0.0f;
    };

    void processSubBlock (juce::AudioBuffer<float>& buffer, int start, int length, int numChannels,
                          const LiveEffectPositionInfo& position) noexcept;
    void processSlot (int slotIndex, juce::AudioBuffer<float>& buffer, int start, int length, int numChannels,
                      const LiveEffectPositionInfo& position) noexcept;
    void runUnit (Slot& slot, int length, int numChannels, const LiveEffectParameterRamp& ramp,
                  const LiveEffectPositionInfo& position, bool enabled) noexcept;
    void applyOutputStage (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept;
    void resetOutputStage() noexcept;
    static bool isValidSlot (int slot) noexcept { return slot >= 0 && slot < liveEffectSlotCount; }

    double sampleRate = 44100.0;
    int blockSize = 512;
    int channels = 2;
    bool prepared = false;

    std::array<SlotSettings, liveEffectSlotCount> settings;
    std::atomic<float> mix{1.0f};

    std::array<Slot, liveEffectSlotCount> slots;
    Smoother mixSmoother;

    juce::AudioBuffer<float> dry;
    juce::AudioBuffer<float> wet;

    double outputSampleRate = 44100.0;
    std::array<DcBlocker, 2> dcBlockers{};
};

/** The rack's view of a rendered block's timing: its tempo (120 when not above 0), its
    start in quarter notes (startTicks / 96), and whether the transport plays and moves
    forward at a positive, finite rate.
*/
LiveEffectPositionInfo liveEffectPositionFor (const BlockTiming& timing) noexcept;

} // namespace qo::audio::live
