#include "audio/devices/JackClients.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qo::audio
{
namespace
{
    /** The registry and the closes of dead clients still running. Never destroyed: a close
        may still wait for a dying server when the program ends. */
    struct Registry
    {
        std::mutex mutex;
        /** Entries open or handed over; closed ones leave. */
        std::vector<std::shared_ptr<JackClients::Entry>> entries;
        int closesRunning = 0;
        std::condition_variable closeEnded;
    };

    Registry& registry()
    {
        static auto* instance = new Registry();
        return *instance;
    }

    /** Set by libjack's error function when an open cleans up the clients of a dead server. */
    std::atomic<bool> libraryCleanedUp{false};

    std::atomic<std::uint64_t> opensOnTheMessageThread{0};

    constexpr const char* cleanupMessage = "Jack server was closed but clients are still allocated";
} // namespace

JackClients::Library& JackClients::library()
{
    static Library instance{[] (const char* name, jack_status_t* status)
                            { return jack_client_open (name, JackNoStartServer, status); },
                            jack_client_close};
    return instance;
}

void JackClients::closeDeadClient (std::shared_ptr<Entry> entry)
{
    // Called with the registry locked: the count goes up before the lock is let go, so the next
    // open already sees the close running.
    ++registry().closesRunning;

    try
    {
        std::thread (
            [entry, close = library().close]
            {
                // Waits for libjack's threads of the client to end, and for a server still dying to
                // answer or close its sockets.
                close (entry->client);

                auto& shared = registry();
                {
                    const std::scoped_lock lock (shared.mutex);
                    --shared.closesRunning;
                }
                shared.closeEnded.notify_all();
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the dead client stays allocated (libjack frees it at the next
        // open that finds its server gone) rather than closing it here, where it could wait
        // for good, or ending the program from a device's destructor.
        --registry().closesRunning;
    }
}

void JackClients::waitUntilNoDeadClientCloses()
{
    auto& shared = registry();
    std::unique_lock lock (shared.mutex);
    shared.closeEnded.wait (lock, [&shared] { return shared.closesRunning == 0; });
}

std::shared_ptr<JackClients::Entry> JackClients::open (const char* name)
{
    auto& shared = registry();

    {
        const std::scoped_lock lock (shared.mutex);

        // A dead client's thread may still want the registry in `handOver`: nothing here waits
        // for libjack while holding it.
        for (const auto& entry : shared.entries)
        {
            if (entry->state.load() == Entry::State::handedOver)
            {
                entry->state.store (Entry::State::closed);
                closeDeadClient (entry);
            }
        }

        std::erase_if (shared.entries, [] (const auto& entry) { return entry->state.load() == Entry::State::closed; });

        // The server went a moment ago: no other runs yet, and libjack would make this open wait
        // for the close (or free the client under it).
        if (shared.closesRunning > 0)
            return nullptr;
    }

    // The message thread should never get here: libjack may wait seconds for a server that is
    // stopping. Each such open is counted and logged, so a test can prove none happens while a
    // song plays.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        opensOnTheMessageThread.fetch_add (1);
        juce::Logger::writeToLog (juce::String ("QO Studio JACK: client opened on the message thread name=") + name);
    }

    libraryCleanedUp.store (false);
    jack_status_t status{};
    auto* client = library().open (name, &status);

    const std::scoped_lock lock (shared.mutex);

    // The open closed and freed every client of the dead server, and joined their threads: any
    // hand-over they made is in, and nothing of theirs runs any more.
    if (libraryCleanedUp.exchange (false))
    {
        for (const auto& entry : shared.entries)
            entry->state.store (Entry::State::closed);

        shared.entries.clear();
    }

    if (client == nullptr)
        return nullptr;

    shared.entries.push_back (std::make_shared<Entry> (client));
    return shared.entries.back();
}

void JackClients::handOver (Entry& entry)
{
    {
        const std::scoped_lock lock (registry().mutex);
        auto expected = Entry::State::open;
        entry.state.compare_exchange_strong (expected, Entry::State::handedOver);
    }
}

std::uint64_t JackClients::opensOnMessageThread() noexcept
{
    return opensOnTheMessageThread.load();
}

void JackClients::close (const std::shared_ptr<Entry>& entry)
{
    if (entry == nullptr)
        return;

    auto& shared = registry();

    {
        const std::scoped_lock lock (shared.mutex);
        const auto previous = entry->state.exchange (Entry::State::closed);

        if (previous == Entry::State::closed)
            return;

        std::erase (shared.entries, entry);

        if (previous == Entry::State::handedOver)
        {
            closeDeadClient (entry);
            return;
        }
    }

    // A shutdown told meanwhile finds the entry closed and hands nothing over; the close joins
    // that thread before it frees the client.
    library().close (entry->client);
}

void JackClients::quietLibrary()
{
    jack_set_error_function (takeLibraryError);
    jack_set_info_function ([] (const char*) {});
}

void JackClients::takeLibraryError (const char* message)
{
    if (message != nullptr && std::strncmp (message, cleanupMessage, std::strlen (cleanupMessage)) == 0)
        libraryCleanedUp.store (true);
}

} // namespace qo::audio
