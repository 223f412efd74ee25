#pragma once

#include "audio/devices/JackCallbackGate.h"
#include "audio/devices/JackClients.h"
#include "audio/devices/JackServerWatch.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

/*
    A MIDI keyboard plugged into JACK, for tests: a libjack client of the test
    process with one MIDI output port ("<client>:out"), which the program lists
    as the MIDI input "jack:<client>:out". `send` queues a message that goes
    out at the start of the next JACK cycle.

    Opened and closed through `JackClients`, as the program's own clients are,
    so a server killed under it is handled the same way.

    Construct, destroy and send on one thread (the test's); the process
    callback runs on JACK's thread.
*/
namespace qo::test
{

class JackMidiSender
{
public:
    static constexpr int maximumMessageBytes = 256;
    static constexpr int queueCapacity = 1024;

    explicit JackMidiSender (const juce::String& clientName = "qo-test-keyboard")
    {
        audio::JackClients::quietLibrary();
        entry = audio::JackClients::open (clientName.toRawUTF8());

        if (entry == nullptr)
            return;

        gate->target.store (this);
        entry->callbackTarget = gate;
        port = jack_port_register (entry->client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (entry->client, processCallback, gate.get());
        jack_on_info_shutdown (entry->client, shutdownCallback, gate.get());

        if (port == nullptr || audio::JackClients::activate (*entry) != 0)
        {
            close();
            return;
        }

        fullPortName = juce::CharPointer_UTF8 (jack_port_name (port));
    }

    ~JackMidiSender() { close(); }

    JackMidiSender (const JackMidiSender&) = delete;
    JackMidiSender& operator= (const JackMidiSender&) = delete;

    bool isOpen() const { return fullPortName.isNotEmpty(); }
    /** "<client>:out" as the server names it (a taken client name gets a suffix). */
    const juce::String& portName() const { return fullPortName; }
    /** The MIDI input identifier the program lists for this port. */
    juce::String identifier() const { return "jack:" + fullPortName; }

    /** Queues one message for the next cycle; false when it is too long or the queue is full. */
    bool send (const juce::MidiMessage& message) { return queueRecord (message, -1); }

    /** Queues one message to be written `framesAfterPrevious` frames after the message before
        it on the server's frame clock (at the next cycle's first frame when none was written
        before): a stream spaced exactly, however late the test's thread runs. */
    bool sendAfter (const juce::MidiMessage& message, int framesAfterPrevious)
    {
        return queueRecord (message, std::max (framesAfterPrevious, 0));
    }

    /** Messages the process callback has written to the port. */
    int sentCount() const { return sent.load(); }

private:
    struct Record
    {
        /** Frames after the message before; -1: at the next cycle's first frame. */
        int framesAfterPrevious = -1;
        int size = 0;
        std::array<std::uint8_t, maximumMessageBytes> bytes{};
    };

    using Gate = audio::JackCallbackGate<JackMidiSender>;

    bool queueRecord (const juce::MidiMessage& message, int framesAfterPrevious)
    {
        const auto size = message.getRawDataSize();

        if (size <= 0 || size > maximumMessageBytes || queue.getFreeSpace() < 1)
            return false;

        const auto scope = queue.write (1);
        auto& record = records[static_cast<std::size_t> (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        record.framesAfterPrevious = framesAfterPrevious;
        record.size = size;
        std::memcpy (record.bytes.data(), message.getRawData(), static_cast<std::size_t> (size));
        return true;
    }

    void close()
    {
        if (entry == nullptr)
            return;

        const auto alive = ! serverGone.load() && audio::JackClients::usable (*entry);
        gate->shut();

        if (alive)
            jack_deactivate (entry->client);

        audio::JackClients::close (entry);
        entry.reset();
    }

    void process (jack_nframes_t frames) noexcept
    {
        auto* buffer = jack_port_get_buffer (port, frames);
        jack_midi_clear_buffer (buffer);
        const auto cycleStart = jack_last_frame_time (entry->client);

        // Messages go out in order, each on its frame; one due in a later cycle waits there.
        while (queue.getNumReady() > 0)
        {
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
            queue.prepareToRead (1, start1, size1, start2, size2);
            const auto& record = records[static_cast<std::size_t> (size1 > 0 ? start1 : start2)];
            auto due = cycleStart;

            if (record.framesAfterPrevious >= 0 && lastWrittenFrame.has_value())
                due = *lastWrittenFrame + static_cast<jack_nframes_t> (record.framesAfterPrevious);

            // Frame arithmetic wraps with the server's frame counter.
            const auto offset = static_cast<std::int32_t> (due - cycleStart);

            if (offset >= static_cast<std::int32_t> (frames))
                break;

            const auto at = static_cast<jack_nframes_t> (std::max (offset, 0));

            if (jack_midi_event_write (buffer, at, record.bytes.data(), static_cast<std::size_t> (record.size)) == 0)
                sent.fetch_add (1);

            lastWrittenFrame = cycleStart + at;
            queue.finishedRead (1);
        }
    }

    static int processCallback (jack_nframes_t frames, void* gate)
    {
        audio::withCancellationHeldOff (
            [&] { static_cast<Gate*> (gate)->enter ([frames] (JackMidiSender& sender) { sender.process (frames); }); });
        return 0;
    }

    static void shutdownCallback (jack_status_t, const char*, void* gate)
    {
        audio::withCancellationHeldOff (
            [gate]
            {
                static_cast<Gate*> (gate)->enter (
                    [] (JackMidiSender& sender)
                    {
                        sender.serverGone.store (true);
                        audio::JackClients::handOver (*sender.entry);
                        audio::JackServerWatch::instance().serverLost();
                    });
            });
    }

    const std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<audio::JackClients::Entry> entry;
    jack_port_t* port = nullptr;
    juce::String fullPortName;
    std::atomic<bool> serverGone{false};
    juce::AbstractFifo queue{queueCapacity};
    std::vector<Record> records = std::vector<Record> (queueCapacity);
    std::atomic<int> sent{0};
    /** The server's frame the last message was written on (the process thread's). */
    std::optional<jack_nframes_t> lastWrittenFrame;
};

} // namespace qo::test
