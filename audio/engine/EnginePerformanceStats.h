#pragma once

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "audio/engine/RenderAheadSkipReason.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/*
    What the engine reports about its own performance: blocks and misses of
    the device callback, how long callbacks took against their deadline,
    overflows, render-ahead traffic and the hosted plug-ins' processing
    figures. `PadAuditionEngine::getPerformanceStats` fills one on demand on
    the message thread; the diagnostics and the device status page show it.

    Each field is read on its own while the audio side keeps counting, so a
    record is not a consistent cut across fields. A default-constructed
    record has every number 0 and every text and list empty.
*/
namespace qo::audio
{

/** One hosted plug-in slot that has processed at least once, as the host reports it. */
using EnginePluginProcessEntry = ExternalPluginSlotProcessStats;

struct EnginePerformanceStats
{
    std::uint64_t callbackBlocks = 0;
    std::uint64_t callbackMisses = 0;
    /** Callbacks that took longer than their block lasts ("xruns" to consumers). */
    std::uint64_t callbackDeadlineMisses = 0;
    std::uint64_t commandQueueOverflows = 0;
    std::uint64_t voiceExhaustions = 0;
    /** Schedule events that did not fit into a block's event list. */
    std::uint64_t schedulerOverflows = 0;
    std::uint64_t insertLockSkips = 0;
    int actualCallbackBlockSize = 0;
    double callbackDeadlineMs = 0.0;
    double callbackLastMs = 0.0;
    /** 0 while no callback was timed. */
    double callbackAverageMs = 0.0;
    double callbackMaximumMs = 0.0;
    /** Device blocks left silent for want of rendered-ahead audio ("dropouts" to consumers). */
    std::uint64_t renderAheadUnderruns = 0;
    std::uint64_t renderAheadBlocksRendered = 0;
    std::uint64_t renderAheadBlocksConsumed = 0;
    /** Live hits that dropped audio rendered ahead: the song went back to the frame heard last
        (rewinds), or, after something that cannot be rendered again, went on from where the
        worker had left it and so jumped ahead (skips). */
    std::uint64_t renderAheadRewinds = 0;
    std::uint64_t renderAheadSkips = 0;
    /** The skips by their reason, indexed by `RenderAheadSkipReason`. */
    std::array<std::uint64_t, renderAheadSkipReasonCount> renderAheadSkipsByReason{};
    int renderAheadFifoSamples = 0;
    int renderAheadFifoCapacitySamples = 0;
    double renderAheadFifoFillPercent = 0.0;
    int renderAheadProcessBlockSize = 0;
    std::uint64_t externalPluginProcessCalls = 0;
    double externalPluginProcessAverageMs = 0.0;
    double externalPluginProcessMaximumMs = 0.0;
    int externalPluginProcessMaximumBlockSize = 0;
    std::string externalPluginProcessMaximumEffectId;
    std::string externalPluginProcessMaximumPluginName;
    std::vector<EnginePluginProcessEntry> externalPlugins;
    int maxEventsSeen = 0;
};

/** How full a render-ahead FIFO of `capacity` frames holding `samples` is, in percent. */
inline double renderAheadFifoFillPercent (int samples, int capacity) noexcept
{
    return capacity > 0 ? static_cast<double> (samples) * 100.0 / static_cast<double> (capacity) : 0.0;
}

} // namespace qo::audio
