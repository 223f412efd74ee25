#pragma once

#include <array>

/*
    The mixer's arithmetic that needs no engine state: the level law that turns
    decibels into linear gain, the balance pan law, the gain smoothing
    coefficient, and the output stage that every finished block passes before
    it leaves for the device.

    All pure or working only on what the caller passes in: no allocation, no
    locks, so the rendering thread may call every function here.
*/
namespace qo::audio
{

/** At or below this level a channel is silent. */
inline constexpr double silentLevelDecibels = -96.0;

/** 0 at or below -96 dB (or for a level that is not a finite number), else
    10^(dB/20): 0 dB gives 1.0, +12 dB 3.981.
*/
float levelDecibelsToGain (double levelDecibels) noexcept;

/** The two sides' gains of one channel. */
struct PanGains
{
    float left = 1.0f;
    float right = 1.0f;
};

/**
    The balance law: pan (clamped to -1..1; not a number counts as centre)
    scales the far side by 1 - |pan| and leaves the near side at full gain, so
    the centre keeps both sides at `gain` with no dip.
*/
PanGains balancePanGains (float gain, float pan) noexcept;

/** The gain of one output channel: left and right of `balancePanGains` for
    channels 0 and 1 of a stereo or wider output; `gain` unpanned for a mono
    output and for channels from 2 on.
*/
float balancePanChannelGain (float gain, float pan, int channel, int channelCount) noexcept;

/** Per-sample step of a gain glide with a 14 ms time constant:
    1 - exp(-1 / (sampleRate x 0.014)); 1 (no glide) for a rate that is not positive.
*/
double gainSmoothingCoefficient (double sampleRate) noexcept;

//==============================================================================
/** The output stage's DC blocker runs on the first 16 output channels. */
inline constexpr int outputStageDcBlockedChannels = 16;

/** Memory of one channel's DC blocker: y = x - x1 + 0.995 y1. */
struct DcBlockerState
{
    float previousInput = 0.0f;
    float previousOutput = 0.0f;
};

using OutputStageDcBlockers = std::array<DcBlockerState, outputStageDcBlockedChannels>;

/** Largest magnitude the output stage lets through. */
inline constexpr float outputStageCeiling = 0.98f;

/** Peaks of the finished output: channel 0 left, channel 1 right, a mono output both. */
struct OutputStagePeaks
{
    float left = 0.0f;
    float right = 0.0f;
};

/** The soft limiter: not finite gives 0; up to 0.9 passes; above, the magnitude
    bends to 0.9 + 0.08 tanh((|v| - 0.9) / 0.08), never beyond 0.98.
*/
float softLimitOutputSample (float value) noexcept;

/**
    Finishes a block in place on every channel: DC blocker (channels 0..15),
    x 0.9, soft limiter; returns the finished peaks. A 1.0 impulse into a
    settled blocker leaves as 0.9. A sample that is not finite resets its
    channel's blocker and leaves as 0, so one bad sample cannot silence the
    channel for the blocks after it. Null channel pointers are skipped.
*/
OutputStagePeaks applyOutputStage (float* const* channels, int channelCount, int numSamples,
                                   OutputStageDcBlockers& blockers) noexcept;

/** Zeroes every blocker's memory (device start and stop, idle blocks). */
void resetDcBlockers (OutputStageDcBlockers& blockers) noexcept;

} // namespace qo::audio
