// The system audio capture's own cost: 20 s of 48 kHz stereo recorded from a private PulseAudio
// server's null sink (pacat plays a sine into it) while the consumer drains the FIFO every 33 ms,
// as the timeline's recorder does. Goals: under 3 ms of CPU per second of audio over the
// capture's threads (libpulse's loop thread, "QO System Audio", read from the kernel's per-thread
// scheduler figures), and no frame dropped; the consumer's own cost is reported beside it. Needs
// pulseaudio and pacat (scripts/setup.sh); without them the run says why.
#include "audio/devices/PulseAudioSystemCapture.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "tests/audio/support/PrivatePulseServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

using namespace qo;

namespace
{
/** Seconds on the CPU of every thread of this process named `name` (the kernel's schedstat). */
double namedThreadsCpuSeconds (const juce::String& name)
{
    double seconds = 0.0;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            seconds += task.getChildFile ("schedstat")
                           .loadFileAsString()
                           .upToFirstOccurrenceOf (" ", false, false)
                           .getLargeIntValue() *
                       1.0e-9;

    return seconds;
}

double threadCpuSeconds()
{
    timespec now{};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + now.tv_nsec * 1.0e-9;
}

void SystemAudioCaptureFromNullSink (benchmark::State& state)
{
    const auto seconds = static_cast<double> (state.range (0));
    test::ScratchFolder folder;
    test::PrivatePulseServer server (folder.file);

    if (const auto why = server.start(); why.isNotEmpty())
    {
        state.SkipWithError (why.toRawUTF8());
        return;
    }

    test::PacatPlayer player (folder.file, 1000.0, -12.0, seconds + 10.0);

    for (auto _ : state)
    {
        audio::PulseAudioSystemCapture capture;

        if (! capture.start (48000.0))
        {
            state.SkipWithError (capture.getStatus().detail.toRawUTF8());
            return;
        }

        juce::AudioBuffer<float> block (2, 8192);
        const auto wanted = static_cast<std::int64_t> (seconds * 48000.0);
        std::int64_t frames = 0;
        const auto captureBefore = namedThreadsCpuSeconds ("QO System Audio");
        const auto consumerBefore = threadCpuSeconds();
        const auto began = std::chrono::steady_clock::now();

        while (frames < wanted &&
               std::chrono::steady_clock::now() - began < std::chrono::duration<double> (seconds * 2))
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (33));
            frames += capture.readSamples (block);
        }

        const auto captureCpu = namedThreadsCpuSeconds ("QO System Audio") - captureBefore;
        const auto consumerCpu = threadCpuSeconds() - consumerBefore;
        const auto audioSeconds = static_cast<double> (frames) / 48000.0;
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());
        state.counters["audioSeconds"] = audioSeconds;
        state.counters["captureCpuMsPerAudioSecond"] = audioSeconds > 0.0 ? captureCpu * 1000.0 / audioSeconds : 0.0;
        state.counters["consumerCpuMsPerAudioSecond"] = audioSeconds > 0.0 ? consumerCpu * 1000.0 / audioSeconds : 0.0;
        state.counters["dropped"] = capture.getStatus().droppedSamples;
        capture.stop();
    }
}
} // namespace

BENCHMARK (SystemAudioCaptureFromNullSink)
    ->Arg (20)
    ->ArgName ("seconds")
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
