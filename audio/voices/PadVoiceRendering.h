#pragma once

#include "audio/mixer/EngineMixState.h"
#include "audio/mixer/MixLaws.h"
#include "audio/mixer/PeakMagnitude.h"
#include "domain/SamplePlaybackSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

/*
    The arithmetic a pad voice's render paths share: the frame-at-a-time
    reference path and the block-wise paths must give the same samples, so
    they work out gains, source reads and peaks through these same functions.
    Everything here runs on the rendering thread and touches no heap.
*/
namespace qo::audio::voice_rendering
{

constexpr float monoSideGain = 0.70710677f;

/** Frames the block-wise paths work out at a time, in arrays on the stack. */
constexpr int chunkFrames = 128;

/** Gain of output channel `channel` for envelope gain `b`, bus gain `g` and the balance. */
inline float channelGain (int channel, int channelCount, int pan, float b, float g, PanGains balance) noexcept
{
    if (channelCount < 2)
        return b * g;

    if (channel == 0)
        return (pan <= 0 ? 1.0f : 1.0f - static_cast<float> (pan) / 100.0f) * b * g * balance.left;

    if (channel == 1)
        return (pan >= 0 ? 1.0f : 1.0f + static_cast<float> (pan) / 100.0f) * b * g * balance.right;

    return b * g;
}

inline float busGain (const EngineChannelMix& mix, bool anySoloed) noexcept
{
    if (mix.muted != 0 || (anySoloed && mix.soloed == 0))
        return 0.0f;

    return mix.gain;
}

inline void raisePeaks (float value, int channel, int channelCount, float& peakLeft, float& peakRight) noexcept
{
    const auto magnitude = std::abs (value);

    if (channelCount < 2)
    {
        peakLeft = std::max (peakLeft, magnitude);
        peakRight = std::max (peakRight, magnitude);
    }
    else if (channel == 0)
    {
        peakLeft = std::max (peakLeft, magnitude);
    }
    else if (channel == 1)
    {
        peakRight = std::max (peakRight, magnitude);
    }
}

/** Adds the values into `out` and raises the peaks as `raisePeaks` does for each value. */
inline void addAndRaisePeaks (float* out, const float* values, int count, int channel, int channelCount,
                              float& peakLeft, float& peakRight) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] += values[i];

    if (channelCount < 2)
    {
        peakLeft = largestMagnitude (values, count, peakLeft);
        peakRight = largestMagnitude (values, count, peakRight);
    }
    else if (channel == 0)
    {
        peakLeft = largestMagnitude (values, count, peakLeft);
    }
    else if (channel == 1)
    {
        peakRight = largestMagnitude (values, count, peakRight);
    }
}

/**
    Reads one output channel's source values as `readSourceSample` does, with the choice of
    source row and mix made once instead of per sample. Only for indices inside the source.
*/
struct SourceRow
{
    const float* first = nullptr;
    const float* second = nullptr;
    domain::SampleChannelMode mode = domain::SampleChannelMode::stereo;

    SourceRow (const juce::AudioBuffer<float>& source, int channel, domain::SampleChannelMode channelMode) noexcept
    {
        const auto channels = source.getNumChannels();

        if (channels < 1)
            return;

        if (channels == 1)
        {
            first = source.getReadPointer (0);
            return;
        }

        mode = channelMode;

        switch (mode)
        {
        case domain::SampleChannelMode::monoLeft:
            first = source.getReadPointer (0);
            break;
        case domain::SampleChannelMode::monoRight:
            first = source.getReadPointer (1);
            break;
        case domain::SampleChannelMode::mono:
            first = source.getReadPointer (0);
            second = source.getReadPointer (1);
            break;
        case domain::SampleChannelMode::stereo:
        default:
            mode = domain::SampleChannelMode::stereo;
            first = source.getReadPointer (std::min (std::max (channel, 0), channels - 1));
            break;
        }
    }

    float operator[] (int index) const noexcept
    {
        switch (mode)
        {
        case domain::SampleChannelMode::monoLeft:
        case domain::SampleChannelMode::monoRight:
            return first[index] * monoSideGain;
        case domain::SampleChannelMode::mono:
            return (first[index] + second[index]) * 0.5f;
        case domain::SampleChannelMode::stereo:
        default:
            return first[index];
        }
    }
};

/** values[i] = s0 + (s1 - s0) x fraction[i], the rows read at the given indices. */
template <typename Read>
void interpolateFrames (const Read& read, const int* firstIndex, const int* secondIndex, const float* fraction,
                        float* values, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
    {
        const auto s0 = read (firstIndex[i]);
        const auto s1 = read (secondIndex[i]);
        values[i] = s0 + (s1 - s0) * fraction[i];
    }
}

/**
    A position at or past the loop end moved back by whole loop passes of `span` frames
    (span > 0) until it lies before the end. Worked out in one step: at a steep pitch one
    frame can cross millions of passes.
*/
inline double wrapIntoLoop (double position, double loopEnd, double span) noexcept
{
    const auto passes = std::floor ((position - loopEnd) / span) + 1.0;
    auto wrapped = position - passes * span;
    return wrapped >= loopEnd ? wrapped - span : wrapped;
}

/** The source frames and fraction a crossfade blends in at read position `at`. */
struct CrossfadePartner
{
    int first = 0;
    int second = 0;
    float fraction = 0.0f;
};

inline CrossfadePartner crossfadePartner (double at, double crossfadeStart, double loopStart, int length) noexcept
{
    const auto partner = at - crossfadeStart + loopStart;
    CrossfadePartner result;

    if (partner < 0.0)
    {
        result.second = std::min (1, length - 1);
    }
    else
    {
        const auto whole = std::floor (partner);
        result.first = static_cast<int> (std::min (whole, static_cast<double> (length - 1)));
        result.second = std::clamp (result.first + 1, 0, length - 1);
    }

    result.fraction = static_cast<float> (partner - std::floor (partner));
    return result;
}

/** The exponent of the lowest set bit of a finite, non-zero x: x is an odd multiple of 2^e. */
inline int lowestBitExponent (double x) noexcept
{
    const auto bits = std::bit_cast<std::uint64_t> (x);
    const auto biased = static_cast<int> ((bits >> 52) & 0x7ffu);
    constexpr auto fractionMask = (std::uint64_t{1} << 52) - 1;
    const auto mantissa = (bits & fractionMask) | (biased > 0 ? std::uint64_t{1} << 52 : 0);
    return std::max (biased, 1) - 1075 + std::countr_zero (mantissa);
}

/**
    True when start + k x step is an exact double for every k up to `count`: both lie on a grid of
    one power of two and the sum stays below 2^53 of it. Adding `step` one frame at a time then
    gives exactly start + k x step, so frames can work their positions out side by side (a native
    rate or an octave does; a fifth, whose step fills the mantissa, does not).
*/
inline bool stepsAreExact (double start, double step, int count) noexcept
{
    if (! (start >= 0.0) || ! (step > 0.0) || ! std::isfinite (start) || ! std::isfinite (step))
        return false;

    auto grid = lowestBitExponent (step);

    if (start > 0.0)
        grid = std::min (grid, lowestBitExponent (start));

    // 2^(grid + 53) as a double; a grid too fine or too coarse for one is left to the frame-at-a-time path.
    const auto boundExponent = grid + 53 + 1023;

    if (boundExponent < 1 || boundExponent > 2046)
        return false;

    const auto bound = std::bit_cast<double> (static_cast<std::uint64_t> (boundExponent) << 52);

    // Rounding is monotonic, so a rounded sum below the bound means the exact one is below it too.
    return start + count * step < bound;
}

} // namespace qo::audio::voice_rendering
