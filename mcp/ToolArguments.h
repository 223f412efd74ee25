// Reading and checking the arguments object of a tool call.
//
// Accessors (hasJsonProperty, getProperty, getIntProperty, getStringProperty)
// never fail: wrong types read as 0, the empty text or void. Validators return
// the checked value or throw ToolError with the exact text the client is shown;
// within one validator the checks run in a fixed order and the first failure
// wins. A member present with the value null counts as present. Message thread
// in practice (handlers run there), but none of these touch shared state.
#pragma once

#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace qo::mcp
{

/** True when `arguments` is an object that has the member, whatever its value. */
bool hasJsonProperty (const juce::var& arguments, const juce::String& name);

/** The member's value; void when missing or when `arguments` is not an object. */
juce::var getProperty (const juce::var& arguments, const juce::String& name);

/** The member as a 32-bit integer from any JSON number (a real is truncated
    toward zero, and saturates beyond the 32-bit range; a 64-bit integer keeps
    its low 32 bits); 0 when missing or not a number. */
int getIntProperty (const juce::var& arguments, const juce::String& name);

/** The member's text when it is a string, else empty. */
juce::String getStringProperty (const juce::var& arguments, const juce::String& name);

/** The member's value; "Missing required argument: " + name when absent. */
juce::var requireProperty (const juce::var& arguments, const juce::String& name);

/** The member's text exactly as sent; name + " must be a string" otherwise. */
juce::String requireString (const juce::var& arguments, const juce::String& name);

/** The member's bool; name + " must be a boolean" for numbers, texts and null. */
bool requireBoolean (const juce::var& arguments, const juce::String& name);

/** Any JSON number as a double inside the closed range; name + " must be a
    number", or name + " must be between " + min + " and " + max (bounds in
    %g form, C locale). */
double requireNumberInRange (const juce::var& arguments, const juce::String& name, double minimum, double maximum);

/** Any JSON number, a real truncated toward zero, inside the closed range;
    name + " must be an integer" or the range message with decimal bounds. */
juce::int64 requireIntegerInRange (const juce::var& arguments, const juce::String& name, juce::int64 minimum,
                                   juce::int64 maximum);

/** `text` trimmed and lower-cased when it equals one of `allowed`; otherwise
    name + " must be one of: " + the allowed words joined by ", ". */
juce::String requireOneOf (const juce::String& text, const juce::StringArray& allowed, const juce::String& name);

/** A non-empty array of non-blank texts, as sent. */
juce::StringArray requireStringArray (const juce::var& arguments, const juce::String& name);

/** Optional array of positive ids: sorted and distinct, empty when absent. */
std::set<juce::int64> requireIdArray (const juce::var& arguments, const juce::String& name);

/** Optional array of integers within the closed range: sorted and distinct,
    empty when absent. Each element is range-checked before it is narrowed to
    32 bits, so a huge value cannot wrap into the range. */
std::set<int> requireIntegerArray (const juce::var& arguments, const juce::String& name, int minimum, int maximum);

/** Refuses a stale "expectedGeneration": absent or null passes; a non-number
    gives "expectedGeneration must be an integer"; a value that differs from
    `currentGeneration` (compared as 32-bit integers) gives the stale text. */
void checkExpectedGeneration (const juce::var& arguments, std::int32_t currentGeneration);

/** {"ok": false, "error": message}: a refusal returned as a result. */
juce::var makeToolErrorResult (const juce::String& message);

} // namespace qo::mcp
