#pragma once

// Small sums the live effect units share. Audio thread: nothing here allocates or locks.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace qo::audio::live
{

inline constexpr double twoPi = 6.283185307179586476925286766559;

// How many channels of the wet buffer a unit processes: at most a stereo pair.
inline int processedChannels (const juce::AudioBuffer<float>& wet, int numChannels) noexcept
{
    return std::min ({numChannels, 2, wet.getNumChannels()});
}

// Smoother ramp lengths, in whole samples.
inline int stepsFor (double sampleRate, double seconds) noexcept
{
    return static_cast<int> (std::floor (sampleRate * seconds));
}

// The units' oscillators and windows are evaluated in single precision on double phases.
inline float sineOf (double phase) noexcept
{
    return std::sin (static_cast<float> (phase));
}

inline float cosineOf (double phase) noexcept
{
    return std::cos (static_cast<float> (phase));
}

} // namespace qo::audio::live
