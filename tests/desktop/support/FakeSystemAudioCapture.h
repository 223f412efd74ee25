#pragma once

#include "audio/devices/SystemAudioCapture.h"

#include <cmath>
#include <functional>

namespace qo::desktop::test
{

/**
    The system audio capture of tests: it starts or refuses as told, runs at
    the rate the test sets, and hands out frames of a signal (frame number to
    value, the same on both channels) only as far as the test has made them
    available, as the real capture does while the system plays.
    Message thread.
*/
class FakeSystemAudioCapture final : public audio::SystemAudioCapture
{
public:
    bool start (double sampleRateHint) override
    {
        ++starts;
        startHint = sampleRateHint;
        status.running = startSucceeds;
        status.state = startSucceeds ? "ACTIVE" : "ERROR";
        return startSucceeds;
    }

    void stop() override
    {
        ++stops;
        status.running = false;
        status.state = "IDLE";
    }

    int readSamples (juce::AudioBuffer<float>& destination) override
    {
        const auto frames =
            static_cast<int> (std::min<std::int64_t> (destination.getNumSamples(), available - readPosition));

        for (int frame = 0; frame < frames; ++frame)
        {
            const auto value = signal (readPosition + frame);
            destination.setSample (0, frame, value);
            destination.setSample (1, frame, value);
        }

        readPosition += frames;
        return frames;
    }

    audio::LoopbackCaptureStatus getStatus() const override { return status; }

    /** Makes `frames` more frames readable. */
    void advance (std::int64_t frames) { available += frames; }

    audio::LoopbackCaptureStatus status = []
    {
        audio::LoopbackCaptureStatus s;
        s.supported = true;
        s.available = true;
        s.state = "IDLE";
        s.sampleRate = 48000.0;
        s.channelCount = 2;
        return s;
    }();
    bool startSucceeds = true;
    std::function<float (std::int64_t frame)> signal = [] (std::int64_t) { return 0.0f; };
    std::int64_t available = 0;
    std::int64_t readPosition = 0;
    double startHint = 0.0;
    int starts = 0;
    int stops = 0;
};

} // namespace qo::desktop::test
