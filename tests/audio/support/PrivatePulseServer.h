#pragma once

#include "tests/audio/support/PrivateJackServer.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>

/*
    A PulseAudio server private to one test (or benchmark): no default
    script, a null sink "qo_test" at 48 kHz float as the only (so the
    default) sink, and the native protocol on an anonymous socket of the
    test's folder, which PULSE_SERVER names for every client of this process
    and its children. It never exits on its own; `kill` ends it by its pid.
    Run as root the server only warns.

    `PacatPlayer` plays a sine into the sink with pacat, as any program
    playing sound would.
*/
namespace qo::test
{

/** Why a private PulseAudio server cannot run here (for a skip), or empty. */
inline juce::String whyPulseAudioCannotBeTested()
{
    if (! isProgramInstalled ("pulseaudio") || ! isProgramInstalled ("pacat"))
        return "pulseaudio and pacat serve and play the system audio (scripts/setup.sh installs them)";

    return {};
}

/** Whether something accepts connections on the Unix socket at `path`. */
inline bool socketAnswers (const juce::String& path)
{
    const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);

    if (fd < 0)
        return false;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copyToUTF8 (address.sun_path, sizeof (address.sun_path) - 1);
    const auto connected = ::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    ::close (fd);
    return connected;
}

class PrivatePulseServer
{
public:
    static constexpr const char* sinkName = "qo_test";
    static constexpr int sampleRate = 48000;

    explicit PrivatePulseServer (const juce::File& folderToUse)
        : folder (folderToUse)
        , socket (folder.getChildFile ("native"))
        , serverVariable ("PULSE_SERVER", "unix:" + socket.getFullPathName())
        , runtimeVariable ("PULSE_RUNTIME_PATH", folder.getChildFile ("runtime").getFullPathName())
        , stateVariable ("PULSE_STATE_PATH", folder.getChildFile ("state").getFullPathName())
        , log (folder.getChildFile ("pulseaudio.log"))
    {
    }

    ~PrivatePulseServer() { kill(); }

    /** Starts the server and waits until its socket answers; why it could not, or empty. */
    juce::String start()
    {
        if (const auto why = whyPulseAudioCannotBeTested(); why.isNotEmpty())
            return why;

        server = std::make_unique<ChildProgram> (
            std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                     "--system=no", "--disallow-exit", "--log-target=stderr",
                                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" +
                                         socket.getFullPathName().toStdString(),
                                     std::string ("--load=module-null-sink sink_name=") + sinkName +
                                         " rate=" + std::to_string (sampleRate) + " format=float32le channels=2"},
            log);

        if (! server->started())
            return "pulseaudio could not be started";

        const auto ready =
            waitFor ([this] { return ! server->isRunning() || socketAnswers (socket.getFullPathName()); });

        if (! ready || ! server->isRunning())
            return "pulseaudio did not start here: " + log.loadFileAsString().trim();

        return {};
    }

    /** SIGTERM to the server's pid (resumed first: a test that stopped on a failure while the
        server was paused must not wait out the bound); whether it ended within the bound. */
    bool kill()
    {
        if (server == nullptr)
            return true;

        server->signal (SIGCONT);
        server->signal (SIGTERM);
        return server->waitForExit (std::chrono::seconds (10));
    }

    /** Stops (SIGSTOP) or resumes (SIGCONT) the server: a server that does not answer. */
    void pause (bool paused) { server->signal (paused ? SIGSTOP : SIGCONT); }

    pid_t processId() const { return server != nullptr ? server->processId() : -1; }
    juce::String logText() const { return log.loadFileAsString(); }

    const juce::File folder;
    const juce::File socket;

private:
    ScopedEnvironmentVariable serverVariable;
    ScopedEnvironmentVariable runtimeVariable;
    ScopedEnvironmentVariable stateVariable;
    juce::File log;
    std::unique_ptr<ChildProgram> server;
};

/** pacat playing a stereo sine of `frequency` at `peakDecibels` for `seconds` into the private
    server's sink. */
class PacatPlayer
{
public:
    PacatPlayer (const juce::File& folder, double frequency, double peakDecibels, double seconds)
        : samples (folder.getNonexistentChildFile ("sine", ".raw"))
        , log (folder.getNonexistentChildFile ("pacat", ".log"))
    {
        const auto rate = PrivatePulseServer::sampleRate;
        const auto frames = static_cast<int> (seconds * rate);
        const auto peak = static_cast<float> (juce::Decibels::decibelsToGain (peakDecibels));
        std::vector<float> interleaved (static_cast<std::size_t> (frames) * 2);

        for (int i = 0; i < frames; ++i)
        {
            const auto value =
                peak * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
            interleaved[static_cast<std::size_t> (i) * 2] = value;
            interleaved[static_cast<std::size_t> (i) * 2 + 1] = value;
        }

        samples.replaceWithData (interleaved.data(), interleaved.size() * sizeof (float));
        player = std::make_unique<ChildProgram> (
            std::vector<std::string>{
                "pacat", "--playback", "--raw", "--format=float32le", "--rate=" + std::to_string (rate), "--channels=2",
                std::string ("--device=") + PrivatePulseServer::sinkName, samples.getFullPathName().toStdString()},
            log);
    }

    bool isPlaying() { return player->isRunning(); }
    juce::String logText() const { return log.loadFileAsString(); }

private:
    juce::File samples, log;
    std::unique_ptr<ChildProgram> player;
};

} // namespace qo::test
