/*
 * Implements the insert-processor interface so that a test can steer the engine and inspect what
 * it asked for. Preparation calls append to plain vectors, while insert processing and note calls
 * bump atomic counters. Gain and latency travel the other way: the test sets them and later calls
 * read them. One gain, one latency and one call count serve all inserts, whichever id is passed.
 */
#pragma once

#include "audio/effects/ExternalPluginInsertProcessor.h"

#include <atomic>
#include <string>
#include <vector>

/*
    A plug-in host for tests: records the calls the engine makes, processes
    inserts by multiplying the buffer by `insertGain`, and reports a
    settable latency. Rendering-thread calls only touch atomics and never
    allocate, so they may run under a real-time allocation guard.
*/
namespace qo::test
{

class FakeExternalPluginInsertProcessor final : public audio::ExternalPluginInsertProcessor
{
public:
    struct PreparedInstrument
    {
        std::string key;
        double sampleRate = 0.0;
        int maximumBlockSize = 0;
        int channelCount = 0;
    };

    bool prepareInsert (int, int, std::string_view insertId, const domain::ExternalPluginInsertState&, std::uint64_t,
                        double, int, int) override
    {
        // Copies the id, so the entry outlives the caller's view. Repeated ids are kept in call
        // order; growing the vector may allocate, which rules this out on the rendering thread.
        preparedInserts.emplace_back (insertId);
        return true;
    }

    void releaseUnusedInserts (const std::vector<std::string>&) override {}

    void processInsert (int, int, std::string_view, juce::AudioBuffer<float>& buffer) override
    {
        processCalls.fetch_add (1, std::memory_order_relaxed);
        // The gain is read once per call, so a change from another thread can't split a buffer: at
        // 0.5 a sample of 0.8 becomes 0.4, and the default 1.0 leaves it as it was.
        buffer.applyGain (insertGain.load (std::memory_order_relaxed));
    }

    int getInsertLatencySamples (int, int, std::string_view) override
    {
        return latencySamples.load (std::memory_order_relaxed);
    }

    std::uint64_t getLatencyGeneration() const noexcept override
    {
        return latencyGeneration.load (std::memory_order_relaxed);
    }

    audio::ExternalPluginProcessStats getProcessStats() override
    {
        audio::ExternalPluginProcessStats stats;
        stats.processCalls = processCalls.load (std::memory_order_relaxed);
        return stats;
    }

    void resetProcessStats() override
    {
        // Only the process count restarts; note counters and preparation records keep accumulating
        // across resets.
        processCalls.store (0, std::memory_order_relaxed);
        ++statsResets;
    }

    domain::ExternalPluginInsertState captureInsertState (std::string_view) override { return {}; }

    void prepareInstrument (std::string_view key, const domain::ExternalPluginInsertState&, double sampleRate,
                            int maximumBlockSize, int channelCount) override
    {
        preparedInstruments.push_back ({std::string (key), sampleRate, maximumBlockSize, channelCount});
    }

    void instrumentNoteOn (std::string_view, int, int, int) override
    {
        noteOns.fetch_add (1, std::memory_order_relaxed);
    }

    void instrumentNoteOff (std::string_view, int, int) override { noteOffs.fetch_add (1, std::memory_order_relaxed); }

    // Leaves the buffer untouched and counts nothing, so `processCalls` covers inserts alone.
    void processInstrument (std::string_view, juce::AudioBuffer<float>&, int, int) override {}

    void releaseAll() override { ++releaseAllCalls; }

    /** Message thread: a new latency, announced through the generation counter. */
    void setLatency (int samples) noexcept
    {
        latencySamples.store (samples, std::memory_order_relaxed);
        // Advances even when the value is unchanged: setting 64 twice moves the generation on by
        // two.
        latencyGeneration.fetch_add (1, std::memory_order_relaxed);
    }

    std::vector<std::string> preparedInserts;
    std::vector<PreparedInstrument> preparedInstruments;
    int releaseAllCalls = 0;
    int statsResets = 0;
    std::atomic<float> insertGain{1.0f};
    std::atomic<std::uint64_t> processCalls{0};
    std::atomic<int> noteOns{0};
    std::atomic<int> noteOffs{0};

private:
    std::atomic<int> latencySamples{0};
    std::atomic<std::uint64_t> latencyGeneration{0};
};

} // namespace qo::test
