#include "audio/logging/ProcessLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using qo::audio::getProcessLogDestination;
using qo::audio::ScopedProcessLogDestination;
using qo::audio::setProcessLogDestination;

/** Counts its lines and counts again any line that reaches it once it was told it is gone. */
class CountingLog final : public juce::Logger
{
public:
    std::atomic<int> received{0};
    std::atomic<bool> detached{false};
    std::atomic<int>* linesAfterDetach = nullptr;

private:
    void logMessage (const juce::String&) override
    {
        if (detached.load() && linesAfterDetach != nullptr)
            ++*linesAfterDetach;

        // Long enough that a swap often lands while a line is being written.
        juce::String copy;
        for (int i = 0; i < 64; ++i)
            copy << "x";

        ++received;
    }
};

TEST (ProcessLog, JuceLoggerLinesGoToTheDestinationAndAScopeRestoresThePreviousOne)
{
    CountingLog outer;
    CountingLog inner;

    {
        const ScopedProcessLogDestination outerScope (outer);
        juce::Logger::writeToLog ("one");

        {
            const ScopedProcessLogDestination innerScope (inner);
            EXPECT_EQ (getProcessLogDestination(), &inner);
            juce::Logger::writeToLog ("two");
            juce::Logger::writeToLog ("three");
        }

        EXPECT_EQ (getProcessLogDestination(), &outer);
        juce::Logger::writeToLog ("four");
    }

    EXPECT_EQ (outer.received.load(), 2);
    EXPECT_EQ (inner.received.load(), 2);
    EXPECT_NE (getProcessLogDestination(), &outer);
}

TEST (ProcessLog, WithNoDestinationLinesGoToTheStandardError)
{
    const auto previous = setProcessLogDestination (nullptr);
    ::testing::internal::CaptureStderr();
    juce::Logger::writeToLog ("QO Studio process log: to the standard error");
    const auto written = ::testing::internal::GetCapturedStderr();
    setProcessLogDestination (previous);

    EXPECT_NE (written.find ("QO Studio process log: to the standard error"), std::string::npos);
}

// The application's diagnostics destroy their file logger right after taking it out of the
// log, while job threads may still be writing lines: a destination taken out receives nothing
// more, and no line is lost between destinations.
TEST (ProcessLog, ADestinationTakenOutWhileThreadsWriteReceivesNothingMoreAndNoLineIsLost)
{
    constexpr int writers = 4;
    constexpr int linesPerWriter = 2000;
    constexpr int swaps = 200;

    std::atomic<int> linesAfterDetach{0};
    std::atomic<int> receivedByGone{0};
    std::atomic<int> writersDone{0};
    std::vector<std::thread> threads;

    const auto previous = getProcessLogDestination();
    auto current = std::make_unique<CountingLog>();
    current->linesAfterDetach = &linesAfterDetach;
    setProcessLogDestination (current.get());

    for (int w = 0; w < writers; ++w)
        threads.emplace_back (
            [&]
            {
                for (int i = 0; i < linesPerWriter; ++i)
                    juce::Logger::writeToLog ("line");

                ++writersDone;
            });

    for (int swap = 0; swap < swaps || writersDone.load() < writers; ++swap)
    {
        auto next = std::make_unique<CountingLog>();
        next->linesAfterDetach = &linesAfterDetach;
        EXPECT_EQ (setProcessLogDestination (next.get()), current.get());

        // From here on the old destination must hear nothing; it is destroyed at once.
        current->detached = true;
        receivedByGone += current->received.load();
        current = std::move (next);
    }

    for (auto& thread : threads)
        thread.join();

    setProcessLogDestination (previous);
    current->detached = true;

    EXPECT_EQ (linesAfterDetach.load(), 0);
    EXPECT_EQ (receivedByGone.load() + current->received.load(), writers * linesPerWriter);
}
} // namespace
