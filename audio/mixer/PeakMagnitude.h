#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

/*
    Peaks of a run of samples for meters and block peaks, eight lanes side by
    side in two vectors of four (the compiler's vector types, so each step is
    one vector instruction). A lane takes lane < |v| ? |v| : lane, which is
    std::max (lane, |v|); the maximum does not depend on the order (a NaN
    magnitude leaves a lane as it was, as it leaves the peak), so the result is
    the one a sample-at-a-time chain of std::max (peak, |v|) gives. Any thread;
    no heap.
*/
namespace qo::audio
{

namespace peak_lanes
{
    using Lanes = float __attribute__ ((vector_size (4 * sizeof (float))));
    using Bits = std::uint32_t __attribute__ ((vector_size (4 * sizeof (float))));

    inline Lanes load (const float* values) noexcept
    {
        Lanes lanes;
        std::memcpy (&lanes, values, sizeof (lanes));
        return lanes;
    }

    /** |v| lane by lane: the sign bit cleared, as std::abs does. */
    inline Lanes magnitude (Lanes v) noexcept
    {
        return std::bit_cast<Lanes> (std::bit_cast<Bits> (v) & 0x7fffffffu);
    }

    inline Lanes raise (Lanes lane, Lanes value) noexcept
    {
        return lane < value ? value : lane;
    }

    /** The peak over eight lanes and a scalar rest, each value made by `valueAt (index)` or
        `lanesAt (index)` (four values from the index on). */
    template <typename LanesAt, typename ValueAt>
    float largest (int count, float peak, LanesAt&& lanesAt, ValueAt&& valueAt) noexcept
    {
        Lanes first = Lanes{} + peak;
        Lanes second = first;
        auto i = 0;

        for (; i + 8 <= count; i += 8)
        {
            first = raise (first, lanesAt (i));
            second = raise (second, lanesAt (i + 4));
        }

        for (; i < count; ++i)
            peak = std::max (peak, valueAt (i));

        for (int lane = 0; lane < 4; ++lane)
            peak = std::max ({peak, first[lane], second[lane]});

        return peak;
    }
} // namespace peak_lanes

/** std::max (peak, |values[i]|) over the values in turn. */
inline float largestMagnitude (const float* values, int count, float peak) noexcept
{
    using namespace peak_lanes;
    return largest (
        count, peak, [values] (int i) { return magnitude (load (values + i)); },
        [values] (int i) { return std::abs (values[i]); });
}

/** std::max (peak, |values[i] x gain|) over the values in turn. */
inline float largestScaledMagnitude (const float* values, int count, float gain, float peak) noexcept
{
    using namespace peak_lanes;
    return largest (
        count, peak, [values, gain] (int i) { return magnitude (load (values + i) * gain); },
        [values, gain] (int i) { return std::abs (values[i] * gain); });
}

} // namespace qo::audio
