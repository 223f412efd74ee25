// The phone transfer's costs, desktop side, with the fake phone as the peer over loopback:
// - the paired handshake: CPU milliseconds each side spends (thread CPU time), goal < 2 ms;
// - envelopes: 256 MiB in 1 MiB chunk frames from the phone, sealed on the phone's thread and
//   opened by the desktop's session, in MB/s of payload (decimal), goal >= 400;
// - the package digest: SHA-256 of a 1 GiB file in MB/s, goal >= 250, with the growth of the
//   process's peak resident memory while hashing ("peakGrowthMB", constant memory means ~0).
#include "link/crypto/QOSecureSession.h"
#include "link/crypto/Sha256.h"
#include "link/wire/TransferJson.h"
#include "tests/fake-phone/FakePhoneSession.h"

#include <benchmark/benchmark.h>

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

        std::thread sender (
            [&]
            {
                for (int index = 0; index < frames; ++index)
                    phone.sendSecure (*loopback.phone, 7, chunk);
            });

        std::atomic<bool> stop{false};
        link::TransferFrame frame;
        juce::String error;
        int received = 0;

        while (received < frames && desktop.readSecureFrame (*loopback.desktop, frame, 10000, stop, error))
            ++received;

        sender.join();

        if (received != frames)
        {
            state.SkipWithError (("the envelopes stopped: " + error).toRawUTF8());
            return;
        }
    }

    state.SetBytesProcessed (state.iterations() * frames * static_cast<std::int64_t> (chunk.size()));
    state.counters["MBps"] = benchmark::Counter (static_cast<double> (state.iterations()) * frames * 1048576.0 / 1.0e6,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK (BM_EnvelopesFromThePhone)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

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
} // namespace
