#pragma once

#include "audio/devices/JackCallbackGate.h"
#include "audio/devices/JackClients.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

/*
    A MIDI keyboard plugged into JACK that plays along with what it hears, for tests that
    need notes at exact frames of another client's sound: a libjack client of the test process
    with one audio input ("<client>:in") and one MIDI output ("<client>:out", the MIDI input
    "jack:<client>:out" of the program).

    Once `listen` is called, the first sample on the input above the threshold (a metronome's
    first click, say) is the downbeat; every note of the plan then goes out at its frame
    counted from that sample, within the JACK cycle that holds it. A program that takes the
    note where it was played places it on the frame the plan names, whatever its threads did
    meanwhile.

    Construct, `plan`, `listen` and destroy on the test's thread, before `listen` only; the
    process callback runs on JACK's thread.
*/
namespace qo::test
{

class JackBeatFollower
{
public:
    struct PlannedMessage
    {
        /** Frames after the heard downbeat. */
        std::int64_t frame = 0;
        std::array<std::uint8_t, 3> bytes{};
    };

    static constexpr int maximumMessages = 64;

    explicit JackBeatFollower (const juce::String& clientName = "qo-test-follower")
    {
        audio::JackClients::quietLibrary();
        entry = audio::JackClients::open (clientName.toRawUTF8());

        if (entry == nullptr)
            return;

        gate->target.store (this);
        entry->callbackTarget = gate;
        input = jack_port_register (entry->client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        output = jack_port_register (entry->client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (entry->client, processCallback, gate.get());

        if (input == nullptr || output == nullptr || jack_activate (entry->client) != 0)
        {
            close();
            return;
        }

        inputName = juce::CharPointer_UTF8 (jack_port_name (input));
        outputName = juce::CharPointer_UTF8 (jack_port_name (output));
    }

    ~JackBeatFollower() { close(); }

    JackBeatFollower (const JackBeatFollower&) = delete;
    JackBeatFollower& operator= (const JackBeatFollower&) = delete;

    bool isOpen() const { return outputName.isNotEmpty(); }
    /** The MIDI input identifier the program lists for the output. */
    juce::String identifier() const { return "jack:" + outputName; }

    /** Connects a port of another client to the audio input; whether JACK took it. */
    bool hear (const juce::String& sourcePort)
    {
        return isOpen() && jack_connect (entry->client, sourcePort.toRawUTF8(), inputName.toRawUTF8()) == 0;
    }

    /** Before `listen`: the messages to send, in frame order. */
    void plan (const std::vector<PlannedMessage>& messages)
    {
        planned.fill ({});
        plannedCount = static_cast<int> (std::min<std::size_t> (messages.size(), maximumMessages));

        for (int i = 0; i < plannedCount; ++i)
            planned[static_cast<std::size_t> (i)] = messages[static_cast<std::size_t> (i)];
    }

    /** From now on the first sample above `threshold` is the downbeat. */
    void listen (float threshold = 0.05f)
    {
        level.store (threshold);
        listening.store (true);
    }

    /** The downbeat's frame, once heard; -1 before. */
    std::int64_t downbeatFrame() const { return downbeat.load(); }
    /** Messages sent so far, and those of them sent after their frame had passed (a cycle
        that came late). */
    int sentCount() const { return sent.load(); }
    int lateCount() const { return late.load(); }

private:
    using Gate = audio::JackCallbackGate<JackBeatFollower>;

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
    }

    void process (jack_nframes_t frames) noexcept
    {
        auto* midi = jack_port_get_buffer (output, frames);
        jack_midi_clear_buffer (midi);
        const auto cycleStart = static_cast<std::int64_t> (jack_last_frame_time (entry->client));

        if (listening.load() && downbeat.load() < 0)
        {
            const auto* heard = static_cast<const float*> (jack_port_get_buffer (input, frames));
            const auto threshold = level.load();

            for (jack_nframes_t i = 0; i < frames; ++i)
                if (std::abs (heard[i]) > threshold)
                {
                    downbeat.store (cycleStart + static_cast<std::int64_t> (i));
                    break;
                }
        }

        const auto heardAt = downbeat.load();

        if (heardAt < 0)
            return;

        const auto cycleEnd = cycleStart + static_cast<std::int64_t> (frames);

        for (; next < plannedCount; ++next)
        {
            const auto& message = planned[static_cast<std::size_t> (next)];
            const auto at = heardAt + message.frame;

            if (at >= cycleEnd)
                break;

            const auto offset = std::max<std::int64_t> (at - cycleStart, 0);

            if (at < cycleStart)
                late.fetch_add (1);

            if (jack_midi_event_write (midi, static_cast<jack_nframes_t> (offset), message.bytes.data(),
                                       message.bytes.size()) == 0)
                sent.fetch_add (1);
        }
    }

    static int processCallback (jack_nframes_t frames, void* gate)
    {
        audio::withCancellationHeldOff (
            [&] {
                static_cast<Gate*> (gate)->enter ([frames] (JackBeatFollower& follower) { follower.process (frames); });
            });
        return 0;
    }

    const std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<audio::JackClients::Entry> entry;
    jack_port_t* input = nullptr;
    jack_port_t* output = nullptr;
    juce::String inputName, outputName;
    std::array<PlannedMessage, maximumMessages> planned{};
    int plannedCount = 0;
    /** JACK's thread only. */
    int next = 0;
    std::atomic<bool> listening{false};
    std::atomic<float> level{0.05f};
    std::atomic<std::int64_t> downbeat{-1};
    std::atomic<int> sent{0}, late{0};
};

} // namespace qo::test
