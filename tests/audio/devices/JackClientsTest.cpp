#include "audio/devices/JackClients.h"
#include "audio/devices/JackCallbackGate.h"
#include "audio/devices/JackServerWatch.h"
#include "tests/audio/support/JackClientsTestAccess.h"
#include "tests/audio/support/PrivateJackServer.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

// The client registry against a real, private JACK server that is killed under its clients, and
// against stand-ins for libjack's open and close, one of which waits as a close does while its
// server is still dying.

namespace
{
using qo::audio::JackClients;
using qo::audio::JackClientsTestAccess;
using State = JackClients::Entry::State;

/** What a device's shutdown callback does, up to the hand-over when `handsOver` is set. */
struct ShutdownWitness
{
    JackClients::Entry* entry = nullptr;
    bool handsOver = false;
    std::atomic<bool> told{false};

    static void callback (jack_status_t, const char*, void* argument)
    {
        // As the devices' callbacks do: libjack cancels its threads asynchronously, and one
        // cancelled inside the registry's lock would keep it for good.
        qo::audio::withCancellationHeldOff (
            [argument]
            {
                auto& witness = *static_cast<ShutdownWitness*> (argument);

                if (witness.handsOver)
                    JackClients::handOver (*witness.entry);

                witness.told.store (true);
            });
    }
};

} // namespace

namespace qo::test::jackclients
{
class JackClientsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = server.start(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        jack_set_error_function (JackClients::takeLibraryError);
        jack_set_info_function ([] (const char*) {});
    }

    /** An active client of ours whose shutdown the witness sees; the server then killed. */
    std::shared_ptr<JackClients::Entry> openThenLoseTheServer (ShutdownWitness& witness)
    {
        auto entry = JackClients::open ("QO Studio test");

        if (entry == nullptr)
            return nullptr;

        witness.entry = entry.get();
        jack_on_info_shutdown (entry->client, ShutdownWitness::callback, &witness);
        JackClients::activate (*entry);
        server.kill();
        return qo::test::waitFor ([&] { return witness.told.load(); }) ? entry : nullptr;
    }

    // A close handed to a thread of its own ends before the next test's server starts.
    void TearDown() override { JackClientsTestAccess::waitUntilNoDeadClientCloses(); }

    qo::test::ScratchFolder folder;
    qo::test::PrivateJackServer server{folder.file};
};
} // namespace qo::test::jackclients

using qo::test::jackclients::JackClientsTest;

TEST_F (JackClientsTest, AnOpenAfterALossFreesTheClientsNotYetHandedOverAndTheirEntriesSaySo)
{
    // The loss is told but the client not handed over yet, as when the message thread opens a
    // client while a device's shutdown callback is still on its way: libjack frees the client.
    ShutdownWitness witness;
    const auto lost = openThenLoseTheServer (witness);
    ASSERT_NE (lost, nullptr);
    EXPECT_EQ (lost->state.load(), State::open);

    EXPECT_EQ (JackClients::open ("QO Studio test"), nullptr);
    EXPECT_EQ (lost->state.load(), State::closed);
    EXPECT_FALSE (JackClients::usable (*lost));

    // Neither a late hand-over nor the owner's close reaches libjack for the freed client.
    JackClients::handOver (*lost);
    EXPECT_EQ (lost->state.load(), State::closed);
    JackClients::close (lost);
}

TEST_F (JackClientsTest, AClientHandedOverIsClosedBeforeTheNextOpenAndOnlyThere)
{
    ShutdownWitness witness;
    witness.handsOver = true;
    const auto lost = openThenLoseTheServer (witness);
    ASSERT_NE (lost, nullptr);
    EXPECT_EQ (lost->state.load(), State::handedOver);
    EXPECT_FALSE (JackClients::usable (*lost));

    EXPECT_EQ (JackClients::open ("QO Studio test"), nullptr);
    EXPECT_EQ (lost->state.load(), State::closed);
    JackClients::close (lost);
}

TEST_F (JackClientsTest, ADeactivatedClientIsNotTakenForOneWhoseServerWentAndClosesAtOnce)
{
    // Deactivating ends the client's process thread; its server still runs.
    const auto entry = JackClients::open ("QO Studio test");
    ASSERT_NE (entry, nullptr);
    jack_set_process_callback (
        entry->client, [] (jack_nframes_t, void*) { return 0; }, nullptr);
    ASSERT_EQ (JackClients::activate (*entry), 0);
    EXPECT_GT (entry->threads.size(), entry->threadsOfOpen) << "the activation started the process thread";
    jack_deactivate (entry->client);

    const auto waitsBefore = JackClients::lostThreadWaits();
    JackClients::close (entry);
    EXPECT_EQ (JackClients::lostThreadWaits(), waitsBefore);
}

namespace
{
/** libjack's open, counted, in place of the plain one while it lives. */
struct CountedOpen
{
    static inline std::atomic<int> opens{0};

    CountedOpen() { JackClientsTestAccess::library().open = open; }
    ~CountedOpen() { JackClientsTestAccess::library() = real; }

    static jack_client_t* open (const char* name, jack_status_t* status)
    {
        ++opens;
        return jack_client_open (name, JackNoStartServer, status);
    }

    const std::decay_t<decltype (JackClientsTestAccess::library())> real = JackClientsTestAccess::library();
};

/** An open that fails, libjack saying `said` on the opening thread as it does, with `status`. */
struct RefusingOpen
{
    static inline std::string said;
    static inline int status = JackFailure | JackServerError;

    static jack_client_t* open (const char*, jack_status_t* statusOut)
    {
        JackClients::takeLibraryError (said.c_str());
        *statusOut = static_cast<jack_status_t> (status);
        return nullptr;
    }
};
} // namespace

TEST_F (JackClientsTest, AProbeWhileAClientOfOursRunsListsThroughItAndOpensNoClientBesideIt)
{
    // On a loaded machine an open can fail in a way that leaves libjack taking the server for
    // gone, and the open after it frees every client of the process: a probe (one follows every
    // port any program registers) must not risk the device's running client.
    const CountedOpen counted;
    auto& watch = qo::audio::JackServerWatch::instance();
    const auto ours = JackClients::open ("QO Studio test");
    ASSERT_NE (ours, nullptr);
    ASSERT_EQ (JackClients::activate (*ours), 0);

    const auto opensBefore = CountedOpen::opens.load();
    bool inTime = false;
    const auto running = watch.probeAndWait (std::chrono::seconds (20), &inTime);
    EXPECT_TRUE (inTime);
    EXPECT_TRUE (running.serverRunning);
    EXPECT_NE (std::find (running.outputDevices.begin(), running.outputDevices.end(), "system"),
               running.outputDevices.end())
        << "the playback ports listed through our client";
    EXPECT_EQ (running.sampleRate, qo::test::PrivateJackServer::sampleRate);
    EXPECT_EQ (CountedOpen::opens.load(), opensBefore) << "the probe opened a client beside ours";

    // Without a client of ours the probe opens one of its own, and closes it.
    JackClients::close (ours);
    const auto alone = watch.probeAndWait (std::chrono::seconds (20), &inTime);
    EXPECT_TRUE (inTime);
    EXPECT_TRUE (alone.serverRunning);
    EXPECT_GT (CountedOpen::opens.load(), opensBefore);
    EXPECT_FALSE (JackClients::clientsRunOrClose());
}

TEST_F (JackClientsTest, AFailedOpenLogsWhatLibjackSaidOnceUntilItSaysSomethingElse)
{
    const qo::test::LogCapture log ("QO Studio JACK: libjack could not open");
    const CountedOpen restores;
    JackClientsTestAccess::library().open = RefusingOpen::open;

    for (const auto* said : {"Cannot start Jack client listener", "Cannot start Jack client listener",
                             "Cannot connect to server socket", "Cannot start Jack client listener"})
    {
        RefusingOpen::said = said;
        EXPECT_EQ (JackClients::open ("QO Studio test"), nullptr);
    }

    const auto lines = log.lines();
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0],
               "QO Studio JACK: libjack could not open name=QO Studio test: Cannot start Jack client listener");
    EXPECT_TRUE (lines[1].endsWith (": Cannot connect to server socket"));
    EXPECT_TRUE (lines[2].endsWith (": Cannot start Jack client listener"));
}

TEST_F (JackClientsTest, AFailedOpenSaysWhetherAServerRefusedTheClientOrNoneWasThere)
{
    const CountedOpen restores;
    JackClientsTestAccess::library().open = RefusingOpen::open;
    RefusingOpen::said = "a refusal of the test";

    const struct
    {
        int status;
        bool refused;
    } cases[] = {{JackFailure | JackServerError, true},
                 {JackFailure | JackServerFailed, false},
                 {JackFailure | JackServerFailed | JackServerError, false},
                 {0, false}};

    for (const auto& c : cases)
    {
        RefusingOpen::status = c.status;
        bool refused = ! c.refused;
        EXPECT_EQ (JackClients::open ("QO Studio test", &refused), nullptr);
        EXPECT_EQ (refused, c.refused) << "status " << c.status;
    }

    RefusingOpen::status = JackFailure | JackServerError;
}

namespace
{
/**
    libjack's open and close as a server that has told its clients it stopped but has not
    closed their sockets yet: an open finds a client (a made-up one, never dereferenced), and
    its close waits until the test lets the server finish dying. A close on the test's own
    thread (the message thread's place) is counted and returns at once, so that a fault shows
    as a count rather than a hang.
*/
struct DyingServer
{
    static inline char madeUpClient = 0;
    static inline std::atomic<int> opens{0};
    static inline std::atomic<int> closesOnTheCallersThread{0};
    static inline std::thread::id caller;
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool closesWait = true;
    static inline int closesCalled = 0;

    static jack_client_t* open (const char*, jack_status_t*)
    {
        ++opens;
        return reinterpret_cast<jack_client_t*> (&madeUpClient);
    }

    static int close (jack_client_t*)
    {
        std::unique_lock lock (mutex);
        ++closesCalled;
        changed.notify_all();

        if (std::this_thread::get_id() == caller)
            ++closesOnTheCallersThread;
        else
            changed.wait (lock, [] { return ! closesWait; });

        return 0;
    }

    static void waitUntilACloseIsCalled()
    {
        std::unique_lock lock (mutex);
        changed.wait (lock, [] { return closesCalled > 0; });
    }

    static void finishDying()
    {
        {
            const std::scoped_lock lock (mutex);
            closesWait = false;
        }
        changed.notify_all();
        JackClientsTestAccess::waitUntilNoDeadClientCloses();
    }
};

} // namespace

namespace qo::test::jackclients
{
class JackClientsWithADyingServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DyingServer::caller = std::this_thread::get_id();
        JackClientsTestAccess::library() = {DyingServer::open, DyingServer::close, jack_deactivate,
                                            jack_on_info_shutdown};
    }

    void TearDown() override
    {
        DyingServer::finishDying();
        JackClientsTestAccess::library() = real;
    }

    const std::decay_t<decltype (JackClientsTestAccess::library())> real = JackClientsTestAccess::library();
};
} // namespace qo::test::jackclients

using qo::test::jackclients::JackClientsWithADyingServer;

TEST_F (JackClientsWithADyingServer, AClientWhoseServerWentIsClosedOffTheCallersThreadAndNoOpenWaitsForIt)
{
    // The two places a dead client's close starts: its device going, and the next open.
    for (const auto closedByTheNextOpen : {false, true})
    {
        SCOPED_TRACE (closedByTheNextOpen ? "closed by the next open" : "closed by its device");
        {
            const std::scoped_lock lock (DyingServer::mutex);
            DyingServer::closesWait = true;
            DyingServer::closesCalled = 0;
        }
        const auto opensBefore = DyingServer::opens.load();

        const auto lost = JackClients::open ("QO Studio test");
        ASSERT_NE (lost, nullptr);
        JackClients::handOver (*lost);

        if (closedByTheNextOpen)
            EXPECT_EQ (JackClients::open ("QO Studio test"), nullptr);
        else
            JackClients::close (lost);

        // The close runs, waiting for the server, and not on this thread.
        DyingServer::waitUntilACloseIsCalled();
        EXPECT_EQ (DyingServer::closesOnTheCallersThread.load(), 0);
        EXPECT_EQ (lost->state.load(), State::closed);

        // Meanwhile an open answers "no server" without calling libjack, which would make it wait.
        EXPECT_EQ (JackClients::open ("QO Studio test"), nullptr);
        EXPECT_EQ (DyingServer::opens.load(), opensBefore + 1);

        // Once the close has ended, opens reach libjack again.
        DyingServer::finishDying();
        const auto next = JackClients::open ("QO Studio test");
        EXPECT_NE (next, nullptr);
        EXPECT_EQ (DyingServer::opens.load(), opensBefore + 2);
        JackClients::close (next);
        EXPECT_EQ (DyingServer::closesOnTheCallersThread.load(), 1) << "a live client closes where it is";
        DyingServer::closesOnTheCallersThread.store (0);
    }
}

namespace
{
bool kernelThreadExists (int thread)
{
    return std::filesystem::exists ("/proc/self/task/" + std::to_string (thread));
}

/** Whether the thread is in the futex system call (202 on x86-64), where a wait sleeps. */
bool asleepInAFutexWait (int thread)
{
    std::ifstream syscall ("/proc/self/task/" + std::to_string (thread) + "/syscall");
    std::string call;
    return syscall >> call && call == "202";
}

/**
    libjack's open as threads: each open starts a thread of the server's socket, which ends when
    the test says the server went, and a process thread, which then runs (as libjack's thread does
    while it tells the dying server it leaves) until the test lets it end, or sleeps in a futex wait
    when `processThreadSleeps`. Each open notes whether the last client's process thread had ended.
*/
struct ServerWithThreads
{
    static inline char madeUpClient = 0;
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool serverGone = false;
    static inline bool processThreadSleeps = false;
    static inline std::atomic<bool> processThreadMayEnd{false};
    static inline std::atomic<int> processThread{0};
    static inline std::vector<int> processThreads;
    static inline std::optional<bool> processThreadEndedAtOpen;
    static inline std::vector<std::thread> threads;

    static jack_client_t* open (const char*, jack_status_t*)
    {
        if (const auto last = processThread.load(); last != 0)
            processThreadEndedAtOpen = ! kernelThreadExists (last);

        // Only this thread loses the server, so no thread changes it during the open.
        const auto serverUp = ! serverGone;
        std::atomic<bool> started{false};
        std::atomic<int> socketThread{0};
        threads.emplace_back (
            [&socketThread]
            {
                std::unique_lock lock (mutex);
                socketThread.store (static_cast<int> (::syscall (SYS_gettid)));
                changed.wait (lock, [] { return serverGone; });
            });
        threads.emplace_back (
            [&started]
            {
                std::unique_lock lock (mutex);
                processThread.store (static_cast<int> (::syscall (SYS_gettid)));
                processThreads.push_back (processThread.load());
                started.store (true);
                changed.wait (lock, [] { return serverGone; });

                if (processThreadSleeps)
                {
                    changed.wait (lock, [] { return processThreadMayEnd.load(); });
                    return;
                }

                lock.unlock();

                while (! processThreadMayEnd.load())
                {
                }
            });

        while (! started.load() || socketThread.load() == 0)
            std::this_thread::yield();

        // As libjack's open, this one returns with both threads settled in their waits, so a test
        // never catches them on their way there. With the server gone they pass those waits: the
        // socket thread ends and the process thread runs on, as a lost client's do.
        while (serverUp && (! asleepInAFutexWait (socketThread.load()) || ! asleepInAFutexWait (processThread.load())))
            std::this_thread::yield();

        return reinterpret_cast<jack_client_t*> (&madeUpClient);
    }

    static int close (jack_client_t*) { return 0; }

    /** The server goes: the socket thread of every client ends (joined here). */
    static void loseTheServer()
    {
        {
            const std::scoped_lock lock (mutex);
            serverGone = true;
        }
        changed.notify_all();

        for (std::size_t i = 0; i < threads.size(); i += 2)
            threads[i].join();
    }

    static void reset()
    {
        processThreadMayEnd.store (true);
        {
            const std::scoped_lock lock (mutex);
            serverGone = true;
        }
        changed.notify_all();

        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();

        threads.clear();
        serverGone = false;
        processThreadSleeps = false;
        processThreadMayEnd.store (false);
        processThread.store (0);
        processThreads.clear();
        processThreadEndedAtOpen.reset();
    }
};
} // namespace

namespace qo::test::jackclients
{
class JackClientsWithThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServerWithThreads::reset();
        JackClientsTestAccess::library() = {ServerWithThreads::open, ServerWithThreads::close, jack_deactivate,
                                            jack_on_info_shutdown};
    }

    void TearDown() override
    {
        for (const auto& entry : opened)
            JackClients::close (entry);

        ServerWithThreads::reset();
        JackClientsTestAccess::library() = real;
    }

    std::shared_ptr<JackClients::Entry> open()
    {
        opened.push_back (JackClients::open ("QO Studio test"));
        return opened.back();
    }

    const std::decay_t<decltype (JackClientsTestAccess::library())> real = JackClientsTestAccess::library();
    std::vector<std::shared_ptr<JackClients::Entry>> opened;
};
} // namespace qo::test::jackclients

using qo::test::jackclients::JackClientsWithThreads;

TEST_F (JackClientsWithThreads, AnOpenAfterALossWaitsUntilTheLostClientsThreadsHaveEnded)
{
    // Its server gone, a client's process thread still runs in libjack: the next open, which would
    // cancel it there, waits until it has ended. It is let end a moment later, from elsewhere.
    const auto lost = open();
    ASSERT_NE (lost, nullptr);
    EXPECT_EQ (lost->threads.size(), 2u) << "the threads the open started are the client's";
    const auto waitsBefore = JackClients::lostThreadWaits();
    ServerWithThreads::loseTheServer();

    std::thread release (
        []
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            ServerWithThreads::processThreadMayEnd.store (true);
        });
    open();
    release.join();

    ASSERT_TRUE (ServerWithThreads::processThreadEndedAtOpen.has_value());
    EXPECT_TRUE (*ServerWithThreads::processThreadEndedAtOpen);
    EXPECT_EQ (JackClients::lostThreadWaits(), waitsBefore + 1);
}

TEST_F (JackClientsWithThreads, AnOpenWaitsForNoThreadAsleepInAFutexWaitOfALiveClientOrOfALostOne)
{
    // A live client's threads sleep between their calls: nothing of it is lost.
    open();
    const auto waitsBefore = JackClients::lostThreadWaits();
    open();
    EXPECT_EQ (ServerWithThreads::processThreadEndedAtOpen, std::optional<bool> (false));
    EXPECT_EQ (JackClients::lostThreadWaits(), waitsBefore);

    // Lost, but its thread sleeps on a condition (a futex wait): cancelling it there is safe.
    ServerWithThreads::processThreadSleeps = true;
    const auto lost = open();
    ServerWithThreads::loseTheServer();
    ASSERT_TRUE (qo::test::waitFor (
        []
        {
            const std::scoped_lock lock (ServerWithThreads::mutex);

            return std::all_of (ServerWithThreads::processThreads.begin(), ServerWithThreads::processThreads.end(),
                                asleepInAFutexWait);
        }));
    open();
    EXPECT_EQ (ServerWithThreads::processThreadEndedAtOpen, std::optional<bool> (false));
    EXPECT_EQ (JackClients::lostThreadWaits(), waitsBefore);
}

namespace
{
/** libjack's open after one of its clients saw its server go: it reports the clean-up of every
    client still allocated (when `cleansUp`) and opens a new one. */
struct CleaningServer
{
    static inline char madeUpClients[3]{};
    static inline int opens = 0;
    static inline bool cleansUp = false;

    static jack_client_t* open (const char*, jack_status_t*)
    {
        if (cleansUp)
            JackClients::takeLibraryError ("Jack server was closed but clients are still allocated, cleanup...");

        return reinterpret_cast<jack_client_t*> (&madeUpClients[opens++ % 3]);
    }

    static int close (jack_client_t*) { return 0; }
};
} // namespace

namespace qo::test::jackclients
{
class JackClientsFreedByLibjack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JackClientsTestAccess::library() = {CleaningServer::open, CleaningServer::close, jack_deactivate,
                                            jack_on_info_shutdown};
    }
    void TearDown() override { JackClientsTestAccess::library() = real; }

    const std::decay_t<decltype (JackClientsTestAccess::library())> real = JackClientsTestAccess::library();
};
} // namespace qo::test::jackclients

using qo::test::jackclients::JackClientsFreedByLibjack;

TEST_F (JackClientsFreedByLibjack, AnOpenClientFreedByTheCleanUpOfADeadServerTellsItsOwnerOnceWithNoLockHeld)
{
    // A device's client opened on the new server, freed because an old client of the process
    // learnt late that the server before went: libjack tells nobody, the owner hears it here.
    CleaningServer::cleansUp = false;
    const auto device = JackClients::open ("QO Studio test");
    const auto other = JackClients::open ("QO Studio other");
    ASSERT_NE (device, nullptr);
    ASSERT_NE (other, nullptr);
    int told = 0;
    JackClients::whenFreedUntold (*device,
                                  [&]
                                  {
                                      ++told;
                                      // The owner may reach the registry from its notice.
                                      EXPECT_FALSE (JackClients::usable (*device));
                                      JackClients::close (device);
                                  });

    CleaningServer::cleansUp = true;
    const auto next = JackClients::open ("QO Studio test");
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (told, 1);
    EXPECT_EQ (device->state.load(), State::closed);
    EXPECT_EQ (other->state.load(), State::closed);
    EXPECT_TRUE (JackClients::usable (*next)) << "the client of the open itself is not freed";

    // Freed once, told once: a further clean-up finds only the new client.
    JackClients::close (JackClients::open ("QO Studio another"));
    EXPECT_EQ (told, 1);
    CleaningServer::cleansUp = false;
    JackClients::close (next);
}

namespace
{
/** libjack's open cleaning up after a dead server, held inside until the test lets it go (or a
    safety bound passes: a test that failed must not hang): the moment another thread's call
    on a client of ours would meet libjack's globals deleted. */
struct HeldCleaningServer
{
    static inline char madeUpClients[2]{};
    static inline int opens = 0;
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool hold = false;
    static inline bool inside = false;
    static inline bool letGoByTheTest = false;

    static jack_client_t* open (const char*, jack_status_t*)
    {
        if (hold)
        {
            std::unique_lock lock (mutex);
            inside = true;
            changed.notify_all();
            letGoByTheTest = changed.wait_for (lock, std::chrono::seconds (20), [] { return ! hold; });
            inside = false;
            JackClients::takeLibraryError ("Jack server was closed but clients are still allocated, cleanup...");
        }

        return reinterpret_cast<jack_client_t*> (&madeUpClients[opens++ % 2]);
    }

    static int close (jack_client_t*) { return 0; }

    static bool waitUntilInside()
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (20), [] { return inside; });
    }

    static void letGo()
    {
        const std::scoped_lock lock (mutex);
        hold = false;
        changed.notify_all();
    }
};

/** What the kernel says a thread of this process sleeps in ("202": a futex wait, x86-64). */
std::string sleepsIn (pid_t thread)
{
    std::ifstream syscall ("/proc/self/task/" + std::to_string (thread) + "/syscall");
    std::string call;
    syscall >> call;
    return call;
}
} // namespace

namespace qo::test::jackclients
{
class JackClientsDuringACleanUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JackClientsTestAccess::library() = {HeldCleaningServer::open, HeldCleaningServer::close, jack_deactivate,
                                            jack_on_info_shutdown};
        HeldCleaningServer::hold = false;
        HeldCleaningServer::letGoByTheTest = false;
        ours = JackClients::open ("QO Studio test");
    }

    void TearDown() override
    {
        HeldCleaningServer::letGo();

        if (opening.joinable())
            opening.join();

        JackClients::close (next);
        JackClientsTestAccess::waitUntilNoDeadClientCloses();
        JackClientsTestAccess::library() = real;
    }

    /** Another thread opens a client: libjack, meeting a server that went, frees ours meanwhile. */
    bool openElsewhereAndHoldInside()
    {
        HeldCleaningServer::hold = true;
        opening = std::thread ([this] { next = JackClients::open ("QO Studio other"); });
        return HeldCleaningServer::waitUntilInside();
    }

    const std::decay_t<decltype (JackClientsTestAccess::library())> real = JackClientsTestAccess::library();
    std::shared_ptr<JackClients::Entry> ours;
    std::shared_ptr<JackClients::Entry> next;
    std::thread opening;
};
} // namespace qo::test::jackclients

using qo::test::jackclients::JackClientsDuringACleanUp;

TEST_F (JackClientsDuringACleanUp, APortCallWaitsForTheOpenAndNeverReachesTheClientItFreed)
{
    ASSERT_NE (ours, nullptr);
    ASSERT_TRUE (openElsewhereAndHoldInside());

    EXPECT_FALSE (JackClients::tryWithClient (*ours, [] (jack_client_t*) { ADD_FAILURE() << "reached libjack"; }))
        << "a query that cannot wait gives up while the open runs";

    std::atomic<bool> called{false};
    std::atomic<bool> answered{false};
    std::atomic<pid_t> callerThread{0};
    std::thread caller (
        [&]
        {
            callerThread.store (static_cast<pid_t> (::syscall (SYS_gettid)));
            answered.store (JackClients::withClient (*ours, [&] (jack_client_t*) { called.store (true); }));
        });

    // The caller asleep in a lock while the open is still inside libjack: it has not reached it.
    ASSERT_TRUE (
        qo::test::waitFor ([&] { return callerThread.load() != 0 && sleepsIn (callerThread.load()) == "202"; }));
    EXPECT_FALSE (called.load());
    HeldCleaningServer::letGo();
    caller.join();
    opening.join();

    EXPECT_TRUE (HeldCleaningServer::letGoByTheTest);
    EXPECT_FALSE (answered.load()) << "the client was freed by the open";
    EXPECT_FALSE (called.load()) << "a freed client was handed to libjack";
    EXPECT_EQ (ours->state.load(), State::closed);
    ASSERT_NE (next, nullptr);
    EXPECT_TRUE (JackClients::withClient (*next, [] (jack_client_t*) {})) << "the open's own client serves";
}

TEST_F (JackClientsDuringACleanUp, ADeadClientIsHandedToItsCloseWithoutWaitingForAnOpenElsewhere)
{
    // The server goes while another thread is inside an open (a probe, the opener's), and the
    // device goes on the message thread: its close must not wait for that open (the window
    // would freeze with it).
    ASSERT_NE (ours, nullptr);
    ASSERT_TRUE (openElsewhereAndHoldInside());
    JackClients::handOver (*ours);

    JackClients::close (ours);
    EXPECT_EQ (ours->state.load(), State::closed);
    HeldCleaningServer::letGo();
    opening.join();
    EXPECT_TRUE (HeldCleaningServer::letGoByTheTest) << "the close waited for the open to end";
}

namespace
{
/**
    libjack as a server that stops answering: an open finds a client (made up, never
    dereferenced), and a deactivate waits until the test answers for the server (or a safety
    bound passes: a test that failed must not hang). Every close is counted by client.
*/
struct SilentServer
{
    static inline char madeUpClients[4]{};
    static inline int opens = 0;
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool answers = true;
    static inline int deactivatesWaiting = 0;
    static inline int closes[4]{};

    static jack_client_t* open (const char*, jack_status_t*)
    {
        const std::scoped_lock lock (mutex);
        return reinterpret_cast<jack_client_t*> (&madeUpClients[opens++ % 4]);
    }

    static int deactivate (jack_client_t*)
    {
        std::unique_lock lock (mutex);
        ++deactivatesWaiting;
        changed.notify_all();
        changed.wait_for (lock, std::chrono::seconds (20), [] { return answers; });
        --deactivatesWaiting;
        changed.notify_all();
        return 0;
    }

    static int close (jack_client_t* client)
    {
        const std::scoped_lock lock (mutex);
        ++closes[reinterpret_cast<char*> (client) - madeUpClients];
        return 0;
    }

    static int closesOf (const JackClients::Entry& entry)
    {
        const std::scoped_lock lock (mutex);
        return closes[reinterpret_cast<char*> (entry.client) - madeUpClients];
    }

    static bool waitUntilADeactivateWaits()
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (20), [] { return deactivatesWaiting > 0; });
    }

    static void answer (bool nowAnswers)
    {
        const std::scoped_lock lock (mutex);
        answers = nowAnswers;
        changed.notify_all();
    }

    static bool waitUntilNoDeactivateWaits()
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (20), [] { return deactivatesWaiting == 0; });
    }
};

/** What a release tells its owner: how often, and with what. */
struct ReleaseWitness
{
    std::atomic<int> calls{0};
    std::atomic<bool> reusable{false};

    std::function<void (bool)> finished()
    {
        return [this] (bool stillOpen)
        {
            reusable.store (stillOpen);
            ++calls;
        };
    }
};
} // namespace

namespace qo::test::jackclients
{
class JackClientsWithASilentServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SilentServer::answer (true);
        std::fill (std::begin (SilentServer::closes), std::end (SilentServer::closes), 0);
        // No bound passes unless a test says so, however slow the machine.
        JackClientsTestAccess::setReleaseBound (std::chrono::minutes (10));
        JackClientsTestAccess::library() = {SilentServer::open, SilentServer::close, SilentServer::deactivate,
                                            jack_on_info_shutdown};
    }

    void TearDown() override
    {
        SilentServer::answer (true);
        SilentServer::waitUntilNoDeactivateWaits();
        JackClientsTestAccess::waitUntilNoDeadClientCloses();
        JackClientsTestAccess::restoreReleaseBound();
        JackClientsTestAccess::library() = real;
    }

    const std::decay_t<decltype (JackClientsTestAccess::library())> real = JackClientsTestAccess::library();
};
} // namespace qo::test::jackclients

using qo::test::jackclients::JackClientsWithASilentServer;

TEST_F (JackClientsWithASilentServer, AReleaseDeactivatesOffTheCallersThreadAndKeepsOrClosesTheClientAsAsked)
{
    const struct
    {
        bool closeAfter;
        State state;
        int closes;
        bool reusable;
    } cases[] = {{false, State::open, 0, true}, {true, State::closed, 1, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.closeAfter ? "closed after" : "kept");
        const auto entry = JackClients::open ("QO Studio test");
        ASSERT_NE (entry, nullptr);
        std::atomic<bool> portsLeftOnTheWorker{false};
        const auto caller = std::this_thread::get_id();
        ReleaseWitness witness;

        JackClients::release (
            entry, [&] (jack_client_t*) { portsLeftOnTheWorker.store (std::this_thread::get_id() != caller); },
            c.closeAfter, witness.finished());

        ASSERT_TRUE (qo::test::waitFor ([&] { return witness.calls.load() > 0; }));
        EXPECT_TRUE (portsLeftOnTheWorker.load());
        EXPECT_EQ (witness.calls.load(), 1);
        EXPECT_EQ (witness.reusable.load(), c.reusable);
        EXPECT_EQ (entry->state.load(), c.state);
        EXPECT_EQ (SilentServer::closesOf (*entry), c.closes);
        JackClients::close (entry);
    }
}

TEST_F (JackClientsWithASilentServer, AReleaseTheServerNeverAnswersIsAbandonedOnceAndTheNextOpenIsServed)
{
    const qo::test::LogCapture log ("QO Studio JACK: a client's close");
    const auto stuck = JackClients::open ("QO Studio test");
    ASSERT_NE (stuck, nullptr);
    const auto abandonedBefore = JackClients::releasesAbandoned();
    SilentServer::answer (false);
    ReleaseWitness witness;

    // The caller goes on while libjack waits for the server (which answers only at the end).
    JackClients::release (stuck, {}, true, witness.finished());
    ASSERT_TRUE (SilentServer::waitUntilADeactivateWaits());
    EXPECT_FALSE (JackClients::usable (*stuck));
    EXPECT_EQ (witness.calls.load(), 0);

    // Past the bound the client is left to libjack, and opens reach it again.
    JackClientsTestAccess::setReleaseBound (std::chrono::milliseconds (0));
    ASSERT_TRUE (qo::test::waitFor ([&] { return witness.calls.load() > 0; }));
    EXPECT_EQ (stuck->state.load(), State::abandoned);
    EXPECT_FALSE (witness.reusable.load());
    EXPECT_EQ (JackClients::releasesAbandoned(), abandonedBefore + 1);
    const auto next = JackClients::open ("QO Studio test");
    ASSERT_NE (next, nullptr) << "an open waited for the stuck release";
    EXPECT_NE (next->client, stuck->client);

    // The server answers at last: the stuck worker leaves the abandoned client alone, and so
    // does its owner's close.
    SilentServer::answer (true);
    ASSERT_TRUE (SilentServer::waitUntilNoDeactivateWaits());
    JackClients::close (stuck);
    JackClientsTestAccess::waitUntilNoDeadClientCloses();
    EXPECT_EQ (SilentServer::closesOf (*stuck), 0) << "an abandoned client was freed";
    EXPECT_EQ (witness.calls.load(), 1);
    EXPECT_EQ (stuck->state.load(), State::abandoned);
    EXPECT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
    JackClients::close (next);
}

TEST_F (JackClientsWithASilentServer, WhileAReleaseRunsAnOpenAnswersNoServerWithoutReachingLibjack)
{
    const auto releasing = JackClients::open ("QO Studio test");
    ASSERT_NE (releasing, nullptr);
    SilentServer::answer (false);
    ReleaseWitness witness;
    JackClients::release (releasing, {}, false, witness.finished());
    ASSERT_TRUE (SilentServer::waitUntilADeactivateWaits());

    const auto opensBefore = SilentServer::opens;
    EXPECT_EQ (JackClients::open ("QO Studio test"), nullptr);
    EXPECT_EQ (SilentServer::opens, opensBefore) << "an open reached libjack while a release ran without the lock";
    EXPECT_TRUE (JackClients::clientsRunOrClose()) << "a failed open then says nothing of the server";

    SilentServer::answer (true);
    ASSERT_TRUE (qo::test::waitFor ([&] { return witness.calls.load() > 0; }));
    EXPECT_TRUE (witness.reusable.load());
    JackClients::close (releasing);
    EXPECT_EQ (SilentServer::closesOf (*releasing), 1);
}
