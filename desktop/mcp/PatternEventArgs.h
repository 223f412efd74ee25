#pragma once

#include "sequencer/PhraseEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    The optional event fields of the pattern event and step tools ("velocity",
    "key", "lengthTicks", "nudgePercent", "panPercent", "sliceNumber"), read
    and checked before anything is changed. Pure; message thread in practice.
*/
namespace qo::desktop
{

struct PatternEventArgs
{
    std::uint8_t velocity = 100;
    std::uint8_t key = 60;
    sequencer::Tick lengthTicks = 0;
    std::int8_t nudgePercent = 0;
    std::int8_t panPercent = 0;
    std::uint8_t sliceNumber = 0;

    /** What the pattern store makes a new event from. */
    sequencer::PhraseEventSettings toSettings() const noexcept;
};

/**
    The fields present in `arguments`, each checked as an integer in its range in the order
    velocity 1..127, key 0..127, lengthTicks 1..2147483647, nudgePercent -30..30, panPercent
    -100..100, sliceNumber 0..64 (the first failure is thrown); absent ones take velocity
    100, key 60, `defaultLengthTicks` and 0.
*/
PatternEventArgs parsePatternEventArgs (const juce::var& arguments, sequencer::Tick defaultLengthTicks);

} // namespace qo::desktop
