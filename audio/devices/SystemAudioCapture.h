#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/*
    The capture of the system's own playback, the "system:audio" recording
    input. The timeline's recorder starts it when a recording with that input
    begins, drains it on the message thread and stops it when the recording
    ends; the recording input list offers the input as recordable only when
    the capture is supported here. The controller owns one for its life.

    On Linux `makeSystemAudioCapture` gives the capture over the PulseAudio
    protocol (PulseAudioSystemCapture.h), which PipeWire's server speaks too;
    `UnsupportedSystemAudioCapture` stands for a platform without one.
*/
namespace qo::audio
{

/** A copied snapshot of what the capture is doing. */
struct LoopbackCaptureStatus
{
    bool supported = false;
    bool available = false;
    bool running = false;
    bool permissionDenied = false;
    /** "UNSUPPORTED", "IDLE", "STARTING", "ACTIVE" or "ERROR". */
    juce::String state = "UNSUPPORTED";
    /** The last message; empty when there is none. */
    juce::String detail;
    double sampleRate = 0.0;
    int channelCount = 0;
    int queuedSamples = 0;
    int droppedSamples = 0;
};

class SystemAudioCapture
{
public:
    virtual ~SystemAudioCapture() = default;

    /** Message thread: starts streaming at about `sampleRateHint`; true when the stream runs. */
    virtual bool start (double sampleRateHint) = 0;

    /** Message thread: ends the stream; safe when idle. */
    virtual void stop() = 0;

    /** The one consumer thread (the message thread): moves queued stereo frames into the
        buffer's first two channels; the frames read. */
    virtual int readSamples (juce::AudioBuffer<float>& destination) = 0;

    /** Any thread. */
    virtual LoopbackCaptureStatus getStatus() const = 0;
};

/** The capture of a platform without one: never starts, reads nothing. */
class UnsupportedSystemAudioCapture final : public SystemAudioCapture
{
public:
    bool start (double) override { return false; }
    void stop() override {}
    int readSamples (juce::AudioBuffer<float>&) override { return 0; }
    LoopbackCaptureStatus getStatus() const override { return {}; }
};

/** The capture this platform has. */
std::unique_ptr<SystemAudioCapture> makeSystemAudioCapture();

} // namespace qo::audio
