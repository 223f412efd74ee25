#pragma once

#include "sequencer/PadPhrase.h"
#include "sequencer/PatternGeometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qo::sequencer
{

/**
    One pattern of the pattern store: its settings and one phrase per pad
    that plays in it.

    The store keeps the invariants (bars within the signature's minimum..64,
    valid signature and ranges, events inside the pattern, at most 8192
    events). Sizes are always derived through `geometry`, never stored.
*/
struct Pattern
{
    std::uint64_t patternId = 0;
    /** The pad group whose pads the pattern plays, 0..7. */
    std::uint8_t groupIndex = 0;
    std::string name;
    /** 1..64, never below the signature's minimum. */
    std::int32_t bars = 2;
    std::int32_t signatureNumerator = 4;
    std::int32_t signatureDenominator = 4;
    /** Step timing 0..8 (4 is 1/16). */
    std::int32_t timing = 4;
    /** 50..75; 50 is straight. */
    std::int32_t swingPercent = 50;
    /** 0..99. */
    std::int32_t humanizePercent = 0;
    /** Whole-pattern probability 0..99, kept for older material. */
    std::int32_t probabilityPercent = 0;
    /** At most one per pad, in creation order. */
    std::vector<PadPhrase> padPhrases;

    /** The derived sizes of this pattern's bars, signature and timing. */
    PatternGeometry geometry() const noexcept;

    /** The geometry's length: the bar count clamped to minimum..64, in ticks. */
    Tick lengthTicks() const noexcept;

    /** Events of all phrases together. */
    std::size_t eventCount() const noexcept;

    bool operator== (const Pattern&) const = default;
};

/** The name a pattern gets when none is given: "PATTERN n", n its 1-based place among its
    group's patterns. */
std::string defaultPatternName (int placeInGroup);

} // namespace qo::sequencer
