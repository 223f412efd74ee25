#pragma once

#include <cstdint>
#include <vector>

namespace qo::desktop
{

/** The smallest and largest mono sample of 1024 recorded frames. */
struct TimelineLivePeak
{
    float min = 0.0f;
    float max = 0.0f;
};

/**
    What the song's track area reads of a recording in progress to draw its
    takes while they grow: a read-only view of the input recorder, so that the
    painting cannot start, stop or feed it. The recorder implements it; the
    controller hands it to the track area.

    Message thread only (the recorder fills the peaks on its timer there).
*/
class TimelineLiveTakes
{
public:
    virtual ~TimelineLiveTakes() = default;

    virtual bool isRecording() const noexcept = 0;
    /** The song tick at which the engine's input capture started (0 before its first block). */
    virtual std::uint64_t getRecordingStartTick() const noexcept = 0;
    /** Frames written to each take so far. */
    virtual std::int64_t getRecordedFrames() const noexcept = 0;
    /** The device rate of the recording; 0 while none runs. */
    virtual double getRecordingSampleRate() const noexcept = 0;
    /** One pair per 1024 frames of the track's open take; null when the track has none. */
    virtual const std::vector<TimelineLivePeak>* findLivePeaks (std::uint64_t trackId) const noexcept = 0;
};

} // namespace qo::desktop
