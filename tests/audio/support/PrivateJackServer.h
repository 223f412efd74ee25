#pragma once

#include "audio/devices/JackAudioDeviceType.h"
#include "tests/support/BoundedCommand.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

/*
    Real audio servers for end-to-end sound tests, private to one test: a JACK
    server on its dummy back end under a unique name (never the default
    server), found by JUCE and by jack_capture through JACK_DEFAULT_SERVER,
    and an empty ALSA configuration so that no sound card of the machine
    takes part.

    Waits are on conditions (a process ended, a device is listed, a file holds
    data) with generous bounded deadlines; the deadlines only stop a broken
    run from hanging, they never decide a result.
*/
namespace qo::test
{

/** Sets an environment variable for the scope and puts the old value back. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value)
        : name (variableName)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

/** Polls `condition` every few milliseconds, running the message loop in between, until it
    holds or `deadline` passes; whether it held. A condition that takes long to look at (one that
    runs a program such as jack_lsp, which the server must take in as a client each time) is
    looked at less often: the loop rests three times as long as the look took, at most 200 ms,
    so that a wait costs the machine a quarter of one core at most rather than a whole one. */
template <typename Condition>
bool waitFor (Condition&& condition, std::chrono::milliseconds deadline = std::chrono::seconds (20))
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + deadline;

    for (;;)
    {
        const auto lookStarted = steady_clock::now();

        if (condition())
            return true;

        const auto now = steady_clock::now();

        if (now > end)
            return false;

        const auto rest =
            std::clamp (duration_cast<milliseconds> (now - lookStarted) * 3, milliseconds (5), milliseconds (200));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (static_cast<int> (rest.count()));
    }
}

/** Where `program` is found on PATH, or nothing. */
inline std::optional<std::string> findProgramOnPath (const juce::String& program)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (const juce::File candidate (folder + "/" + program);
            folder.startsWith ("/") && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName().toStdString();

    return std::nullopt;
}

/** Whether `program` is found on PATH (for a clear skip when a tool is missing). */
inline bool isProgramInstalled (const juce::String& program)
{
    return findProgramOnPath (program).has_value();
}

/**
    A program started with the test's environment, its output in a log file. Killed and
    reaped when still running at destruction. Should the test process die first (a crash, a
    timeout's kill), the program is sent SIGTERM by the kernel: a JACK server ended any
    harder, or left running, would keep its slot in JACK's registry of eight servers. The
    signal follows the thread that started the program, so start it from the test's own
    thread.
*/
class ChildProgram
{
public:
    ChildProgram (const std::vector<std::string>& arguments, const juce::File& logFile)
    {
        const auto program = arguments.empty() ? std::nullopt : findProgramOnPath (arguments.front());

        if (! program.has_value())
            return;

        // Everything the child needs is made before the fork: between fork and exec it may
        // only make async-signal-safe calls.
        std::vector<char*> argv;

        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));

        argv.push_back (nullptr);
        const auto logPath = logFile.getFullPathName().toStdString();
        const auto parent = ::getpid();

        pid = ::fork();

        if (pid == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);

            if (::getppid() != parent)
                ::_exit (127);

            const auto output = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const auto input = ::open ("/dev/null", O_RDONLY);

            if (output < 0 || input < 0 || ::dup2 (output, 1) < 0 || ::dup2 (output, 2) < 0 || ::dup2 (input, 0) < 0)
                ::_exit (127);

            ::execve (program->c_str(), argv.data(), environ);
            ::_exit (127);
        }
    }

    ~ChildProgram()
    {
        if (isRunning())
        {
            ::kill (pid, SIGKILL);
            waitForExit (std::chrono::seconds (10));
        }
    }

    ChildProgram (const ChildProgram&) = delete;
    ChildProgram& operator= (const ChildProgram&) = delete;

    bool started() const noexcept { return pid > 0; }
    pid_t processId() const noexcept { return pid; }

    bool isRunning()
    {
        if (pid <= 0 || exitStatus)
            return false;

        int status = 0;

        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            exitStatus = status;
            return false;
        }

        return true;
    }

    void signal (int number)
    {
        if (isRunning())
            ::kill (pid, number);
    }

    /** Whether the program ended before the deadline. */
    bool waitForExit (std::chrono::milliseconds deadline)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;

        while (isRunning())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return true;
    }

private:
    pid_t pid = -1;
    std::optional<int> exitStatus;
};

/** The pids of every process whose command is `name` now (to see that nothing started one). */
inline std::set<int> processesNamed (const juce::String& name)
{
    std::set<int> pids;

    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        if (const auto pid = entry.getFileName().getIntValue();
            pid > 0 && entry.getChildFile ("comm").loadFileAsString().trim() == name)
            pids.insert (pid);

    return pids;
}

/** Of `processesNamed`, those started from this test: a child inherits the test's own home
    (every test has one), so servers that tests running beside it start do not count. */
inline std::set<int> processesNamedFromThisTest (const juce::String& name)
{
    const auto home = juce::String ("HOME=") + juce::SystemStats::getEnvironmentVariable ("HOME", {});
    std::set<int> pids;

    for (const auto pid : processesNamed (name))
    {
        juce::MemoryBlock environment;
        juce::File ("/proc/" + juce::String (pid) + "/environ").loadFileAsData (environment);
        const auto variables =
            juce::StringArray::fromTokens (environment.toString().replaceCharacter ('\0', '\n'), "\n", {});

        if (variables.contains (home))
            pids.insert (pid);
    }

    return pids;
}

/** The JACK type's output devices as JUCE lists them now. */
inline juce::StringArray jackOutputDevices()
{
    const auto jack = audio::makeJackAudioDeviceType();
    jack->scanForDevices();
    return jack->getDeviceNames (false);
}

/** The ports the private server lists now (`jack_lsp`, which comes with jackd); empty when
    none answers. libjack's close deadlocks now and then against a synchronous server: such a
    listing is killed, reported with its stacks and asked again. */
inline juce::StringArray jackPorts()
{
    const auto listing = runBoundedCommand ({"jack_lsp"}, {std::chrono::seconds (20), 3, {}});
    return listing.succeeded() ? juce::StringArray::fromLines (juce::String (listing.output)) : juce::StringArray{};
}

/** A folder of the test's own, removed with it. */
struct ScratchFolder
{
    juce::File file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qo-sound-test", "");

    ScratchFolder() { file.createDirectory(); }
    ~ScratchFolder() { file.deleteRecursively(); }
};

/**
    One of eight server names ("qo-test-slot-0" … "qo-test-slot-7"), held through a lock file
    for as long as the holder or any program it started lives. JACK's registry has eight server
    slots and frees a dead server's slot only when a server of the same name registers: with a
    name of its own per test, every server that could not unregister (killed hard) would keep
    a slot for good and fill the registry within a few runs.
*/
class JackServerNameSlot
{
public:
    static constexpr int slotCount = 8;

    JackServerNameSlot()
    {
        // Every slot busy means as many servers run here as the registry holds: wait for one,
        // within a bound that only keeps a broken run from hanging.
        for (int attempt = 0; attempt < 2400 && name.isEmpty(); ++attempt)
        {
            for (int slot = 0; slot < slotCount && name.isEmpty(); ++slot)
            {
                const auto path = "/tmp/qo-jack-test-slot-" + std::to_string (slot) + ".lock";
                const auto fd = ::open (path.c_str(), O_RDWR | O_CREAT, 0600);

                if (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
                {
                    lockFile = fd;
                    name = "qo-test-slot-" + juce::String (slot);
                }
                else if (fd >= 0)
                {
                    ::close (fd);
                }
            }

            if (name.isEmpty())
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        // No name of its own then: a server under it that could not unregister would take one
        // of the registry's slots for good. The server's start reports the empty name.
    }

    ~JackServerNameSlot()
    {
        if (lockFile >= 0)
            ::close (lockFile);
    }

    JackServerNameSlot (const JackServerNameSlot&) = delete;
    JackServerNameSlot& operator= (const JackServerNameSlot&) = delete;

    juce::String name;

private:
    int lockFile = -1;
};

/**
    `jackd --no-realtime --sync -d dummy -r 48000 -p 256` under a server name of its own,
    with the environment pointing every JACK client of this process and its
    children at it and ALSA at an empty configuration. `start` returns why it
    could not start (for a skip), empty once the server lists its playback.
*/
class PrivateJackServer
{
    JackServerNameSlot nameSlot;

public:
    static constexpr int sampleRate = 48000;
    static constexpr int period = 256;

    explicit PrivateJackServer (const juce::File& folder)
        : serverName (nameSlot.name)
        , alsaConfiguration (folder.getChildFile ("empty-alsa.conf"))
        , jackServer ("JACK_DEFAULT_SERVER", serverName)
        , alsaConfig ("ALSA_CONFIG_PATH", (alsaConfiguration.create(), alsaConfiguration.getFullPathName()))
        , log (folder.getChildFile ("jackd.log"))
    {
    }

    juce::String start()
    {
        if (serverName.isEmpty())
            return "no JACK server name came free: eight test servers kept all of JACK's registry busy";

        server = std::make_unique<ChildProgram> (
            // Synchronous: each cycle waits for every client to finish it, so a client that a
            // loaded machine makes late delays the cycle instead of losing it (the dummy back end
            // has no hardware clock to keep up with). A generous client timeout: a loaded machine
            // must not get our client thrown out. The same holds for a client built with
            // ThreadSanitizer, whose process callback often takes longer than a period: the server
            // logs an xrun and stretches the cycle, and jack_capture still records every frame.
            std::vector<std::string>{"jackd", "--no-realtime", "--sync", "-t", "10000", "-n", serverName.toStdString(),
                                     "-d", "dummy", "-r", std::to_string (sampleRate), "-p", std::to_string (period)},
            log);

        if (! server->started())
            return "jackd is not installed";

        const auto ready =
            waitFor ([this] { return ! server->isRunning() || jackPorts().contains ("system:playback_1"); });

        if (! server->isRunning() || ! ready)
            return "jackd did not start here: " + log.loadFileAsString().trim();

        return {};
    }

    /** Kills the server by its pid (SIGTERM, as `kill` does): its clients lose it at once. A
        server ended with SIGKILL would keep its slot in JACK's registry of eight servers.
        Whether it ended within the bound (one that did not has not told its clients; where its
        threads and this process's waited then is added to `logText`). */
    bool kill() { return stop(); }

    /** What the server printed, for a failure's message, and where it hung when it did. */
    juce::String logText() const { return log.loadFileAsString() + juce::String (stopReport); }

    /** For a failure's message when the server's cycles stopped: every thread's stack while it
        runs, or that it does not. */
    juce::String describeThreads()
    {
        if (server == nullptr || ! server->isRunning())
            return "jackd does not run";

        return juce::String (describeProcessThreads (server->processId()));
    }

    ~PrivateJackServer() { stop(); }

    const juce::String serverName;

private:
    bool stop()
    {
        if (server == nullptr)
            return true;

        server->signal (SIGTERM);
        const auto ended = server->waitForExit (std::chrono::seconds (20));

        // A server that takes longer is waiting for something, often for a client of this
        // process to answer its notice: both sides' stacks say which.
        if (! ended && server->isRunning())
            stopReport += "\njackd did not end within 20 s of SIGTERM; its threads:\n" +
                          describeProcessThreads (server->processId()) + "\nthe test's threads:\n" +
                          describeProcessThreads (::getpid());

        // JACK leaves its clients' semaphores and sockets in /dev/shm; the name is ours alone.
        for (const auto& file :
             juce::File ("/dev/shm")
                 .findChildFiles (juce::File::findFilesAndDirectories, false, "*" + serverName + "*"))
            file.deleteRecursively();

        return ended;
    }

    juce::File alsaConfiguration;
    ScopedEnvironmentVariable jackServer;
    ScopedEnvironmentVariable alsaConfig;
    juce::File log;
    std::unique_ptr<ChildProgram> server;
    std::string stopReport;
};

/**
    For a test with no audio server and no sound card: ALSA reads an empty configuration (so
    no card of the machine takes part) and JACK clients look for a server name nobody runs.
*/
struct NoAudioServerOrCard
{
    explicit NoAudioServerOrCard (const juce::File& folder)
        : alsaConfiguration (folder.getChildFile ("empty-alsa.conf"))
        , alsa ("ALSA_CONFIG_PATH", (alsaConfiguration.create(), alsaConfiguration.getFullPathName()))
        , jack ("JACK_DEFAULT_SERVER", "qo-test-absent-" + juce::Uuid().toString())
    {
    }

    juce::File alsaConfiguration;
    ScopedEnvironmentVariable alsa;
    ScopedEnvironmentVariable jack;
};

/**
    jack_capture recording JACK ports into a WAV file of the folder. `waitUntilRecording` holds
    until frames reach the file (the ports exist and are connected); `stop` ends it as a
    terminal's Ctrl+C does, so the file is complete.
*/
class JackCapture
{
public:
    JackCapture (const juce::File& folder, const juce::StringArray& ports)
        : file (folder.getNonexistentChildFile ("capture", ".wav"))
        , log (folder.getNonexistentChildFile ("jack_capture", ".log"))
    {
        arguments = {"jack_capture", "--no-stdin", "--disable-console"};

        for (const auto& port : ports)
        {
            arguments.push_back ("--port");
            arguments.push_back (port.toStdString());
        }

        arguments.push_back (file.getFullPathName().toStdString());
        recorder = std::make_unique<ChildProgram> (arguments, log);
    }

    /** Holds until frames reach the file; false when none came within the bound (a hang
        guard), with what the recorder was doing then added to `logText`. libjack gives the
        thread that takes a new client's notifications about a second to start running, and a
        loaded machine can take longer to schedule it: the open then fails ("Cannot start Jack
        client listener") and jack_capture ends at once. Such a recorder is started again, at
        most `startAttempts` times in all. */
    bool waitUntilRecording()
    {
        static constexpr int startAttempts = 3;
        const auto recording = [this] { return bytesWritten() > 64 * 1024; };

        for (int attempt = 1; recorder->started(); ++attempt)
        {
            if (waitFor ([&] { return recording() || ! recorder->isRunning(); }, std::chrono::seconds (60)) &&
                recording())
                return true;

            if (recorder->isRunning())
            {
                stopReport += "\njack_capture wrote nothing within 60 s; its threads:\n" +
                              describeProcessThreads (recorder->processId()) + "\nthe server's ports:\n" +
                              jackPorts().joinIntoString ("\n").toStdString();
                return false;
            }

            stopReport += "\njack_capture ended before it recorded (attempt " + std::to_string (attempt) + "):\n" +
                          log.loadFileAsString().toStdString();

            if (attempt == startAttempts)
                return false;

            file.deleteFile();
            recorder = std::make_unique<ChildProgram> (arguments, log);
        }

        return false;
    }

    /** Holds until the file has grown by at least `seconds` of `channels` at `sampleRate` since
        `bytes` (counted at four bytes a sample, the most jack_capture writes, so at least that
        much time has been recorded); false when the recorder ended first. */
    bool waitForMoreThan (juce::int64 bytes, double seconds, int channels, int sampleRate)
    {
        const auto target = bytes + static_cast<juce::int64> (seconds * sampleRate) * channels * 4;
        return waitFor ([&] { return bytesWritten() >= target || ! recorder->isRunning(); },
                        std::chrono::seconds (60)) &&
               bytesWritten() >= target;
    }

    juce::int64 bytesWritten() const { return file.getSize(); }

    /** The largest magnitude of the frames written from `offset` (a byte offset of the file, as
        `bytesWritten` gives) to the last whole frame so far, for `channels` of jack_capture's
        32-bit floats; `offset` moves past them. The file is read while it grows, so its
        header's sizes are not trusted: the samples start after the "data" chunk's header. */
    float peakFrom (juce::int64& offset, int channels) const
    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return 0.0f;

        if (dataStart == 0)
        {
            // RIFF, its size and "WAVE", then chunks of an id and a size each.
            in.setPosition (12);

            while (! in.isExhausted())
            {
                char id[4]{};

                if (in.read (id, 4) != 4)
                    return 0.0f;

                const auto size = static_cast<juce::uint32> (in.readInt());

                if (std::string_view (id, 4) == "data")
                {
                    dataStart = in.getPosition();
                    break;
                }

                in.setPosition (in.getPosition() + size + (size & 1u));
            }

            if (dataStart == 0)
                return 0.0f;
        }

        const auto frameBytes = static_cast<juce::int64> (channels) * 4;
        offset = std::max (offset, dataStart);
        offset = dataStart + (offset - dataStart + frameBytes - 1) / frameBytes * frameBytes;
        const auto end = dataStart + (file.getSize() - dataStart) / frameBytes * frameBytes;
        auto peak = 0.0f;

        if (end <= offset || ! in.setPosition (offset))
            return 0.0f;

        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, static_cast<ssize_t> (end - offset));
        const auto count = bytes.getSize() / sizeof (float);
        const auto* samples = static_cast<const float*> (bytes.getData());

        for (std::size_t index = 0; index < count; ++index)
            peak = std::max (peak, std::abs (samples[index]));

        offset += static_cast<juce::int64> (count * sizeof (float));
        return peak;
    }

    /** Ends the recording; whether jack_capture finished its file within the bound (one that
        did not has its stacks added to `logText`). */
    bool stop()
    {
        recorder->signal (SIGINT);

        if (recorder->waitForExit (std::chrono::seconds (20)))
            return true;

        stopReport += "\njack_capture did not end within 20 s of SIGINT; its threads:\n" +
                      describeProcessThreads (recorder->processId());
        return false;
    }

    /** The finished recording; an empty buffer (and rate 0) when it cannot be read. */
    juce::AudioBuffer<float> read (double& sampleRate) const
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        sampleRate = reader != nullptr ? reader->sampleRate : 0.0;

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> recorded (static_cast<int> (reader->numChannels),
                                           static_cast<int> (reader->lengthInSamples));
        reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true);
        return recorded;
    }

    juce::String logText() const { return log.loadFileAsString() + juce::String (stopReport); }

private:
    juce::File file, log;
    std::vector<std::string> arguments;
    /** Where the samples begin in the file, once its header has been read. */
    mutable juce::int64 dataStart = 0;
    std::unique_ptr<ChildProgram> recorder;
    std::string stopReport;
};

} // namespace qo::test
