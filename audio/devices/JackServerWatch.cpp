#include "audio/devices/JackServerWatch.h"

#include "audio/devices/JackCallbackGate.h"
#include "audio/devices/JackClients.h"

#include <jack/jack.h>

#include <algorithm>

#include <juce_events/juce_events.h>

namespace qo::audio
{
namespace
{
    constexpr const char* probeClientName = "QO Studio probe";
    /** Every client of ours begins so: the device, the MIDI inputs and the probe. */
    constexpr const char* ourPrefix = "QO Studio";

    /** Other clients' ports of a type and direction: their client names, or the whole port
        names when `wholeNames`. */
    std::vector<juce::String> otherPorts (jack_client_t* client, const char* type, unsigned long flags, bool wholeNames)
    {
        std::vector<juce::String> found;

        if (const char** ports = jack_get_ports (client, nullptr, type, flags))
        {
            for (auto** port = ports; *port != nullptr; ++port)
            {
                const auto name = juce::String (juce::CharPointer_UTF8 (*port));
                const auto entry = wholeNames ? name : name.upToFirstOccurrenceOf (":", false, false);

                if (! name.startsWith (ourPrefix) && std::find (found.begin(), found.end(), entry) == found.end())
                    found.push_back (entry);
            }

            jack_free (ports);
        }

        return found;
    }
} // namespace

JackServerWatch& JackServerWatch::instance()
{
    // Never destroyed: at exit the worker may still wait inside libjack for a stuck server.
    static auto* watch = new JackServerWatch();
    return *watch;
}

JackServerWatch::JackServerWatch()
    : prober (&JackServerWatch::probe)
{
    worker = std::thread ([this] { run(); });
    worker.detach();
}

JackServerWatch::Answer JackServerWatch::probe()
{
    Answer answer;
    const auto list = [&answer] (jack_client_t* probing)
    {
        answer.serverRunning = true;
        answer.inputDevices = otherPorts (probing, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, false);
        answer.outputDevices = otherPorts (probing, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, false);
        answer.midiSources = otherPorts (probing, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, true);
        answer.audioOutputPorts = otherPorts (probing, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, true);
        answer.audioInputPorts = otherPorts (probing, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, true);
        answer.sampleRate = jack_get_sample_rate (probing);
        answer.bufferSize = static_cast<int> (jack_get_buffer_size (probing));
    };

    // A client of ours that runs knows the server's ports as well as a client of the probe's own
    // would, and asking it opens nothing beside it (every port another program registers asks
    // for a probe, so opens here would be many).
    if (JackClients::withAnyOpenClient (list))
        return answer;

    bool refused = false;
    const auto scanning = JackClients::open (probeClientName, &refused);

    if (scanning == nullptr)
    {
        answer.inconclusive = refused || JackClients::clientsRunOrClose();
        return answer;
    }

    // Another thread's open may free the probe's client meanwhile (its clean-up after a server
    // that went): the answer then is that of a probe that could not open.
    const auto listed = JackClients::withClient (*scanning, list);
    JackClients::close (scanning);

    if (! listed)
    {
        answer = {};
        answer.inconclusive = JackClients::clientsRunOrClose();
    }

    return answer;
}

void JackServerWatch::run()
{
    std::unique_lock lock (mutex);

    for (;;)
    {
        // With a server there, probes run only when asked; without one, every interval too
        // while a device type listens, so a server started later is found.
        if (! wake.wait_for (lock, retrying ? retryInterval : idleProbeInterval, [this] { return probeAsked; }) &&
            ! retrying && (current.serverRunning || ! anyListener.load()))
            continue;

        probeAsked = false;

        if (stopped)
            continue;

        probing = true;
        const auto probeOnce = prober;
        const auto lossesBefore = lossesTold;
        lock.unlock();
        auto answer = probeOnce();
        lock.lock();
        probing = false;

        // A loss told while the probe ran: its listing may have gone through our client of the
        // server that went, which still shows that server's ports. The loss stands; the probe
        // is tried again shortly.
        if (lossesTold != lossesBefore && answer.serverRunning)
        {
            retrying = true;
            ++current.generation;
            answered.notify_all();
            continue;
        }

        if (answer.inconclusive && ++inconclusiveInARow <= inconclusiveLimit)
        {
            // Once until a probe gets through: a server that keeps refusing (or a close of ours
            // that never ends) would otherwise add a line every few seconds for as long as it lasts.
            if (! refusalLogged)
                juce::Logger::writeToLog ("QO Studio JACK: a probe could not open its client (the server refused it, "
                                          "or ours run there); the last answer stands until a probe gets through");

            refusalLogged = true;

            // Whoever waits for an answer gets the last one at once; before any, the wait goes on
            // for the probe tried again (a server refusing the program's first probe is running).
            retrying = true;

            if (answeredOnce)
            {
                ++current.generation;
                answered.notify_all();
            }

            continue;
        }

        retrying = false;
        inconclusiveInARow = 0;
        answeredOnce = true;

        if (! answer.inconclusive)
            refusalLogged = false;
        const auto changed = ! answer.sameDevicesAs (current);
        answer.generation = current.generation + 1;
        current = std::move (answer);
        answered.notify_all();

        if (changed)
        {
            lock.unlock();
            tellListeners();
            lock.lock();
        }
    }
}

void JackServerWatch::tellListeners()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr)
        return;

    juce::MessageManager::callAsync (
        [this]
        {
            std::vector<std::function<void()>> targets;
            {
                const std::scoped_lock lock (listenersMutex);

                for (const auto& [handle, listener] : listeners)
                    targets.push_back (listener);
            }

            for (const auto& target : targets)
                target();
        });
}

bool JackServerWatch::stopProbing (std::chrono::milliseconds bound)
{
    std::unique_lock lock (mutex);
    stopped = true;
    return answered.wait_for (lock, bound, [this] { return ! probing; });
}

JackServerWatch::Answer JackServerWatch::latest() const
{
    const std::scoped_lock lock (mutex);
    return current;
}

void JackServerWatch::requestProbe()
{
    {
        const std::scoped_lock lock (mutex);
        probeAsked = true;
    }
    wake.notify_all();
}

JackServerWatch::Answer JackServerWatch::probeAndWait (std::chrono::milliseconds bound, bool* answeredInTime)
{
    std::unique_lock lock (mutex);

    // A probe running now may have started before the question: the answer must come from
    // one that starts after it.
    const auto wanted = current.generation + (probing ? 2 : 1);
    probeAsked = true;
    wake.notify_all();
    const auto inTime = answered.wait_for (lock, bound, [&] { return current.generation >= wanted; });

    if (answeredInTime != nullptr)
        *answeredInTime = inTime;

    return current;
}

void JackServerWatch::serverLost()
{
    {
        const std::scoped_lock lock (mutex);
        ++lossesTold;

        if (! current.serverRunning)
            return;

        // No server: nothing of the last answer is offered any more.
        Answer none;
        none.generation = current.generation;
        current = std::move (none);
    }

    tellListeners();
}

void JackServerWatch::portRegistered (std::uint32_t, int registered, void*)
{
    if (registered != 0)
        withCancellationHeldOff ([] { instance().requestProbe(); });
}

int JackServerWatch::addListener (std::function<void()> listener)
{
    const std::scoped_lock lock (listenersMutex);
    listeners.emplace_back (nextListener, std::move (listener));
    anyListener.store (true);
    return nextListener++;
}

void JackServerWatch::removeListener (int handle)
{
    const std::scoped_lock lock (listenersMutex);
    std::erase_if (listeners, [handle] (const auto& entry) { return entry.first == handle; });
    anyListener.store (! listeners.empty());
}

} // namespace qo::audio
