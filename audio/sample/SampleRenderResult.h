#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/*
    The result record of the offline sample routines (truncate, mono channel,
    remove, stretch, bend), and the limits every routine of that family keeps.

    A routine returns the record by value. ok is true only when the temporary
    WAV file in outputFile was written completely; the caller then owns that
    file (stores it as an asset and deletes it). On failure only message is
    set and no file is left behind.
*/
namespace qo::audio
{

/**
    Read between blocks by the long routines that take it (stretch, bend): true ends the
    routine with `sampleRoutineCancelledMessage` and no file. The session's job thread passes
    its exit signal, so quitting during a long stretch does not wait for it. May be empty.
*/
using SampleRoutineCancel = std::function<bool()>;

inline constexpr const char* sampleRoutineCancelledMessage = "The sample operation was cancelled.";

struct SampleRenderResult
{
    bool ok = false;
    juce::File outputFile;
    double sampleRate = 0.0;
    int numChannels = 0;
    std::int64_t numSamples = 0;
    double durationSeconds = 0.0;
    juce::String message;
};

/**
    The most channels a routine accepts from a source. JUCE's reader-to-writer
    copy keeps its channel pointers in a fixed array of 128, and no instrument
    sample comes near this; sources beyond it are refused, never processed.
*/
constexpr int maxSampleRoutineChannels = 64;

/**
    Float samples a routine may hold in memory at once (2 GiB worth). The
    streaming routines stay far below it; routines that need a whole source
    or result in memory refuse work beyond it instead of allocating.
*/
constexpr std::int64_t sampleRoutineMemoryBudgetFloats = (std::int64_t{2} << 30) / (std::int64_t)sizeof (float);

/** The failure text of a source that breaks one of the limits above. */
inline juce::String sampleTooLargeMessage()
{
    return "Source sample is too large to process.";
}

/** numSamples / sampleRate, or 0 when the rate is not above 0. */
inline double sampleDurationSeconds (std::int64_t numSamples, double sampleRate) noexcept
{
    return sampleRate > 0.0 ? (double)numSamples / sampleRate : 0.0;
}

} // namespace qo::audio
