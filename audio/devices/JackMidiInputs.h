#pragma once

#include "audio/devices/AudioDeviceChoices.h"
#include "audio/devices/DeviceBlockFrame.h"
#include "audio/devices/JackCallbackGate.h"
#include "audio/devices/JackClients.h"
#include "audio/devices/JackDeviceClientOpener.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <jack/midiport.h>
#include <semaphore.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

/*
    MIDI from other JACK clients (PipeWire's JACK too). JUCE reads MIDI only
    through ALSA's sequencer, which a machine without sound hardware lacks;
    JACK's MIDI ports work wherever a JACK server runs.

    Every MIDI output port of another client is an input here, identified as
    "jack:" followed by the port's full name ("jack:keyboard:out"). Enabling
    one registers an input port of ours on the client "QO Studio MIDI" and
    connects the source to it; the client exists only while an input is
    enabled. The client opens on a thread of its own (`JackDeviceClientOpener`,
    as the audio device's does: a loaded or stopping server answers an open
    late, and the window must not wait for it); the enabled inputs are
    connected on the message thread once it is there. Listing uses that
    client, or the server watch's last answer, and never starts a server.

    JACK's process thread only copies each event into a lock-free queue
    (events longer than 1 KiB, and events that find the queue full, are
    dropped and counted). A delivery thread of ours, the MIDI input thread of
    these inputs, takes them out and hands each to the receiver with its
    input's identifier.

    A server that dies is handled as for the audio device (`JackClients`):
    the client is handed over at once and closed elsewhere; the enabled
    inputs are kept and connected again as soon as the server watch finds a
    server (or by the next listing or enabling). A source that goes and comes
    back (a keyboard switched off and on) is connected again as soon as its
    port is registered: our client hears of every port registered, asks the
    watch for a new answer and checks its unconnected inputs on the message
    thread.

    Message thread, except the receiver (the delivery thread) and
    `droppedMessages` (any thread).
*/
namespace qo::audio
{

class JackMidiInputs
{
public:
    static constexpr const char* identifierPrefix = "jack:";
    static constexpr const char* clientName = "QO Studio MIDI";
    static constexpr int maximumInputs = 16;
    static constexpr int maximumEventBytes = 1024;

    /** Called on the delivery thread for every message, with its input's identifier. */
    using Receiver = std::function<void (const juce::String& identifier, const juce::MidiMessage& message)>;

    JackMidiInputs();
    ~JackMidiInputs();

    /** An identifier of these inputs (it begins "jack:"). */
    static bool isJackIdentifier (const juce::String& identifier);

    /** Every MIDI output port of the other clients, in the server's order; empty without a
        server. Without a client of ours, the server watch's answer: no client is opened to
        list, and only the first listing waits (bounded) for a fresh answer. */
    std::vector<MidiPortChoice> availableInputs();

    /** Connects or disconnects one input. An identifier of no JACK port, or more than 16
        inputs, changes nothing. */
    void setInputEnabled (const juce::String& identifier, bool enabled);

    /** Where messages go; empty drops them. After it returns no delivery runs with the
        previous receiver. */
    void setReceiver (Receiver receiver);

    /** Delivery thread: when a frame of the server's clock was heard (the audio device's own
        frame-to-time pairs), for each event's frame. */
    using FrameClock = std::function<DeviceFrameMoment (std::uint32_t frame)>;

    /** Where each message's time comes from: the moment its frame was heard by `clock`, when it
        knows the frame, else the server's time of the frame. Empty: the server's time. After it
        returns no delivery asks the previous clock. */
    void setFrameClock (FrameClock clock);

    /** Called after the server watch's answer changed (a source came or went, a server was
        found or lost), once the enabled inputs are connected again. */
    void setSourcesChangedListener (std::function<void()> listener);

    /** Events lost to a full queue or a length beyond 1 KiB. */
    std::uint64_t droppedMessages() const noexcept { return dropped.load (std::memory_order_relaxed); }

    /** The identifiers enabled now (connected while a server runs). */
    const std::set<juce::String>& enabledInputs() const noexcept { return wanted; }

private:
    using Gate = JackCallbackGate<JackMidiInputs>;

    struct Slot
    {
        std::atomic<jack_port_t*> port{nullptr};
        /** The source's identifier: written on the message thread under `deliveryMutex`. */
        juce::String identifier;
    };

    /** The client can be used: open, and its server alive. */
    bool usable() const;
    /** False when the server watch's last answer found no server (and asks it again). */
    static bool serverMayRun();
    /** A usable client with the enabled inputs' ports connected; false without a server or
        while the opener's worker is still opening it (`clientChanged` follows). */
    bool ensureClient();
    /** The opener has a client ready, or lost the one it had. */
    void clientChanged();
    /** Closes the client (handing a dead one to `JackClients`), forgetting its ports. */
    void dropClient();
    /** Registers a port for the source in a free slot and connects it; false when none is
        free. */
    bool connectSource (const juce::String& identifier);
    /** `connectSource` inside `JackClients::withClient`. */
    bool connectSourceWith (jack_client_t* ours, const juce::String& identifier);
    void disconnectSlot (Slot& slot);
    /** The watch's answer changed: the enabled inputs are connected again (a client opened
        when none runs), then the listener is told. */
    void sourcesChanged();
    /** Connects each enabled input whose port has no connection to its source, when the
        source is there. */
    void reconnectSources();
    void startDelivery();
    void stopDelivery();
    void deliver();
    /** Delivery thread: when the event at `frame` was heard by the frame clock; `converted` (the
        server's time of it) when the clock cannot tell. */
    double heardSecondsOf (std::uint32_t frame, double converted);

    /** JACK's process thread. */
    void process (jack_nframes_t frames) noexcept;
    bool push (int slot, const jack_midi_data_t* data, std::size_t size, double playedSeconds,
               std::optional<jack_nframes_t> frame) noexcept;
    static int processCallback (jack_nframes_t frames, void* gate);
    static void shutdownCallback (jack_status_t, const char*, void* gate);
    /** libjack's notification thread. */
    static void portRegistrationCallback (jack_port_id_t port, int registered, void* gate);

    std::shared_ptr<Gate> gate;
    std::shared_ptr<JackClients::Entry> entry;
    std::atomic<bool> serverGone{false};
    std::atomic<bool> processing{false};
    std::array<Slot, maximumInputs> slots;
    std::set<juce::String> wanted;
    /** The watch was asked once already: later listings do not wait for it. */
    bool listedOnce = false;
    int watchListener = 0;
    /** What a message posted from libjack's thread holds weakly: gone with this object, on
        the message thread where the messages run. */
    std::shared_ptr<JackMidiInputs*> alive = std::make_shared<JackMidiInputs*> (this);
    /** Opens the client off the message thread and lends it here; tells `clientChanged`
        through `alive`. */
    const std::shared_ptr<JackDeviceClientOpener> opener;
    std::function<void()> sourcesChangedListener;

    juce::AbstractFifo queue{1 << 16};
    std::vector<std::uint8_t> queueBytes = std::vector<std::uint8_t> (1 << 16);
    std::atomic<std::uint64_t> dropped{0};

    std::mutex deliveryMutex;
    Receiver receiver;
    FrameClock frameClock;
    sem_t wake{};
    std::atomic<bool> deliveryQuit{false};
    std::thread delivery;
};

} // namespace qo::audio
