/*
 * Settings cross from the owner thread to the renderer as relaxed atomics, while starts, cancels
 * and click clears travel as requests that the next block takes up. Each block's transport step
 * first settles those requests, then either advances the transport normally or holds it at the
 * target while the count-in runs. When the count completes, the transport is told to play from the
 * target and the following block carries on from there. Count-in and metronome share one set of
 * click voices, so clearing them silences both.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "audio/playback/MetronomeClickScheduler.h"
#include "audio/playback/MetronomeSettings.h"

#include <algorithm>

/*
    Count-in and metronome: the message-thread switches and the count-in
    request, and the rendering side's count-in-aware transport step.
*/
namespace qo::audio
{

//==============================================================================
// Message thread

void PadAuditionEngine::setCountInEnabled (bool enabled)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    countInEnabled.store (enabled, std::memory_order_relaxed);

    // The running count is not cancelled, only its clicks are cleared; the stored flag reaches
    // countIn.advance with the next block.
    if (! enabled && countIn.isActive())
        clickVoices.requestClear();
}

void PadAuditionEngine::setCountInBeats (int beats)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Read when a count-in is requested, so a later change waits for the next request.
    countInBeats.store (clampCountInBeats (beats), std::memory_order_relaxed);
}

void PadAuditionEngine::setMetronomeEnabled (bool enabled)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    metronomeEnabled.store (enabled, std::memory_order_relaxed);

    if (! enabled)
        clickVoices.requestClear();
}

void PadAuditionEngine::setMetronomeSettings (const MetronomeSettings& settings)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto clamped = clampMetronomeSettings (settings);
    // The fields are stored one by one, already clamped. The count-in uses barAccent and
    // quarterAccent too, so these settings also shape its clicks.
    metronomeDivision.store (clamped.division, std::memory_order_relaxed);
    barAccent.store (clamped.barAccent, std::memory_order_relaxed);
    quarterAccent.store (clamped.quarterAccent, std::memory_order_relaxed);
    eighthAccent.store (clamped.eighthAccent, std::memory_order_relaxed);
    sixteenthAccent.store (clamped.sixteenthAccent, std::memory_order_relaxed);
}

MetronomeSettings PadAuditionEngine::getMetronomeSettings() const noexcept
{
    // The initialiser is positional and must follow the field order of MetronomeSettings. The
    // rendering side calls this as well, hence no owner-thread assertion.
    return {metronomeDivision.load (std::memory_order_relaxed), barAccent.load (std::memory_order_relaxed),
            quarterAccent.load (std::memory_order_relaxed), eighthAccent.load (std::memory_order_relaxed),
            sixteenthAccent.load (std::memory_order_relaxed)};
}

int PadAuditionEngine::startCountInFromTick (sequencer::Tick tick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    requestRenderAheadFlush();
    refreshSongLoopState (tick);

    const auto target = std::max<sequencer::Tick> (tick, 0);
    // The locate is requested before the start, so a block that picks up the start finds the
    // locate waiting and can apply it with advanceBlock (0).
    transport.requestLocate (target);
    clearRecordedEventSuppression();
    return countIn.requestStart (target, countInBeats.load (std::memory_order_relaxed));
}

void PadAuditionEngine::cancelCountIn() noexcept
{
    if (countIn.isActive())
        countIn.requestCancel();
}

//==============================================================================
// Rendering side

BlockTiming PadAuditionEngine::advanceTransportForBlock (int numSamples) noexcept
{
    // A click switch turned off since the last block silences what it started.
    clickVoices.applyPendingClear();

    const auto step = countIn.beginBlock();

    if (step.cancelled || step.started)
        clickVoices.clear();

    // The count-in's locate is applied now, so the playhead shows the target
    // while the clicks run. Its generation tells the block renderer to end the
    // notes the schedule was playing.
    if (step.started)
        countInLocateGeneration = transport.advanceBlock (0).locateGeneration;

    // Also taken in the block that cancels a count-in, so the transport moves on without losing a
    // block.
    if (! countIn.isRunning())
        return transport.advanceBlock (numSamples);

    // Read once so the tick conversion, the clicks and the returned timing agree on one tempo. At
    // 120 BPM and 48000 Hz, 480 samples give 480 * 120 / (48000 * 60) = 0.02 quarter notes, then
    // scaled to ticks.
    const auto bpm = transport.getTempoBpm();
    // The count-in's ticks up to this block's end: heard just before the target, they belong to
    // the run that plays from it.
    const auto countedIn = countIn.getPositionTicks() + std::max (numSamples, 0) * bpm *
                                                            static_cast<double> (sequencer::ticksPerQuarterNote) /
                                                            (sampleRate * 60.0);
    // Taken before advance moves the position, because the timing below describes where this block
    // began.
    const auto before = countIn.getRenderState();
    const auto lengthTicks = static_cast<double> (clampCountInBeats (before.beats) * sequencer::ticksPerQuarterNote);
    // Four beats before a target at quarter note 8 begin at quarter note 4; for a target at 0 the
    // start is negative.
    const auto barsStartTick = static_cast<double> (before.targetTick) - lengthTicks;

    if (countIn.advance (numSamples, sampleRate, bpm, signatureNumerator.load (std::memory_order_relaxed),
                         countInEnabled.load (std::memory_order_relaxed), barAccent.load (std::memory_order_relaxed),
                         quarterAccent.load (std::memory_order_relaxed), clickVoices))
    {
        // Playback starts with the next block, exactly at the target.
        transport.playFromTickNow (countIn.getFinishedTargetTick());
        transport.extendNextRunBack (countedIn);
        countIn.finishHandOver();
    }

    BlockTiming timing;
    timing.bpm = bpm;
    timing.locateGeneration = countInLocateGeneration;
    timing.numSamples = std::max (numSamples, 0);
    timing.countingIn = true;
    timing.countInStartTicks = barsStartTick + before.positionTicks;
    // The clamp ends the range at the target: with four beats, a block running from 3.99 to 4.01
    // quarter notes reports 4.
    timing.countInEndTicks = barsStartTick + std::clamp (countedIn, before.positionTicks, lengthTicks);
    return timing;
}

void PadAuditionEngine::scheduleMetronomeClicks (const BlockTiming& timing) noexcept
{
    // The qualification is needed: inside the class the plain name finds this member, not the free
    // function.
    qo::audio::scheduleMetronomeClicks (timing, metronomeEnabled.load (std::memory_order_relaxed),
                                        getMetronomeSettings(), signatureNumerator.load (std::memory_order_relaxed),
                                        sampleRate, clickVoices);
}

void PadAuditionEngine::renderClickVoices (juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    clickVoices.render (output, 0, numSamples);
}

void PadAuditionEngine::silenceClickVoices() noexcept
{
    // Acts at once, unlike requestClear, which waits for the next block's applyPendingClear.
    clickVoices.clear();
}

} // namespace qo::audio
