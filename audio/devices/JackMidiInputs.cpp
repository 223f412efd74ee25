#include "audio/devices/JackMidiInputs.h"

#include "audio/devices/JackClients.h"
#include "audio/devices/JackClockOnEngineClock.h"
#include "audio/devices/JackServerWatch.h"

#include <jack/jack.h>

#include <juce_events/juce_events.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qo::audio
{
namespace
{
    /** Each queued event: its slot, its length (two bytes), whether its frame is known (a
        byte), the moment it was played (a double, see `process`) and its frame (four bytes),
        then its bytes. */
    constexpr int headerBytes = 4 + static_cast<int> (sizeof (double)) + static_cast<int> (sizeof (jack_nframes_t));
    constexpr int frameOffset = 4 + static_cast<int> (sizeof (double));

    /** How long a delivery waits for the audio device to play an event's frame (ours may run
        just before the device's in a cycle): the device plays it within the same cycle. */
    constexpr double longestFrameWaitMilliseconds = 50.0;

    juce::String portOf (const juce::String& identifier)
    {
        return identifier.fromFirstOccurrenceOf (JackMidiInputs::identifierPrefix, false, false);
    }

    bool isOurs (const juce::String& port)
    {
        return port.startsWith ("QO Studio");
    }
} // namespace

JackMidiInputs::JackMidiInputs()
    : opener (std::make_shared<JackDeviceClientOpener> (
          clientName,
          [target = std::weak_ptr<JackMidiInputs*> (alive)]
          {
              if (const auto reached = target.lock())
                  (*reached)->clientChanged();
          },
          "the MIDI inputs' client"))
{
    JackClients::quietLibrary();
    ::sem_init (&wake, 0, 0);
    watchListener = JackServerWatch::instance().addListener ([this] { sourcesChanged(); });
}

JackMidiInputs::~JackMidiInputs()
{
    JackServerWatch::instance().removeListener (watchListener);
    opener->stop();
    dropClient();
    stopDelivery();
    ::sem_destroy (&wake);
}

bool JackMidiInputs::isJackIdentifier (const juce::String& identifier)
{
    return identifier.startsWith (identifierPrefix) && identifier.length() > juce::String (identifierPrefix).length();
}

bool JackMidiInputs::usable() const
{
    return entry != nullptr && ! serverGone.load() && JackClients::usable (*entry);
}

//==============================================================================
std::vector<MidiPortChoice> JackMidiInputs::availableInputs()
{
    // A dead client's enabled inputs come back once a server runs again.
    if (! wanted.empty())
        ensureClient();

    std::vector<MidiPortChoice> choices;
    const auto add = [&choices] (const juce::String& name)
    {
        if (! isOurs (name))
            choices.push_back ({identifierPrefix + name, name});
    };

    const auto listedByOurs =
        usable() && JackClients::tryWithClient (*entry,
                                                [&add] (jack_client_t* ours)
                                                {
                                                    if (const char** ports = jack_get_ports (
                                                            ours, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput))
                                                    {
                                                        for (auto** port = ports; *port != nullptr; ++port)
                                                            add (juce::String (juce::CharPointer_UTF8 (*port)));

                                                        jack_free (ports);
                                                    }
                                                });

    if (listedByOurs)
        return choices;

    // Without a client of ours (or while another thread opens or closes one) the list is the
    // server watch's: no client is opened here (the message thread's listings, every few
    // seconds for the diagnostics, must not wait inside libjack). The first listing waits for a fresh answer, bounded;
    // later ones take the last answer and ask for the next.
    auto& watch = JackServerWatch::instance();
    const auto answer = listedOnce ? watch.latest() : watch.probeAndWait (JackServerWatch::firstAnswerBound);

    if (listedOnce)
        watch.requestProbe();

    listedOnce = true;

    for (const auto& name : answer.midiSources)
        add (name);

    return choices;
}

void JackMidiInputs::setInputEnabled (const juce::String& identifier, bool enabled)
{
    if (! isJackIdentifier (identifier))
        return;

    if (! enabled)
    {
        wanted.erase (identifier);

        for (auto& slot : slots)
            if (slot.identifier == identifier)
                disconnectSlot (slot);

        if (wanted.empty())
        {
            opener->withdraw();
            dropClient();
        }

        return;
    }

    if (wanted.count (identifier) != 0 || static_cast<int> (wanted.size()) >= maximumInputs)
        return;

    wanted.insert (identifier);
    startDelivery();

    if (usable())
        connectSource (identifier);
    else
        ensureClient();
}

void JackMidiInputs::setReceiver (Receiver newReceiver)
{
    const std::scoped_lock lock (deliveryMutex);
    receiver = std::move (newReceiver);
}

void JackMidiInputs::setFrameClock (FrameClock clock)
{
    const std::scoped_lock lock (deliveryMutex);
    frameClock = std::move (clock);
}

void JackMidiInputs::setSourcesChangedListener (std::function<void()> listener)
{
    sourcesChangedListener = std::move (listener);
}

void JackMidiInputs::sourcesChanged()
{
    if (! wanted.empty())
    {
        if (usable())
            reconnectSources();
        else
            ensureClient();
    }

    if (sourcesChangedListener != nullptr)
        sourcesChangedListener();
}

void JackMidiInputs::reconnectSources()
{
    if (! usable())
        return;

    // A source that went took its connection along: the port it comes back with is connected
    // again. A port someone else connected counts as connected.
    JackClients::withClient (*entry,
                             [this] (jack_client_t* ours)
                             {
                                 for (auto& slot : slots)
                                 {
                                     auto* port = slot.port.load();

                                     if (port == nullptr || slot.identifier.isEmpty() || jack_port_connected (port) > 0)
                                         continue;

                                     const auto source = portOf (slot.identifier);

                                     if (jack_port_by_name (ours, source.toRawUTF8()) != nullptr)
                                         jack_connect (ours, source.toRawUTF8(), jack_port_name (port));
                                 }
                             });
}

//==============================================================================
bool JackMidiInputs::serverMayRun()
{
    auto& watch = JackServerWatch::instance();
    const auto answer = watch.latest();

    if (answer.generation > 0 && ! answer.serverRunning)
    {
        watch.requestProbe();
        return false;
    }

    return true;
}

bool JackMidiInputs::ensureClient()
{
    if (usable())
        return true;

    dropClient();

    if (! serverMayRun())
    {
        opener->drop();
        return false;
    }

    opener->request();
    entry = opener->take();

    if (entry == nullptr)
        return false;

    gate = std::make_shared<Gate>();
    gate->target.store (this);
    entry->callbackTarget = gate;
    serverGone.store (false);

    const auto callbacksSet =
        JackClients::withClient (*entry,
                                 [this] (jack_client_t* ours)
                                 {
                                     jack_set_process_callback (ours, processCallback, gate.get());
                                     jack_on_info_shutdown (ours, shutdownCallback, gate.get());
                                     jack_set_port_registration_callback (ours, portRegistrationCallback, gate.get());
                                 });

    if (! callbacksSet || JackClients::activate (*entry) != 0)
    {
        dropClient();
        return false;
    }

    for (const auto& identifier : wanted)
        connectSource (identifier);

    return true;
}

void JackMidiInputs::dropClient()
{
    if (entry == nullptr)
        return;

    const auto serverAlive = usable();

    for (auto& slot : slots)
    {
        slot.port.store (nullptr);
        const std::scoped_lock lock (deliveryMutex);
        slot.identifier.clear();
    }

    // A shutdown being told still reaches this object until it has handed the client over.
    if (gate != nullptr)
        gate->shut();

    // A live client goes back closed: the next enabled input opens a fresh one, on the
    // opener's thread, whose ports are all ours again. Its deactivation and close wait for the
    // server, so they run on a release's worker, bounded; a dead one is closed elsewhere.
    if (serverAlive)
        opener->releaseAndGiveBack (std::move (entry), {}, false);
    else
        opener->giveBack (std::move (entry), false);

    entry.reset();
    gate.reset();
}

void JackMidiInputs::clientChanged()
{
    // A client became ready (or the ready one was lost): the enabled inputs are connected
    // through it, and the listener hears that the inputs may have changed.
    if (! wanted.empty() && ! usable())
        sourcesChanged();
}

bool JackMidiInputs::connectSource (const juce::String& identifier)
{
    auto connected = false;
    JackClients::withClient (*entry, [&] (jack_client_t* ours) { connected = connectSourceWith (ours, identifier); });
    return connected;
}

bool JackMidiInputs::connectSourceWith (jack_client_t* ours, const juce::String& identifier)
{
    for (int index = 0; index < maximumInputs; ++index)
    {
        auto& slot = slots[static_cast<std::size_t> (index)];

        if (slot.port.load() != nullptr)
            continue;

        const auto name = "midi_in_" + juce::String (index + 1);
        auto* port = jack_port_register (ours, name.toRawUTF8(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);

        if (port == nullptr)
            return false;

        {
            const std::scoped_lock lock (deliveryMutex);
            slot.identifier = identifier;
        }

        slot.port.store (port);
        const auto result = jack_connect (ours, portOf (identifier).toRawUTF8(), jack_port_name (port));
        return result == 0 || result == EEXIST;
    }

    return false;
}

void JackMidiInputs::disconnectSlot (Slot& slot)
{
    auto* port = slot.port.exchange (nullptr);

    // The process callback may still read the port's buffer: it is unregistered after that.
    while (processing.load())
        std::this_thread::yield();

    {
        const std::scoped_lock lock (deliveryMutex);
        slot.identifier.clear();
    }

    if (port != nullptr && usable())
        JackClients::withClient (*entry, [port] (jack_client_t* ours) { jack_port_unregister (ours, port); });
}

//==============================================================================
void JackMidiInputs::startDelivery()
{
    if (delivery.joinable())
        return;

    deliveryQuit.store (false);
    delivery = std::thread ([this] { deliver(); });
}

void JackMidiInputs::stopDelivery()
{
    if (! delivery.joinable())
        return;

    deliveryQuit.store (true);
    ::sem_post (&wake);
    delivery.join();
}

void JackMidiInputs::deliver()
{
    juce::Thread::setCurrentThreadName ("QO JACK MIDI input");
    std::vector<std::uint8_t> event (static_cast<std::size_t> (maximumEventBytes));

    const auto readBytes = [this] (std::uint8_t* into, int count)
    {
        const auto scope = queue.read (count);
        std::memcpy (into, queueBytes.data() + scope.startIndex1, static_cast<std::size_t> (scope.blockSize1));

        if (scope.blockSize2 > 0)
            std::memcpy (into + scope.blockSize1, queueBytes.data() + scope.startIndex2,
                         static_cast<std::size_t> (scope.blockSize2));
    };

    while (! deliveryQuit.load())
    {
        while (::sem_wait (&wake) != 0 && errno == EINTR)
        {
        }

        // The producer writes an event's header and bytes at once: a header read means its
        // bytes are there too.
        while (queue.getNumReady() >= headerBytes)
        {
            std::uint8_t header[headerBytes]{};
            readBytes (header, headerBytes);
            const auto slot = static_cast<int> (header[0]);
            const auto size = static_cast<int> (header[1]) | (static_cast<int> (header[2]) << 8);
            double playedSeconds = 0.0;
            std::memcpy (&playedSeconds, header + 4, sizeof (playedSeconds));
            readBytes (event.data(), size);

            if (header[3] != 0)
            {
                jack_nframes_t frame = 0;
                std::memcpy (&frame, header + frameOffset, sizeof (frame));
                playedSeconds = heardSecondsOf (frame, playedSeconds);
            }

            const std::scoped_lock lock (deliveryMutex);
            const auto& identifier = slots[static_cast<std::size_t> (slot)].identifier;

            if (receiver != nullptr && identifier.isNotEmpty())
                receiver (identifier, juce::MidiMessage (event.data(), size, playedSeconds));
        }
    }
}

double JackMidiInputs::heardSecondsOf (std::uint32_t frame, double converted)
{
    // The server's time of a frame is what its timer said when our client asked: a server that
    // stretched a cycle and then ran the late ones back to back crowds the frames of those
    // cycles into a few milliseconds, while the device heard them a cycle apart. The device's own
    // pairs place the event where its frame was played. Only a frame of the cycle being played
    // now is waited for, never longer than the bound.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + longestFrameWaitMilliseconds;

    for (;;)
    {
        DeviceFrameMoment moment;

        {
            const std::scoped_lock lock (deliveryMutex);

            if (frameClock == nullptr)
                return converted;

            moment = frameClock (frame);
        }

        if (moment.heard == DeviceFrameMoment::Heard::at)
            return moment.seconds;

        if (moment.heard == DeviceFrameMoment::Heard::unknown || deliveryQuit.load() ||
            juce::Time::getMillisecondCounterHiRes() > deadline)
            return converted;

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

//==============================================================================
bool JackMidiInputs::push (int slot, const jack_midi_data_t* data, std::size_t size, double playedSeconds,
                           std::optional<jack_nframes_t> frame) noexcept
{
    if (size == 0 || size > static_cast<std::size_t> (maximumEventBytes) ||
        queue.getFreeSpace() < headerBytes + static_cast<int> (size))
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    std::uint8_t record[headerBytes + maximumEventBytes];
    record[0] = static_cast<std::uint8_t> (slot);
    record[1] = static_cast<std::uint8_t> (size & 0xff);
    record[2] = static_cast<std::uint8_t> ((size >> 8) & 0xff);
    record[3] = frame.has_value() ? 1 : 0;
    std::memcpy (record + 4, &playedSeconds, sizeof (playedSeconds));
    const auto frameValue = frame.value_or (0);
    std::memcpy (record + frameOffset, &frameValue, sizeof (frameValue));
    std::memcpy (record + headerBytes, data, size);

    const auto total = headerBytes + static_cast<int> (size);
    const auto scope = queue.write (total);
    std::memcpy (queueBytes.data() + scope.startIndex1, record, static_cast<std::size_t> (scope.blockSize1));

    if (scope.blockSize2 > 0)
        std::memcpy (queueBytes.data() + scope.startIndex2, record + scope.blockSize1,
                     static_cast<std::size_t> (scope.blockSize2));

    return true;
}

void JackMidiInputs::process (jack_nframes_t frames) noexcept
{
    processing.store (true);
    auto pushed = false;

    // An event is stamped with the moment of its frame, on the clock JUCE stamps MIDI with (the
    // high-resolution millisecond counter, in seconds), so that a note is recorded where it was
    // played, never where a busy thread further on handed it over. JACK's clock and that one
    // are read together here (the tightest of a few readings): their offset carries JACK's time
    // of the frame across, as the audio device's does for its blocks.
    const auto client = entry != nullptr ? entry->client : nullptr;
    const auto cycleStart = client != nullptr ? jack_last_frame_time (client) : jack_nframes_t{0};
    const auto clockOffsetSeconds =
        client != nullptr ? jackClockToEngineClockSeconds() : juce::Time::getMillisecondCounterHiRes() * 0.001;
    const auto playedAt = [&] (jack_nframes_t offset)
    {
        return client != nullptr ? static_cast<double> (jack_frames_to_time (client, cycleStart + offset)) * 1.0e-6 +
                                       clockOffsetSeconds
                                 : clockOffsetSeconds;
    };

    for (int index = 0; index < maximumInputs; ++index)
    {
        auto* port = slots[static_cast<std::size_t> (index)].port.load();

        if (port == nullptr)
            continue;

        auto* buffer = jack_port_get_buffer (port, frames);
        const auto count = jack_midi_get_event_count (buffer);

        for (jack_nframes_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event{};

            if (jack_midi_event_get (&event, buffer, i) == 0)
                pushed =
                    push (index, event.buffer, event.size, playedAt (event.time),
                          client != nullptr ? std::optional<jack_nframes_t> (cycleStart + event.time) : std::nullopt) ||
                    pushed;
        }
    }

    processing.store (false);

    // Never blocks: the delivery thread wakes and takes what came.
    if (pushed)
        ::sem_post (&wake);
}

int JackMidiInputs::processCallback (jack_nframes_t frames, void* gate)
{
    withCancellationHeldOff (
        [&] { static_cast<Gate*> (gate)->enter ([frames] (JackMidiInputs& inputs) { inputs.process (frames); }); });
    return 0;
}

void JackMidiInputs::portRegistrationCallback (jack_port_id_t port, int registered, void* gate)
{
    // The watch's next answer may come too late to show a source that went and came back
    // (it may see neither), so a port that came is checked against the unconnected inputs
    // on the message thread: libjack must not be asked to connect from its own notification
    // thread.
    if (registered == 0)
        return;

    JackServerWatch::portRegistered (port, registered, nullptr);

    withCancellationHeldOff (
        [gate]
        {
            static_cast<Gate*> (gate)->enter (
                [] (JackMidiInputs& inputs)
                {
                    juce::MessageManager::callAsync (
                        [target = std::weak_ptr<JackMidiInputs*> (inputs.alive)]
                        {
                            if (const auto reached = target.lock())
                                (*reached)->reconnectSources();
                        });
                });
        });
}

void JackMidiInputs::shutdownCallback (jack_status_t, const char*, void* gate)
{
    withCancellationHeldOff (
        [gate]
        {
            static_cast<Gate*> (gate)->enter (
                [] (JackMidiInputs& inputs)
                {
                    // From here on libjack is never called for this client; the owner may close it.
                    inputs.serverGone.store (true);
                    JackClients::handOver (*inputs.entry);
                    JackServerWatch::instance().serverLost();
                });
        });
}

} // namespace qo::audio
