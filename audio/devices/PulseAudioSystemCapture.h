#pragma once

#include "audio/devices/SystemAudioCapture.h"
#include "audio/devices/SystemAudioCaptureFifo.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/*
    The system audio capture over the PulseAudio protocol (PulseAudio's own
    server, or PipeWire's pipewire-pulse): it records the monitor of the
    default sink ("@DEFAULT_MONITOR@"), what every program plays, as float32
    stereo at the rate it is asked for (the server converts), on libpulse's
    threaded main loop, and queues it in a lock-free FIFO of 30 seconds that
    the message thread drains.

    It never starts a sound server: with none running, `start` fails at once
    with the connection's error. A start that gets no answer gives up after a
    bounded wait ("Timed out while starting system audio capture."); a stream
    the server ends (the server went away) reads "ERROR" with the reason and
    `running` false instead of staying "ACTIVE" while nothing arrives.
    `stop` (and the destructor) hands the connection to a thread of its own to
    close and waits for it within a bound: a server that stopped answering
    cannot hold the caller, and the process never ends over it; a connection
    still closing after the bound is left to finish on its own, and none of
    its callbacks reaches this object any more.

    Status lines: "Starting system audio capture.", "System audio capture
    active." and the failure texts below; one log line when the stream runs:
    "QO Studio system audio capture: active sampleRate=48000.0 channels=2".

    `start` and `stop` on the message thread; `readSamples` on one consumer
    thread (the message thread); `getStatus` anywhere. libpulse's thread only
    copies packets into the FIFO and updates the status under its spin lock.
*/
namespace qo::audio
{

class PulseAudioSystemCapture final : public SystemAudioCapture
{
public:
    struct Options
    {
        /** The source recorded: the default sink's monitor. */
        juce::String device = "@DEFAULT_MONITOR@";
        /** How long `start` waits for the stream. */
        int startTimeoutMs = 5000;
        /** How long `stop` waits for the connection to close. */
        int stopTimeoutMs = 2000;
    };

    PulseAudioSystemCapture();
    explicit PulseAudioSystemCapture (Options options);
    ~PulseAudioSystemCapture() override;

    bool start (double sampleRateHint) override;
    void stop() override;
    int readSamples (juce::AudioBuffer<float>& destination) override;
    LoopbackCaptureStatus getStatus() const override;

    /** Called by libpulse's thread (through the connection). */
    struct Connection;

private:
    friend struct Connection;

    void setStatus (bool available, bool running, const juce::String& state, const juce::String& detail,
                    double sampleRate, int channelCount);
    /** A failing step: "ERROR" with the text, no rate, no channels; a waiting start returns. */
    void setError (const juce::String& message);
    /** libpulse's thread: the stream runs at the rate and channel count it reports. */
    void streamStarted (double sampleRate, int channelCount);
    /** libpulse's thread: the stream or the connection ended without a stop. */
    void streamEnded (const juce::String& reason);

    const Options options;
    mutable juce::SpinLock statusLock;
    LoopbackCaptureStatus status;
    SystemAudioCaptureFifo fifo;
    std::atomic<bool> started{false};
    juce::WaitableEvent startAnswered;
    std::shared_ptr<Connection> connection;
};

} // namespace qo::audio
