#include "audio/engine/PadAuditionEngine.h"

/*
    The song's audio clips: the message thread loads and publishes them with
    the song loop region, the rendering side plays them into their audio
    tracks once per block.
*/
namespace qo::audio
{

//==============================================================================
// Message thread

TimelineLoopValues PadAuditionEngine::currentTimelineLoopValues() const
{
    TimelineLoopValues loop;
    loop.loopActive = isSongLoopActive();
    loop.loopStartTick = getSongLoopStartTick();
    loop.loopLengthTicks = getSongLoopLengthTicks();
    loop.songEndTickExclusive = computeArrangementExtent().songEndTickExclusive;
    return loop;
}

void PadAuditionEngine::publishTimelineAudioClips (const TimelineAudioPublisher::Resolver& resolver)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    timelineAudioPublisher->publish (arrangement, resolver, currentTimelineLoopValues());
}

void PadAuditionEngine::publishLoopState()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    timelineAudioPublisher->publishLoopState (currentTimelineLoopValues());
}

bool PadAuditionEngine::setTimelineAudioClipFades (std::uint64_t audioClipId, std::int64_t fadeInTicks,
                                                   std::int64_t fadeOutTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return timelineAudioPublisher->setClipFades (audioClipId, fadeInTicks, fadeOutTicks);
}

bool PadAuditionEngine::setTimelineAudioClipGain (std::uint64_t audioClipId, float gainDb)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return timelineAudioPublisher->setClipGain (audioClipId, gainDb);
}

bool PadAuditionEngine::soloTimelineAudioClip (std::uint64_t audioClipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return timelineAudioPublisher->soloClip (audioClipId);
}

void PadAuditionEngine::discardPendingTimelineAudioState() noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    timelineAudioPublisher->discardPending();
}

void PadAuditionEngine::clearSpareTimelineAudioSlots (int keepIndex)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    timelineAudioPublisher->clearSpareSlots (keepIndex);
}

void PadAuditionEngine::resetTimelineAudio()
{
    // Only after a stop: the rendering side is told to start its clips afresh
    // by the stop's new locate generation as well.
    timelineAudioPublisher->withdrawAndClear();
    timelineAudioRenderer->reset();
}

//==============================================================================
// Rendering side

void PadAuditionEngine::adoptTimelineAudio() noexcept
{
    blockTimelineAudio = timelineAudioPublisher->take();
}

void PadAuditionEngine::renderTimelineAudio (const BlockTiming& timing, int) noexcept
{
    timelineAudioRenderer->render (blockTimelineAudio, timing, sampleRate, preparedChannels, blockMixState,
                                   timelineAudioEnabled.load (std::memory_order_relaxed), *mixer);
}

void PadAuditionEngine::resetTimelineAudioClipStates() noexcept
{
    timelineAudioRenderer->reset();
}

} // namespace qo::audio
