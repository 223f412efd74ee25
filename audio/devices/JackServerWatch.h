#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

/*
    What the JACK server offers, learnt on a worker thread of its own, so
    that the message thread never waits inside libjack. Opening a client
    reaches the server over its socket; a server that is stopping, stuck or
    loaded answers late (up to its client timeout, seconds), and a message
    thread waiting there freezes the window. So the device type's scans read
    the watch's last answer and ask for a new one without waiting, and the
    watch tells its listeners (on the message thread) when the answer
    changed: the device manager then sees the new device list as a change
    of its own, and the program's recovery opens the device once a server is
    there again.

    A probe lists the other clients' audio and MIDI ports through a client of
    ours that runs (the device's, the MIDI inputs'); only without one does it
    open a client of its own name ("QO Studio probe": never the device's "QO
    Studio", which JACK would rename had the probe taken it) and close it
    after. An open that fails on a loaded machine can leave libjack taking the
    server for gone, and the next open of the process then frees every client
    of ours: the device would fall silent. A probe whose open fails while
    a client of ours still runs there learns nothing (a loaded server may refuse one request,
    and an open waits for the close of a lost server's client): the last answer stands and
    the probe is tried again shortly. While no server answered the last probe, the watch
    probes again every `idleProbeInterval`, so a server started later is
    found without anyone asking (while a device type listens: the program's
    lives as long as it does). A server lost (a client of ours was told so)
    makes the answer "no server" at once; the next idle probe asks again.

    The first scan of a device type waits for a fresh answer, at most
    `firstAnswerBound`: the program logs that wait at start-up.

    Any thread, unless a function says otherwise. One watch per process.
*/
namespace qo::audio
{

class JackServerWatch
{
public:
    /** One probe's answer. */
    struct Answer
    {
        /** Counts the probes that ended; 0: none has yet. */
        std::uint64_t generation = 0;
        /** A server answered the probe. */
        bool serverRunning = false;
        /** Other clients with output ports (they feed our inputs). Plain vectors: the watch
            lives to the process's end, past JUCE's leak detector. */
        std::vector<juce::String> inputDevices;
        /** Other clients with input ports (they take our outputs). */
        std::vector<juce::String> outputDevices;
        /** Other clients' MIDI output ports ("client:port"): our MIDI inputs. */
        std::vector<juce::String> midiSources;
        /** Other clients' audio output and input ports ("client:port"): what a device of ours
            connects to. */
        std::vector<juce::String> audioOutputPorts;
        std::vector<juce::String> audioInputPorts;
        /** The server's rate and block size; 0 without a server. */
        double sampleRate = 0.0;
        int bufferSize = 0;
        /** The probe could not open its client while a client of ours runs on the server or a
            lost server's client is still being closed, or a server answered and refused it: it
            learnt nothing, the last answer
            stands and the probe is tried again after `retryInterval`, up to `inconclusiveLimit`
            times in a row. A server that goes tells our clients, which says so (`serverLost`). */
        bool inconclusive = false;

        bool sameDevicesAs (const Answer& other) const
        {
            return serverRunning == other.serverRunning && inputDevices == other.inputDevices &&
                   outputDevices == other.outputDevices && midiSources == other.midiSources &&
                   audioOutputPorts == other.audioOutputPorts && audioInputPorts == other.audioInputPorts &&
                   sampleRate == other.sampleRate && bufferSize == other.bufferSize;
        }
    };

    static constexpr std::chrono::milliseconds firstAnswerBound{2000};
    static constexpr std::chrono::milliseconds idleProbeInterval{2000};
    static constexpr std::chrono::milliseconds retryInterval{500};
    /** Inconclusive probes in a row after which the failed open is taken as it is (no server):
        a client of ours that libjack never told of a loss is not waited for past that. */
    static constexpr int inconclusiveLimit = 4;

    static JackServerWatch& instance();

    /** The last answer; never waits for libjack. */
    Answer latest() const;

    /** Asks for a probe without waiting; a probe running or asked for already serves it. */
    void requestProbe();

    /** Asks for a probe and waits for its answer at most `bound`; the latest answer when the
        probe is slower (the probe goes on and tells the listeners). Whether it answered in
        time is `answeredInTime`. Never on a thread that holds a libjack client's lock. */
    Answer probeAndWait (std::chrono::milliseconds bound, bool* answeredInTime = nullptr);

    /** A client of ours was told its server went: the answer is "no server" until a probe
        finds one. libjack's thread. */
    void serverLost();

    /** The port registration callback of our clients (libjack's type): a port of some client
        came, so the last answer may be out of date and a probe is asked for, without waiting.
        A keyboard plugged in is heard of at once, not at the next scan. A port that went asks
        nothing: ports go in numbers while a server shuts down, and a probe's open meeting a
        dying server makes libjack free every client of the process. A libjack thread. */
    static void portRegistered (std::uint32_t port, int registered, void* unused);

    /** The program is ending: no probe starts from here on, and this waits at most `bound`
        for a probe running to end. libjack's globals go with the process, and a thread of ours
        still inside libjack then would crash the exit. True when none runs. Any thread. */
    bool stopProbing (std::chrono::milliseconds bound);

    /** Called on the message thread after an answer whose devices differ from the one before.
        Returns a handle: the listener stays until `removeListener` with it. */
    int addListener (std::function<void()> listener);
    void removeListener (int handle);

private:
    friend struct JackServerWatchTestAccess;

    JackServerWatch();
    ~JackServerWatch() = delete; // lives as long as the process: a probe may still wait in libjack

    void run();
    static Answer probe();
    void tellListeners();

    /** Replaces the probe (tests). */
    std::function<Answer()> prober;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable answered;
    Answer current;
    bool probeAsked = false;
    /** The last probe was inconclusive: the next one runs after `retryInterval` unasked. */
    bool retrying = false;
    int inconclusiveInARow = 0;
    /** The refused probes were logged: not again until a probe gets through. */
    bool refusalLogged = false;
    /** A probe has learnt something: until then a probe that learnt nothing leaves whoever waits
        waiting for the next. */
    bool answeredOnce = false;
    /** Counts the losses told (`serverLost`): a probe that ran across one answers for the server
        that went. */
    std::uint64_t lossesTold = 0;
    bool probing = false;
    bool stopped = false;
    std::uint64_t askedGeneration = 0;

    std::mutex listenersMutex;
    std::vector<std::pair<int, std::function<void()>>> listeners;
    int nextListener = 1;
    std::atomic<bool> anyListener{false};

    std::thread worker;
};

} // namespace qo::audio
