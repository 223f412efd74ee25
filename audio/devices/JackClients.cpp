#include "audio/devices/JackClients.h"

#include <juce_events/juce_events.h>

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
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
        /** Entries whose dead client's close has started but not reached libjack yet. */
        std::vector<std::shared_ptr<JackClients::Entry>> deadClosesPending;
        int closesRunning = 0;
        /** Release workers not yet out of libjack: one abandoned may still be inside it (a close
            a server takes long to answer), which the program's end waits for too. */
        int releaseWorkers = 0;
        std::condition_variable closeEnded;
        /** Clients whose release was abandoned, kept for good: libjack may still call their
            callbacks with the gate their entry holds. */
        std::vector<std::shared_ptr<JackClients::Entry>> abandoned;
    };

    Registry& registry()
    {
        static auto* instance = new Registry();
        return *instance;
    }

    /** Held across every call of libjack's open and close of ours, around the registry's lock.
        An open after a loss frees every client still allocated, so an open and a close on two
        threads (the server watch's probe, a device's close on the message thread) would free
        one client twice; libjack serialises its opens and closes anyway, so nothing waits here
        that would not have waited inside libjack. */
    std::mutex& libraryMutex()
    {
        static auto* instance = new std::mutex();
        return *instance;
    }

    std::atomic<std::uint64_t> abandonedReleases{0};

    /** Set by libjack's error function when an open cleans up the clients of a dead server. */
    std::atomic<bool> libraryCleanedUp{false};

    std::atomic<std::uint64_t> opensOnTheMessageThread{0};

    std::atomic<std::uint64_t> lostThreadWaitCount{0};

    constexpr const char* cleanupMessage = "Jack server was closed but clients are still allocated";

    /** What libjack said on the thread of the open running now, for the log line of an open
        that failed. Only that thread writes or reads it (an open holds the library's lock); the
        error function reaches it from libjack's other threads too, which leave it alone. */
    struct OpenErrors
    {
        std::atomic<pid_t> thread{0};
        std::array<char, 512> text{};
        std::size_t length = 0;

        void take (const char* message) noexcept
        {
            if (thread.load() != ::gettid() || length + 2 >= text.size())
                return;

            if (length > 0)
                text[length++] = ';';

            const auto size = std::min (std::strlen (message), text.size() - length - 1);
            std::memcpy (text.data() + length, message, size);
            length += size;
            text[length] = '\0';
        }
    };

    OpenErrors& openErrors()
    {
        static auto* instance = new OpenErrors();
        return *instance;
    }

    /** Logs why an open failed, as libjack said it, unless the last failed open said the same:
        without a server every idle probe fails alike. The opening thread, the library's lock held. */
    void logFailedOpen (const char* name)
    {
        static std::string lastLogged;
        auto& errors = openErrors();
        const std::string said (errors.text.data(), errors.length);

        if (said == lastLogged)
            return;

        lastLogged = said;
        juce::Logger::writeToLog (juce::String ("QO Studio JACK: libjack could not open name=") + name + ": " +
                                  (said.empty() ? juce::String ("(no reason given)") : juce::String (said)));
    }

    /** The kernel ids of the process's threads now, sorted. */
    std::vector<int> processThreads()
    {
        std::vector<int> threads;

        if (auto* folder = ::opendir ("/proc/self/task"))
        {
            while (const auto* item = ::readdir (folder))
                if (const auto id = std::atoi (item->d_name); id > 0)
                    threads.push_back (id);

            ::closedir (folder);
        }

        std::sort (threads.begin(), threads.end());
        return threads;
    }

    /** What a thread is doing: "" once it has ended, "running", or the number of the call it
        sleeps in. */
    std::string threadCall (int thread)
    {
        std::ifstream syscall ("/proc/self/task/" + std::to_string (thread) + "/syscall");
        std::string call;
        syscall >> call;
        return call;
    }

    /** The threads libjack started for one client, and whether it was told its server went. */
    struct ClientThreads
    {
        bool handedOver = false;
        std::vector<int> threads;
        /** How many of `threads` its open started. */
        std::size_t threadsOfOpen = 0;
    };

    /** With the registry locked. */
    std::vector<ClientThreads> threadsOfClients (const std::vector<std::shared_ptr<JackClients::Entry>>& entries)
    {
        std::vector<ClientThreads> clients;

        for (const auto& entry : entries)
            clients.push_back (
                {entry->state.load() == JackClients::Entry::State::handedOver, entry->threads, entry->threadsOfOpen});

        return clients;
    }

    /**
        Whether libjack may cancel the client's threads now. A client whose server went (told,
        or one of its open's threads ended: libjack's thread of the server's socket ends only
        then; a deactivation ends the process thread) may
        have a thread still telling the server it leaves, inside one of libjack's locks: each
        must have ended or sleep in a futex wait (a lock or a condition it does not hold). A
        client not known lost only needs no thread running: one that is may be the one that is
        about to learn of the loss.
    */
    bool clientSettled (const ClientThreads& client)
    {
        std::vector<std::string> calls;

        for (const auto thread : client.threads)
            calls.push_back (threadCall (thread));

        const auto ended = [] (const std::string& call) { return call.empty(); };
        const auto openThreadsEnd =
            calls.begin() + static_cast<std::ptrdiff_t> (std::min (client.threadsOfOpen, calls.size()));
        const auto lost = client.handedOver || std::any_of (calls.begin(), openThreadsEnd, ended);

        constexpr const char* futexCall = "202"; // x86-64's futex; elsewhere a lost client waits the bound
        return std::all_of (calls.begin(), calls.end(),
                            [lost, ended] (const std::string& call)
                            { return ended (call) || (lost ? call == futexCall : call != "running"); });
    }

    /** Lets the clients' threads settle, at most the bound, without the registry locked; each
        wait is counted, and logged with its length from 10 ms on. */
    void waitUntilSettled (const std::vector<ClientThreads>& clients, const char* before)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto bound = std::chrono::milliseconds (JackClients::lostThreadsBoundMilliseconds);
        auto waited = false;

        while (! std::all_of (clients.begin(), clients.end(), clientSettled))
        {
            if (std::chrono::steady_clock::now() - start >= bound)
                break;

            waited = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        if (! waited)
            return;

        lostThreadWaitCount.fetch_add (1);
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();

        // A live client's process thread met inside its cycle holds an open a moment: not worth a line.
        if (milliseconds < 10)
            return;

        juce::Logger::writeToLog (juce::String ("QO Studio JACK: waited ") + juce::String (milliseconds) +
                                  " ms for libjack's threads of our clients to settle before " + before);
    }

    /** The name a new thread inherits from the one that starts it, as libjack's threads do. */
    std::string threadName (int thread)
    {
        std::ifstream comm ("/proc/self/task/" + std::to_string (thread) + "/comm");
        std::string name;
        std::getline (comm, name);
        return name;
    }

    /** The threads in `after` that were not in `before` (both sorted) and carry the calling
        thread's name: the ones libjack started for this call, not another thread's. */
    std::vector<int> threadsStarted (const std::vector<int>& before, const std::vector<int>& after)
    {
        std::vector<int> started;
        std::set_difference (after.begin(), after.end(), before.begin(), before.end(), std::back_inserter (started));
        const auto ownName = threadName (static_cast<int> (::gettid()));
        std::erase_if (started, [&ownName] (int thread) { return threadName (thread) != ownName; });
        return started;
    }
} // namespace

JackClients::Library& JackClients::library()
{
    static Library instance{[] (const char* name, jack_status_t* status)
                            { return jack_client_open (name, JackNoStartServer, status); },
                            jack_client_close, jack_deactivate, jack_on_info_shutdown};
    return instance;
}

void JackClients::setShutdownCallback (jack_client_t* ours, JackInfoShutdownCallback callback, void* argument)
{
    library().onInfoShutdown (ours, callback, argument);
}

std::atomic<int>& JackClients::releaseBoundMilliseconds()
{
    static std::atomic<int> milliseconds{static_cast<int> (releaseBound.count())};
    return milliseconds;
}

void JackClients::setReleaseBound (std::chrono::milliseconds bound)
{
    {
        const std::scoped_lock lock (registry().mutex);
        releaseBoundMilliseconds().store (static_cast<int> (bound.count()));
    }

    registry().closeEnded.notify_all();
}

void JackClients::closeDeadClient (std::shared_ptr<Entry> entry)
{
    // Called with the registry locked: the count goes up before the lock is let go, so the next
    // open already sees the close running.
    ++registry().closesRunning;
    registry().deadClosesPending.push_back (entry);

    try
    {
        std::thread (
            [entry, close = library().close, client = ClientThreads{true, entry->threads, entry->threadsOfOpen}]
            {
                waitUntilSettled ({client}, "closing a client whose server went");

                {
                    const std::scoped_lock libraryLock (libraryMutex());
                    auto& shared = registry();
                    bool freedMeanwhile = false;
                    {
                        const std::scoped_lock lock (shared.mutex);
                        freedMeanwhile = std::find (shared.deadClosesPending.begin(), shared.deadClosesPending.end(),
                                                    entry) == shared.deadClosesPending.end();
                        std::erase (shared.deadClosesPending, entry);
                    }

                    // Waits for libjack's threads of the client to end, and for a server still
                    // dying to answer or close its sockets.
                    if (! freedMeanwhile)
                        close (entry->client);
                }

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
        std::erase (registry().deadClosesPending, entry);
    }
}

std::uint64_t JackClients::lostThreadWaits() noexcept
{
    return lostThreadWaitCount.load();
}

bool JackClients::waitForDeadClientCloses (std::chrono::milliseconds bound)
{
    auto& shared = registry();
    std::unique_lock lock (shared.mutex);
    return shared.closeEnded.wait_for (lock, bound,
                                       [&shared] { return shared.closesRunning == 0 && shared.releaseWorkers == 0; });
}

void JackClients::waitUntilNoDeadClientCloses()
{
    auto& shared = registry();
    std::unique_lock lock (shared.mutex);
    shared.closeEnded.wait (lock, [&shared] { return shared.closesRunning == 0 && shared.releaseWorkers == 0; });
}

std::shared_ptr<JackClients::Entry> JackClients::open (const char* name, bool* refusedByAServer)
{
    auto& shared = registry();

    if (refusedByAServer != nullptr)
        *refusedByAServer = false;

    std::vector<ClientThreads> clients;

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

        // The server went a moment ago, or a release runs: libjack would make this open wait for
        // the close (or free the client under it).
        if (shared.closesRunning > 0)
            return nullptr;

        clients = threadsOfClients (shared.entries);
    }

    // This open may free the clients of a server that went and cancel their threads: not while
    // one of them is still telling the server it leaves.
    waitUntilSettled (clients, "opening a client");

    std::vector<std::function<void()>> untold;
    std::shared_ptr<Entry> opened;
    {
        const std::scoped_lock libraryLock (libraryMutex());

        // A release began meanwhile: it calls libjack without this lock, and an open that cleans
        // up after a dead server would free its client under it.
        {
            const std::scoped_lock lock (shared.mutex);

            if (shared.closesRunning > 0)
                return nullptr;
        }

        // The message thread should never get here: libjack may wait seconds for a server that is
        // stopping. Each such open is counted and logged, so a test can prove none happens while a
        // song plays.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            opensOnTheMessageThread.fetch_add (1);
            juce::Logger::writeToLog (juce::String ("QO Studio JACK: client opened on the message thread name=") +
                                      name);
        }

        libraryCleanedUp.store (false);
        openErrors().length = 0;
        openErrors().thread.store (::gettid());
        jack_status_t status{};
        const auto threadsBefore = processThreads();
        auto* client = library().open (name, &status);
        auto threadsOfTheOpen = threadsStarted (threadsBefore, processThreads());
        openErrors().thread.store (0);

        if (client == nullptr)
        {
            logFailedOpen (name);

            // No server sets JackServerFailed: its socket could not be reached.
            if (refusedByAServer != nullptr)
                *refusedByAServer = (status & JackFailure) != 0 && (status & JackServerFailed) == 0;
        }

        const std::scoped_lock lock (shared.mutex);

        // The open closed and freed every client of the dead server, and joined their threads: any
        // hand-over they made is in, and nothing of theirs runs any more. One still open was never
        // told (libjack's clean-up tells nobody): its owner would go on thinking it plays.
        if (libraryCleanedUp.exchange (false))
        {
            for (const auto& entry : shared.entries)
                if (entry->state.exchange (Entry::State::closed) == Entry::State::open && entry->freedUntold)
                    untold.push_back (std::move (entry->freedUntold));

            shared.entries.clear();
            shared.deadClosesPending.clear();
        }

        if (client != nullptr)
        {
            opened = std::make_shared<Entry> (client);
            opened->threadsOfOpen = threadsOfTheOpen.size();
            opened->threads = std::move (threadsOfTheOpen);
            shared.entries.push_back (opened);
        }
    }

    // The owners are told with no lock of ours held: they may call back here.

    if (! untold.empty())
    {
        juce::Logger::writeToLog (juce::String ("QO Studio JACK: libjack freed ") + juce::String (untold.size()) +
                                  " open client(s) of ours while opening name=" + name);

        for (const auto& tell : untold)
            tell();
    }

    return opened;
}

void JackClients::whenFreedUntold (Entry& entry, std::function<void()> told)
{
    const std::scoped_lock lock (registry().mutex);
    entry.freedUntold = std::move (told);
}

bool JackClients::clientsRunOrClose()
{
    auto& shared = registry();
    const std::scoped_lock lock (shared.mutex);
    return shared.closesRunning > 0 ||
           std::any_of (shared.entries.begin(), shared.entries.end(),
                        [] (const auto& entry) { return entry->state.load() == Entry::State::open; });
}

int JackClients::activate (Entry& entry)
{
    // An open elsewhere may free the client of a server that went: not while it is activated.
    const std::scoped_lock libraryLock (libraryMutex());

    if (! usable (entry))
        return -1;

    const auto threadsBefore = processThreads();
    const auto result = jack_activate (entry.client);
    auto started = threadsStarted (threadsBefore, processThreads());

    const std::scoped_lock lock (registry().mutex);
    entry.threads.insert (entry.threads.end(), started.begin(), started.end());
    return result;
}

bool JackClients::withClient (Entry& entry, const std::function<void (jack_client_t*)>& call)
{
    const std::scoped_lock libraryLock (libraryMutex());

    if (! usable (entry))
        return false;

    call (entry.client);
    return true;
}

bool JackClients::withAnyOpenClient (const std::function<void (jack_client_t*)>& call)
{
    const std::scoped_lock libraryLock (libraryMutex());
    std::shared_ptr<Entry> running;
    {
        // Entries only leave or close under the library's lock, held here: the one found stays
        // allocated by libjack until the call returns (a loss told meanwhile only hands it over).
        const std::scoped_lock lock (registry().mutex);
        const auto found = std::find_if (registry().entries.begin(), registry().entries.end(),
                                         [] (const auto& entry) { return usable (*entry); });

        if (found == registry().entries.end())
            return false;

        running = *found;
    }

    call (running->client);
    return true;
}

bool JackClients::tryWithClient (Entry& entry, const std::function<void (jack_client_t*)>& call)
{
    const std::unique_lock libraryLock (libraryMutex(), std::try_to_lock);

    if (! libraryLock.owns_lock() || ! usable (entry))
        return false;

    call (entry.client);
    return true;
}

void JackClients::handOver (Entry& entry)
{
    {
        const std::scoped_lock lock (registry().mutex);
        auto expected = Entry::State::open;
        entry.state.compare_exchange_strong (expected, Entry::State::handedOver);
    }
}

//==============================================================================
/** One release: what its worker and its bound share. */
struct JackClients::Release
{
    std::shared_ptr<Entry> entry;
    std::function<void (jack_client_t*)> afterDeactivate;
    bool closeAfter = false;
    std::function<void (bool)> finished;
    /** Guarded by the registry's lock. */
    bool settled = false;
};

bool JackClients::settle (Release& job, bool abandon, bool closed, bool deactivated)
{
    auto& shared = registry();
    {
        const std::scoped_lock lock (shared.mutex);

        if (job.settled)
            return false;

        job.settled = true;
        --shared.closesRunning;

        if (abandon || closed)
        {
            job.entry->state.store (abandon ? Entry::State::abandoned : Entry::State::closed);
            std::erase (shared.entries, job.entry);

            if (abandon)
                shared.abandoned.push_back (job.entry);
        }
        else
        {
            job.entry->state.store (Entry::State::open);
        }
    }

    shared.closeEnded.notify_all();

    if (abandon)
    {
        abandonedReleases.fetch_add (1);
        juce::Logger::writeToLog (juce::String ("QO Studio JACK: a client's close did not end within ") +
                                  juce::String (releaseBoundMilliseconds().load()) +
                                  " ms; it is left to libjack and no longer waited for");
    }

    if (job.finished)
        job.finished (! abandon && ! closed && deactivated);

    return true;
}

void JackClients::release (std::shared_ptr<Entry> entry, std::function<void (jack_client_t*)> afterDeactivate,
                           bool closeAfter, std::function<void (bool reusable)> finished)
{
    if (entry == nullptr)
    {
        if (finished)
            finished (false);

        return;
    }

    {
        const std::scoped_lock lock (registry().mutex);

        if (entry->state.load() == Entry::State::open)
        {
            entry->state.store (Entry::State::releasing);
            // Counted as a close: opens answer "no server" until it ends, and the program's end
            // waits for it.
            ++registry().closesRunning;
            ++registry().releaseWorkers;
        }
        else
        {
            entry = nullptr;
        }
    }

    if (entry == nullptr)
    {
        if (finished)
            finished (false);

        return;
    }

    auto job = std::make_shared<Release>();
    job->entry = entry;
    job->afterDeactivate = std::move (afterDeactivate);
    job->closeAfter = closeAfter;
    job->finished = std::move (finished);
    auto workerStarted = false;

    try
    {
        std::thread (
            [job, library = library()]
            {
                ::pthread_setname_np (::pthread_self(), "QO JACK release");

                struct LeavesLibjack
                {
                    ~LeavesLibjack()
                    {
                        {
                            const std::scoped_lock lock (registry().mutex);
                            --registry().releaseWorkers;
                        }

                        registry().closeEnded.notify_all();
                    }
                } const leaves;

                // An open that began before the release waits here on its way out; every later one
                // finds the release counted and stays out of libjack.
                {
                    const std::scoped_lock libraryLock (libraryMutex());
                }

                const auto stillOurs = [&job]
                {
                    const std::scoped_lock lock (registry().mutex);
                    return ! job->settled;
                };

                auto* const client = job->entry->client;

                // That open may have cleaned up after a dead server and freed the client.
                if (job->entry->state.load() != Entry::State::releasing)
                {
                    settle (*job, false, true, false);
                    return;
                }

                if (! stillOurs())
                    return;

                const auto deactivated = library.deactivate (client) == 0;

                if (! stillOurs())
                    return;

                if (job->afterDeactivate)
                    job->afterDeactivate (client);

                if (job->closeAfter)
                {
                    if (! stillOurs())
                        return;

                    library.close (client);
                }

                settle (*job, false, job->closeAfter, deactivated);
            })
            .detach();
        workerStarted = true;

        std::thread (
            [job]
            {
                std::unique_lock lock (registry().mutex);
                const auto started = std::chrono::steady_clock::now();

                // The bound is read again at every wake: a test changes it while a release waits.
                for (;;)
                {
                    if (job->settled)
                        return;

                    const auto deadline = started + std::chrono::milliseconds (releaseBoundMilliseconds().load());

                    if (std::chrono::steady_clock::now() >= deadline)
                        break;

                    registry().closeEnded.wait_until (lock, deadline);
                }

                lock.unlock();
                settle (*job, true, false, false);
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the client stays allocated rather than closed where the caller
        // would wait for it. A worker already started counts itself out when it ends.
        if (! workerStarted)
        {
            const std::scoped_lock lock (registry().mutex);
            --registry().releaseWorkers;
        }

        settle (*job, true, false, false);
    }
}

std::uint64_t JackClients::releasesAbandoned() noexcept
{
    return abandonedReleases.load();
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
    std::vector<ClientThreads> clients;

    // A client already closed, or whose server went, needs nothing of libjack here: the caller
    // (a device going on the message thread) must not wait for an open that another thread
    // runs against a server that is stopping.
    {
        const std::scoped_lock lock (shared.mutex);
        const auto state = entry->state.load();

        // A client in a release is closed there, and an abandoned one never.
        if (state == Entry::State::closed || state == Entry::State::releasing || state == Entry::State::abandoned)
            return;

        if (state == Entry::State::handedOver)
        {
            entry->state.store (Entry::State::closed);
            std::erase (shared.entries, entry);
            closeDeadClient (entry);
            return;
        }
    }

    const std::scoped_lock libraryLock (libraryMutex());

    {
        const std::scoped_lock lock (shared.mutex);
        const auto previous = entry->state.load();

        if (previous == Entry::State::closed || previous == Entry::State::releasing ||
            previous == Entry::State::abandoned)
            return;

        entry->state.store (Entry::State::closed);

        std::erase (shared.entries, entry);

        if (previous == Entry::State::handedOver)
        {
            closeDeadClient (entry);
            return;
        }

        // A server lost but not told yet: its threads may still be on their way out.
        clients = threadsOfClients ({entry});
    }

    waitUntilSettled (clients, "closing a client");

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
    if (message != nullptr)
        openErrors().take (message);

    if (message != nullptr && std::strncmp (message, cleanupMessage, std::strlen (cleanupMessage)) == 0)
        libraryCleanedUp.store (true);
}

} // namespace qo::audio
