#pragma once

#include "audio/devices/JackClients.h"

#include <chrono>
#include <functional>
#include <memory>

/*
    The audio device's JACK client (and the MIDI inputs' one), opened on a thread of its own so that the
    message thread never waits inside libjack's open: a server that is
    starting, stopping or loaded answers an open late (up to its client
    timeout), and libjack's open also waits for the threads of clients whose
    server went. The device type asks for a client once a server is known
    to run; the open is tried again every `retryInterval` until it works or
    the server is gone, and its result comes back to the message thread as a
    call of `onChanged`. The device then takes the client that is ready and
    gives it back when it goes (its ports unregistered), so a change from one
    JACK device to another reuses it rather than opening anew.

    A client that is ready but not taken is closed off the message thread
    when the server goes (`drop`); one that libjack freed meanwhile (its
    clean-up of a dead server's clients) is forgotten and `onChanged` called.

    Message thread, except where a function says otherwise.
*/
namespace qo::audio
{

class JackDeviceClientOpener
{
public:
    /** An open slower than this is logged (the message thread does not wait for it). */
    static constexpr std::chrono::milliseconds bound{2000};
    static constexpr std::chrono::milliseconds retryInterval{250};

    /** Opens nothing yet; `onChanged` is called on the message thread when a client became
        ready or a ready one was lost. */
    JackDeviceClientOpener (const char* clientName, std::function<void()> onChanged);
    /** The same, its log lines naming the client `whose` ("the MIDI inputs' client"): the MIDI
        inputs open theirs here too. */
    JackDeviceClientOpener (const char* clientName, std::function<void()> onChanged, const char* whose);
    /** Closes a ready client and waits at most `bound` for an open still running. */
    ~JackDeviceClientOpener();

    JackDeviceClientOpener (const JackDeviceClientOpener&) = delete;
    JackDeviceClientOpener& operator= (const JackDeviceClientOpener&) = delete;

    /** The type goes: `onChanged` is never called again and no open is tried any more. */
    void stop();

    /** A server runs: opens a client on the worker unless one is ready, opening or lent out. */
    void request();
    /** The server went: no open is tried any more, and a ready client is closed off this
        thread. */
    void drop();

    /** No client is wanted any more (the server still runs): no open is tried, and a ready
        client is closed off this thread. The next `request` asks again. */
    void withdraw();

    /** The ready client, lent to the caller (a device) until it gives it back; null when none
        is ready. A client still on its way back from a release is waited for (logged). */
    std::shared_ptr<JackClients::Entry> take();
    /** None was ready: asks for one, and when none was ever lent (the program's first device,
        at start-up or when the user first picks JACK) waits at most `bound` for it, logging
        the wait. Null when none came. */
    std::shared_ptr<JackClients::Entry> openFirst();

    /** The device that took the client goes: a client still usable, deactivated and with no
        ports of the device, waits for the next device; any other is closed. Any thread: a
        release's worker gives the client back when it is done with it. */
    void giveBack (std::shared_ptr<JackClients::Entry> entry, bool reusable);

    /** The device let its client go through `JackClients::release`, which gives it back when
        done (closed there unless `reusable`): until then the client still counts as lent, and
        `take` waits for a reusable one, at most the release's bound (a server that answers
        takes a round trip or two). */
    void releaseAndGiveBack (std::shared_ptr<JackClients::Entry> entry,
                             std::function<void (jack_client_t*)> afterDeactivate, bool reusable);

    /** A client is ready or lent out: a device of the type can open now. */
    bool hasClient() const;

    /** Start-up: waits at most `limit` for an open running to end; whether a client is there. */
    bool waitForClient (std::chrono::milliseconds limit);

private:
    struct Shared;
    /** No open is tried any more; the ready client, taken out (null when none). */
    std::shared_ptr<JackClients::Entry> stopWanting();
    /** Starts the worker when a client is wanted and none is ready, opening or lent out. */
    static void startIfWanted (const std::shared_ptr<Shared>& shared);
    static void giveBackTo (const std::shared_ptr<Shared>& shared, std::shared_ptr<JackClients::Entry> entry,
                            bool reusable);
    static void openOnWorker (std::shared_ptr<Shared> shared);
    static void tellChanged (const std::shared_ptr<Shared>& shared);
    static void watchForFree (const std::shared_ptr<Shared>& shared, JackClients::Entry& entry);

    std::shared_ptr<Shared> shared;
};

} // namespace qo::audio
