#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

/*
    Mono test signals as plain sample vectors, and their level, for the
    sample-by-sample processor tests. Any thread; no state.
*/
namespace qo::test
{

inline constexpr double twoPi = 6.283185307179586476925286766559;

/** `length` samples of a sine starting at phase 0. */
inline std::vector<float> sine (double frequency, double sampleRate, int length, float amplitude)
{
    std::vector<float> signal (static_cast<std::size_t> (length));

    for (int i = 0; i < length; ++i)
        signal[static_cast<std::size_t> (i)] =
            amplitude * static_cast<float> (std::sin (twoPi * frequency * i / sampleRate));

    return signal;
}

/** The RMS of the samples from `first` on (past a processor's settling). */
inline double rmsFrom (const std::vector<float>& signal, std::size_t first)
{
    double sum = 0.0;

    for (auto i = first; i < signal.size(); ++i)
        sum += static_cast<double> (signal[i]) * signal[i];

    return std::sqrt (sum / static_cast<double> (signal.size() - first));
}

} // namespace qo::test
