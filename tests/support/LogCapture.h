#pragma once

#include "audio/logging/ProcessLog.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace qo::test
{

/**
    Keeps the lines written to the process log while it lives, those starting with
    `prefix` (every line when empty), and puts back the log's previous destination
    when it ends. Lines may come from any thread; read them through `lines()`.
*/
class LogCapture final : public juce::Logger
{
public:
    explicit LogCapture (juce::String prefixToKeep = {})
        : prefix (std::move (prefixToKeep))
    {
    }

    juce::StringArray lines() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return captured;
    }

    int countStartingWith (const juce::String& start) const
    {
        int count = 0;

        for (const auto& line : lines())
            count += line.startsWith (start) ? 1 : 0;

        return count;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        captured.clear();
    }

private:
    void logMessage (const juce::String& message) override
    {
        if (! message.startsWith (prefix))
            return;

        const std::lock_guard<std::mutex> lock (mutex);
        captured.add (message);
    }

    juce::String prefix;
    mutable std::mutex mutex;
    juce::StringArray captured;
    // Last, so lines stop arriving before the rest of the capture goes.
    audio::ScopedProcessLogDestination destination{*this};
};

/** Drops every line of the process log while it lives (tests and benchmarks that open
    hundreds of files), then puts back the previous destination. */
class SilencedProcessLog final : public juce::Logger
{
    void logMessage (const juce::String&) override {}

    audio::ScopedProcessLogDestination destination{*this};
};

} // namespace qo::test
