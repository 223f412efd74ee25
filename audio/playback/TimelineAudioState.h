#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>

/*
    The records of timeline audio clip playback.

    `TimelineAudioState` is what the message thread publishes for the song's
    audio clips (`TimelineAudioPublisher`) and the rendering thread reads for
    one block (`TimelineAudioRenderer`): up to 512 playable clips, each
    resolved to a file already loaded into memory, plus the song loop region.
    `AudioFileCacheEntry` is one loaded file of the publisher's cache, and
    `TimelineAudioClipPlayback` is the rendering thread's progress through one
    loop pass of one clip.

    The state is large (512 entries) and is copied by assignment between the
    staging record and the exchange's slots: keep it on the heap. Copying or
    resetting it changes reference counts of the buffers, so only the message
    thread ever copies or resets one; the rendering thread only reads.
*/
namespace qo::audio
{

inline constexpr int timelineAudioClipCapacity = 512;

/** One playable clip of the published state; `audioClipId` 0 marks an empty entry. */
struct TimelineAudioClipEntry
{
    std::uint64_t audioClipId = 0;
    std::uint64_t audioLaneId = 0;
    /** The id of the audio track the clip plays into (its lane's route). */
    std::uint64_t outputRouteId = 0;
    std::int64_t timelineStartTick = 0;
    std::int64_t timelineLengthTicks = 0;
    /** Within 0 .. buffer length - 1. */
    std::int64_t sourceStartSample = 0;
    /** Within 1 .. buffer length - start in a filled entry. */
    std::int64_t sourceLengthSamples = 0;
    std::int64_t fadeInTicks = 0;
    std::int64_t fadeOutTicks = 0;
    /** Linear; 0 at or below -96 dB. */
    float gain = 1.0f;
    /** -1 (left) .. +1 (right), balance law. */
    float pan = 0.0f;
    bool reverse = false;
    juce::String filePath;
    /** The whole file in memory, shared with the cache and other entries; read only. */
    std::shared_ptr<const juce::AudioBuffer<float>> buffer;
    double fileSampleRate = 0.0;
};

struct TimelineAudioState
{
    std::array<TimelineAudioClipEntry, timelineAudioClipCapacity> entries{};
    std::int64_t loopStartTick = 0;
    /** The loop length while the loop is active, else the song end. */
    std::int64_t loopLengthTicks = 0;
    /** Entries in use, from the first. */
    std::int32_t clipCount = 0;
    bool loopEnabled = false;
};

/** One loaded file of the publisher's cache. The first four fields are the key. */
struct AudioFileCacheEntry
{
    juce::String filePath;
    std::int64_t fileSize = 0;
    /** Milliseconds since 1970. */
    std::int64_t modificationTimeMs = 0;
    /** The arrangement asset's length, so a changed asset reloads even when the file looks the same. */
    std::int64_t assetLengthSamples = 0;
    std::shared_ptr<const juce::AudioBuffer<float>> buffer;
    double sampleRate = 0.0;
    std::int64_t lengthSamples = 0;
    std::int32_t numChannels = 0;
};

/** The rendering thread's progress through one loop pass of one clip. */
struct TimelineAudioClipPlayback
{
    std::uint64_t audioClipId = 0;
    std::uint64_t outputRouteId = 0;
    std::int64_t pass = 0;
    // Copies of the entry when the pass started: a later publication that
    // changes any of them restarts the pass instead of continuing it.
    std::int64_t timelineStartTick = 0;
    std::int64_t timelineLengthTicks = 0;
    std::int64_t sourceStartSample = 0;
    std::int64_t sourceLengthSamples = 0;
    /** In source samples. */
    double position = 0.0;
    /** In source samples; the pass ends when `position` reaches it. */
    double endPosition = 0.0;
    bool reverse = false;
    bool active = false;
};

} // namespace qo::audio
