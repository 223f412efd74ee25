#pragma once

#include "link/wire/ByteCodecs.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

/*
    JSON bodies of the phone transfer: one object per message, keys in a fixed
    order, 64-bit counts as JSON numbers. Reading is strict where the value
    decides something (a count is a whole JSON number, a flag a JSON boolean);
    a text that is not UTF-8, not JSON or nested deeper than the program's
    JSON limit reads as nothing. Pure functions: any thread.
*/
namespace qo::link
{

/** The largest count a JSON number carries exactly (2^53). */
inline constexpr std::uint64_t maxJsonCount = std::uint64_t{1} << 53;

/** Whether the value is a JSON object (JUCE's `isObject` is true for arrays too). */
bool isJsonObject (const juce::var& value) noexcept;

/** An object with its keys in the order given. */
juce::var makeJsonObject (std::initializer_list<std::pair<const char*, juce::var>> properties);

/** The property's text when `value` is an object with a text property of that name, else the default. */
juce::String getStringProperty (const juce::var& value, const juce::Identifier& key, const juce::String& fallback);

/**
    A count: absent gives the default; a JSON number holding a whole value in
    0..2^53 (3145728 and 3145728.0 alike) gives it; anything else present (a
    fraction, a negative, a larger value, a text, a flag) gives nothing, so a
    caller refuses it instead of reading a truncated value.
*/
std::optional<std::uint64_t> getCountProperty (const juce::var& value, const juce::Identifier& key,
                                               std::uint64_t fallback);

/** `getCountProperty` where a refused value counts as the default. */
std::uint64_t getUInt64Property (const juce::var& value, const juce::Identifier& key, std::uint64_t fallback);

/** A JSON boolean property, else the default. */
bool getBoolProperty (const juce::var& value, const juce::Identifier& key, bool fallback);

/** The value as JSON text (JUCE's multi-line layout, up to 15 decimal places) in UTF-8. */
Bytes jsonToBytes (const juce::var& value);

/** The bytes as UTF-8 JSON; void when they are not UTF-8, not JSON or nested too deeply. */
juce::var parseJsonBytes (const Bytes& bytes);
juce::var parseJsonBytes (const void* data, std::size_t size);

} // namespace qo::link
