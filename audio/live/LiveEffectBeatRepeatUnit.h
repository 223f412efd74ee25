#pragma once

#include "audio/live/LiveEffectTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/*
    BEAT REPEAT, a live effect kind: captures one slice of the signal and loops
    it. The slice is {2, 1, 1/2, 1/4, 1/8} quarter notes for A below 0.2, 0.4,
    0.6, 0.8, else; B blends the loop in. Switched on while the song plays, the
    unit waits for the next slice line of the song grid before it captures;
    switched on while stopped it captures at once. Switched off while the song
    plays, a sounding loop holds until the next slice line and then fades out.

    Each rack slot owns one. `prepare` sizes the 4-second capture (allocates;
    device preparation only) and clears it; `reset` restarts the unit (the
    rack's slot reset: positions, counts, flags and gains, not the capture's
    contents); `clear` also silences the capture (the rack's full reset).
    `process` runs on the rack's rendering thread once per sub-block, with the
    slot's enabled flag and start/stop record, in place over the slot's wet
    buffer, and never allocates.
*/
namespace qo::audio::live
{

class BeatRepeatUnit
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void clear() noexcept;

    /** Rendering thread: applies the parameters and the enable state, then processes one
        sub-block of the first min(numChannels, 2) channels of `wet`.
    */
    void process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels, const LiveEffectParameterRamp& ramp,
                  const LiveEffectPositionInfo& position, LiveEffectSlotSync& sync, bool enabled) noexcept;

    /** Slice length in quarter notes for parameter A. */
    static double sliceBeatsFor (float a) noexcept;

    int getCaptureLength() const noexcept { return length; }
    int getMinimumSliceLength() const noexcept { return minimumSlice; }
    int getTargetLength() const noexcept { return targetLength; }
    int getRepeatLength() const noexcept { return repeatLength; }
    bool isWaiting() const noexcept { return waiting; }
    bool isCapturing() const noexcept { return capturing; }
    float getWetGain() const noexcept { return wetGain; }

private:
    void configure (const LiveEffectParameterRamp& ramp, const LiveEffectPositionInfo& position,
                    LiveEffectSlotSync& sync, bool enabled) noexcept;
    void render (juce::AudioBuffer<float>& wet, int numSamples, int numChannels, LiveEffectSlotSync& sync) noexcept;
    int clampedSliceLength (int samples) const noexcept;

    juce::AudioBuffer<float> capture;
    double sampleRate = 44100.0;
    int length = 0;
    int minimumSlice = 64;
    float mixCoefficient = 1.0f;
    float gainStep = 1.0f;

    int repeatLength = 64;
    int targetLength = 64;
    int writePos = 0;
    int playPos = 0;
    int captured = 0;
    bool waiting = false;
    bool capturing = false;
    bool triggered = false;

    double bpm = 120.0;
    double ppqPosition = 0.0;
    double beatsPerSample = 0.0;
    double sliceBeats = 0.5;
    bool isPlaying = false;
    bool isAdvancing = false;

    bool hold = false;
    float mixSmoothed = 0.0f;
    float mixTarget = 0.0f;
    float wetGain = 0.0f;
    bool active = false;
    bool wasActive = false;
};

} // namespace qo::audio::live
