#pragma once

#include "audio/devices/JackCallbackGate.h"
#include "audio/devices/JackClients.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

/*
    A recorder plugged into JACK, for tests that compare what a program plays
    with when something was done to it: a libjack client of the test process
    with two audio inputs ("<client>:in_1", "<client>:in_2") that writes each
    cycle where the server's frame clock puts it. `now` reads the same clock,
    so a click's moment and the sound after it are frames of one timeline,
    without a second process's start-up or disk buffer in between.

    The buffer is allocated up front for `seconds`; frames past it are dropped.
    Construct, connect, read and destroy on the test's thread; the process
    callback runs on JACK's thread.
*/
namespace qo::test
{

class JackFrameRecorder
{
public:
    JackFrameRecorder (double seconds, int sampleRate, const juce::String& clientName = "qo-test-recorder")
        : capacity (static_cast<int> (seconds * sampleRate))
        , recorded (2, capacity)
    {
        recorded.clear();
        audio::JackClients::quietLibrary();

        // libjack gives the thread that takes a new client's notifications about a second to
        // start running; a loaded machine may schedule it later, and the open fails. Asked
        // again, at most three times in all (a server that is not there fails each at once).
        for (int attempt = 0; attempt < 3 && entry == nullptr; ++attempt)
            entry = audio::JackClients::open (clientName.toRawUTF8());

        if (entry == nullptr)
            return;

        gate->target.store (this);
        entry->callbackTarget = gate;
        ports[0] = jack_port_register (entry->client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        ports[1] = jack_port_register (entry->client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (entry->client, processCallback, gate.get());

        if (ports[0] == nullptr || ports[1] == nullptr || audio::JackClients::activate (*entry) != 0)
        {
            close();
            return;
        }

        open = true;
    }

    ~JackFrameRecorder() { close(); }

    JackFrameRecorder (const JackFrameRecorder&) = delete;
    JackFrameRecorder& operator= (const JackFrameRecorder&) = delete;

    bool isOpen() const { return open; }

    /** Connects another client's output port (e.g. "QO Studio:out_1") to input `channel`. */
    bool connectFrom (const juce::String& outputPort, int channel)
    {
        if (! open)
            return false;

        const auto result = jack_connect (entry->client, outputPort.toRawUTF8(), jack_port_name (ports[channel & 1]));
        return result == 0 || result == EEXIST;
    }

    /** Whether the server lists a port of that name now (no process started, no wait). */
    bool hasPort (const juce::String& portName) const
    {
        return open && jack_port_by_name (entry->client, portName.toRawUTF8()) != nullptr;
    }

    /** The server's frame clock now, as a frame of the recording (negative before it began). */
    std::int64_t now() const
    {
        const auto first = firstFrameTime.load();
        return open && first >= 0 ? static_cast<std::int64_t> (jack_frame_time (entry->client)) - first : -1;
    }

    /** The first frame of the first cycle this client was called for at or after `moment`
        (microseconds of CLOCK_MONOTONIC, as `monotonicMicroseconds` reads it), as a frame of the recording: the first
        frame a program could still change once it acted on that moment (the server waits for
        every client in each cycle). -1 when closed, when no cycle has come since that moment
        yet, or when the moment lies before the cycles this client still remembers.

        Placed by when the cycles really ran, not by the server's estimate of its frame clock
        (`jack_time_to_frames`): on a loaded machine the dummy back end's cycles run late and in
        bursts, and that estimate drifted by more than half a second within a minute from the
        frames the cycles carried, so a press and the sound after it came out hundreds of
        milliseconds apart that were not. */
    std::int64_t firstFrameAfter (std::int64_t moment) const
    {
        if (! open)
            return -1;

        const auto count = cyclesSeen.load (std::memory_order_acquire);
        const auto oldest = std::max<std::int64_t> (0, count - static_cast<std::int64_t> (cycleStarts.size()) + 1);
        auto found = std::int64_t{-1};

        // Newest first: the moment is a recent one.
        for (auto cycle = count - 1; cycle >= oldest; --cycle)
        {
            const auto& start = cycleStarts[static_cast<std::size_t> (cycle) % cycleStarts.size()];

            if (start.calledAt < moment)
                return found;

            found = start.frame;
        }

        return oldest == 0 ? found : -1;
    }

    /** Now on the clock `firstFrameAfter` takes, in microseconds. */
    static std::int64_t monotonicMicroseconds() noexcept
    {
        timespec now{};
        ::clock_gettime (CLOCK_MONOTONIC, &now);
        return static_cast<std::int64_t> (now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }

    /** Frames of the recording written so far (the end of the last cycle). */
    std::int64_t framesRecorded() const { return written.load(); }

    /** For a failure's message when the recording stops growing: the frames written, the cycles
        this client was called for and how long ago the last one came (a server that stopped
        calling it, or one whose cycles wait for another client). */
    juce::String describeProgress() const
    {
        const auto count = cyclesSeen.load (std::memory_order_acquire);

        if (! open)
            return "the recorder is closed";

        if (count == 0)
            return "the recorder was never called";

        const auto& last = cycleStarts[static_cast<std::size_t> (count - 1) % cycleStarts.size()];
        return juce::String (framesRecorded()) + " frames recorded in " + juce::String (count) +
               " cycles, the last called " +
               juce::String (static_cast<double> (monotonicMicroseconds() - last.calledAt) / 1000.0, 1) + " ms ago";
    }

    /** The recording so far; call while nothing needs it to grow, or copy what you read. */
    const juce::AudioBuffer<float>& recording() const { return recorded; }

    /** Ends the client, so the recording stays as it is. */
    void close()
    {
        if (entry == nullptr)
            return;

        const auto alive = audio::JackClients::usable (*entry);
        gate->shut();

        if (alive)
            jack_deactivate (entry->client);

        audio::JackClients::close (entry);
        entry.reset();
        open = false;
    }

private:
    using Gate = audio::JackCallbackGate<JackFrameRecorder>;

    void process (jack_nframes_t frames) noexcept
    {
        const auto cycleStart = static_cast<std::int64_t> (jack_last_frame_time (entry->client));

        if (firstFrameTime.load (std::memory_order_relaxed) < 0)
            firstFrameTime.store (cycleStart);

        const auto at = cycleStart - firstFrameTime.load (std::memory_order_relaxed);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* input = static_cast<const float*> (jack_port_get_buffer (ports[channel], frames));

            for (jack_nframes_t i = 0; i < frames; ++i)
                if (const auto frame = at + static_cast<std::int64_t> (i); frame >= 0 && frame < capacity)
                    recorded.setSample (channel, static_cast<int> (frame), input[i]);
        }

        written.store (at + static_cast<std::int64_t> (frames));

        const auto cycle = cyclesSeen.load (std::memory_order_relaxed);
        cycleStarts[static_cast<std::size_t> (cycle) % cycleStarts.size()] = {at, monotonicMicroseconds()};
        cyclesSeen.store (cycle + 1, std::memory_order_release);
    }

    static int processCallback (jack_nframes_t frames, void* gate)
    {
        audio::withCancellationHeldOff (
            [&] {
                static_cast<Gate*> (gate)->enter ([frames] (JackFrameRecorder& recorder)
                                                  { recorder.process (frames); });
            });
        return 0;
    }

    const int capacity;
    juce::AudioBuffer<float> recorded;
    const std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<audio::JackClients::Entry> entry;
    jack_port_t* ports[2] = {nullptr, nullptr};
    bool open = false;
    std::atomic<std::int64_t> firstFrameTime{-1};
    std::atomic<std::int64_t> written{0};

    /** When each recent cycle was called, with its first frame. The newest entry is written
        before `cyclesSeen` counts it; the ring holds some twenty seconds of short cycles, far
        more than lies between a moment and its look-up. */
    struct CycleStart
    {
        std::int64_t frame = 0;
        std::int64_t calledAt = 0;
    };

    std::vector<CycleStart> cycleStarts = std::vector<CycleStart> (4096);
    std::atomic<std::int64_t> cyclesSeen{0};
};

} // namespace qo::test
