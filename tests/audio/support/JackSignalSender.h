#pragma once

#include "audio/devices/JackCallbackGate.h"
#include "audio/devices/JackClients.h"

#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

/*
    A sound source plugged into JACK, for tests: a libjack client of the test
    process with two audio outputs ("<client>:out_1", "<client>:out_2") that
    play `jackTestSignal` from its frame 0 on, seeded noise on the first and a
    997 Hz sine on the second. Connected to a program's inputs, whatever the
    program records must equal the signal sample for sample after one offset.

    Opened and closed through `JackClients`, as the program's own clients are.
    Construct, connect and destroy on the test's thread; the process callback
    runs on JACK's thread.
*/
namespace qo::test
{

/** The signal's value on channel 0 (noise from a fixed seed, within +-0.5) or 1 (a 997 Hz sine
    of amplitude 0.5 at 48 kHz) at a frame: a pure function, so a reader can find any frame. */
inline float jackTestSignal (int channel, std::int64_t frame)
{
    if (channel == 0)
    {
        // splitmix64 of the frame number: every frame its own value, no state to share.
        auto z = static_cast<std::uint64_t> (frame) + 0x9E3779B97F4A7C15ull * 0x51u;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<float> (static_cast<double> (z >> 40) / static_cast<double> (1ull << 24) - 0.5);
    }

    constexpr double twoPi = 6.283185307179586;
    return static_cast<float> (0.5 * std::sin (twoPi * 997.0 * static_cast<double> (frame % 48000) / 48000.0));
}

class JackSignalSender
{
public:
    explicit JackSignalSender (const juce::String& clientName = "qo-test-signal")
    {
        audio::JackClients::quietLibrary();
        entry = audio::JackClients::open (clientName.toRawUTF8());

        if (entry == nullptr)
            return;

        gate->target.store (this);
        entry->callbackTarget = gate;
        ports[0] = jack_port_register (entry->client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        ports[1] = jack_port_register (entry->client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (entry->client, processCallback, gate.get());

        if (ports[0] == nullptr || ports[1] == nullptr || audio::JackClients::activate (*entry) != 0)
        {
            close();
            return;
        }

        open = true;
    }

    ~JackSignalSender() { close(); }

    JackSignalSender (const JackSignalSender&) = delete;
    JackSignalSender& operator= (const JackSignalSender&) = delete;

    bool isOpen() const { return open; }

    /** Connects output `channel` (0 or 1) to a port of another client, e.g. "QO Studio:in_1". */
    bool connectTo (int channel, const juce::String& inputPort)
    {
        if (! open)
            return false;

        const auto result = jack_connect (entry->client, jack_port_name (ports[channel & 1]), inputPort.toRawUTF8());
        return result == 0 || result == EEXIST;
    }

    /** Frames played so far. */
    std::int64_t framesPlayed() const { return played.load(); }

private:
    using Gate = audio::JackCallbackGate<JackSignalSender>;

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

    void process (jack_nframes_t frames) noexcept
    {
        const auto first = played.load (std::memory_order_relaxed);

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* buffer = static_cast<float*> (jack_port_get_buffer (ports[channel], frames));

            for (jack_nframes_t i = 0; i < frames; ++i)
                buffer[i] = jackTestSignal (channel, first + static_cast<std::int64_t> (i));
        }

        played.store (first + static_cast<std::int64_t> (frames), std::memory_order_relaxed);
    }

    static int processCallback (jack_nframes_t frames, void* gate)
    {
        audio::withCancellationHeldOff (
            [&]
            { static_cast<Gate*> (gate)->enter ([frames] (JackSignalSender& sender) { sender.process (frames); }); });
        return 0;
    }

    const std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<audio::JackClients::Entry> entry;
    jack_port_t* ports[2] = {nullptr, nullptr};
    bool open = false;
    std::atomic<std::int64_t> played{0};
};

} // namespace qo::test
