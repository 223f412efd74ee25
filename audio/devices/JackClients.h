#pragma once

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qo::audio
{

/**
    Every libjack client of the program, opened and closed in one place, because
    libjack and its callers can each end a client whose server died:

    - a client's threads tell of the loss (its shutdown callback); the client must
      then be closed from another thread, and opening a new client beside an
      unclosed dead one can deadlock, so a dead client is handed over here and
      its close starts at the next open or when its device goes;
    - closing a dead client can wait inside libjack: JACK tells its clients of
      a stop before it closes their request sockets (and the close first asks
      the server to deactivate the client), and on a loaded machine the close
      has been seen waiting on a lock of libjack's for good. So a handed-over
      client is closed on a thread of its own, and opens answer "no server"
      without calling libjack until that close ends (an open meanwhile would
      wait for it inside libjack, or free the client under it);
    - but the next `jack_client_open` after a loss itself closes and frees every
      client still open in the process, before or while their callbacks run.
      libjack says so only through its error function ("Jack server was closed but
      clients are still allocated, cleanup..."), which this class watches during
      its own opens; a client freed that way is never touched again;
    - libjack ends a client's threads with an asynchronous pthread_cancel (in that
      clean-up and in a close). A thread of a dead client may still be running
      through libjack then (telling the server it leaves, or taking in its last
      notifications) inside one of libjack's locks; cancelled there, it keeps the
      lock for good, and that open, or the next, waits for it forever. So before
      libjack is asked to open or close, our clients' threads are let settle, at
      most `lostThreadsBoundMilliseconds`: a client whose server went (told, or one
      of its threads ended: libjack's thread of the server's socket ends only then)
      until each of its threads has ended or sleeps in a futex wait, where a
      cancellation takes nothing with it; any other until none of its threads runs.
      A client's threads are the ones its open and its activation started (a
      deactivation ends the latter: that says nothing of the server).

    A client is reached through its entry, never by its address alone: libjack
    gives a freed client's address to the next client it opens.

    Message thread, except `handOver` (a libjack thread) and `usable` (any thread). The
    message thread never waits here for a client it was told is dead; a client still open
    is closed where it is, as before.
*/
class JackClients
{
public:
    struct Entry
    {
        enum class State
        {
            open,
            handedOver, ///< its server died; closed here before the next open or by its owner
            releasing,  ///< its owner handed it to `release`: only the release's worker calls libjack for it
            closed,     ///< closed by us, or freed by libjack: never called again
            abandoned,  ///< its release outlasted `releaseBound`: left to libjack, never called or freed by us
        };

        jack_client_t* const client;
        std::atomic<State> state{State::open};
        /** The kernel ids of the threads libjack started for the client: its open's first (the
            thread of the server's socket among them), then its activation's. Written and read
            with the registry locked. */
        std::vector<int> threads;
        /** How many of `threads` its open started: one of these ends only with the server,
            while a deactivation ends the others. */
        std::size_t threadsOfOpen = 0;
        /** What the client's callbacks reach, kept as long as libjack may still call them:
            the entry outlives its owner while a close of its dead client runs elsewhere. */
        std::shared_ptr<void> callbackTarget;
        /** Called once when libjack freed the client while it was open and never told of a loss:
            an open after a server went frees every client still allocated, also one opened on
            the new server whose open a late loss of an old client's server followed. Its owner
            hears nothing from libjack then. Set with `whenFreedUntold`; called on the thread of
            that open, with no lock of ours held. */
        std::function<void()> freedUntold;

        explicit Entry (jack_client_t* c) noexcept
            : client (c)
        {
        }
    };

    /** Starts the closes of the clients handed over, then opens one without starting a server;
        null when none runs, and while a close of a dead client has not ended. When it fails,
        `refusedByAServer` (if given) says whether a server answered and refused the client (on
        a loaded machine one does now and then) rather than none being there. */
    static std::shared_ptr<Entry> open (const char* name, bool* refusedByAServer = nullptr);

    /** `jack_activate` for the entry's client, noting the threads it starts; -1 for a client no
        longer usable. Owner's thread. */
    static int activate (Entry& entry);

    /** Runs `call` with the entry's client unless it is closed, freed or dead, holding the lock
        every open and close of ours holds; whether it ran. Every other libjack call that takes a
        client of ours or its ports goes through here: an open elsewhere that cleans up after a
        dead server deletes libjack's globals and frees the clients, and a port or connection
        call meeting that (libjack waits on the graph it has just deleted) ends the program in
        libjack's own assertion. `call` must not open, close or activate a client. Owner's
        thread; it waits while an open or close of another thread runs. */
    static bool withClient (Entry& entry, const std::function<void (jack_client_t*)>& call);

    /** Runs `call` with one of our clients that is open and was told of no loss, as `withClient`
        does, without opening one; whether there was one. The server watch lists the server's
        ports through it: each open beside a running client risks that client, since an open
        that fails on a loaded machine can leave libjack taking the server for gone, and the
        next open then frees every client of the process. Any thread but the message thread. */
    static bool withAnyOpenClient (const std::function<void (jack_client_t*)>& call);

    /** The same without waiting: false also while another thread opens or closes a client. For
        a query the message thread can answer from what it learnt before (a latency, a list). */
    static bool tryWithClient (Entry& entry, const std::function<void (jack_client_t*)>& call);

    /** libjack's `jack_on_info_shutdown`, inside `withClient` (a test sees what libjack was given). */
    static void setShutdownCallback (jack_client_t* ours, JackInfoShutdownCallback callback, void* argument);

    /** Sets the entry's `freedUntold` (owner's thread, before it activates the client). */
    static void whenFreedUntold (Entry& entry, std::function<void()> told);

    /** libjack's thread that tells of a lost server: the last thing it does with the client.
        The caller then tells `JackServerWatch` (which opens its probes through this class). */
    static void handOver (Entry& entry);

    /** Closes the entry's client unless libjack or an earlier call already did; a client
        handed over is closed on a thread of its own, and this returns at once. A live client
        is closed on the caller's thread: the message thread uses `release` instead. */
    static void close (const std::shared_ptr<Entry>& entry);

    /** The owner is done with a live client and goes on at once: a worker of ours deactivates
        it, runs `afterDeactivate` with it (its ports unregistered there), and closes it when
        `closeAfter`. A server that does not answer can keep libjack's deactivate or close
        waiting for good, so the release is given `releaseBound`: past it the client is
        abandoned (logged once), never called or freed by us again, and opens no longer wait
        for it. Until the release ends or is abandoned, opens answer "no server" as while a dead
        client closes. `finished` is called exactly once, with no lock of ours held, on the
        worker or on the thread that abandoned it: true when the client is still open and
        inactive (the owner may lend it again), false when it was closed, lost or abandoned.
        An entry that is not open is finished at once (a dead one closed as `close` does).
        Message thread. */
    static void release (std::shared_ptr<Entry> entry, std::function<void (jack_client_t*)> afterDeactivate,
                         bool closeAfter, std::function<void (bool reusable)> finished);

    /** How long a release may take before its client is abandoned. */
    static constexpr std::chrono::milliseconds releaseBound{2000};

    /** How many releases were abandoned since the program started. */
    static std::uint64_t releasesAbandoned() noexcept;

    /** The program is ending: waits at most `bound` until no close of a dead client and no
        release runs on its thread, an abandoned one included while it is still inside libjack
        (libjack's globals go with the process). True when none runs. */
    static bool waitForDeadClientCloses (std::chrono::milliseconds bound);

    /** Whether a client of ours is open and was told of no loss, or a close of a lost server's
        client still runs: an open that failed then says nothing of the server (it was refused
        here, or libjack's request met a loaded server), since a lost server tells every client
        of ours. Any thread. */
    static bool clientsRunOrClose();

    /** libjack may still be called for the client: neither closed nor dead. */
    static bool usable (const Entry& entry) noexcept { return entry.state.load() == Entry::State::open; }

    /** The longest the threads of lost clients are waited for before libjack is called. */
    static constexpr int lostThreadsBoundMilliseconds = 2000;

    /** How many times an open or close waited for our clients' threads to settle (each from
        10 ms on is also logged with its length). */
    static std::uint64_t lostThreadWaits() noexcept;

    /** How many opens ran on the message thread (each is also logged): none is meant to. The
        audio device's and the MIDI inputs' clients open on `JackDeviceClientOpener`'s threads and
        the probes on the watch's. */
    static std::uint64_t opensOnMessageThread() noexcept;

    /** Installed as libjack's error function by the device type: quiet, but watching for the cleanup. */
    static void takeLibraryError (const char* message);

    /** Installs `takeLibraryError` and a silent info function: a missing server is an ordinary
        answer, not something for the terminal. */
    static void quietLibrary();

private:
    friend struct JackClientsTestAccess;

    /** libjack's open and close; a test puts stand-ins here (one that blocks as a dying
        server does). */
    struct Library
    {
        jack_client_t* (*open) (const char* name, jack_status_t* status);
        int (*close) (jack_client_t* client);
        int (*deactivate) (jack_client_t* client);
        void (*onInfoShutdown) (jack_client_t* client, JackInfoShutdownCallback callback, void* argument);
    };

    struct Release;
    /** Ends a release once, by its worker or by its bound; whether this call ended it. */
    static bool settle (Release& job, bool abandon, bool closed, bool deactivated);
    /** The bound releases are given (`releaseBound`). */
    static std::atomic<int>& releaseBoundMilliseconds();
    /** A test changes the bound, also for the releases running. */
    static void setReleaseBound (std::chrono::milliseconds bound);

    static Library& library();
    /** With the registry locked: starts the close of a client whose server went. */
    static void closeDeadClient (std::shared_ptr<Entry> entry);
    /** Holds until no close of a dead client runs (for tests). */
    static void waitUntilNoDeadClientCloses();
};

} // namespace qo::audio
