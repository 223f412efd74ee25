#pragma once

#include "domain/ThreadContract.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

/*
    The tiny synthesiser behind the count-in and the metronome: four voices of
    decaying sine clicks. `triggerClick` starts a click a number of samples
    into the current block; `render` adds every sounding click to all channels
    of the output, after the master and the live effects, so clicks bypass
    every effect. A click longer than a block continues in the next `render`
    with its phase and decay intact.

    Threads: `triggerClick`, `render`, `clear` and `applyPendingClear` belong to
    the rendering side (device thread or render-ahead worker, one at a time) and
    never allocate, lock or wait. `requestClear` is the message thread's way to
    silence the voices (a click switch turned off): it only raises a flag, which
    `render` consumes before it touches a voice, so the message thread never
    writes a voice that a block may be rendering.
*/
namespace qo::audio
{

/** One click. Rendering side only. */
struct ClickVoice
{
    bool active = false;
    /** Samples to wait before sounding, counted from the start of the block in which it was triggered. */
    std::int32_t startDelaySamples = 0;
    /** Samples already rendered. */
    std::int32_t position = 0;
    std::int32_t lengthSamples = 0;
    /** Radians. */
    double phase = 0.0;
    /** Radians per sample. */
    double phaseIncrement = 0.0;
    float amplitude = 0.0f;
};

class ClickVoiceBank
{
public:
    static constexpr int voiceCount = 4;
    /** Scale from a click level (0..1) to its peak amplitude. */
    static constexpr float amplitudePerLevel = 0.34f;

    ClickVoiceBank() = default;

    ClickVoiceBank (const ClickVoiceBank&) = delete;
    ClickVoiceBank& operator= (const ClickVoiceBank&) = delete;

    //==============================================================================
    /** Rendering side. Starts a click of `level` (clamped to 0..1), `frequencyHz` and
        `durationSeconds` that sounds `offsetSamples` into the current block (negative
        offsets give 0). Nothing happens when the sample rate is not positive or the
        level is not above 0. A free voice is taken first; with all four sounding,
        the one closest to its end is replaced (the first one on ties).
    */
    void triggerClick (float level, float frequencyHz, float durationSeconds, int offsetSamples,
                       double sampleRate) noexcept;

    /** Rendering side, once per block. Honours a pending `requestClear` first, then
        adds `numSamples` samples of every sounding click into every channel of
        `output` from `startSample` (a negative start counts as 0; the span stops at
        the end of the buffer). Voices that end are freed.
    */
    void render (juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept;

    using Voices = std::array<ClickVoice, voiceCount>;

    /** Rendering side: the voices as they stand, kept so that a stretch rendered ahead and
        never heard can be rendered again from where it began. */
    const Voices& getVoices() const noexcept { return voices; }
    /** Rendering side: puts back voices kept by `getVoices`. */
    void restoreVoices (const Voices& saved) noexcept { voices = saved; }

    /** Rendering side, or while no block renders (device start and stop): silences
        every voice at once and satisfies any pending request.
    */
    void clear() noexcept;

    /** Rendering side: clears the voices when the message thread asked for it since
        the last time; returns true when it did.
    */
    bool applyPendingClear() noexcept;

    /** Message thread (any thread but the rendering one): asks the rendering side to
        silence every voice before it renders again. Store the switch that stops new
        clicks before calling this, so a click triggered from a stale read of the
        switch is silenced too.
    */
    void requestClear() noexcept;

    /** The sample of a block of `numSamples` at which a click `ticksIntoBlock` after
        the block's first sample starts: truncated to whole samples, within
        0..numSamples - 1. Playheads summed block after block drift by a few ulps;
        a click that should fall exactly on a sample is not moved one sample early
        by that drift.
    */
    static int offsetForTicks (double ticksIntoBlock, double ticksPerSample, int numSamples) noexcept;

    /** A playhead within 1e-6 ticks of a whole tick, as that tick. Summing block
        lengths drifts by a few ulps; without this, a click due exactly at a block
        boundary would land on the last sample of the earlier block, and a
        count-in could end one block late. The tolerance is far below the ticks of
        one sample at any rate and tempo the engine accepts.
    */
    static double snapToWholeTick (double ticks) noexcept;

    /** Rendering side, or tests. The index is clamped to 0..3. */
    const ClickVoice& getVoice (int index) const noexcept
    {
        return voices[static_cast<std::size_t> (std::clamp (index, 0, voiceCount - 1))];
    }
    int getActiveVoiceCount() const noexcept;

private:
    std::array<ClickVoice, voiceCount> voices{};
    std::atomic<bool> clearRequested{false};
};

} // namespace qo::audio
