#pragma once

#include "audio/sample/SampleRenderResult.h"

#include <cstdint>

/*
    Offline sample routines that change the timing of audio: stretch a region
    to a new length at the same pitch, and bend (move one point inside a
    region, stretching the part before it and keeping the part after it).

    Like the other offline routines (see OfflineSampleRoutines.h) they read
    the source through the shared audio format manager, never change it,
    clamp out-of-range positions instead of refusing them, write a new
    temporary 32-bit float WAV at the source's sample rate that the caller
    owns, and report every failure as the result's message, leaving no file.

    The stretch holds the whole region and the whole result in memory (about
    4 x channels x (region + target) bytes) and refuses work beyond the
    routines' memory budget. Run them on a worker thread (the session's job
    thread), never on the audio or message thread: a long region takes
    seconds. No shared state; calls may run on several threads at once.
*/
namespace qo::audio
{

/** The most channels the stretch keeps; further source channels are dropped. */
constexpr int maxStretchChannels = 8;

/**
    [start, end) rendered at targetLength frames with the same pitch.
    start is clamped to [0, length - 1]; an end at or before start gives one
    frame, a later end is limited to the length. A target below 1 counts as 1.
    A target equal to the region's length gives exactly writeTruncatedSample's
    result for the region. A region shorter than the engine's first frame
    (about 0.12 s, more when shrinking strongly) is refused with
    "Source sample is too short for high-quality stretch.".
*/
SampleRenderResult writeStretchedSample (const juce::File& source, std::int64_t start, std::int64_t end,
                                         std::int64_t targetLength, const SampleRoutineCancel& cancel = {});

/**
    [start, end) with [start, sourcePoint) stretched to headLength frames and
    [sourcePoint, end) copied unchanged after it: the output has
    headLength + (end - sourcePoint) frames, its last end - sourcePoint of
    them bit-identical to the source. sourcePoint is clamped to [start, end],
    headLength to [0, 2147483647]; a head of 0 keeps only the tail.
*/
SampleRenderResult writeBentSample (const juce::File& source, std::int64_t start, std::int64_t sourcePoint,
                                    std::int64_t end, std::int64_t headLength, const SampleRoutineCancel& cancel = {});

} // namespace qo::audio
