// The phone transfer's costs, desktop side, with the fake phone as the peer over loopback:
// - the paired handshake: CPU milliseconds each side spends (thread CPU time), goal < 2 ms;
// - envelopes: 256 MiB in 1 MiB chunk frames from the phone, sealed on the phone's thread and
//   opened by the desktop's session, in MB/s of payload (decimal), goal >= 400; opened in place
//   as the reception reads them (argument 0), and copied out of the session's buffer as requests
//   are (argument 1, "copiedOut");
// - the package digest: SHA-256 of a 1 GiB file in MB/s, goal >= 250, with the growth of the
//   process's peak resident memory while hashing ("peakGrowthMB", constant memory means ~0);
// - reception: a 256 MiB project archive sent to the running transfer server in 1 MiB chunks,
//   each flushed and checkpointed before its acknowledgement, in MB/s, goal >= 150; and the
//   time from COMMIT to its result (the hash, then the project import), goal < 3 s. The import
//   goes to a library in a home of the benchmark's own.
// Given two or more processors (taskset -c 6,7), the envelope and reception benchmarks put the
// phone's thread on the first and the desktop's on the second ("separateCores" 1); given one,
// both ends share it.
#include "link/crypto/QOSecureSession.h"
#include "link/crypto/Sha256.h"
#include "link/server/QOProjectTransferServer.h"
#include "link/wire/TransferJson.h"
#include "project/ProjectFolders.h"
#include "project/ProjectImportDispatcher.h"
#include "project/ProjectNaming.h"
#include "tests/fake-phone/FakePhoneSession.h"
#include "tests/fake-phone/FakePhoneTransfer.h"
#include "tests/link/support/PhonePackages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <time.h>

using namespace qo;

namespace
{
double threadCpuMs()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
}

/**
    The processors this process may run on, the phone's first and the desktop's second, and the
    pinning of the calling thread to either (threads it starts afterwards inherit it). With one
    processor nothing is pinned.
*/
struct EndProcessors
{
    EndProcessors()
    {
        CPU_ZERO (&original);
        pthread_getaffinity_np (pthread_self(), sizeof (original), &original);

        for (int cpu = 0; cpu < CPU_SETSIZE && (phone < 0 || desktop < 0); ++cpu)
            if (CPU_ISSET (static_cast<std::size_t> (cpu), &original))
                (phone < 0 ? phone : desktop) = cpu;
    }

    ~EndProcessors() { pthread_setaffinity_np (pthread_self(), sizeof (original), &original); }

    bool separate() const noexcept { return desktop >= 0; }
    void pinToPhone() const { pinTo (phone); }
    void pinToDesktop() const { pinTo (desktop); }

private:
    void pinTo (int cpu) const
    {
        if (! separate())
            return;

        cpu_set_t only;
        CPU_ZERO (&only);
        CPU_SET (static_cast<std::size_t> (cpu), &only);
        pthread_setaffinity_np (pthread_self(), sizeof (only), &only);
    }

    cpu_set_t original;
    int phone = -1, desktop = -1;
};

/** A loopback connection: the desktop's socket from the listener, the phone's from a connect. */
struct Loopback
{
    Loopback()
    {
        listener.listen (0, "127.0.0.1");
        phone = std::make_unique<fakephone::Connection> ("127.0.0.1", listener.getPort(), 5000);

        while (desktop == nullptr)
            desktop = listener.accept (250);
    }

    link::TransferListener listener;
    std::unique_ptr<fakephone::Connection> phone;
    std::unique_ptr<link::StreamingTransferSocket> desktop;
};

const juce::String benchCode ("314159");
const juce::String benchSession ("0123456789abcdef0123456789abcdef");

juce::var readDesktopJson (link::TransferSocket& socket)
{
    link::TransferFrame frame;
    juce::String error;
    std::atomic<bool> stop{false};
    link::readFrame (socket, frame, 5000, stop, error);
    return link::parseJsonBytes (frame.payload);
}

/** Pairs the two sessions; the CPU each side's thread spent is added to the two sums. */
bool pair (Loopback& loopback, link::QOSecureSession& desktop, fakephone::FakePhoneSession& phone,
           double* desktopCpuMs = nullptr, double* phoneCpuMs = nullptr)
{
    std::atomic<bool> stop{false};
    bool desktopReady = false;

    std::thread desktopThread (
        [&]
        {
            const auto start = threadCpuMs();
            juce::var serverHello, ready;
            juce::String error;
            const auto hello = readDesktopJson (*loopback.desktop);

            if (desktop.handleClientHello (hello, benchSession, "QO Studio - Bench", benchCode, serverHello, error) &&
                link::sendJsonFrame (*loopback.desktop, 21, serverHello, stop))
            {
                const auto proof = readDesktopJson (*loopback.desktop);
                desktopReady = desktop.verifyClientProof (proof, ready, error) &&
                               link::sendJsonFrame (*loopback.desktop, 23, ready, stop);
            }

            if (desktopCpuMs != nullptr)
                *desktopCpuMs += threadCpuMs() - start;
        });

    const auto start = threadCpuMs();
    const auto outcome = phone.pair (*loopback.phone, benchCode);

    if (phoneCpuMs != nullptr)
        *phoneCpuMs += threadCpuMs() - start;

    desktopThread.join();
    return outcome.ready && desktopReady;
}

void BM_PairedHandshake (benchmark::State& state)
{
    double desktopCpuMs = 0.0, phoneCpuMs = 0.0;
    std::int64_t handshakes = 0;

    for (auto _ : state)
    {
        Loopback loopback;
        link::QOSecureSession desktop;
        fakephone::FakePhoneSession phone;

        if (! pair (loopback, desktop, phone, &desktopCpuMs, &phoneCpuMs))
        {
            state.SkipWithError ("the handshake failed");
            return;
        }

        ++handshakes;
    }

    state.counters["desktopCpuMs"] = desktopCpuMs / static_cast<double> (handshakes);
    state.counters["phoneCpuMs"] = phoneCpuMs / static_cast<double> (handshakes);
}
BENCHMARK (BM_PairedHandshake)->Unit (benchmark::kMillisecond)->Iterations (200)->UseRealTime();

void BM_EnvelopesFromThePhone (benchmark::State& state)
{
    constexpr int frames = 256;
    const fakephone::Bytes chunk (1048576, 0x5a);
    const auto copyOut = state.range (0) != 0;
    bool separateCores = false;

    for (auto _ : state)
    {
        Loopback loopback;
        link::QOSecureSession desktop;
        fakephone::FakePhoneSession phone;

        if (! pair (loopback, desktop, phone))
        {
            state.SkipWithError ("the handshake failed");
            return;
        }

        const EndProcessors processors;
        processors.pinToPhone();
        std::thread sender (
            [&]
            {
                for (int index = 0; index < frames; ++index)
                    phone.sendSecure (*loopback.phone, 7, chunk);
            });
        processors.pinToDesktop();
        separateCores = processors.separate();

        std::atomic<bool> stop{false};
        link::SecureFrameView opened;
        link::TransferFrame copied;
        juce::String error;
        int received = 0;

        while (received < frames && (copyOut ? desktop.readSecureFrame (*loopback.desktop, copied, 10000, stop, error)
                                             : desktop.readSecureFrame (*loopback.desktop, opened, 10000, stop, error)))
            ++received;

        sender.join();

        if (received != frames)
        {
            state.SkipWithError (("the envelopes stopped: " + error).toRawUTF8());
            return;
        }
    }

    state.counters["separateCores"] = separateCores ? 1.0 : 0.0;
    state.counters["copiedOut"] = copyOut ? 1.0 : 0.0;
    state.SetBytesProcessed (state.iterations() * frames * static_cast<std::int64_t> (chunk.size()));
    state.counters["MBps"] = benchmark::Counter (static_cast<double> (state.iterations()) * frames * 1048576.0 / 1.0e6,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK (BM_EnvelopesFromThePhone)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

long peakResidentKb()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_PackageDigest (benchmark::State& state)
{
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qo-digest", ".bin");

    {
        juce::FileOutputStream out (file);
        juce::MemoryBlock block (1 << 20);
        juce::Random random (7);
        random.fillBitsRandomly (block.getData(), block.getSize());

        for (int index = 0; index < 1024; ++index)
            out.write (block.getData(), block.getSize());
    }

    long growthKb = 0;

    for (auto _ : state)
    {
        const auto before = peakResidentKb();
        benchmark::DoNotOptimize (link::sha256FileHex (file));
        growthKb = std::max (growthKb, peakResidentKb() - before);
    }

    file.deleteFile();
    state.counters["MBps"] = benchmark::Counter (static_cast<double> (state.iterations()) * 1073741824.0 / 1.0e6,
                                                 benchmark::Counter::kIsRate);
    state.counters["peakGrowthMB"] = static_cast<double> (growthKb) / 1024.0;
}
BENCHMARK (BM_PackageDigest)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
/** A free port of 127.0.0.1 at this moment (TCP, or UDP when `datagram`). */
int freeLoopbackPort (bool datagram)
{
    if (datagram)
    {
        juce::DatagramSocket probe (false);
        probe.bindToPort (0, "127.0.0.1");
        return probe.getBoundPort();
    }

    link::TransferListener probe;
    probe.listen (0, "127.0.0.1");
    return probe.getPort();
}

/** The transfer server on loopback with the project layer's folders and import, every
    decision answered IMPORT at once. */
std::unique_ptr<link::QOProjectTransferServer> makeAcceptingServer()
{
    auto environment = link::TransferServerEnvironment::narrowedToLoopback ({}, {});
    environment.firstPort = environment.lastPort = freeLoopbackPort (false);
    environment.discovery.bindPort = freeLoopbackPort (true);
    environment.discovery.destinationPort = freeLoopbackPort (true);
    environment.computerName = [] { return juce::String ("Bench Desk"); };
    environment.project.operationsFolder = project::projectOperationsDirectory();
    environment.project.createPrivateFolder = [] (const juce::File& folder)
    { return project::createPrivateDirectory (folder); };
    environment.project.sanitizeProjectName = [] (const juce::String& name)
    { return project::sanitizeProjectName (name); };
    environment.project.freeBytes = [] (const juce::File&) { return std::int64_t{1} << 40; };
    environment.project.importPackage = [] (const juce::File& path)
    {
        const auto outcome = project::importProjectFromPath (path);
        link::TransferImportOutcome result;
        result.succeeded = outcome.succeeded;
        result.package = outcome.packageDirectory;
        result.message = juce::String::fromUTF8 (outcome.message.c_str());
        return result;
    };

    auto server = std::make_unique<link::QOProjectTransferServer> (environment);
    auto* raw = server.get();
    server->onStateChanged = [raw] (link::QOProjectTransferServerState state)
    {
        if (state.awaitingDecision)
            raw->acceptImport();
    };
    return server;
}

void BM_PackageReception (benchmark::State& state)
{
    // The library, caches and transfer folders in a home of the benchmark's own.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("qo-reception-home", {}, false);
    home.createDirectory();

    for (const auto& [variable, folder] :
         {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", ".config"}, std::pair{"XDG_CACHE_HOME", ".cache"},
          std::pair{"XDG_DATA_HOME", ".local/share"}})
        ::setenv (variable, home.getChildFile (folder).getFullPathName().toRawUTF8(), 1);

    constexpr std::size_t packageBytes = 256u << 20;
    const auto package = link::test::makeProjectArchive ("Bench Song", packageBytes);

    if (package.size() != packageBytes)
    {
        state.SkipWithError ("the archive could not be made");
        return;
    }

    // The phone hashes its package once, before it announces it; its own hashing is no part of
    // the desktop's time from COMMIT to the result.
    const auto packageHash = fakephone::sha256Hex (package);
    double receptionSeconds = 0.0, commitMs = 0.0;
    int transfer = 0;
    bool separateCores = false;

    for (auto _ : state)
    {
        // The server's thread starts on the desktop's processor; the phone is this thread.
        const EndProcessors processors;
        processors.pinToDesktop();
        auto server = makeAcceptingServer();
        server->start();
        processors.pinToPhone();
        separateCores = processors.separate();

        for (int wait = 0; wait < 1000 && server->getState().port <= 0; ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        fakephone::Connection connection ("127.0.0.1", server->getState().port, 5000);
        fakephone::FakePhoneSession session;
        fakephone::FakePhoneTransfer phone (connection, session);
        fakephone::PackageManifest manifest;
        manifest.transferId = "bench-" + juce::String (++transfer);
        manifest.projectName = "Bench Song";
        manifest.packageSha256 = packageHash;

        if (! session.pair (connection, server->getState().pairingCode).ready)
        {
            state.SkipWithError ("the phone could not pair");
            break;
        }

        const auto prepared = phone.prepare (manifest, package);

        if (! prepared.has_value() || ! prepared->flag ("accepted"))
        {
            state.SkipWithError ("the transfer was not accepted");
            break;
        }

        const auto sending = std::chrono::steady_clock::now();
        const auto sent = phone.sendChunks (manifest, package, 0, true);
        const auto committing = std::chrono::steady_clock::now();
        const auto committed = phone.commit (manifest, package);
        const auto done = std::chrono::steady_clock::now();

        if (! sent || ! committed.has_value() || ! committed->flag ("ok"))
        {
            state.SkipWithError ("the package was not received and imported");
            break;
        }

        receptionSeconds += std::chrono::duration<double> (committing - sending).count();
        commitMs = std::max (commitMs, std::chrono::duration<double, std::milli> (done - committing).count());
    }

    home.deleteRecursively();

    if (receptionSeconds > 0.0)
    {
        state.counters["MBps"] =
            static_cast<double> (state.iterations()) * static_cast<double> (packageBytes) / 1.0e6 / receptionSeconds;
        state.counters["commitMs"] = commitMs;
        state.counters["separateCores"] = separateCores ? 1.0 : 0.0;
    }
}
BENCHMARK (BM_PackageReception)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
} // namespace
