#pragma once

#include <cstdint>
#include <limits>

namespace qo::sequencer
{

/*
    Tick and frame arithmetic that refuses instead of wrapping. Values loaded
    from files or sent by tools can sit anywhere in 64 bits; an overflowing
    sum is undefined behaviour and would give nonsense ends, so operations
    that add or subtract such values check first and refuse the edit.
*/

/** a + b into `sum`; false (and `sum` untouched) when it would not fit in 64 bits. */
constexpr bool checkedAdd (std::int64_t a, std::int64_t b, std::int64_t& sum) noexcept
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    if ((b > 0 && a > max - b) || (b < 0 && a < min - b))
        return false;
    sum = a + b;
    return true;
}

/** a - b into `difference`; false (and `difference` untouched) when it would not fit. */
constexpr bool checkedSubtract (std::int64_t a, std::int64_t b, std::int64_t& difference) noexcept
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    if ((b < 0 && a > max + b) || (b > 0 && a < min + b))
        return false;
    difference = a - b;
    return true;
}

} // namespace qo::sequencer
