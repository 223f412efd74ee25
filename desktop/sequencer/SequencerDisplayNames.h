#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qo::audio
{
class PadAuditionEngine;
}

/*
    How the pattern and sequence editors and the pool name patterns and
    sequences on screen and in drag descriptions. A page pads a default
    pattern's number to two digits ("PATTERN 01"), the pool does not
    ("PATTERN 1"). Every function takes the live engine, which may be null,
    and reads its stores on the message thread.
*/
namespace qo::desktop
{

/** The pattern's 0-based place among its group's patterns; -1 without engine or pattern. */
int currentPatternIndexInGroup (const audio::PadAuditionEngine* engine, std::uint64_t patternId);

/** The place plus one, at least two digits ("01", "12", "100"); "--" when unknown. */
juce::String patternNumberText (const audio::PadAuditionEngine* engine, std::uint64_t patternId);

/** A page's name of its pattern: the trimmed name in upper case unless it is empty or exactly
    the default "PATTERN n"; otherwise "PATTERN " and the number text ("PATTERN 03",
    "PATTERN --"). */
juce::String pagePatternDisplayName (const audio::PadAuditionEngine* engine, std::uint64_t patternId);

/** The pool's name of a pattern: the trimmed name in upper case, else "PATTERN n" unpadded;
    "PATTERN" without engine or pattern. */
juce::String poolPatternDisplayName (const audio::PadAuditionEngine* engine, std::uint64_t patternId);

/** The pool's name of a sequence: the trimmed name in upper case, else "SEQUENCE n" (1 for
    number 0), also for a sequence that does not exist. */
juce::String sequenceDisplayName (const audio::PadAuditionEngine* engine, std::uint8_t sequenceNumber);

/** The sequence's length (its bars or what its slots need) in whole bars, rounded up; 1 without
    engine or length. */
int sequenceBarCount (const audio::PadAuditionEngine* engine, std::uint8_t sequenceNumber);

} // namespace qo::desktop
