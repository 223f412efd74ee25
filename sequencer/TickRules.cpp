/*
 * Converts signatures, bar counts, timings and grids into ticks, and checks the index ranges the
 * sequencer model uses. A signature becomes a bar length first, and that length then feeds the
 * pattern, rounding and grid functions. A bar length of zero or less is swapped for the 4/4 length
 * before it is used, so it cannot cause a division by zero. Timings and song grid names are looked
 * up in constant tables once their index has been checked.
 */
#include "sequencer/TickRules.h"

#include <array>
#include <limits>

namespace qo::sequencer
{
namespace
{
    constexpr Tick effectiveBarTicks (Tick barTicks) noexcept
    {
        return barTicks > 0 ? barTicks : ticksPerFourFourBar;
    }

    struct Timing
    {
        std::string_view name;
        Tick stepTicks;
    };

    // The row position is the timing number, so moving or inserting a row changes what existing
    // numbers mean and breaks the literals in isSwingTiming. A triplet step is two thirds of its
    // straight one: 96 gives 64.
    constexpr std::array<Timing, 9> timings{{
        {"1/4", 96},
        {"1/4t", 64},
        {"1/8", 48},
        {"1/8t", 32},
        {"1/16", 24},
        {"1/16t", 16},
        {"1/32", 12},
        {"1/32t", 8},
        {"NO", 24},
    }};

    constexpr Tick fallbackStepTicks = 24;

    // Positions must match the case labels in songGridStepTicks; a name added without a case there
    // would snap at the default 24.
    constexpr std::array<std::string_view, 7> songGridNames{"NO", "BAR", "1/2", "1/4", "1/8", "1/16", "1/32"};
} // namespace

bool isValidTimeSignature (int numerator, int denominator) noexcept
{
    switch (denominator)
    {
    case 4:
        return numerator == 3 || numerator == 4 || numerator == 5;
    case 8:
        return numerator == 6 || numerator == 7;
    default:
        return false;
    }
}

Tick barTicksForSignature (int numerator, int denominator) noexcept
{
    if (! isValidTimeSignature (numerator, denominator))
        return ticksPerFourFourBar;
    // 384 divides evenly by 4 and by 8, so nothing is lost: 7/8 gives 7 x 384 / 8 = 336.
    return static_cast<Tick> (numerator) * ticksPerFourFourBar / denominator;
}

int minimumPatternBars (int numerator, int denominator) noexcept
{
    const bool oddLong = (numerator == 5 && denominator == 4) || (numerator == 7 && denominator == 8);
    return oddLong ? 2 : 1;
}

std::int64_t barIndexForTick (Tick tick, Tick barTicks) noexcept
{
    // Truncation is toward zero, so with 384-tick bars both tick -1 and tick 383 land in bar 0.
    return tick / effectiveBarTicks (barTicks);
}

Tick ticksForBars (int bars, Tick barTicks) noexcept
{
    return static_cast<Tick> (bars > 0 ? bars : 0) * effectiveBarTicks (barTicks);
}

Tick patternLengthTicks (int bars, Tick barTicks) noexcept
{
    // Unlike ticksForBars, a count above the limit is not scaled: 65 bars give 0 here.
    if (bars < 1 || bars > maxPatternBars)
        return 0;
    return static_cast<Tick> (bars) * effectiveBarTicks (barTicks);
}

Tick patternLengthTicksForSignature (int bars, int numerator, int denominator) noexcept
{
    return patternLengthTicks (bars, barTicksForSignature (numerator, denominator));
}

Tick saturatingAddTicks (Tick a, Tick b) noexcept
{
    constexpr Tick maxTick = std::numeric_limits<Tick>::max();
    constexpr Tick minTick = std::numeric_limits<Tick>::min();

    // The limit is moved to the other side of the comparison because a + b itself could overflow,
    // which is undefined for signed integers; with b positive, maxTick - b cannot.
    if (b > 0 && a > maxTick - b)
        return maxTick;

    if (b < 0 && a < minTick - b)
        return minTick;

    return a + b;
}

Tick roundUpToBar (Tick ticks, Tick barTicks) noexcept
{
    if (ticks <= 0)
        return 0;
    const auto bar = effectiveBarTicks (barTicks);
    // Adding bar - 1 leaves exact multiples in place: with 384-tick bars, 384 becomes 767 and
    // drops back to 384, while 385 becomes 768 and stays. Near the top of the range the sum
    // saturates first.
    const auto raised = saturatingAddTicks (ticks, bar - 1);
    return raised - raised % bar;
}

Tick roundUpToFourFourBar (Tick ticks) noexcept
{
    return roundUpToBar (ticks, ticksPerFourFourBar);
}

Tick ticksForQuantize (int timing) noexcept
{
    return isValidQuantize (timing) ? timings[static_cast<size_t> (timing)].stepTicks : fallbackStepTicks;
}

std::string_view quantizeName (int timing) noexcept
{
    return isValidQuantize (timing) ? timings[static_cast<size_t> (timing)].name : std::string_view{};
}

bool isValidQuantize (int timing) noexcept
{
    return timing >= 0 && timing < static_cast<int> (timings.size());
}

bool isSwingTiming (int timing) noexcept
{
    // These are the rows of 1/8, 1/16 and 1/32 in timings.
    return timing == 2 || timing == 4 || timing == 6;
}

std::string_view songGridName (int grid) noexcept
{
    return isValidSongGrid (grid) ? songGridNames[static_cast<size_t> (grid)] : std::string_view{"1/16"};
}

Tick songGridStepTicks (int grid, Tick barTicks) noexcept
{
    switch (grid)
    {
    case 0:
        return 0;
    case 1:
        return effectiveBarTicks (barTicks);
    case 2:
        return effectiveBarTicks (barTicks) / 2;
    case 3:
        return 96;
    case 4:
        return 48;
    case 5:
        return 24;
    case 6:
        return 12;
    default:
        return 24;
    }
}

bool isValidSongGrid (int grid) noexcept
{
    return grid >= 0 && grid < static_cast<int> (songGridNames.size());
}

bool isValidGlobalPadIndex (int globalPadIndex) noexcept
{
    return globalPadIndex >= 0 && globalPadIndex < padCount;
}

bool isValidGroupIndex (int groupIndex) noexcept
{
    return groupIndex >= 0 && groupIndex < groupCount;
}

int groupIndexForGlobalPad (int globalPadIndex) noexcept
{
    // The check must come before the division, since -1 / 16 truncates to 0 and would pass for
    // group 0.
    return isValidGlobalPadIndex (globalPadIndex) ? globalPadIndex / padsPerGroup : -1;
}

bool isGlobalPadInGroup (int globalPadIndex, int groupIndex) noexcept
{
    return isValidGroupIndex (groupIndex) && isValidGlobalPadIndex (globalPadIndex) &&
           globalPadIndex / padsPerGroup == groupIndex;
}

int globalPadIndexFromPadAddress (PadAddress address) noexcept
{
    // Address 0x0402 is group 2, pad 4, which gives 2 x 16 + 4 = 36.
    const int group = address & 0xff;
    const int pad = (address >> 8) & 0xff;
    if (group >= groupCount || pad >= padsPerGroup)
        return -1;
    return group * padsPerGroup + pad;
}

PadAddress padAddressFromGlobalPadIndex (int globalPadIndex) noexcept
{
    if (! isValidGlobalPadIndex (globalPadIndex))
        return 0;
    const auto group = static_cast<unsigned> (globalPadIndex / padsPerGroup);
    const auto pad = static_cast<unsigned> (globalPadIndex % padsPerGroup);
    return static_cast<PadAddress> (group | (pad << 8));
}

bool isValidSequenceNumber (int number) noexcept
{
    return number >= minSequenceNumber && number <= maxSequenceNumber;
}

bool isValidSequenceTempo (double bpm) noexcept
{
    // A NaN tempo fails both comparisons and is rejected.
    return bpm >= minSequenceTempoBpm && bpm <= maxSequenceTempoBpm;
}

} // namespace qo::sequencer
