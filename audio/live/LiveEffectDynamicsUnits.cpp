/*
 * Works on a slot's wet buffer in place with three sample loops: a compressor following each
 * channel's level, a crusher that quantises and holds samples, and a gate chopping the signal in
 * time with a beat position. Parameters arrive as a ramp with a start and an end; the compressor
 * and crusher map both ends to their own units once per call and interpolate per sample.
 * Envelopes, held samples, countdowns, gate phase and gate gain carry over between calls, so sound
 * stays continuous across blocks. The gate also shares its armed, running and stopping flags with
 * the caller through the slot's sync object.
 */
#include "audio/live/LiveEffectDynamicsUnits.h"
#include "audio/live/LiveEffectUnitMath.h"

#include <algorithm>
#include <cmath>

namespace qo::audio::live
{

//==============================================================================
void CompressorUnit::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
}

void CompressorUnit::reset() noexcept
{
    envelopes.fill (0.0f);
}

// One-pole coefficient: the share of the old value kept per sample for this time constant. The
// floor of one sample keeps the exponent at -1 or above, so very short times still give a finite
// result. At 1000 Hz, 10 ms is 10 samples and gives exp(-0.1), about 0.905.
float CompressorUnit::coefficientFor (double milliseconds) const noexcept
{
    return static_cast<float> (std::exp (-1.0 / std::max (milliseconds * 0.001 * sampleRate, 1.0)));
}

void CompressorUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                              const LiveEffectParameterRamp& ramp) noexcept
{
    const int channels = processedChannels (wet, numChannels);
    const int n = std::min (numSamples, wet.getNumSamples());

    const float thresholdStart = 0.5f - 0.48f * ramp.aStart;
    const float thresholdEnd = 0.5f - 0.48f * ramp.aEnd;
    const float ratioStart = 4.0f + 26.0f * ramp.aStart;
    const float ratioEnd = 4.0f + 26.0f * ramp.aEnd;
    const float makeUpStart = 1.0f + 4.0f * ramp.aStart;
    const float makeUpEnd = 1.0f + 4.0f * ramp.aEnd;
    // The exponentials are evaluated at the ramp ends, and the loop interpolates the coefficients
    // themselves, which spares two exp calls per sample.
    const float attackStart = coefficientFor (35.0 - 34.5 * ramp.bStart);
    const float attackEnd = coefficientFor (35.0 - 34.5 * ramp.bEnd);
    const float releaseStart = coefficientFor (450.0 - 420.0 * ramp.bStart);
    const float releaseEnd = coefficientFor (450.0 - 420.0 * ramp.bEnd);

    for (int c = 0; c < channels; ++c)
    {
        float* samples = wet.getWritePointer (c);
        float& envelope = envelopes[static_cast<std::size_t> (c)];

        for (int j = 0; j < n; ++j)
        {
            const float x = samples[j];
            const float level = std::abs (x);
            const float threshold = ramp.interpolate (thresholdStart, thresholdEnd, j);
            const float ratio = ramp.interpolate (ratioStart, ratioEnd, j);
            const float makeUp = ramp.interpolate (makeUpStart, makeUpEnd, j);
            // A level above the envelope uses the attack coefficient, anything else the release.
            const float k = level > envelope ? ramp.interpolate (attackStart, attackEnd, j)
                                             : ramp.interpolate (releaseStart, releaseEnd, j);

            envelope = (1.0f - k) * level + k * envelope;

            // Gain is 1 at the threshold, so compression sets in without a jump. With A = 0
            // (threshold 0.5, ratio 4) an envelope of 1.0 gives 0.5^0.75, about 0.59.
            const float gain = (envelope > threshold && envelope > 0.000001f)
                                   ? std::pow (threshold / envelope, 1.0f - 1.0f / ratio)
                                   : 1.0f;
            samples[j] = std::clamp (gain * x * makeUp, -1.5f, 1.5f);
        }
    }
}

//==============================================================================
void CrusherUnit::reset() noexcept
{
    held.fill (0.0f);
    // A zero countdown makes the next call take a fresh sample at once.
    countdown.fill (0);
}

// A = 0 gives 32768 levels, A = 1 gives 2.
float CrusherUnit::levelsFor (float a) noexcept
{
    return std::max (std::pow (2.0f, 16.0f - 14.0f * a) / 2.0f, 1.0f);
}

void CrusherUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                           const LiveEffectParameterRamp& ramp) noexcept
{
    const int channels = processedChannels (wet, numChannels);
    const int n = std::min (numSamples, wet.getNumSamples());
    const float levelsStart = levelsFor (ramp.aStart);
    const float levelsEnd = levelsFor (ramp.aEnd);
    const float holdStart = 1.0f + 31.0f * ramp.bStart;
    const float holdEnd = 1.0f + 31.0f * ramp.bEnd;

    for (int c = 0; c < channels; ++c)
    {
        float* samples = wet.getWritePointer (c);
        float& value = held[static_cast<std::size_t> (c)];
        int& remaining = countdown[static_cast<std::size_t> (c)];

        for (int j = 0; j < n; ++j)
        {
            const float levels = ramp.interpolate (levelsStart, levelsEnd, j);
            const int hold = std::clamp (static_cast<int> (ramp.interpolate (holdStart, holdEnd, j)), 1, 64);

            if (remaining <= 0)
            {
                // With 2 levels the steps are 0.5 apart: 0.3 becomes round(0.6) / 2 = 0.5.
                value = std::round (levels * samples[j]) / levels;
                // The hold length is latched here, so a moving B takes effect from the next
                // captured sample.
                remaining = hold;
            }

            samples[j] = value;
            --remaining;
        }
    }
}

//==============================================================================
void TranceGateUnit::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
}

void TranceGateUnit::reset() noexcept
{
    freePhase = 0.0;
    gain = 0.0f;
}

double TranceGateUnit::periodFor (float a) noexcept
{
    static constexpr double periods[] = {1.0, 0.5, 0.25, 0.125};
    // A = 0.5 selects index 2, a period of 0.25; A = 1 would give index 4, which the clamp brings
    // back to 3.
    const int index = std::clamp (static_cast<int> (std::floor (4.0f * a)), 0, 3);
    return periods[index];
}

void TranceGateUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                              const LiveEffectParameterRamp& ramp, const LiveEffectPositionInfo& position,
                              LiveEffectSlotSync& sync, bool enabled) noexcept
{
    const int channels = processedChannels (wet, numChannels);
    const int n = std::min (numSamples, wet.getNumSamples());
    const double bpm = position.bpm > 0.0 ? position.bpm : 120.0;
    const double beatsPerSample = liveEffectBeatsPerSample (bpm, sampleRate);
    const double period = periodFor (ramp.a());
    const double openShare = 0.12 + 0.74 * static_cast<double> (ramp.b());
    // Smoothing step for a 6 ms time constant, which rounds the gate's edges to avoid clicks.
    const float k = static_cast<float> (1.0 - std::exp (-1.0 / std::max (0.006 * sampleRate, 1.0)));

    if (enabled)
    {
        if (! sync.armed)
        {
            sync.armed = true;
            sync.stopping = false;
            // A free-running gate starts at once; one following the song waits for its grid.
            sync.running = ! position.isAdvancing;
        }
    }
    else
    {
        // A gate still waiting for the grid disarms at once; a running one stays armed while it
        // fades out.
        if (! sync.running)
            sync.armed = false;
        sync.stopping = sync.running;
    }

    double phase = position.isAdvancing ? position.ppqPosition : freePhase;

    for (int j = 0; j < n; ++j)
    {
        if (position.isAdvancing && sync.armed && ! sync.running && position.isPlaying &&
            crossesBeatGrid (position.ppqPosition, j, beatsPerSample, period))
        {
            sync.running = true;
            sync.stopping = false;
        }

        // Taking the fraction with floor keeps it in 0..1 for negative positions too. Phase 1.3 at
        // period 0.25 is 5.2 cycles, so the gate is open if the open share exceeds 0.2.
        const double cycles = phase / period;
        const bool open = sync.running && (position.isPlaying || ! position.isAdvancing) && ! sync.stopping &&
                          (cycles - std::floor (cycles)) < openShare;

        gain += ((open ? 1.0f : 0.0f) - gain) * k;

        // One gain serves both channels, so it must advance once per sample, outside this loop.
        for (int c = 0; c < channels; ++c)
            wet.getWritePointer (c)[j] *= gain;

        phase += beatsPerSample;
    }

    // Stored in song-following mode as well, so a free run after the transport stops advancing
    // picks up from the last position.
    freePhase = phase;

    // Running ends after the fade has practically reached silence; from full gain that takes about
    // 9.2 time constants, or 55 ms.
    if (sync.stopping && gain <= 0.0001f)
    {
        sync.stopping = false;
        sync.running = false;
    }
}

} // namespace qo::audio::live
