#pragma once

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

/*
    The main of a benchmark program whose code belongs to the JUCE message
    thread (the session, the undo history, the diagnostics service's timer):
    the program's main thread becomes it, then the benchmarks run.

        int main (int argc, char** argv) { return qo::bench::runOnMessageThread (argc, argv); }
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

} // namespace qo::bench
