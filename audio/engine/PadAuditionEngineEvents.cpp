#include "audio/engine/PadAuditionEngine.h"

#include "audio/playback/ScheduleEventExtraction.h"

#include <algorithm>

/*
    The sequencer events of a block: taking them from the published schedule,
    and playing them at their sample offsets by splitting the block into
    segments. Rendering side, except `recordPatternEvent`.
*/
namespace qo::audio
{

void PadAuditionEngine::extractBlockEvents (const BlockTiming& timing) noexcept
{
    lastExtraction = qo::audio::extractBlockEvents (*scheduleBuffer, timing, blockEvents.data(),
                                                    static_cast<int> (blockEvents.size()));
    blockEventCount = lastExtraction.eventCount;

    auto seen = maxEventsSeen.load (std::memory_order_relaxed);

    while (blockEventCount > seen &&
           ! maxEventsSeen.compare_exchange_weak (seen, blockEventCount, std::memory_order_relaxed))
    {
    }
}

int PadAuditionEngine::renderEventSegments (const float* const* inputChannelData, int numInputChannels,
                                            int numSamples) noexcept
{
    auto position = 0;

    for (int i = 0; i < blockEventCount; ++i)
    {
        const auto& event = blockEvents[static_cast<std::size_t> (i)];
        const auto offset = std::clamp (event.sampleOffset, 0, numSamples);

        if (offset > position)
        {
            renderSegment (inputChannelData, numInputChannels, position, offset);
            position = offset;
        }

        if (recordedEventSuppression.allows (event))
            applyScheduledEvent (event);
    }

    return position;
}

void PadAuditionEngine::applyScheduledEvent (const ScheduledEvent& event) noexcept
{
    if (event.isMidiClipNote)
    {
        if (event.isNoteOn)
            playScheduledInstrumentTrackNote (event);
        else
            releaseScheduledInstrumentTrackNote (event);

        return;
    }

    if (! event.isNoteOn)
    {
        releaseScheduledPadNote (event.pad, event.eventId, event.noteStartTick);
        return;
    }

    const auto* settings = getBlockPadPlaybackSettings (event.pad);

    if (settings == nullptr)
        return;

    PadTrigger trigger;
    trigger.origin = scheduledTriggerOrigin;
    trigger.padIndex = event.pad;
    trigger.note = event.key;
    trigger.velocity = event.velocity;
    trigger.pan = event.panPercent;
    trigger.slice = event.sliceNumber;
    trigger.eventId = event.eventId;
    trigger.noteStartTick = event.noteStartTick;
    startPadNote (*settings, trigger);
}

void PadAuditionEngine::resetScheduleExchange() noexcept
{
    // The published schedule stays: a device that starts again plays on with it.
    scheduleBuffer->resetDroppedEventCount();
}

void PadAuditionEngine::clearRecordedEventSuppression() noexcept
{
    recordedEventSuppression.clear();
}

//==============================================================================
std::uint64_t PadAuditionEngine::recordPatternEvent (std::uint64_t patternId, int globalPadIndex,
                                                     sequencer::Tick startTick,
                                                     const sequencer::PhraseEventSettings& settings,
                                                     sequencer::Tick notBeforeTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The hit was heard when it was played: the insertion must not rebuild on
    // its own, and the copy in the pass already playing stays silent.
    patternEngine.setListener (nullptr);
    const auto eventId = patternEngine.addEvent (patternId, globalPadIndex, startTick, settings);
    patternEngine.setListener (this);

    if (eventId == 0)
        return 0;

    if (notBeforeTick > 0)
        recordedEventSuppression.remember (eventId, notBeforeTick);

    rebuildSchedule();
    return eventId;
}

} // namespace qo::audio
