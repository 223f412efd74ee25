#pragma once

#include "desktop/timeline/recording/TimelineLiveTakes.h"
#include "desktop/timeline/recording/TimelineRecordingRecords.h"
#include "desktop/timeline/recording/TimelineTakeWavWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
class SystemAudioCapture;
} // namespace qo::audio

namespace qo::desktop
{

/**
    Records the song's armed audio tracks: one stereo 32-bit float WAV take
    per target, fed from the engine's input capture (device channels) or from
    the system audio capture ("system:audio", resampled to the device rate
    when the two differ).

    Use: `start` when the transport starts recording on the song, `stop` when
    it leaves the recording state; the result lists every take opened. While
    recording, a 30 Hz timer drains what the device thread captured into the
    files, and keeps a (min, max) pair per 1024 frames of each take for the
    timeline to draw it growing.

    Threads: message thread only. The engine's capture FIFO and the system
    audio capture's FIFO are single-reader queues, and this is their reader.
    Every buffer the drain uses is made by the constructor (which throws
    std::bad_alloc when it cannot), so a drain allocates nothing.
*/
class DesktopTimelineInputRecorder final : public TimelineLiveTakes, private juce::Timer
{
public:
    static constexpr int maxInputChannels = 16;
    static constexpr int blockFrames = 65536;
    static constexpr int framesPerLivePeak = 1024;
    static constexpr int drainHz = 30;

    /** Neither is owned; the capture may be null (no system audio then) and must outlive this. */
    DesktopTimelineInputRecorder (audio::PadAuditionEngine& engine, audio::SystemAudioCapture* systemAudioCapture);
    /** An unfinished take is discarded: its writer closed and its file deleted. */
    ~DesktopTimelineInputRecorder() override;

    DesktopTimelineInputRecorder (const DesktopTimelineInputRecorder&) = delete;
    DesktopTimelineInputRecorder& operator= (const DesktopTimelineInputRecorder&) = delete;

    /** Opens a take per target in `folder` (made when missing) at `deviceSampleRate` and arms
        the engine's input capture; false, with `getLastError`, when it cannot. */
    bool start (const juce::File& folder, double deviceSampleRate, const std::vector<TimelineRecordingTarget>& targets);

    /** Ends the recording: capture off, a last drain, every take closed and logged. The empty
        result when none runs. */
    TimelineRecordingResult stop();

    /** Moves everything the engine has captured into the takes (the timer's work; also called
        once more by `stop`). Nothing while not recording. */
    void drainCapturedInput();

    const juce::String& getLastError() const noexcept { return lastError; }
    /** Some open take records a device input (not system audio). */
    bool recordsDeviceInput() const noexcept;
    bool recordsSystemAudio() const noexcept;
    /** The largest absolute mono sample of any take so far. */
    float getPeak() const noexcept { return overallPeak; }
    /** The system audio rate the resampling last followed (0 before it first did). */
    double getSystemAudioResampleRate() const noexcept { return lastCaptureSampleRate; }

    // TimelineLiveTakes
    bool isRecording() const noexcept override { return recording; }
    std::uint64_t getRecordingStartTick() const noexcept override;
    std::int64_t getRecordedFrames() const noexcept override { return totalFrames; }
    double getRecordingSampleRate() const noexcept override { return recording ? sampleRate : 0.0; }
    const std::vector<TimelineLivePeak>* findLivePeaks (std::uint64_t trackId) const noexcept override;

private:
    struct TrackWriter
    {
        std::uint64_t trackId = 0;
        juce::String sourceId;
        int channelIndex = 0;
        int channelCount = 2;
        bool systemAudio = false;
        std::unique_ptr<TimelineTakeWavWriter> writer;
        juce::File file;
        std::vector<TimelineLivePeak> livePeaks;
        int bucketFrames = 0;
        float bucketMin = 0.0f;
        float bucketMax = 0.0f;
        float peak = 0.0f;
    };

    void timerCallback() override;

    /** The system audio for the next `frames` device frames, into `systemBlock`. */
    void readSystemAudioBlock (int frames);
    void resampleSystemAudio (int frames, double captureRate);
    /** The device or system audio channels the take records, left and right. */
    std::pair<const float*, const float*> sourceOf (const TrackWriter& writer, int capturedChannels) const;
    /** The take's live peaks and peak from `mono`, the (left + right) / 2 of its new frames. */
    void measure (TrackWriter& writer, const float* mono, int frames);
    /** Closes every writer and deletes its file: a take nobody will import. */
    void discardWriters();
    void resetInterpolators();

    audio::PadAuditionEngine& engine;
    audio::SystemAudioCapture* systemAudioCapture;

    juce::AudioBuffer<float> input{maxInputChannels, blockFrames};
    /** A take's frames as the file holds them, and their mono sum for its peaks. */
    std::vector<float> interleaved = std::vector<float> (2 * static_cast<std::size_t> (blockFrames));
    std::vector<float> mono = std::vector<float> (static_cast<std::size_t> (blockFrames));
    juce::AudioBuffer<float> systemBlock{2, blockFrames};
    /** Capture frames read but not yet consumed by the resampling, from frame 0. */
    juce::AudioBuffer<float> systemPending{2, blockFrames};
    int systemPendingFrames = 0;

    std::vector<TrackWriter> writers;
    double sampleRate = 0.0;
    std::int64_t totalFrames = 0;
    float overallPeak = 0.0f;
    juce::String lastError;

    bool recording = false;
    bool systemCaptureRunning = false;
    double lastCaptureSampleRate = 0.0;
    juce::LagrangeInterpolator interpolators[2];
};

} // namespace qo::desktop
