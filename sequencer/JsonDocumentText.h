#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/*
    Whole JSON documents (the sequencer state, the project document) to and
    from UTF-8 bytes without the juce::String copies of the text that
    juce::JSON's text functions make: those copies decode every character
    and, for the writer, grow the buffer a megabyte at a time, which costs
    seconds on a song of tens of megabytes. The results are the ones
    juce::JSON gives for the same text. Any thread; no state.
*/
namespace qo::sequencer
{

/**
    What juce::JSON::parse gives for the text (an object, an array or void),
    read in place. Nothing when the text up to its first NUL byte is not
    valid UTF-8: a juce::String made from such bytes depends on how it is
    made, so the caller keeps its own conversion for them.
*/
std::optional<juce::var> parseJsonObjectOrArray (const std::string& text);

/** The bytes of juce::JSON::toString (value, allOnOneLine, maximumDecimalPlaces), written straight into a string
    (JUCE 7 writes every double in its shortest exact form, whatever the decimal places asked). */
std::string writeJsonText (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces);

/** Appends the bytes of juce::JSON::escapeString (text), without the juce::String copies it makes. */
void appendEscapedJsonString (std::string& target, const juce::String& text);

} // namespace qo::sequencer
