#pragma once

#include <cstdint>
#include <string_view>

/*
    The units and small rules the whole sequencer model shares: ticks and bar
    lengths, step timings ("quantize") of patterns, grid choices of the song
    timeline, pad addressing and sequence numbers.

    Everything here is a pure function: no state, no allocation, no locks, so
    any thread may call it, the audio thread included.
*/
namespace qo::sequencer
{

/** Song and pattern positions are counted in ticks. */
using Tick = std::int64_t;

inline constexpr Tick ticksPerQuarterNote = 96;
inline constexpr Tick ticksPerFourFourBar = 384;

inline constexpr int maxPatternBars = 64;

inline constexpr int groupCount = 8;
inline constexpr int padsPerGroup = 16;
inline constexpr int padCount = groupCount * padsPerGroup;

inline constexpr int minSequenceNumber = 1;
inline constexpr int maxSequenceNumber = 99;

inline constexpr double minSequenceTempoBpm = 20.0;
inline constexpr double maxSequenceTempoBpm = 300.0;

/** The default grid of a new arrangement: 1/16. */
inline constexpr int defaultSongGrid = 5;

/** True for 3/4, 4/4, 5/4, 6/8 and 7/8, the only signatures the model knows. */
bool isValidTimeSignature (int numerator, int denominator) noexcept;

/** n x 384 / d for a valid signature; 384 for any other. */
Tick barTicksForSignature (int numerator, int denominator) noexcept;

/** 2 for 5/4 and 7/8 (their single bar is too short to be useful), else 1. */
int minimumPatternBars (int numerator, int denominator) noexcept;

/** tick / barTicks, truncated; bar ticks of 0 or less count as 384. */
std::int64_t barIndexForTick (Tick tick, Tick barTicks) noexcept;

/** max(bars, 0) x barTicks, with no upper limit. */
Tick ticksForBars (int bars, Tick barTicks) noexcept;

/** bars x barTicks for 1..64 bars, else 0: such a pattern occupies no time. */
Tick patternLengthTicks (int bars, Tick barTicks) noexcept;

/** `patternLengthTicks` with the bar length of the signature. */
Tick patternLengthTicksForSignature (int bars, int numerator, int denominator) noexcept;

/**
    a + b, stopping at the ends of the 64-bit range instead of wrapping. Loaded
    files and tool calls can put any tick into the model, so sums of starts and
    lengths use this wherever an operand is not known to be small.
*/
Tick saturatingAddTicks (Tick a, Tick b) noexcept;

/** 0 for ticks <= 0, else the smallest multiple of barTicks that is >= ticks; the largest
    multiple that fits when that one would not. */
Tick roundUpToBar (Tick ticks, Tick barTicks) noexcept;

/** `roundUpToBar` with 4/4 bars. */
Tick roundUpToFourFourBar (Tick ticks) noexcept;

/** Step ticks of a pattern timing 0..8; 24 (a 1/16 step) for anything else. */
Tick ticksForQuantize (int timing) noexcept;

/** "1/4" .. "1/32t" and "NO" for 0..8; empty for anything else. */
std::string_view quantizeName (int timing) noexcept;

bool isValidQuantize (int timing) noexcept;

/** Only the straight timings 1/8, 1/16 and 1/32 swing. */
bool isSwingTiming (int timing) noexcept;

/** "NO", "BAR", "1/2", "1/4" .. "1/32" for 0..6; "1/16" for anything else. */
std::string_view songGridName (int grid) noexcept;

/** Snap step of a song grid; 0 for "NO". Only BAR and 1/2 follow the bar length. */
Tick songGridStepTicks (int grid, Tick barTicks) noexcept;

bool isValidSongGrid (int grid) noexcept;

bool isValidGlobalPadIndex (int globalPadIndex) noexcept;
bool isValidGroupIndex (int groupIndex) noexcept;

/** index / 16 for a valid global pad index, else -1. */
int groupIndexForGlobalPad (int globalPadIndex) noexcept;

bool isGlobalPadInGroup (int globalPadIndex, int groupIndex) noexcept;

/**
    A packed pad address holds the group index in its low byte and the pad
    index within the group in its high byte.
*/
using PadAddress = std::uint16_t;

/** group x 16 + pad, or -1 when either byte is out of range. */
int globalPadIndexFromPadAddress (PadAddress address) noexcept;

/**
    The packed address of a valid global pad index. An invalid index gives 0,
    which is also the address of group 0 pad 0: check the index first.
*/
PadAddress padAddressFromGlobalPadIndex (int globalPadIndex) noexcept;

bool isValidSequenceNumber (int number) noexcept;

/** 20..300 BPM inclusive (the project itself accepts up to 320). */
bool isValidSequenceTempo (double bpm) noexcept;

} // namespace qo::sequencer
