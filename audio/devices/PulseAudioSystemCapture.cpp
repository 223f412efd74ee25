#include "audio/devices/PulseAudioSystemCapture.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace qo::audio
{
namespace
{
    constexpr int channels = 2;
    constexpr std::size_t frameBytes = channels * sizeof (float);
    /** The server hands packets of about this length: 50 wake-ups a second. */
    constexpr double fragmentSeconds = 0.02;

    juce::String describeError (int error)
    {
        return juce::String (pa_strerror (error));
    }
} // namespace

/**
    One connection to the sound server: libpulse's main loop with its thread, the context and
    the record stream. libpulse's callbacks get the connection, never the capture: `cut` makes
    every later callback leave the capture alone, so a connection still closing elsewhere
    cannot reach a capture that stopped or went.
*/
struct PulseAudioSystemCapture::Connection
{
    std::atomic<PulseAudioSystemCapture*> owner{nullptr};
    std::atomic<int> inside{0};
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::uint32_t rate = 48000;
    std::string device;

    /** libpulse's thread: never waits. */
    template <typename Use> void reach (Use&& use) noexcept
    {
        inside.fetch_add (1);

        if (auto* capture = owner.load())
            use (*capture);

        inside.fetch_sub (1);
    }

    /** After it returns no callback uses the capture. A callback inside copies one packet at
        most. */
    void cut() noexcept
    {
        owner.store (nullptr);

        while (inside.load() != 0)
            std::this_thread::yield();
    }

    /** Any thread but libpulse's own: ends the stream, the context and the loop's thread. */
    void close()
    {
        if (mainloop == nullptr)
            return;

        pa_threaded_mainloop_lock (mainloop);

        if (stream != nullptr)
        {
            pa_stream_set_state_callback (stream, nullptr, nullptr);
            pa_stream_set_read_callback (stream, nullptr, nullptr);
            pa_stream_disconnect (stream);
            pa_stream_unref (stream);
            stream = nullptr;
        }

        if (context != nullptr)
        {
            pa_context_set_state_callback (context, nullptr, nullptr);
            pa_context_disconnect (context);
            pa_context_unref (context);
            context = nullptr;
        }

        pa_threaded_mainloop_unlock (mainloop);
        pa_threaded_mainloop_stop (mainloop);
        pa_threaded_mainloop_free (mainloop);
        mainloop = nullptr;
    }

    //==============================================================================
    // libpulse's thread, with the loop's lock held.

    static void contextStateChanged (pa_context* changed, void* userData)
    {
        auto& connection = *static_cast<Connection*> (userData);

        switch (pa_context_get_state (changed))
        {
        case PA_CONTEXT_READY:
            connection.openStream();
            break;

        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
        {
            const auto reason = describeError (pa_context_errno (changed));
            connection.reach (
                [&reason] (PulseAudioSystemCapture& capture)
                {
                    if (capture.started.load())
                        capture.streamEnded (reason);
                    else
                        capture.setError ("Could not connect to the sound server: " + reason);
                });
            break;
        }

        case PA_CONTEXT_UNCONNECTED:
        case PA_CONTEXT_CONNECTING:
        case PA_CONTEXT_AUTHORIZING:
        case PA_CONTEXT_SETTING_NAME:
        default:
            break;
        }
    }

    void openStream()
    {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, rate, static_cast<std::uint8_t> (channels)};
        stream = pa_stream_new (context, "QO Studio system audio", &format, nullptr);

        if (stream == nullptr)
        {
            failToOpen (describeError (pa_context_errno (context)));
            return;
        }

        pa_stream_set_state_callback (stream, streamStateChanged, this);
        pa_stream_set_read_callback (stream, streamReadable, this);

        constexpr auto serverChooses = static_cast<std::uint32_t> (-1);
        const auto fragment = static_cast<std::uint32_t> (std::ceil (rate * fragmentSeconds)) * frameBytes;
        const pa_buffer_attr attributes{serverChooses, serverChooses, serverChooses, serverChooses,
                                        static_cast<std::uint32_t> (fragment)};

        // The fragment size alone sets how the server hands packets over. Asking the server to
        // adjust the source's latency as well costs this thread several times the CPU (measured:
        // 12 ms against 2 ms per second of audio) for no gain to a recording.
        if (pa_stream_connect_record (stream, device.c_str(), &attributes, PA_STREAM_NOFLAGS) < 0)
            failToOpen (describeError (pa_context_errno (context)));
    }

    void failToOpen (const juce::String& reason)
    {
        reach ([&reason] (PulseAudioSystemCapture& capture)
               { capture.setError ("Could not open the system audio stream: " + reason); });
    }

    static void streamStateChanged (pa_stream* changed, void* userData)
    {
        auto& connection = *static_cast<Connection*> (userData);

        switch (pa_stream_get_state (changed))
        {
        case PA_STREAM_READY:
        {
            const auto* format = pa_stream_get_sample_spec (changed);
            const auto rate = format != nullptr ? static_cast<double> (format->rate) : 0.0;
            const auto count = format != nullptr ? static_cast<int> (format->channels) : 0;
            connection.reach ([rate, count] (PulseAudioSystemCapture& capture)
                              { capture.streamStarted (rate, count); });
            break;
        }

        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
        {
            const auto reason = describeError (pa_context_errno (pa_stream_get_context (changed)));
            connection.reach (
                [&reason] (PulseAudioSystemCapture& capture)
                {
                    if (capture.started.load())
                        capture.streamEnded (reason);
                    else
                        capture.setError ("Could not open the system audio stream: " + reason);
                });
            break;
        }

        case PA_STREAM_UNCONNECTED:
        case PA_STREAM_CREATING:
        default:
            break;
        }
    }

    /** Copies every waiting packet into the FIFO; a hole in the stream is queued as silence. */
    static void streamReadable (pa_stream* readable, std::size_t, void* userData)
    {
        auto& connection = *static_cast<Connection*> (userData);

        while (pa_stream_readable_size (readable) > 0)
        {
            const void* data = nullptr;
            std::size_t bytes = 0;

            if (pa_stream_peek (readable, &data, &bytes) < 0 || bytes == 0)
                return;

            const auto frames = static_cast<int> (bytes / frameBytes);
            connection.reach (
                [data, frames] (PulseAudioSystemCapture& capture)
                {
                    if (data != nullptr)
                        capture.fifo.write (static_cast<const float*> (data), frames, channels);
                    else
                        capture.fifo.writeSilence (frames);
                });

            pa_stream_drop (readable);
        }
    }
};

namespace
{
    /** Closes the connection on a thread of its own and waits for it at most `timeoutMs`; a
        close that takes longer finishes there on its own. */
    void closeWithin (std::shared_ptr<PulseAudioSystemCapture::Connection> connection, int timeoutMs)
    {
        struct Closing
        {
            std::mutex mutex;
            std::condition_variable ended;
            bool done = false;
        };

        const auto closing = std::make_shared<Closing>();

        try
        {
            std::thread (
                [connection, closing]
                {
                    connection->close();
                    {
                        const std::scoped_lock lock (closing->mutex);
                        closing->done = true;
                    }
                    closing->ended.notify_all();
                })
                .detach();
        }
        catch (const std::system_error&)
        {
            // No thread to spare: the connection stays open (and cut off) rather than closing
            // here, where a server that stopped answering could hold the caller.
            return;
        }

        std::unique_lock lock (closing->mutex);
        closing->ended.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&closing] { return closing->done; });
    }
} // namespace

//==============================================================================
PulseAudioSystemCapture::PulseAudioSystemCapture()
    : PulseAudioSystemCapture (Options{})
{
}

PulseAudioSystemCapture::PulseAudioSystemCapture (Options optionsToUse)
    : options (std::move (optionsToUse))
{
    setStatus (true, false, "IDLE", {}, 0.0, 0);
}

PulseAudioSystemCapture::~PulseAudioSystemCapture()
{
    stop();
}

bool PulseAudioSystemCapture::start (double sampleRateHint)
{
    stop();

    const auto rate = sampleRateHint > 0.0 && std::isfinite (sampleRateHint) ? sampleRateHint : 48000.0;
    fifo.prepare (rate);
    started.store (false);
    startAnswered.reset();
    setStatus (true, false, "STARTING", "Starting system audio capture.", rate, channels);

    auto opened = std::make_shared<Connection>();
    opened->owner.store (this);
    opened->rate = static_cast<std::uint32_t> (std::lround (std::min (rate, 384000.0)));
    opened->device = options.device.toStdString();
    connection = opened;

    const auto fail = [this] (const juce::String& message)
    {
        setError (message);
        stop();
        return false;
    };

    opened->mainloop = pa_threaded_mainloop_new();

    if (opened->mainloop == nullptr)
        return fail ("Could not create the system audio main loop.");

    pa_threaded_mainloop_set_name (opened->mainloop, "QO System Audio");
    opened->context = pa_context_new (pa_threaded_mainloop_get_api (opened->mainloop), "QO Studio");

    if (opened->context == nullptr)
        return fail ("Could not connect to the sound server.");

    pa_context_set_state_callback (opened->context, Connection::contextStateChanged, opened.get());

    // Never a server of our own: without one running the capture is simply unavailable.
    if (pa_context_connect (opened->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail ("Could not connect to the sound server: " + describeError (pa_context_errno (opened->context)));

    if (pa_threaded_mainloop_start (opened->mainloop) < 0)
        return fail ("Could not start the system audio main loop.");

    if (! startAnswered.wait (options.startTimeoutMs))
    {
        stop();
        setStatus (false, false, "ERROR", "Timed out while starting system audio capture.", rate, channels);
        return false;
    }

    if (started.load())
        return true;

    stop();
    return false;
}

void PulseAudioSystemCapture::stop()
{
    if (auto closing = std::exchange (connection, nullptr))
    {
        closing->cut();
        closeWithin (std::move (closing), options.stopTimeoutMs);
    }

    // Nothing writes any more: the reader is this thread.
    fifo.reset();
    started.store (false);

    const juce::SpinLock::ScopedLockType lock (statusLock);
    status.running = false;
    status.state = "IDLE";
}

int PulseAudioSystemCapture::readSamples (juce::AudioBuffer<float>& destination)
{
    return fifo.read (destination);
}

LoopbackCaptureStatus PulseAudioSystemCapture::getStatus() const
{
    const juce::SpinLock::ScopedLockType lock (statusLock);
    auto copy = status;
    copy.queuedSamples = fifo.queuedFrames();
    copy.droppedSamples = fifo.droppedFrames();
    return copy;
}

void PulseAudioSystemCapture::setStatus (bool available, bool running, const juce::String& state,
                                         const juce::String& detail, double sampleRate, int channelCount)
{
    const juce::SpinLock::ScopedLockType lock (statusLock);
    status.supported = true;
    status.available = available;
    status.running = running;
    status.permissionDenied = false;
    status.state = state;
    status.detail = detail;
    status.sampleRate = sampleRate;
    status.channelCount = channelCount;
}

void PulseAudioSystemCapture::setError (const juce::String& message)
{
    setStatus (false, false, "ERROR", message, 0.0, 0);
    startAnswered.signal();
}

void PulseAudioSystemCapture::streamStarted (double sampleRate, int channelCount)
{
    setStatus (true, true, "ACTIVE", "System audio capture active.", sampleRate, channelCount);
    juce::Logger::writeToLog ("QO Studio system audio capture: active sampleRate=" + juce::String (sampleRate, 1) +
                              " channels=" + juce::String (channelCount));
    started.store (true);
    startAnswered.signal();
}

void PulseAudioSystemCapture::streamEnded (const juce::String& reason)
{
    // The stream and its connection each tell of the end: the first reason stays.
    {
        const juce::SpinLock::ScopedLockType lock (statusLock);

        if (status.state == "ERROR")
            return;
    }

    setError ("System audio capture stopped: " + reason);
}

//==============================================================================
std::unique_ptr<SystemAudioCapture> makeSystemAudioCapture()
{
    return std::make_unique<PulseAudioSystemCapture>();
}

} // namespace qo::audio
