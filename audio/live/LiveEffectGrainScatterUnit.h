#pragma once

#include "audio/live/LiveEffectTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/*
    GRAIN SCATTER, a live effect kind: up to 16 overlapping Hann-windowed
    grains replayed from the last 1.2 seconds of the slot's signal. Grains are
    15 x 23.333334^A ms long (15..350 ms) and start every half grain; SCATTER
    (B) moves their start points back in time at random, plays some of them
    backwards and lowers some in level. With B = 0 every grain replays the
    grain length just before the moment the unit started.

    Each rack slot owns one. The rack feeds the capture ring with `capture`
    before it runs the unit (also while the slot is still fading out of another
    kind toward this one). `prepare` sizes the ring (allocates; device
    preparation only) and clears it; `reset` restarts the unit (the rack's slot
    reset); `clear` also silences the ring (the rack's full reset). `capture`
    and `process` run on the rack's rendering thread and never allocate.

    The random generator is a 32-bit xorshift seeded at construction (0x12345678
    unless a seed is given) and never reseeded by a reset, so a render that
    starts from the same seed is reproducible.
*/
namespace qo::audio::live
{

class GrainScatterUnit
{
public:
    static constexpr int maximumGrains = 16;
    static constexpr std::uint32_t defaultSeed = 0x12345678u;

    struct Grain
    {
        bool active = false;
        double position = 0.0; // capture-counter position of the next read
        double step = 1.0;     // +1 forwards, -1 backwards
        int length = 1;
        int age = 0;
        float amplitude = 1.0f;
    };

    /** A seed of 0 (which would make every draw 0) is replaced by the default seed. */
    explicit GrainScatterUnit (std::uint32_t seed = defaultSeed) noexcept;

    void prepare (double sampleRate);
    void reset() noexcept;
    void clear() noexcept;

    /** Rendering thread: appends the first min(numChannels, 2) channels of `source`'s
        first numSamples samples to the capture ring.
    */
    void capture (const juce::AudioBuffer<float>& source, int numSamples, int numChannels) noexcept;

    /** Rendering thread: one sub-block of the first min(numChannels, 2) channels of `wet`. */
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    /** Grain length in samples for a smoothed SIZE value, before the ring's limits. */
    int grainLengthFor (float size) const noexcept;

    int getRingLength() const noexcept { return length; }
    int getMinimumGrainLength() const noexcept { return minimumGrain; }
    int getMaximumGrainLength() const noexcept { return maximumGrain; }
    std::int64_t getCaptureCounter() const noexcept { return captureCounter; }
    std::int64_t getReferenceCounter() const noexcept { return referenceCounter; }
    const Grain& getGrain (int index) const noexcept
    {
        return grains[(size_t)std::clamp (index, 0, maximumGrains - 1)];
    }
    int getSpawnCountdown() const noexcept { return spawnCountdown; }

private:
    void spawnGrain() noexcept;
    float nextRandom() noexcept;
    float readRing (int channel, double position) const noexcept;

    juce::AudioBuffer<float> ring;
    double sampleRate = 44100.0;
    int length = 0;
    int minimumGrain = 8;
    int maximumGrain = 9;
    float wetStep = 1.0f;
    float smoothing = 1.0f;

    std::array<Grain, maximumGrains> grains{};
    std::int64_t captureCounter = 0;
    std::int64_t referenceCounter = 0;
    int fillCount = 0;
    bool ready = false;
    int spawnCountdown = 0;
    float sizeTarget = 0.0f;
    float scatterTarget = 0.0f;
    float sizeSmoothed = 0.0f;
    float scatterSmoothed = 0.0f;
    float wetGain = 0.0f;
    bool running = false;
    std::uint32_t randomState = defaultSeed;
};

} // namespace qo::audio::live
