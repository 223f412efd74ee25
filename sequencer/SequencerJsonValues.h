#pragma once

#include "sequencer/PhraseEvent.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

/*
    The value rules shared by every section of the stored sequencer state:
    how a key of a JSON object is read into a model field and how a field is
    written back.

    Readers are tolerant: an absent key or a value of another JSON kind gives
    the caller's default; none of them throws. Writers keep 64-bit values as
    juce::int64 vars, because JUCE's JSON writer prints doubles of 1e15 and
    above with only 15 significant digits and an id or tick stored as a double
    would not come back exactly. Message thread (like the stores), but the
    functions hold no state and any thread may use them.
*/
namespace qo::sequencer
{

class JsonOutput;

/**
    The id rule: a 64-bit integer keeps its bits, a 32-bit integer is sign-
    extended, a double is truncated toward zero (below 2^63 as a signed value
    whose bits are taken as unsigned, from 2^63 up with the top bit set;
    values past 64 bits saturate). Anything else, NaN included, gives the default.
*/
std::uint64_t readUInt64Property (const juce::var& object, const char* key, std::uint64_t defaultValue);

/** The tick rule: 64- or 32-bit integers as they are, doubles truncated toward zero (saturating). */
std::int64_t readInt64Property (const juce::var& object, const char* key, std::int64_t defaultValue);

/** The real rule: a double or a 32-bit integer; anything else gives the default. */
double readDoubleProperty (const juce::var& object, const char* key, double defaultValue);

/** Strict text: a JSON string as UTF-8; anything else gives the default. */
std::string readStringProperty (const juce::var& object, const char* key, const std::string& defaultValue);

/**
    The small integer rule: a 32-bit integer, or a 64-bit integer or integral
    double whose value fits in 32 bits; anything else gives the default.
    Callers narrow the result into byte fields themselves.
*/
std::int32_t readSmallIntProperty (const juce::var& object, const char* key, std::int32_t defaultValue);

/** The text rule: any value's text form (a number reads as its digits); absent is empty. */
std::string readTextProperty (const juce::var& object, const char* key);

/** Strict flag: only a JSON boolean counts; anything else gives the default. */
bool readStrictFlagProperty (const juce::var& object, const char* key, bool defaultValue);

/** Loose flag: JUCE's own conversion (true, non-zero numbers); absent is false. */
bool readLooseFlagProperty (const juce::var& object, const char* key);

/** Each element by the id rule; elements of other kinds are skipped; a non-array gives none. */
std::vector<std::uint64_t> readIdArray (const juce::var& value);

/**
    No counter can lie above the largest id, so an entry carrying it could
    only be followed by duplicate ids; such entries, and id 0, are skipped on
    reading.
*/
constexpr bool isUsableStoredId (std::uint64_t id) noexcept
{
    return id != 0 && id != std::numeric_limits<std::uint64_t>::max();
}

/** The first property of that name of an object; void for a missing key or a value that is no object. */
const juce::var& propertyOf (const juce::var& object, const char* key);

/** The elements of an array property that are objects; none when the key holds no array. */
std::vector<const juce::var*> objectElements (const juce::var& object, const char* key);

/** An unsigned id as a 64-bit integer var holding the same bits. */
juce::var makeIdVar (std::uint64_t id);

/** A signed tick or sample count as a 64-bit integer var. */
juce::var makeTickVar (std::int64_t tick);

/** Ids as an array of 64-bit integer vars, in the given order. */
juce::var makeIdArray (const std::vector<std::uint64_t>& ids);

/** UTF-8 model text as a JSON string var. */
juce::var makeTextVar (const std::string& text);

/**
    An event object of a pad phrase (pattern or local): its eight keys with
    their defaults, "lengthTicks" defaulting to the caller's value. Byte fields
    keep the low 8 bits of the number read (signed for nudge and pan).
*/
PhraseEvent readPhraseEventObject (const juce::var& object, Tick defaultLengthTicks);

/** Velocity 1..127, nudge -30..30, key 0..127, pan -100..100, slice 0..64. */
bool phraseEventValuesInRange (const PhraseEvent& event) noexcept;

/** The event object with its keys in stored order. */
juce::var writePhraseEventObject (const PhraseEvent& event);
/** The same object written into `out`. */
void writePhraseEvent (JsonOutput& out, const PhraseEvent& event);

} // namespace qo::sequencer
