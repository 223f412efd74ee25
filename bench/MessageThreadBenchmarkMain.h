#pragma once

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <thread>

/*
    The main of a benchmark program whose code belongs to the JUCE message
    thread (the session, the undo history, the diagnostics service's timer):
    the program's main thread becomes it, then the benchmarks run.

        int main (int argc, char** argv) { return qo::bench::runOnMessageThread (argc, argv); }

    `runBesideMessageThread` is the main of one whose benchmarks stand outside,
    as a client does: they run on a thread of their own while the main thread
    runs the message thread's dispatch loop, reaching it by message.
*/
namespace qo::bench
{

inline int runOnMessageThread (int argc, char** argv)
{
    juce::MessageManager::getInstance();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Timers started by what was measured leave JUCE's timer thread behind until this.
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return 0;
}

inline int runBesideMessageThread (int argc, char** argv)
{
    juce::MessageManager::getInstance();
    benchmark::Initialize (&argc, argv);

    std::thread benchmarks (
        []
        {
            benchmark::RunSpecifiedBenchmarks();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });

    juce::MessageManager::getInstance()->runDispatchLoop();
    benchmarks.join();
    benchmark::Shutdown();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return 0;
}

} // namespace qo::bench
