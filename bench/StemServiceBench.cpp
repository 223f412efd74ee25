// The stem-service client against a loopback server: a 200 MB result track downloaded
// ("MBps", the process's resident growth in "growthMB"), a 230 MB source (ten minutes of
// 48 kHz stereo float) uploaded ("MBps", the resident high-water growth as a multiple of the
// source's size in "peakPerSize"), and a download or upload cancelled halfway, or an upload
// whose reply the server holds cancelled once the server has read it all ("stopMs", from the
// cancel to the request's return). The server streams the download from one buffer and
// discards the upload as it arrives, so the growth measured is the client's. Run on two or more
// cores (taskset), the server's thread gets the last of them to itself and the client the first,
// so the figures are the client's and not a share of one core.
#include "bench/ResidentMemory.h"
#include "runtime/stems/LalalAiStemSeparationService.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

using Service = qo::runtime::LalalAiStemSeparationService;

namespace
{
constexpr std::size_t megabyte = 1024 * 1024;
constexpr std::size_t trackBytes = 200 * megabyte;
constexpr std::size_t sourceBytes = 230 * megabyte;

/** Serves /track (200 MB in 1 MB chunks from one buffer) and swallows POST /upload/. */
struct LoopbackService
{
    LoopbackService()
    {
        server.Get ("/track",
                    [this] (const httplib::Request&, httplib::Response& response)
                    {
                        response.set_content_provider (trackBytes, "audio/wav",
                                                       [this] (std::size_t offset, std::size_t, httplib::DataSink& sink)
                                                       {
                                                           const auto size =
                                                               std::min (chunk.size(), trackBytes - offset);
                                                           return sink.write (chunk.data(), size);
                                                       });
                    });
        server.Post ("/api/v1/upload/",
                     [] (const httplib::Request&, httplib::Response& response, const httplib::ContentReader& reader)
                     {
                         std::size_t received = 0;
                         reader (
                             [&received] (const char*, std::size_t length)
                             {
                                 received += length;
                                 return true;
                             });
                         response.set_content (R"({"status": "success", "id": "s1", "duration": 600})",
                                               "application/json");
                     });
        server.Post ("/api/v1/held/",
                     [this] (const httplib::Request&, httplib::Response& response, const httplib::ContentReader& reader)
                     {
                         reader ([] (const char*, std::size_t) { return true; });
                         std::unique_lock lock (holdLock);
                         uploadReceived = true;
                         released.wait (lock, [this] { return stopping; });
                         response.status = 503;
                     });
        port = server.bind_to_any_port ("127.0.0.1");
        const auto [client, serving] = coresApart();
        thread = std::thread (
            [this, serving = serving]
            {
                // Before listening: the server's workers, started from this thread, inherit it.
                if (serving >= 0)
                    pinCallingThread (serving);

                server.listen_after_bind();
            });

        if (client >= 0)
            pinCallingThread (client);

        while (! server.is_running())
            std::this_thread::yield();
    }

    ~LoopbackService()
    {
        {
            const std::lock_guard lock (holdLock);
            stopping = true;
        }
        released.notify_all();
        server.stop();
        thread.join();
    }

    /** With two or more cores allowed, the first for the client and the last for the server;
        -1 for both otherwise. */
    static std::pair<int, int> coresApart()
    {
        cpu_set_t allowed;
        CPU_ZERO (&allowed);

        if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0 || CPU_COUNT (&allowed) < 2)
            return {-1, -1};

        int first = -1, last = -1;

        for (std::size_t cpu = 0; cpu < static_cast<std::size_t> (CPU_SETSIZE); ++cpu)
            if (CPU_ISSET (cpu, &allowed))
            {
                first = first < 0 ? static_cast<int> (cpu) : first;
                last = static_cast<int> (cpu);
            }

        return {first, last};
    }

    static void pinCallingThread (int cpu)
    {
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET (static_cast<std::size_t> (cpu), &one);
        pthread_setaffinity_np (pthread_self(), sizeof (one), &one);
    }

    bool waitUntilUploadReceived()
    {
        for (int waited = 0; waited < 60000 && ! uploadReceived.load(); ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return uploadReceived.exchange (false);
    }

    juce::String url (const char* path) const { return "http://127.0.0.1:" + juce::String (port) + path; }

    std::string chunk = std::string (megabyte, 'x');
    httplib::Server server;
    int port = 0;
    std::thread thread;

    std::mutex holdLock;
    std::condition_variable released;
    bool stopping = false;
    std::atomic<bool> uploadReceived{false};
};

juce::File benchFolder()
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qo-stem-service-bench");
    folder.createDirectory();
    return folder;
}

juce::File sourceFile()
{
    const auto file = benchFolder().getChildFile ("source.wav");

    if (file.getSize() != static_cast<juce::int64> (sourceBytes))
    {
        juce::FileOutputStream stream (file);
        stream.setPosition (0);
        stream.truncate();
        const std::string block (megabyte, 's');

        for (std::size_t written = 0; written < sourceBytes; written += megabyte)
            stream.write (block.data(), block.size());
    }

    return file;
}

void download (benchmark::State& state)
{
    LoopbackService loopback;
    const auto target = benchFolder().getChildFile ("track.wav");
    double growth = 0.0;

    for (auto _ : state)
    {
        target.deleteFile();
        Service service;
        const auto before = qo::bench::residentKilobytes ("VmRSS");
        qo::bench::resetHighWaterMark();
        juce::String error;

        if (! service.downloadTrack (loopback.url ("/track"), target, trackBytes, error))
            state.SkipWithError (error.toRawUTF8());

        growth = std::max (growth, (qo::bench::residentKilobytes ("VmHWM") - before) / 1024.0);
    }

    target.deleteFile();
    state.SetBytesProcessed (state.iterations() * static_cast<std::int64_t> (trackBytes));
    state.counters["MBps"] = benchmark::Counter (static_cast<double> (state.iterations()) * trackBytes / megabyte,
                                                 benchmark::Counter::kIsRate);
    state.counters["growthMB"] = growth;
}

void upload (benchmark::State& state)
{
    LoopbackService loopback;
    const auto source = sourceFile();
    double peakPerSize = 0.0;

    for (auto _ : state)
    {
        Service service;
        const auto before = qo::bench::residentKilobytes ("VmRSS");
        qo::bench::resetHighWaterMark();
        const auto reply = service.uploadSource (loopback.url ("/api/v1"), "/upload/", source, "key");

        if (reply.statusCode != 200)
            state.SkipWithError ("upload refused");

        peakPerSize = std::max (peakPerSize, (qo::bench::residentKilobytes ("VmHWM") - before) * 1024.0 / sourceBytes);
    }

    state.counters["MBps"] = benchmark::Counter (static_cast<double> (state.iterations()) * sourceBytes / megabyte,
                                                 benchmark::Counter::kIsRate);
    state.counters["peakPerSize"] = peakPerSize;
}

/** Cancels a download (0) or an upload (1) a moment after it began, or an upload whose reply
    the server holds (2) once the server has read it all. */
void cancelHalfway (benchmark::State& state)
{
    LoopbackService loopback;
    const auto held = state.range (0) == 2;
    const auto uploading = state.range (0) != 0;
    const auto source = uploading ? sourceFile() : juce::File();
    const auto target = benchFolder().getChildFile ("cancelled.wav");
    double worstMs = 0.0;

    for (auto _ : state)
    {
        Service service;
        std::atomic<bool> ended{false};
        std::chrono::steady_clock::time_point endedAt;
        std::thread request (
            [&]
            {
                juce::String error;

                if (uploading)
                    service.uploadSource (loopback.url ("/api/v1"), held ? "/held/" : "/upload/", source, "key");
                else
                    service.downloadTrack (loopback.url ("/track"), target, trackBytes, error);

                endedAt = std::chrono::steady_clock::now();
                ended = true;
            });

        if (! held)
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
        else if (! loopback.waitUntilUploadReceived())
            state.SkipWithError ("the held upload never reached the server");

        const auto cancelledAt = std::chrono::steady_clock::now();
        service.requestCancel();
        request.join();
        worstMs = std::max (worstMs, std::chrono::duration<double, std::milli> (endedAt - cancelledAt).count());
        target.deleteFile();
    }

    state.counters["stopMs"] = worstMs;
}
} // namespace

// By the wall clock: the goals are how fast a file arrives or leaves, not the client's CPU time.
BENCHMARK (download)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (upload)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (cancelHalfway)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (5);
