#pragma once

#include "domain/InsertEffectCatalogue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

/*
    The signal processor behind every internal insert effect. One unit can run
    any effect type; the insert runtime keeps 32 of them, one per global insert
    index, and tells each which type it serves and its five 0..1 parameters.

        unit.prepare (48000.0, 512, 2);        // message thread / device start: allocates
        unit.setType (InsertEffectType::delay);
        unit.setParameter (0, 0.5f);
        unit.process (buffer);                 // rendering thread, in place

    `prepare` and `ensureDelayBuffers` (when the buffers are missing) allocate;
    every other call is made on the rendering thread and never allocates, locks
    or throws. Parameters glide toward their targets with a 24 ms time constant
    applied once per block. A unit is used by one thread at a time.
*/
namespace qo::audio
{

class InternalEffectUnit
{
public:
    static constexpr int parameterCount = domain::insertEffectParameterSlots;
    using Parameters = std::array<float, parameterCount>;

    InternalEffectUnit();
    ~InternalEffectUnit();

    InternalEffectUnit (const InternalEffectUnit&) = delete;
    InternalEffectUnit& operator= (const InternalEffectUnit&) = delete;

    //==============================================================================
    /** Allocates: sizes the delay lines (2.5 s each), prepares every filter, the chorus,
        phaser and reverb, and resets the unit. Channels are clamped to 1..2.
    */
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Forgets all effect state: smoothing, delay lines, filter memories, envelopes. */
    void reset() noexcept;

    /** A different type is stored and resets the unit; the same type changes nothing. */
    void setType (domain::InsertEffectType newType) noexcept;
    domain::InsertEffectType getType() const noexcept { return effectType; }

    /** Index 0..4 (others ignored), value clamped to 0..1 (NaN reads as 0). A value
        approximately equal to the current target changes nothing.
    */
    void setParameter (int index, float value) noexcept;

    const Parameters& getTargetParameters() const noexcept { return targetParameters; }
    const Parameters& getCurrentParameters() const noexcept { return currentParameters; }

    /** True until the first block has run or while some parameter is still gliding
        (more than 0.0005 away from its target).
    */
    bool isSmoothingActive() const noexcept;

    /** For the delay types: makes both delay lines hold 2.5 s (a no-op once prepared). */
    void ensureDelayBuffers();

    /** Processes every channel and sample of the buffer in place. An unprepared unit
        passes the audio unchanged.
    */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Test hook: makes the vinyl noise reproducible. */
    void setRandomSeed (std::int64_t seed) noexcept { random.setSeed (seed); }

private:
    using Svf = juce::dsp::StateVariableTPTFilter<float>;
    using Biquad = juce::dsp::IIR::Filter<float>;
    using FilterPair = std::array<Svf, 2>;

    /** A delay line of 2.5 s. Its memory is left unwritten when it is sized: a slot not
        written since then reads as silence (`written` counts the slots from 0 on that were;
        a line always writes from slot 0 on after `prepare` and `reset`), so a unit that never
        delays never touches its lines' pages. A line's first round faults them in on the
        rendering thread. */
    struct EchoLine
    {
        std::unique_ptr<float[]> ring;
        int size = 0;
        int written = 0;
        int writePosition = 0;
        int filledCount = 0;
        double currentDelaySamples = -1.0;
        /** The tape delay's tone filter, or the vinyl crackle. */
        float filterState = 0.0f;
    };

    struct DynamicsSet
    {
        float thresholdDb = 0.0f;
        float ratio = 1.0f;
        float attackMs = 1.0f;
        float releaseMs = 1.0f;
        float makeupDb = 0.0f;
        bool started = false;
    };

    /** Last values handed to the chorus or phaser; NaN = not yet, so the first use sets all. */
    struct ModulationSettings
    {
        float rate = std::numeric_limits<float>::quiet_NaN();
        float depth = std::numeric_limits<float>::quiet_NaN();
        float centre = std::numeric_limits<float>::quiet_NaN();
        float feedback = std::numeric_limits<float>::quiet_NaN();
        float mix = std::numeric_limits<float>::quiet_NaN();
    };

    enum class FilterMode
    {
        none,
        lowPass,
        bandPass
    };

    void advanceSmoothing (int numSamples) noexcept;
    void setAllRecomputeFlags() noexcept;
    static int lineIndexFor (int channel) noexcept { return channel == 0 ? 0 : 1; }
    /** Equal within a millionth (relative above 1): a change smaller than that recomputes nothing. */
    static bool approximatelySame (float a, float b) noexcept;
    float limitBelowNyquist (float frequency) const noexcept;

    // Effect families, one source file each.
    void processReverb (juce::AudioBuffer<float>& buffer) noexcept;
    int targetDelaySamples (float time) const noexcept;
    void processDelay (juce::AudioBuffer<float>& buffer) noexcept;
    void processTapeDelay (juce::AudioBuffer<float>& buffer) noexcept;
    void processFilter (juce::AudioBuffer<float>& buffer, FilterMode mode) noexcept;
    void processHighPass (juce::AudioBuffer<float>& buffer) noexcept;
    void processEqualiser (juce::AudioBuffer<float>& buffer) noexcept;
    void processRingModulator (juce::AudioBuffer<float>& buffer) noexcept;
    void processCompressor (juce::AudioBuffer<float>& buffer) noexcept;
    void processLimiter (juce::AudioBuffer<float>& buffer) noexcept;
    void followDynamicsTargets (DynamicsSet& set, const DynamicsSet& targets, int numSamples) const noexcept;
    void runCompressor (juce::AudioBuffer<float>& buffer, const DynamicsSet& set,
                        std::array<float, 2>& envelopes) const noexcept;
    void processDrumCompressor (juce::AudioBuffer<float>& buffer) noexcept;
    void processFlanger (juce::AudioBuffer<float>& buffer) noexcept;
    void processPhaser (juce::AudioBuffer<float>& buffer) noexcept;
    void processVinyl (juce::AudioBuffer<float>& buffer) noexcept;
    void applyChorus (const ModulationSettings& settings) noexcept;
    void applyPhaser (const ModulationSettings& settings) noexcept;
    template <typename Processor>
    void runStereoProcessor (Processor& processor, juce::AudioBuffer<float>& buffer) noexcept;

    double sampleRate = 1.0;
    int maxBlockSize = 1;
    int channels = 1;
    bool prepared = false;

    domain::InsertEffectType effectType = domain::InsertEffectType::delay;
    Parameters currentParameters{};
    Parameters targetParameters{};
    bool smoothingStarted = false;

    std::array<EchoLine, 2> echoLines;

    FilterPair lowPassA, bandPass, highPassA, lowPassB, highPassB, lowPassC;
    std::array<Biquad, 2> eqLowFilters, eqMidFilters, eqHighFilters;
    juce::dsp::Chorus<float> chorus;
    juce::dsp::Phaser<float> phaser;
    juce::Reverb reverb;
    /** The second channel the chorus and phaser (prepared for stereo) need for a mono buffer. */
    std::vector<float> monoScratch;

    DynamicsSet compressorSet, limiterSet, drumSet;
    std::array<float, 2> compressorEnvelopes{1.0f, 1.0f};
    std::array<float, 2> limiterEnvelopes{1.0f, 1.0f};
    float drumDetector = 0.0f;
    float drumGain = 1.0f;

    double ringPhase = 0.0;
    double flutterPhase = 0.0;

    // Last-applied values, so coefficients are only recomputed when something moved.
    FilterMode filterGlideMode = FilterMode::none;
    float filterGlideCutoff = -1.0f;
    float filterGlideQ = -1.0f;
    FilterMode filterAppliedMode = FilterMode::none;
    float filterAppliedCutoff = -1.0f;
    float filterAppliedQ = -1.0f;
    float filterAppliedBody = -1.0f;
    float filterAppliedDrive = -1.0f;
    float highPassAppliedCutoff = -1.0f;
    float highPassAppliedQ = -1.0f;
    float vinylAppliedRumble = -1.0f;
    float vinylAppliedTone = -1.0f;
    float eqAppliedGainDb = 1000.0f;
    domain::InsertEffectType eqAppliedType = domain::InsertEffectType::delay;
    ModulationSettings chorusApplied, phaserApplied;

    bool recomputeFilters = true;
    bool recomputeHighPass = true;
    bool recomputeVinyl = true;
    bool recomputeReverb = true;
    bool recomputeEqualiser = true;

    juce::Random random;
};

} // namespace qo::audio
