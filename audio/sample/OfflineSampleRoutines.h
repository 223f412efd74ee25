#pragma once

#include "audio/sample/SampleRenderResult.h"

#include <cstdint>

/*
    Offline sample routines that cut a region out of an audio file: truncate
    (forwards or reversed), one channel as mono, and remove.

    Each reads the source through the shared audio format manager, never
    changes it, clamps out-of-range regions instead of refusing them, and
    writes its result as a new temporary 32-bit float WAV at the source's
    sample rate (see TemporarySampleFile). The caller owns the written file.
    Every failure comes back as the result's message; no file survives it.

    Positions are 64-bit sample-frame indices; a region is [start, end).
    They stream in blocks of 32768 frames, so memory stays bounded whatever
    the file's length. Any thread but the audio thread; no shared state.
*/
namespace qo::audio
{

/**
    The region [start, end) of every channel, forwards or time-reversed.
    start is clamped to [0, length - 1]; an end at or before start gives the
    one sample at start, a later end is limited to the length.

    With `maxPlayedSeconds` above 0 only that much of the clamped region is
    written, in the order it plays: its first frames forwards, its last frames
    (which a reversed region plays first) when reversed. Analysis needs only
    the head of a long clip, and an hour of stereo would be 1.4 GB on disk.
*/
SampleRenderResult writeTruncatedSample (const juce::File& source, std::int64_t start, std::int64_t end, bool reverse,
                                         double maxPlayedSeconds = 0.0);

/**
    One channel of the region, clamped as by writeTruncatedSample, as a mono
    file. The source must have more than one channel ("Source sample is not
    stereo.", also for a missing or unreadable file) and channelIndex must be
    one of them ("Selected source channel is not available.").
*/
SampleRenderResult writeMonoChannelSample (const juce::File& source, int channelIndex, std::int64_t start,
                                           std::int64_t end, bool reverse);

/**
    The whole sample with [start, end) cut out. start is clamped to
    [0, length], end to [start, length]; an empty region or one that covers
    the whole sample is refused with a message.
*/
SampleRenderResult writeRemovedSample (const juce::File& source, std::int64_t start, std::int64_t end);

} // namespace qo::audio
