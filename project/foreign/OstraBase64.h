#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string_view>
#include <vector>

/*
    The byte blocks of ".ostra" files in JUCE's MemoryBlock base-64 form
    (what juce::MemoryBlock::toBase64Encoding writes): the byte count in
    decimal, ".", then characters of 6 bits each, filled in from the lowest
    bit of the first byte upwards.

    JUCE's own decoder allocates the declared count before it looks at the
    characters, so a row "2000000000.AB" would take 2 GB. This one never makes
    a block larger than its characters carry: the result is the declared
    count or the whole bytes of the characters, whichever is less (never
    less than a block JUCE wrote, whose characters always carry its count).
    Characters JUCE would read as digits are read alike; others are skipped.

    Pure functions; any thread.
*/
namespace qo::project
{

/** False (and `bytes` empty) when the UTF-8 text has no "."; a negative or missing count reads
    as 0. */
bool decodeOstraBase64 (std::string_view text, std::vector<std::uint8_t>& bytes);

/** The same into a memory block. */
bool decodeOstraBase64 (std::string_view text, juce::MemoryBlock& bytes);

} // namespace qo::project
