#pragma once

#include "audio/engine/PadAuditionEngine.h"

namespace qo::audio
{

/**
    The engine tests' view of the rendering side's internals, which are not
    part of the engine's public surface. Read while no block renders (or from
    the rendering thread), as the engine's own comments say for each.
*/
class PadAuditionEngineTestAccess
{
public:
    using Engine = PadAuditionEngine;

    static const InstrumentNoteBook& getInstrumentNotes (const Engine& e) noexcept { return e.getInstrumentNotes(); }
    static const PlaybackSchedule* getPublishedSchedule (const Engine& e) noexcept { return e.getPublishedSchedule(); }
    static const TimelineAudioPublisher& getTimelineAudio (const Engine& e) noexcept { return e.getTimelineAudio(); }
    static const PadSampleCache& getPadSampleCache (const Engine& e) noexcept { return e.getPadSampleCache(); }

    static std::uint64_t getPadSettingsPublicationCount (const Engine& e) noexcept
    {
        return e.getPadSettingsPublicationCount();
    }

    static std::uint64_t getAdoptedPadSettingsPublication (const Engine& e) noexcept
    {
        return e.getAdoptedPadSettingsPublication();
    }

    static const PadVoice& getVoice (const Engine& e, int index) noexcept { return e.getVoice (index); }
    static int getActiveVoiceListSize (const Engine& e) noexcept { return e.getActiveVoiceListSize(); }
    static int countSoundingVoices (const Engine& e) noexcept { return e.countSoundingVoices(); }

    static int getRenderAheadFifoReadySamples (const Engine& e) noexcept { return e.getRenderAheadFifoReadySamples(); }

    static int getRenderAheadWorkerBlockCapacity (const Engine& e) noexcept
    {
        return e.getRenderAheadWorkerBlockCapacity();
    }

    static int getLiveHoldBlocks (const Engine& e) noexcept { return e.getLiveHoldBlocks(); }
    static bool isRenderAheadWorkerRunning (const Engine& e) noexcept { return e.isRenderAheadWorkerRunning(); }

    static std::uint64_t getRenderAheadWorkerWakeups (const Engine& e) noexcept
    {
        return e.getRenderAheadWorkerWakeups();
    }
    static std::uint64_t getOverlappingRenderCount (const Engine& e) noexcept { return e.getOverlappingRenderCount(); }

    static std::uint64_t getRenderAheadRewinds (const Engine& e) noexcept { return e.getRenderAheadRewinds(); }

    /** Leaves render-ahead in use with no worker to fill the FIFO: the device thread's view
        of a worker that has not been given the processor yet. */
    static void stopRenderAheadWorker (Engine& e) { e.stopRenderAheadWorker(); }
    static void requestRenderAheadFlush (Engine& e) noexcept { e.requestRenderAheadFlush(); }

    /** Tells `observer` (null: nobody) of each point of the render-ahead hand-over as the worker
        or the device thread reaches it; it must outlive the engine's blocks. */
    static void observeRenderAheadHandOver (Engine& e, RenderAheadHandOverObserver* observer) noexcept
    {
        e.handOverObserver.store (observer, std::memory_order_release);
    }
};

} // namespace qo::audio
