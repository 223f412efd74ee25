/*
 * Holds the song loop region and tracks whether the playhead stands beyond its end. The loop
 * setters store their values, work that flag out again from the transport's playhead, publish the
 * loop state for the audio clips and rebuild the schedule when the song is the target. The
 * transport methods call refreshSongLoopState with the tick they are about to use, and there both
 * steps run only if the flag flips.
 */
#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

/*
    The song loop region and the time signature. Message thread only: the
    rendering side sees the loop through the song schedule and the published
    timeline audio state.
*/
namespace qo::audio
{
namespace
{
    constexpr sequencer::Tick minimumSongLoopLengthTicks = 6;
} // namespace

sequencer::Tick PadAuditionEngine::getSongLoopStartTick() const noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return songLoopRangeCustom ? songLoopStartTick : 0;
}

sequencer::Tick PadAuditionEngine::getSongLoopLengthTicks() const
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Without a custom range the length follows the arrangement: the content end is tried first,
    // then the song end, and an empty song still gets one bar.
    if (songLoopRangeCustom)
        return std::max (songLoopLengthTicks, minimumSongLoopLengthTicks);

    // The automatic region covers the song in whole 4/4 bars, whatever the signature.
    const auto extent = computeArrangementExtent();

    if (extent.contentEndTickExclusive > 0)
        return sequencer::roundUpToFourFourBar (extent.contentEndTickExclusive);

    if (extent.songEndTickExclusive > 0)
        return sequencer::roundUpToFourFourBar (extent.songEndTickExclusive);

    return sequencer::ticksPerFourFourBar;
}

bool PadAuditionEngine::updateLoopPlayheadState (sequencer::Tick tick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto playhead = std::max<sequencer::Tick> (tick, 0);
    const auto length = getSongLoopLengthTicks();
    // The sum saturates, so a range near the top of the tick type cannot wrap round to a negative
    // end. With start 100 and length 50, tick 150 is not yet past the end and tick 151 is.
    const auto pastEnd =
        songLoopEnabled && length > 0 && playhead > sequencer::saturatingAddTicks (getSongLoopStartTick(), length);
    const auto changed = pastEnd != songLoopPastEnd;
    songLoopPastEnd = pastEnd;
    return changed;
}

void PadAuditionEngine::refreshSongLoopState (sequencer::Tick tick)
{
    if (! updateLoopPlayheadState (tick))
        return;

    publishLoopState();

    if (playbackTargetKind == EnginePlaybackTarget::song)
        rebuildSchedule();
}

void PadAuditionEngine::setSongLoopEnabled (bool enabled)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (enabled == songLoopEnabled)
        return;

    songLoopEnabled = enabled;
    updateLoopPlayheadState (transport.getPlayheadTick());
    publishLoopState();

    if (playbackTargetKind == EnginePlaybackTarget::song)
        rebuildSchedule();
}

void PadAuditionEngine::setSongLoopRange (sequencer::Tick startTick, sequencer::Tick lengthTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto start = std::max<sequencer::Tick> (startTick, 0);
    // Lengths up to 6, zero and negative ones included, become 6; 7 and above are kept.
    const auto length = lengthTicks < 7 ? minimumSongLoopLengthTicks : lengthTicks;

    // Compared after clamping, so repeating an out-of-range request also ends here without a
    // rebuild.
    if (songLoopRangeCustom && songLoopStartTick == start && songLoopLengthTicks == length)
        return;

    songLoopStartTick = start;
    songLoopLengthTicks = length;
    songLoopRangeCustom = true;
    updateLoopPlayheadState (transport.getPlayheadTick());
    publishLoopState();

    if (playbackTargetKind == EnginePlaybackTarget::song)
        rebuildSchedule();
}

bool PadAuditionEngine::setTimeSignature (int numerator, int denominator)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // A rejected pair leaves both stored values as they were.
    if (! sequencer::isValidTimeSignature (numerator, denominator))
        return false;

    signatureNumerator.store (numerator, std::memory_order_relaxed);
    signatureDenominator.store (denominator, std::memory_order_relaxed);
    return true;
}

} // namespace qo::audio
