#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qo::desktop
{

/** One armed audio track the song's recording writes a take for. */
struct TimelineRecordingTarget
{
    std::uint64_t trackId = 0;
    /** A recording input id: "device:<first channel>" (a stereo pair), "device-mono:<channel>"
        or "system:audio". */
    std::string sourceId;
    /** The first device input channel, 0 or more. */
    int firstChannel = 0;
    /** 1 for "device-mono:" inputs, else 2. */
    int channelCount = 2;
};

/** One file a recording wrote, for one armed track. */
struct RecordedTimelineTake
{
    std::uint64_t trackId = 0;
    std::string sourceId;
    /** The full path of the take's WAV file. */
    std::string filePath;
    /** The largest absolute value of the take's mono sum (left + right) / 2. */
    float peak = 0.0f;
};

/** What a recording leaves when it stops. */
struct TimelineRecordingResult
{
    /** At least one frame was written. */
    bool hasAudio = false;
    /** The song tick at which the engine's input capture started: where the takes go. */
    std::uint64_t captureStartTick = 0;
    /** Frames written to each file. */
    std::int64_t totalSamples = 0;
    /** The device rate when the recording started. */
    double sampleRate = 0.0;
    /** One per file opened, also when nothing was written. */
    std::vector<RecordedTimelineTake> takes;
};

} // namespace qo::desktop
