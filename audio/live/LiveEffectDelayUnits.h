#pragma once

#include "audio/live/LiveEffectTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/*
    The live effect kinds built on short delay lines: VINYL WARP (a wobbling
    delay), DUB DELAY (a saturating echo, tempo-synced while the song plays),
    SPACE FREEZE (a two-tap feedback space), RESONATOR (a tuned comb) and
    PITCH DIVE (a two-tap pitch shifter).

    Each rack slot owns one of each. `prepare` sizes a unit's line for a sample
    rate (allocates; device preparation only) and clears it; `reset` restarts
    the unit (the rack's slot reset: positions, counts, phases and smoothers,
    not the line's contents, which are never read before they are written
    again); `clear` also silences the line (the rack's full reset). `process`
    runs on the rack's rendering thread once per sub-block, in place over the
    first min(numChannels, 2) channels of the slot's wet buffer, and never
    allocates.
*/
namespace qo::audio::live
{

/** A two-channel ring with a write position, a fill count and interpolated taps. */
class LiveEffectDelayRing
{
public:
    /** Allocates `length` samples per channel (only when the length changes) and clears. */
    void allocate (int length);
    void clearSamples() noexcept;
    void restart() noexcept;

    int getLength() const noexcept { return length; }
    int getWritePosition() const noexcept { return writePosition; }
    int getFillCount() const noexcept { return fillCount; }

    void write (int channel, float value) noexcept { samples.setSample (channel, writePosition, value); }
    void countWrite() noexcept { fillCount = std::min (fillCount + 1, length); }
    void advance() noexcept
    {
        if (++writePosition == length)
            writePosition = 0;
    }

    /** The sample at real position p, wrapped into 0..length, interpolated linearly. */
    float tap (int channel, double position) const noexcept;

    /** The sample at integer index i, wrapped into 0..length. */
    float at (int channel, int index) const noexcept;

private:
    juce::AudioBuffer<float> samples;
    int length = 0;
    int writePosition = 0;
    int fillCount = 0;
};

using LiveEffectSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** VINYL WARP: a delay of 2 ms plus up to 2 x 25 B ms, wobbling at 0.1 x 120^A Hz. */
class VinylWarpUnit
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void clear() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    int getLineLength() const noexcept { return ring.getLength(); }
    double getLag() const noexcept { return lag; }

private:
    LiveEffectDelayRing ring;
    double sampleRate = 44100.0;
    double phase = 0.0;
    double lag = 0.0;
    LiveEffectSmoother rate;
    LiveEffectSmoother depth;
    LiveEffectSmoother wetLevel;
    bool running = false;
};

/** DUB DELAY: echoes of {1/8, 1/4, 1/2, 1, 2} quarter notes while the song plays (the
    time changes only on its grid lines), else 0.035 + 1.165 A s; feedback 0.88 B
    through tanh saturation.
*/
class DubDelayUnit
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void clear() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels, const LiveEffectParameterRamp& ramp,
                  const LiveEffectPositionInfo& position) noexcept;

    /** Delay time in quarter notes for parameter A while the song plays. */
    static double syncedBeatsFor (float a) noexcept;

    /** Whether the line holds audio written since the last reset (the rack's idle test). */
    bool holdsAudio() const noexcept { return ring.getFillCount() > 0; }

    int getLineLength() const noexcept { return ring.getLength(); }
    float getTimeSeconds() const noexcept { return time.getCurrentValue(); }
    float getTimeTargetSeconds() const noexcept { return time.getTargetValue(); }
    float getPendingSyncedSeconds() const noexcept { return pendingSyncedTime; }
    float getFeedbackTarget() const noexcept { return feedback.getTargetValue(); }

private:
    LiveEffectDelayRing ring;
    double sampleRate = 44100.0;
    LiveEffectSmoother time;
    LiveEffectSmoother feedback;
    float pendingSyncedTime = 0.25f;
};

/** SPACE FREEZE: two taps at d and 0.618 d (d = 0.05 + 1.15 A s) fed back through a
    damping filter by 0.55 + 0.415 B.
*/
class SpaceFreezeUnit
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void clear() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    bool holdsAudio() const noexcept { return ring.getFillCount() > 0; }

    int getLineLength() const noexcept { return ring.getLength(); }
    float getFeedbackTarget() const noexcept { return feedback.getTargetValue(); }
    float getSizeTargetSeconds() const noexcept { return size.getTargetValue(); }

private:
    LiveEffectDelayRing ring;
    double sampleRate = 44100.0;
    LiveEffectSmoother size;
    LiveEffectSmoother feedback;
    std::array<float, 2> damping{};
};

/** RESONATOR: a saturating comb tuned to 65.406 x 64.0004^A Hz (two taps, channels
    detuned by -0.3 % and +0.3 %), DECAY (B) setting the feedback up to 0.935.
*/
class ResonatorUnit
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void clear() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    static float pitchFor (float a) noexcept;
    static float feedbackFor (float a, float b) noexcept;

    int getLineLength() const noexcept { return ring.getLength(); }
    float getFrequency() const noexcept { return frequency.getCurrentValue(); }
    float getFeedback() const noexcept { return feedback.getCurrentValue(); }

private:
    LiveEffectDelayRing ring;
    double sampleRate = 44100.0;
    LiveEffectSmoother frequency;
    LiveEffectSmoother feedback;
    LiveEffectSmoother wetLevel;
    std::array<float, 2> damping{};
};

/** PITCH DIVE: two crossfaded read taps moving at 2 - r samples per sample, r =
    2^((24 A - 12) / 12), reached over a glide of 8 + 592 B ms. A = 0.5 is a pure
    delay of 1.5 windows (55 ms each); A = 1 stands the taps still.
*/
class PitchDiveUnit
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void clear() noexcept;
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    static float ratioFor (float a) noexcept;

    int getLineLength() const noexcept { return ring.getLength(); }
    double getWindowLength() const noexcept;
    float getRatio() const noexcept { return ratio.getCurrentValue(); }

private:
    LiveEffectDelayRing ring;
    double sampleRate = 44100.0;
    double phase = 0.0;
    LiveEffectSmoother ratio;
    LiveEffectSmoother wetLevel;
};

} // namespace qo::audio::live
