#pragma once

#include "audio/live/LiveEffectTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

/*
    TAPE STOP, a live effect kind: the signal runs through a 4-second tape loop
    whose read head falls behind the write head as the tape slows, so the
    output glides down in speed and pitch toward a final speed of
    0.85 - 0.83 B with a time constant of 0.06 + 2.44 A seconds. Once the read
    head is about 4 s behind it stops falling back and the output plays at
    normal speed again, 4 s late.

    Each rack slot owns one. `prepare` sizes the tape (allocates; device
    preparation only) and clears it; `reset` restarts the unit (the rack's slot
    reset: positions, counts and speed, not the tape's contents); `clear` also
    silences the tape (the rack's full reset). `process` runs on the rack's
    rendering thread, in place over the slot's wet buffer, and never allocates.
*/
namespace qo::audio::live
{

class TapeStopUnit
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void clear() noexcept;

    /** Rendering thread: one sub-block of the first min(numChannels, 2) channels of `wet`. */
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                  const LiveEffectParameterRamp& ramp) noexcept;

    /** The final speed for parameter B: 0.85 - 0.83 B. */
    static float finalSpeedFor (float b) noexcept;

    int getTapeLength() const noexcept { return length; }
    float getSpeed() const noexcept { return speed; }
    float getTargetSpeed() const noexcept { return targetSpeed; }
    float getSpeedCoefficient() const noexcept { return speedCoefficient; }
    double getLag() const noexcept { return lag; }

private:
    juce::AudioBuffer<float> tape;
    double sampleRate = 44100.0;
    int length = 0;
    int writePosition = 0;
    int fillCount = 0;
    double lag = 0.0;
    float speed = 1.0f;
    float targetSpeed = 1.0f;
    float speedCoefficient = 0.0f;
    bool running = false;
};

} // namespace qo::audio::live
