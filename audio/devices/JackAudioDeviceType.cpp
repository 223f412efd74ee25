#include "audio/devices/JackAudioDeviceType.h"

#include "audio/devices/DeviceBlockFrame.h"
#include "audio/devices/JackCallbackGate.h"
#include "audio/devices/JackClients.h"
#include "audio/devices/JackClockOnEngineClock.h"
#include "audio/devices/JackDeviceClientOpener.h"
#include "audio/devices/JackServerWatch.h"

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qo::audio
{
namespace
{
    constexpr const char* clientName = "QO Studio";

    juce::String clientOf (const juce::String& port)
    {
        return port.upToFirstOccurrenceOf (":", false, false);
    }

    /** The ports of one client, from the server watch's answer: its output ports feed our
        inputs, its input ports take our outputs. */
    juce::StringArray portsOfClient (const JackServerWatch::Answer& answer, const juce::String& name,
                                     bool clientOutputs)
    {
        juce::StringArray ports;

        if (name.isNotEmpty())
            for (const auto& port : clientOutputs ? answer.audioOutputPorts : answer.audioInputPorts)
                if (clientOf (port) == name)
                    ports.add (port);

        return ports;
    }

    class JackAudioDevice;
    using JackDeviceGate = JackCallbackGate<JackAudioDevice>;

    //==============================================================================
    class JackAudioDevice final : public juce::AudioIODevice
    {
    public:
        /** Opens no client: the ports to connect, the rate and the block size come from the
            server watch's answer, so a device made only to read its channel names (the
            settings' probes) never reaches libjack. The first `open` takes the client the
            opener has ready. */
        JackAudioDevice (const juce::String& outputName, const juce::String& inputName,
                         const JackServerWatch::Answer& answer, std::shared_ptr<JackDeviceClientOpener> clientOpener)
            : juce::AudioIODevice (outputName.isNotEmpty() ? outputName : inputName, "JACK")
            , opener (std::move (clientOpener))
        {
            targets[input] = portsOfClient (answer, inputName, true);
            targets[output] = portsOfClient (answer, outputName, false);
            sampleRate = answer.sampleRate;
            bufferSize = answer.bufferSize;
        }

        ~JackAudioDevice() override
        {
            close();

            // After a shutdown its callback still uses this device until it has handed the client over.
            if (serverGone.load())
                while (! shutdownHandled.load())
                    std::this_thread::yield();
        }

        juce::StringArray getOutputChannelNames() override { return channelNames (output); }
        juce::StringArray getInputChannelNames() override { return channelNames (input); }
        juce::Array<double> getAvailableSampleRates() override { return {sampleRate}; }
        juce::Array<int> getAvailableBufferSizes() override { return {bufferSize}; }
        int getDefaultBufferSize() override { return bufferSize; }

        juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double,
                           int) override
        {
            close();

            // A device that saw its server go is replaced by the manager; it never opens again.
            if (serverGone.load() || ! openClient())
                return lastError = "No JACK client running";

            if (! usable())
                return lastError = "No JACK client running";

            lastError.clear();
            const auto callbacksSet = JackClients::withClient (
                *entry,
                [this] (jack_client_t* ours)
                {
                    jack_set_process_callback (ours, processCallback, gate.get());
                    JackClients::setShutdownCallback (ours, shutdownCallback, gate.get());
                    jack_set_port_registration_callback (ours, JackServerWatch::portRegistered, nullptr);
                });

            if (! callbacksSet)
                return lastError = "No JACK client running";

            if (JackClients::activate (*entry) != 0)
                return lastError = "JACK refused to start the client";

            JackClients::withClient (*entry,
                                     [&] (jack_client_t*)
                                     {
                                         active[input].store (connect (input, inputChannels));
                                         active[output].store (connect (output, outputChannels));
                                     });
            opened.store (true);
            everOpened = true;
            return {};
        }

        /** Silent at once, and nothing of the device runs once it returns: its callback gate is
            shut before the client is handed over. libjack's deactivation and the unregistering
            of its ports wait for the server, so they run on a release's worker (bounded), which
            gives the client back to the opener for the next open, of this device or another. */
        void close() override
        {
            stop();
            opened.store (false);

            if (entry == nullptr)
                return;

            if (gate != nullptr)
                gate->shut();

            const auto reusable = everOpened && usable();
            auto left = std::move (entry);
            std::array<std::vector<jack_port_t*>, 2> leftPorts{std::move (ports[input]), std::move (ports[output])};
            entry = nullptr;
            client = nullptr;
            gate = nullptr;
            active[input].store (0);
            active[output].store (0);
            ports[input].clear();
            ports[output].clear();

            // A dead client (its server went, or libjack freed it) asks nothing of libjack here.
            if (! JackClients::usable (*left))
            {
                opener->giveBack (std::move (left), false);
                return;
            }

            // A client that played and still may is kept for the next device (a change from one
            // JACK device to another): it comes back inactive, with none of this device's ports.
            opener->releaseAndGiveBack (
                std::move (left),
                [leftPorts] (jack_client_t* ours)
                {
                    for (const auto& side : leftPorts)
                        for (auto* port : side)
                            if (port != nullptr)
                                jack_port_unregister (ours, port);
                },
                reusable);
        }

        bool isOpen() override { return opened.load(); }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (! opened.load() || newCallback == callback.load())
                return;

            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);

            auto* old = swapCallback (newCallback);

            if (old != nullptr)
                old->audioDeviceStopped();
        }

        void stop() override
        {
            if (auto* old = swapCallback (nullptr))
                old->audioDeviceStopped();
        }

        bool isPlaying() override { return callback.load() != nullptr; }
        juce::String getLastError() override { return lastError; }
        int getCurrentBufferSizeSamples() override { return opened.load() ? bufferSize : 0; }
        double getCurrentSampleRate() override { return opened.load() ? sampleRate : 0.0; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return toBits (active[output].load()); }
        juce::BigInteger getActiveInputChannels() const override { return toBits (active[input].load()); }
        int getOutputLatencyInSamples() override { return latency (output); }
        int getInputLatencyInSamples() override { return latency (input); }

    private:
        enum Side
        {
            input = 0,
            output = 1
        };

        /** Message thread, on the first open: the client the opener has ready (opened on its
            worker: libjack's open may wait seconds for a loaded or stopping server), its ports
            and the server's own rate and block size. False when none is ready: the opener is
            asked for one, and the type calls for a new open when it is there. */
        bool openClient()
        {
            entry = opener->take();

            if (entry == nullptr)
                entry = opener->openFirst();

            if (entry == nullptr)
                return false;

            client = entry->client;

            // A client handed on from another device keeps its gate: libjack holds the gate it
            // was given as the shutdown callback's argument until this device registers its own
            // callbacks, a few server round trips later, and a server dying meanwhile must reach
            // a live gate (pointing at this device from here on), never a freed one.
            if (entry->callbackTarget == nullptr)
                entry->callbackTarget = std::make_shared<JackDeviceGate>();

            gate = std::static_pointer_cast<JackDeviceGate> (entry->callbackTarget);
            gate->target.store (this);

            // libjack's clean-up after a dead server frees open clients without telling them:
            // the device then stops as when its server went, and the program's recovery follows.
            JackClients::whenFreedUntold (*entry, [target = gate] { target->enter (handleShutdown); });

            const auto registered = JackClients::withClient (
                *entry,
                [this] (jack_client_t* ours)
                {
                    sampleRate = jack_get_sample_rate (ours);
                    bufferSize = static_cast<int> (jack_get_buffer_size (ours));

                    for (const auto side : {input, output})
                    {
                        for (int i = 0; i < targets[side].size(); ++i)
                        {
                            const auto portName = juce::String (side == input ? "in_" : "out_") + juce::String (i + 1);
                            ports[side].push_back (
                                jack_port_register (ours, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                                    side == input ? JackPortIsInput : JackPortIsOutput, 0));
                        }
                    }
                });

            if (! registered)
                return false;

            channelPointers[input].resize (ports[input].size() + 1);
            channelPointers[output].resize (ports[output].size() + 1);
            return true;
        }

        juce::StringArray channelNames (Side side) const
        {
            juce::StringArray names;

            for (const auto& target : targets[side])
                names.add (target.fromFirstOccurrenceOf (":", false, false));

            return names;
        }

        static juce::BigInteger toBits (std::uint64_t mask)
        {
            juce::BigInteger bits;

            for (int i = 0; i < 64; ++i)
                bits.setBit (i, ((mask >> i) & 1u) != 0);

            return bits;
        }

        /** Connects the wanted channels (at most 64) to their targets; the mask of those connected.
            Inside `JackClients::withClient`. */
        std::uint64_t connect (Side side, const juce::BigInteger& wanted)
        {
            std::uint64_t connected = 0;

            for (int i = 0; i < std::min (64, static_cast<int> (ports[side].size())); ++i)
            {
                if (! wanted[i] || ports[side][static_cast<std::size_t> (i)] == nullptr)
                    continue;

                const auto* ours = jack_port_name (ports[side][static_cast<std::size_t> (i)]);
                const auto theirs = targets[side][i].toRawUTF8();
                const auto result =
                    side == input ? jack_connect (client, theirs, ours) : jack_connect (client, ours, theirs);

                if (result == 0 || result == EEXIST)
                    connected |= std::uint64_t{1} << i;
            }

            return connected;
        }

        /** Message thread, asked often: never waits for an open or close another thread runs
            (the last answer stands meanwhile). */
        int latency (Side side)
        {
            if (! opened.load() || ! usable())
                return 0;

            JackClients::tryWithClient (*entry,
                                        [this, side] (jack_client_t*)
                                        {
                                            jack_nframes_t largest = 0;

                                            for (auto* port : ports[side])
                                            {
                                                jack_latency_range_t range{};

                                                if (port != nullptr)
                                                {
                                                    jack_port_get_latency_range (
                                                        port, side == input ? JackCaptureLatency : JackPlaybackLatency,
                                                        &range);
                                                    largest = std::max (largest, range.max);
                                                }
                                            }

                                            latencies[side] = static_cast<int> (largest);
                                        });
            return latencies[side];
        }

        /** Any thread. After it returns, the process callback no longer uses the old callback. */
        juce::AudioIODeviceCallback* swapCallback (juce::AudioIODeviceCallback* next)
        {
            auto* old = callback.exchange (next);

            while (processing.load())
                std::this_thread::yield();

            return old;
        }

        /** JACK's process thread: never locks, allocates or waits. */
        void process (jack_nframes_t frames)
        {
            processing.store (true);

            if (auto* current = callback.load())
            {
                int counts[2] = {0, 0};

                for (const auto side : {input, output})
                    for (std::size_t i = 0; i < std::min<std::size_t> (64, ports[side].size()); ++i)
                        if (((active[side].load (std::memory_order_relaxed) >> i) & 1u) != 0)
                            channelPointers[side][static_cast<std::size_t> (counts[side]++)] =
                                static_cast<float*> (jack_port_get_buffer (ports[side][i], frames));

                // The moment of the cycle's first frame by JACK's own clock of its frames, carried
                // over to the high-resolution millisecond counter by reading both now: a callback
                // woken late on a loaded machine still stamps its block with the frames' time, so
                // a hit placed by its time (a JACK MIDI event by its frame) lands on its frame.
                const auto cycleStartFrame = jack_last_frame_time (client);
                const auto cycleStartMicroseconds = jack_frames_to_time (client, cycleStartFrame);
                const auto hostTimeNs =
                    static_cast<std::uint64_t> (std::max (0.0, static_cast<double> (cycleStartMicroseconds) * 1.0e-6 +
                                                                   jackClockToEngineClockSeconds()) *
                                                1.0e9);
                juce::AudioIODeviceCallbackContext context;
                context.hostTimeNs = &hostTimeNs;
                // The frame itself too: a JACK MIDI event comes with its frame, and is placed where
                // this block's frame was heard, whatever either time conversion said.
                const ScopedDeviceBlockFrame blockFrame (cycleStartFrame);
                current->audioDeviceIOCallbackWithContext (channelPointers[input].data(), counts[input],
                                                           channelPointers[output].data(), counts[output],
                                                           static_cast<int> (frames), context);
            }
            else
            {
                for (std::size_t i = 0; i < std::min<std::size_t> (64, ports[output].size()); ++i)
                    if (((active[output].load (std::memory_order_relaxed) >> i) & 1u) != 0)
                        juce::FloatVectorOperations::clear (
                            static_cast<float*> (jack_port_get_buffer (ports[output][i], frames)),
                            static_cast<int> (frames));
            }

            processing.store (false);
        }

        static int processCallback (jack_nframes_t frames, void* gate)
        {
            withCancellationHeldOff (
                [&] { static_cast<JackDeviceGate*> (gate)->enter ([&] (auto& device) { device.process (frames); }); });
            return 0;
        }

        /** A JACK thread: the server is gone. From here on libjack is never called for this client. */
        static void shutdownCallback (jack_status_t, const char*, void* argument)
        {
            withCancellationHeldOff ([argument] { static_cast<JackDeviceGate*> (argument)->enter (handleShutdown); });
        }

        static void handleShutdown (JackAudioDevice& device)
        {
            device.serverGone.store (true);
            device.opened.store (false);

            // The server is known gone before anyone hears the device stop: the stop is a change
            // message of the device manager, and a recovery it starts must not find the server
            // still listed and open a client beside this dead one.
            JackClients::handOver (*device.entry);
            JackServerWatch::instance().serverLost();

            if (auto* old = device.swapCallback (nullptr))
                old->audioDeviceStopped();

            // The owner may destroy the device from here on.
            device.shutdownHandled.store (true);
        }

        /** Message thread: libjack may be called for the client (it may have freed a dead one). */
        bool usable() const { return entry != nullptr && ! serverGone.load() && JackClients::usable (*entry); }

        const std::shared_ptr<JackDeviceClientOpener> opener;
        /** The client's gate (kept in its entry) while this device has the client. */
        std::shared_ptr<JackDeviceGate> gate;
        std::shared_ptr<JackClients::Entry> entry;
        jack_client_t* client = nullptr;
        juce::StringArray targets[2];
        std::vector<jack_port_t*> ports[2];
        std::vector<float*> channelPointers[2];
        /** Connected channels, bit i = channel i; read by the process thread. */
        std::atomic<std::uint64_t> active[2]{};
        double sampleRate = 0.0;
        int bufferSize = 0;
        /** The last latency read for each side (message thread). */
        int latencies[2]{};
        juce::String lastError;
        std::atomic<bool> opened{false};
        /** An open succeeded once: the client played and is worth keeping. */
        bool everOpened = false;
        std::atomic<bool> serverGone{false};
        std::atomic<bool> shutdownHandled{false};
        std::atomic<bool> processing{false};
        std::atomic<juce::AudioIODeviceCallback*> callback{nullptr};
    };

    //==============================================================================
    class JackAudioDeviceType final : public juce::AudioIODeviceType
    {
    public:
        JackAudioDeviceType()
            : juce::AudioIODeviceType ("JACK")
        {
            // A missing server is an ordinary answer here, not something for the terminal; the
            // client registry watches the errors for libjack's own cleanup of dead clients.
            JackClients::quietLibrary();

            // A server found or lost by the watch is a change of the device list: the manager
            // hears of it as of any other, and the program's recovery follows. Clients coming
            // and going beside a running server (a recorder, a keyboard) only update the names:
            // the program treats a device change as a reason to resynchronise its engine,
            // which a musician would hear as a gap.
            listener =
                JackServerWatch::instance().addListener ([this] { take (JackServerWatch::instance().latest(), true); });
        }

        ~JackAudioDeviceType() override
        {
            JackServerWatch::instance().removeListener (listener);
            opener->stop();
        }

        /** The first scan waits for the server's answer (logged, at most the watch's bound);
            later ones take the last answer and ask for a new one without waiting, so a scan
            on the message thread never waits inside libjack. */
        void scanForDevices() override
        {
            auto& watch = JackServerWatch::instance();

            if (scanned)
            {
                take (watch.latest(), false);
                watch.requestProbe();
                return;
            }

            const auto started = juce::Time::getMillisecondCounterHiRes();
            auto answeredInTime = false;
            take (watch.probeAndWait (JackServerWatch::firstAnswerBound, &answeredInTime), false);

            if (juce::MessageManager::existsAndIsCurrentThread())
                juce::Logger::writeToLog (
                    "QO Studio JACK: waited " +
                    juce::String (juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started)) +
                    " ms for the JACK server's answer (at most " +
                    juce::String (static_cast<int> (JackServerWatch::firstAnswerBound.count())) +
                    " ms): " + (! answeredInTime ? "no answer yet" : (serverSeen ? "server running" : "no server")));

            scanned = true;
        }

        juce::StringArray getDeviceNames (bool wantInputNames) const override { return names[wantInputNames ? 0 : 1]; }

        int getDefaultDeviceIndex (bool forInput) const override
        {
            return std::max (0, names[forInput ? 0 : 1].indexOf ("system"));
        }

        bool hasSeparateInputsAndOutputs() const override { return true; }

        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
        {
            return device != nullptr ? getDeviceNames (asInput).indexOf (device->getName()) : -1;
        }

        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
        {
            if (! names[1].contains (outputName) && ! names[0].contains (inputName))
                return nullptr;

            // From the first device on the type keeps the device's client ready while a server runs.
            inUse = true;

            return new JackAudioDevice (names[1].contains (outputName) ? outputName : juce::String(),
                                        names[0].contains (inputName) ? inputName : juce::String(), answer, opener);
        }

    private:
        /** Takes the watch's answer; after the first, a server found or lost is logged. Once a
            device of the type was made, its devices are listed only while the device's client is
            ready (or a device has it), so the program's recovery meets a device it can open: a
            server found asks the opener for a client, and the list follows once it is there.
            Before (a type that only lists, as the settings' scans do) no client is opened. A change of the list is told
            to the device manager when `tell` (never from a scan: the manager is scanning). */
        void take (const JackServerWatch::Answer& latestAnswer, bool tell)
        {
            answer = latestAnswer;
            if (scanned && serverSeen != answer.serverRunning)
                juce::Logger::writeToLog (answer.serverRunning ? "QO Studio JACK: a server answers"
                                                               : "QO Studio JACK: the server is gone");

            serverSeen = answer.serverRunning;

            if (! serverSeen)
                opener->drop();
            else if (inUse)
                opener->request();

            const auto wasListed = listed;
            listed = serverSeen && (! inUse || opener->hasClient());
            const auto& inputs = answer.inputDevices;
            const auto& outputs = answer.outputDevices;
            names[0] =
                listed ? juce::StringArray (inputs.data(), static_cast<int> (inputs.size())) : juce::StringArray();
            names[1] =
                listed ? juce::StringArray (outputs.data(), static_cast<int> (outputs.size())) : juce::StringArray();

            if (tell && scanned && listed != wasListed)
                callDeviceChangeListeners();
        }

        /** The watch's answer the names come from; devices are made from it. */
        JackServerWatch::Answer answer;
        juce::StringArray names[2];
        bool scanned = false;
        bool serverSeen = false;
        bool listed = false;
        /** A device of the type was made: the program plays through JACK. */
        bool inUse = false;
        int listener = 0;
        const std::shared_ptr<JackDeviceClientOpener> opener = std::make_shared<JackDeviceClientOpener> (
            clientName, [this] { take (JackServerWatch::instance().latest(), true); });
    };
} // namespace

std::unique_ptr<juce::AudioIODeviceType> makeJackAudioDeviceType()
{
    return std::make_unique<JackAudioDeviceType>();
}

void PlatformAudioDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    // JACK first: it lists devices only while a server runs, and a running server is what the
    // user started for sound, so it wins over ALSA's default, which on a desktop often reaches
    // a sound server that is not there (and fails with "no channels").
    types.add (makeJackAudioDeviceType().release());

    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add (alsa);
}

} // namespace qo::audio
