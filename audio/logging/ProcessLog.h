#pragma once

#include <juce_core/juce_core.h>

/*
    The process's one log.

    Every part of the program writes its lines through juce::Logger::writeToLog,
    from the message thread and from job threads (waveform loads, sample jobs,
    the tool server, device recovery). JUCE keeps its current logger in a plain
    pointer, so replacing that pointer while another thread writes a line is a
    data race, and destroying the replaced logger while that line is still being
    written is a use after free.

    So JUCE's current logger is set once, to a forwarder that lives until the
    process ends, and whoever owns a log (the application's diagnostics file, a
    test capturing lines) sets the forwarder's destination instead. Changing the
    destination waits for a line being written to the previous one; once it
    returns, the previous destination receives nothing more and may be destroyed.

    Never written from a rendering thread: the forwarder locks.
*/
namespace qo::audio
{

/** Message thread, at start-up before other threads write lines (the application's
    start, every test program's main). Makes the forwarder JUCE's current logger;
    later calls do nothing. */
void installProcessLog();

/** Any thread. Lines written from now on go to `destination`; null sends them to the
    standard error, as JUCE does with no logger. Returns once no line is being written
    to the previous destination, and returns it. Installs the forwarder if nothing has. */
juce::Logger* setProcessLogDestination (juce::Logger* destination);

/** Any thread: where lines go now (null: the standard error). */
juce::Logger* getProcessLogDestination();

/** Sends the process log's lines to a destination for its own lifetime and then puts
    back the destination it found. Created and destroyed on one thread. */
class ScopedProcessLogDestination
{
public:
    explicit ScopedProcessLogDestination (juce::Logger& destination);
    ~ScopedProcessLogDestination();

    ScopedProcessLogDestination (const ScopedProcessLogDestination&) = delete;
    ScopedProcessLogDestination& operator= (const ScopedProcessLogDestination&) = delete;

private:
    juce::Logger* previous = nullptr;
};

} // namespace qo::audio
