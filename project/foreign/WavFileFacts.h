#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/*
    What the importers learn of an imported WAV file from its header alone:
    channels, rate and length. Samples are copied byte for byte, never
    decoded, so a file whose header this reader cannot make sense of is still
    stored (its pad then plays what the engine's own reader finds).

    The chunk walk runs in 64 bits: a chunk size near 4 GiB ends the walk
    instead of wrapping round to an earlier offset. Pure functions; any thread.
*/
namespace qo::project
{

struct WavFileFacts
{
    bool valid = false;
    double sampleRate = 0.0;
    std::uint16_t numChannels = 0;
    std::int64_t lengthInSamples = 0;
    double durationSeconds = 0.0;
};

/**
    The facts of a WAV file held in memory: "RIFF" and "WAVE" at their places, the chunks
    walked from offset 12 until a header or a chunk's data would pass the end; the last "fmt "
    chunk of at least 16 bytes gives channels, rate and bits, the last "data" chunk the data
    size. Valid when channels, rate and bits are all non-zero; the length is the data size over
    the bytes of a frame, 0 when either is 0. The sample format itself is not examined.
*/
WavFileFacts readWavFileFacts (const void* bytes, std::size_t size);

/** The same facts of a file on disk, reading only the chunk headers. */
WavFileFacts readWavFileFacts (const juce::File& file);

} // namespace qo::project
