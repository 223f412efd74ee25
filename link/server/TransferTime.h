#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Times of the resume state as they are written: ISO 8601 local time with
    dividers, seconds with three decimals and the UTC offset ("Z" when it is
    zero): 2025-03-01T14:05:09.250+01:00. Any thread.
*/
namespace qo::link
{

juce::String formatTransferTime (std::int64_t epochMs);

/** Milliseconds since 1970; 0 for an empty or unreadable text. */
std::int64_t parseTransferTime (const juce::String& text);

} // namespace qo::link
