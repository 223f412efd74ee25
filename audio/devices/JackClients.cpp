#include "audio/devices/JackClients.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace qo::audio
{
namespace
{
    std::mutex& registryMutex()
    {
        static std::mutex instance;
        return instance;
    }

    /** Entries open or handed over; closed ones leave. */
    std::vector<std::shared_ptr<JackClients::Entry>>& registry()
    {
        static std::vector<std::shared_ptr<JackClients::Entry>> instance;
        return instance;
    }

    /** Set by libjack's error function when an open cleans up the clients of a dead server. */
    std::atomic<bool> libraryCleanedUp{false};

    constexpr const char* cleanupMessage = "Jack server was closed but clients are still allocated";
} // namespace

std::shared_ptr<JackClients::Entry> JackClients::open (const char* name)
{
    std::vector<std::shared_ptr<Entry>> closing;

    {
        const std::scoped_lock lock (registryMutex());
        auto& entries = registry();

        for (const auto& entry : entries)
            if (entry->state.load() == Entry::State::handedOver)
                closing.push_back (entry);

        for (const auto& entry : closing)
            entry->state.store (Entry::State::closed);

        std::erase_if (entries, [] (const auto& entry) { return entry->state.load() == Entry::State::closed; });
    }

    // Each close waits for libjack's threads of that client to end; none holds the registry then,
    // since a dead client's thread may still want it in `handOver`.
    for (const auto& entry : closing)
        jack_client_close (entry->client);

    libraryCleanedUp.store (false);
    jack_status_t status{};
    auto* client = jack_client_open (name, JackNoStartServer, &status);

    const std::scoped_lock lock (registryMutex());
    auto& entries = registry();

    // The open closed and freed every client of the dead server, and joined their threads: any
    // hand-over they made is in, and nothing of theirs runs any more.
    if (libraryCleanedUp.exchange (false))
    {
        for (const auto& entry : entries)
            entry->state.store (Entry::State::closed);

        entries.clear();
    }

    if (client == nullptr)
        return nullptr;

    entries.push_back (std::make_shared<Entry> (client));
    return entries.back();
}

void JackClients::handOver (Entry& entry)
{
    const std::scoped_lock lock (registryMutex());
    auto expected = Entry::State::open;
    entry.state.compare_exchange_strong (expected, Entry::State::handedOver);
}

void JackClients::close (const std::shared_ptr<Entry>& entry)
{
    if (entry == nullptr)
        return;

    {
        const std::scoped_lock lock (registryMutex());

        if (entry->state.exchange (Entry::State::closed) == Entry::State::closed)
            return;

        std::erase (registry(), entry);
    }

    // A shutdown told meanwhile finds the entry closed and hands nothing over; the close joins
    // that thread before it frees the client.
    jack_client_close (entry->client);
}

void JackClients::takeLibraryError (const char* message)
{
    if (message != nullptr && std::strncmp (message, cleanupMessage, std::strlen (cleanupMessage)) == 0)
        libraryCleanedUp.store (true);
}

} // namespace qo::audio
