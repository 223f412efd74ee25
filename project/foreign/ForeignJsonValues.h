#pragma once

#include "project/ProjectValueJson.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

/*
    The tolerant value readers of the foreign JSON documents (".espi" and
    ".koala"): a number, integer or flag is taken from whatever JSON kind the
    other program happened to write, text included, and a value that cannot
    be read gives the caller's default. These rules are the foreign formats'
    own and deliberately not those of the project document's reader.

    Whether a value is a JSON object at all is the project document's own rule
    (`isJsonObject`, ProjectValueJson.h): one definition for both readers.

    Pure functions; any thread.
*/
namespace qo::project
{

/** A double, an integer or a 64-bit integer gives its value; text gives its leading decimal
    number (0 when it has none); anything else the default. */
double readJsonDouble (const juce::var& object, const juce::Identifier& key, double defaultValue);

/** `jsonValueToInt` of the property. */
int readJsonInt (const juce::var& object, const juce::Identifier& key, int defaultValue);

/**
    An integer gives its value, a 64-bit integer its low 32 bits, a double its nearest integer
    (halves away from zero, limited to the 32-bit range); text gives the decimal integer at its
    start after any white space, with an optional sign (0 when there is none); anything else
    the default.
*/
int jsonValueToInt (const juce::var& value, int defaultValue);

/** A boolean gives its value, a number true when not 0 (NaN too); text, trimmed, gives true
    for "true" in any case or "1", false for "false" in any case or "0"; anything else the
    default. */
bool readJsonBool (const juce::var& object, const juce::Identifier& key, bool defaultValue);

/**
    An array gives element n (from 1) as entry n when its integer is positive; an object gives
    each property whose name starts with a positive integer and whose value is positive (a
    later number replacing an earlier one); anything else nothing.
*/
std::map<int, int> readPositiveIntMap (const juce::var& value);

/** The decimal integer at the start of `text` (white space and a sign allowed), limited to
    the 32-bit range; 0 when there is none. */
int leadingInteger (const juce::String& text);

/** The property as text: a string as it is, a number or boolean in its JSON form, void and
    containers as empty text. */
juce::String readJsonText (const juce::var& object, const juce::Identifier& key);

} // namespace qo::project
