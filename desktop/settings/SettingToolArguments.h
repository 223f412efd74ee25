#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*
    How the settings tools read the loosely typed values an assistant sends
    for the AUDIO page's settings: a block size as a number or as a text such
    as "512 SAMPLES", an import rate as a number or a text, a bit depth as a
    number or a word ("24-bit", "32 BIT FLOAT"), and an input channel source
    given either as an id or as a first channel and a count. Pure functions.
*/
namespace qo::desktop
{

/** A JSON number truncated, or a text with every character but 0..9 removed, read as an
    integer; nothing for any other value or a size not above 0. */
std::optional<int> readBlockSizeArgument (const juce::var& value);

/** 44100 or 48000 from a JSON number, or from a text keeping only "0123456789." (any other
    value reads 0), when it lies within 1 Hz of either; nothing otherwise. */
std::optional<double> readImportSampleRateArgument (const juce::var& value);

/** The bit depth code of a word (1 16-bit, 2 24-bit, 3 32-bit float): a JSON number is read as
    its decimal text, a text by `parseAudioImportBitDepth`; nothing for other values and words
    no rule reads. */
std::optional<int> readImportBitDepthArgument (const juce::var& value);

/** The input source id an assistant asks for: "sourceId" as text, trimmed; else from
    "firstChannel" (an integer, below 0 read as 0) and "channelCount" (a number, default 2;
    below 2 means mono) as "device-mono:" or "device:" + the channel; empty when neither is
    present. */
juce::String readInputSourceIdArguments (const juce::var& arguments);

} // namespace qo::desktop
