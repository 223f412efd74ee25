#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qo::audio
{
class PadAuditionEngine;
}

/*
    The options of the song render tools, read and checked from the tool's
    arguments, and what they publish of them. Message thread (the handlers run
    there); reading the options creates the destination folder.
*/
namespace qo::desktop
{

/** The checked options of one song render. */
struct RenderOptions
{
    /** "loop" or "all". */
    juce::String range;
    /** "wav" or "mp3". */
    juce::String fileType;
    /** 44100 or 48000. */
    double sampleRate = 44100.0;
    /** 16, 24 or 32 (floating point); WAV only. */
    int bitDepth = 24;
    /** 128, 192, 256 or 320; MP3 only. */
    int mp3BitRateKbps = 320;
    juce::File destinationDirectory;
};

/** The largest render the writer holds in memory, its source and converted copies together. */
inline constexpr std::int64_t renderMemoryLimitBytes = 536870912;

/**
    The options in the arguments, the first failure thrown as `qo::mcp::ToolError`: "range" and
    "fileType" strings among their words (the range's default follows the engine's song loop),
    "sampleRate" 44100 or 48000, "bitDepth" 16, 24 or 32 and "mp3BitRateKbps" 128, 192, 256 or 320
    (both checked whatever the file type), "destinationDirectory" an absolute folder path, else
    `defaultDirectory`. Last, once everything passed, the folder is created with its missing
    parents ("Could not create the render destination folder" when it cannot be).
*/
RenderOptions parseRenderOptions (const juce::var& arguments, const audio::PadAuditionEngine& engine,
                                  const juce::File& defaultDirectory);

/** What a render refused for its size says, with the bytes it would need (MiB, one decimal). */
juce::String renderTooLargeMessage (std::int64_t neededBytes);

/** The "properties" of the render tools' schemas: "range", "destinationDirectory", "name",
    "fileType", "sampleRate", "bitDepth", "mp3BitRateKbps". */
juce::var makeRenderToolInputSchema();

} // namespace qo::desktop
