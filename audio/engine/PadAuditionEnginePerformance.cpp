/*
 * Times device callbacks against the playing time of their samples and gathers the engine's
 * counters into one record. Durations are kept as whole microseconds in atomics and become
 * milliseconds only when the record is built. The timing step is given the callback's start time,
 * so it has to run after the work it is meant to cover. A stop clears only the block size and
 * deadline, while a reset clears the history as well and passes on to the plug-in processor's own
 * figures.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"

#include <algorithm>
#include <cmath>

/*
    Callback timing and the performance record. The device thread and the
    worker count with single atomic operations; the message thread reads each
    counter on its own, so a record mixes values of neighbouring blocks.
*/
namespace qo::audio
{
namespace
{
    /** To whole microseconds, halves away from zero; 0 for anything not finite or not positive. */
    std::uint64_t roundMicroseconds (double microseconds) noexcept
    {
        // Tested before the conversion, because llround has no defined result for NaN or infinity
        // and a negative value would wrap to a huge unsigned one.
        if (! std::isfinite (microseconds) || microseconds <= 0.0)
            return 0;

        return static_cast<std::uint64_t> (std::llround (microseconds));
    }

    double toMilliseconds (std::uint64_t microseconds) noexcept
    {
        return static_cast<double> (microseconds) / 1000.0;
    }
} // namespace

//==============================================================================
// Device thread

void PadAuditionEngine::recordCallbackTiming (double startSeconds, int numSamples) noexcept
{
    // The start time must come from the same transport clock, or the difference means nothing. A
    // clock that stepped back gives 0.
    const auto duration = roundMicroseconds ((transport.nowSeconds() - startSeconds) * 1'000'000.0);
    // The time the block lasts when played: 512 samples at 48000 Hz give 10666.67, stored as
    // 10667. Without a rate or samples it is 0, which stands for no deadline.
    const auto deadline = sampleRate > 0.0 && numSamples > 0
                              ? roundMicroseconds (static_cast<double> (numSamples) * 1'000'000.0 / sampleRate)
                              : std::uint64_t{0};

    actualCallbackBlockSize.store (std::max (numSamples, 0), std::memory_order_relaxed);
    lastCallbackMicros.store (duration, std::memory_order_relaxed);
    callbackDeadlineMicros.store (deadline, std::memory_order_relaxed);

    // Sum and count are kept instead of a running average, so each callback needs just two
    // additions and the division is left to the reader.
    callbackDurationSumMicros.fetch_add (duration, std::memory_order_relaxed);
    timedCallbacks.fetch_add (1, std::memory_order_relaxed);

    // A failed exchange reloads the maximum, so the loop retries only while this duration is still
    // the larger one. A plain store could overwrite a higher value written in between.
    auto maximum = maximumCallbackMicros.load (std::memory_order_relaxed);

    while (duration > maximum &&
           ! maximumCallbackMicros.compare_exchange_weak (maximum, duration, std::memory_order_relaxed))
    {
    }

    // Reaching the deadline exactly is no miss: with 10667, a callback of 10667 passes and one of
    // 10668 counts.
    if (deadline > 0 && duration > deadline)
        callbackDeadlineMisses.fetch_add (1, std::memory_order_relaxed);
}

void PadAuditionEngine::resetCallbackTimingForStop() noexcept
{
    // The last, maximum and summed durations stay, so they can still be read after the stop.
    actualCallbackBlockSize.store (0, std::memory_order_relaxed);
    callbackDeadlineMicros.store (0, std::memory_order_relaxed);
}

//==============================================================================
// Message thread

void PadAuditionEngine::resetPerformanceStats()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The stores are separate, so a callback running meanwhile may be counted in some of the
    // values and not in others. The block sizes and the FIFO level are left alone, since they
    // describe the present state and not a history.
    callbackBlocks.store (0, std::memory_order_relaxed);
    callbackMisses.store (0, std::memory_order_relaxed);
    callbackDeadlineMisses.store (0, std::memory_order_relaxed);
    callbackDurationSumMicros.store (0, std::memory_order_relaxed);
    timedCallbacks.store (0, std::memory_order_relaxed);
    lastCallbackMicros.store (0, std::memory_order_relaxed);
    maximumCallbackMicros.store (0, std::memory_order_relaxed);
    callbackDeadlineMicros.store (0, std::memory_order_relaxed);
    padNoteOnOverflows.store (0, std::memory_order_relaxed);
    commandQueue->resetOverflowCount();
    voiceExhaustions.store (0, std::memory_order_relaxed);
    insertLockSkips.store (0, std::memory_order_relaxed);
    renderAheadUnderruns.store (0, std::memory_order_relaxed);
    renderAheadBlocksRendered.store (0, std::memory_order_relaxed);
    renderAheadBlocksConsumed.store (0, std::memory_order_relaxed);
    renderAheadRewinds.store (0, std::memory_order_relaxed);
    renderAheadSkips.store (0, std::memory_order_relaxed);

    for (auto& count : renderAheadSkipsByReason)
        count.store (0, std::memory_order_relaxed);

    maxEventsSeen.store (0, std::memory_order_relaxed);

    // The processor keeps its own figures, and there may be no processor at all.
    if (pluginProcessor != nullptr)
        pluginProcessor->resetProcessStats();
}

EnginePerformanceStats PadAuditionEngine::getPerformanceStats() const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    EnginePerformanceStats stats;

    stats.callbackBlocks = callbackBlocks.load (std::memory_order_relaxed);
    stats.callbackMisses = callbackMisses.load (std::memory_order_relaxed);
    stats.callbackDeadlineMisses = callbackDeadlineMisses.load (std::memory_order_relaxed);
    stats.commandQueueOverflows = getCommandQueueOverflows();
    stats.voiceExhaustions = voiceExhaustions.load (std::memory_order_relaxed);
    stats.schedulerOverflows = getDroppedEventCount();
    stats.insertLockSkips = insertLockSkips.load (std::memory_order_relaxed);
    stats.actualCallbackBlockSize = actualCallbackBlockSize.load (std::memory_order_relaxed);

    stats.callbackDeadlineMs = toMilliseconds (callbackDeadlineMicros.load (std::memory_order_relaxed));
    stats.callbackLastMs = toMilliseconds (lastCallbackMicros.load (std::memory_order_relaxed));
    stats.callbackMaximumMs = toMilliseconds (maximumCallbackMicros.load (std::memory_order_relaxed));

    // Loaded once, so the count that is tested is also the divisor. A sum of 30000 over 4
    // callbacks gives 7.5 ms; with no timed callback the average keeps its default.
    const auto timed = timedCallbacks.load (std::memory_order_relaxed);

    if (timed > 0)
        stats.callbackAverageMs = static_cast<double> (callbackDurationSumMicros.load (std::memory_order_relaxed)) /
                                  static_cast<double> (timed) / 1000.0;

    stats.renderAheadUnderruns = renderAheadUnderruns.load (std::memory_order_relaxed);
    stats.renderAheadBlocksRendered = renderAheadBlocksRendered.load (std::memory_order_relaxed);
    stats.renderAheadBlocksConsumed = renderAheadBlocksConsumed.load (std::memory_order_relaxed);
    stats.renderAheadRewinds = renderAheadRewinds.load (std::memory_order_relaxed);
    stats.renderAheadSkips = renderAheadSkips.load (std::memory_order_relaxed);

    // The record's array sets the bound, so the engine's array needs at least as many reasons.
    for (std::size_t reason = 0; reason < stats.renderAheadSkipsByReason.size(); ++reason)
        stats.renderAheadSkipsByReason[reason] = renderAheadSkipsByReason[reason].load (std::memory_order_relaxed);
    stats.renderAheadFifoSamples = renderAheadFifo.getNumReady();
    stats.renderAheadFifoCapacitySamples = renderAheadFifoCapacity;
    // Worked out from the two values just stored, so the percentage agrees with the sample counts
    // beside it even if the FIFO has moved on.
    stats.renderAheadFifoFillPercent =
        renderAheadFifoFillPercent (stats.renderAheadFifoSamples, stats.renderAheadFifoCapacitySamples);
    stats.renderAheadProcessBlockSize = renderAheadBlockSize.load (std::memory_order_relaxed);

    if (pluginProcessor != nullptr)
    {
        // Fetched once, so the plug-in fields all come from the same call. Without a processor
        // they keep their defaults.
        const auto host = pluginProcessor->getProcessStats();
        stats.externalPluginProcessCalls = host.processCalls;
        stats.externalPluginProcessAverageMs = host.averageProcessMs;
        stats.externalPluginProcessMaximumMs = host.maximumProcessMs;
        stats.externalPluginProcessMaximumBlockSize = host.maximumProcessBlockSize;
        stats.externalPluginProcessMaximumEffectId = host.maximumEffectId;
        stats.externalPluginProcessMaximumPluginName = host.maximumPluginName;
        stats.externalPlugins = host.slots;
    }

    stats.maxEventsSeen = maxEventsSeen.load (std::memory_order_relaxed);
    return stats;
}

} // namespace qo::audio
