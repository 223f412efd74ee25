/*
 * Counts beats down before a target tick, with requests made on one thread and the counting done
 * on another. The owner thread posts a start or cancel through atomics, `beginBlock` takes it into
 * `rendering`, and `advance` then moves the position by one block, triggers the clicks that fall
 * inside it and returns true in the block that reaches the end. `active` and `remainingTicks`
 * publish the progress. `active` stays raised after that last block until `finishHandOver` lowers
 * it.
 */
#include "audio/playback/CountInClock.h"

#include "audio/playback/ClickVoiceBank.h"
#include "audio/playback/MetronomeSettings.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{

namespace
{
    constexpr float barClickHz = 1760.0f;
    constexpr float barClickSeconds = 0.05f;
    constexpr float beatClickHz = 1320.0f;
    constexpr float beatClickSeconds = 0.035f;
} // namespace

int CountInClock::requestStart (sequencer::Tick target, int beatCount) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto clampedBeats = clampCountInBeats (beatCount);

    requestedTargetTick.store (std::max (target, sequencer::Tick{0}), std::memory_order_relaxed);
    requestedBeats.store (clampedBeats, std::memory_order_relaxed);
    // Raised here already, so a reader sees the count-in before the rendering side has taken the
    // request.
    active.store (true, std::memory_order_relaxed);
    remainingTicks.store (clampedBeats * sequencer::ticksPerQuarterNote, std::memory_order_relaxed);
    // Withdraws a cancel not yet taken, so the later request wins.
    cancelRequested.store (false, std::memory_order_relaxed);
    // Stored last with release: the acquiring exchange in `beginBlock` that sees this flag also
    // sees the target and beats stored above.
    startRequested.store (true, std::memory_order_release);
    return clampedBeats;
}

void CountInClock::requestCancel() noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // A start not yet taken is withdrawn, otherwise the next block would still begin it.
    startRequested.store (false, std::memory_order_relaxed);
    cancelRequested.store (true, std::memory_order_release);
    active.store (false, std::memory_order_relaxed);
    remainingTicks.store (0, std::memory_order_relaxed);
}

CountInClock::BlockStep CountInClock::beginBlock() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    BlockStep step;

    // Cancel is handled before start, so if both flags are up the block ends with the new count
    // running and both step flags set.
    if (cancelRequested.exchange (false, std::memory_order_acq_rel))
    {
        ++rendering.requestsTaken;
        step.cancelled = true;
        rendering.running = false;
        rendering.beats = std::max (rendering.beats, std::int32_t{1});
        rendering.positionTicks = 0.0;
        rendering.targetTick = 0;
        // -1 means no beat has been passed yet, so `advance` begins its search at beat 0.
        rendering.lastBeat = -1;
        active.store (false, std::memory_order_relaxed);
        remainingTicks.store (0, std::memory_order_relaxed);
    }

    if (startRequested.exchange (false, std::memory_order_acq_rel))
    {
        ++rendering.requestsTaken;
        step.started = true;
        rendering.positionTicks = 0.0;
        rendering.running = true;
        rendering.targetTick = requestedTargetTick.load (std::memory_order_relaxed);
        rendering.beats = clampCountInBeats (requestedBeats.load (std::memory_order_relaxed));
        rendering.lastBeat = -1;
        // Published again because the cancel branch above may just have lowered both values.
        active.store (true, std::memory_order_relaxed);
        remainingTicks.store (rendering.beats * sequencer::ticksPerQuarterNote, std::memory_order_relaxed);
    }

    return step;
}

CountInClock::RenderState CountInClock::getRenderState() const noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    return rendering;
}

bool CountInClock::restoreRenderState (const RenderState& state) noexcept
{
    QO_ASSERT_RENDERING_THREAD();

    // A saved state is valid only while no request has been taken since. If it was saved at count
    // 3 and a start has made it 4, restoring would undo that start, so nothing changes.
    if (state.requestsTaken != rendering.requestsTaken)
        return false;

    rendering = state;

    // The count may have ended after the state was saved, so a running state has to publish its
    // progress again.
    if (rendering.running)
    {
        const auto totalTicks =
            static_cast<double> (clampCountInBeats (rendering.beats) * sequencer::ticksPerQuarterNote);
        active.store (true, std::memory_order_relaxed);
        remainingTicks.store (std::max (static_cast<sequencer::Tick> (std::ceil (totalTicks - rendering.positionTicks)),
                                        sequencer::Tick{0}),
                              std::memory_order_relaxed);
    }

    return true;
}

void CountInClock::finishHandOver() noexcept
{
    QO_ASSERT_RENDERING_THREAD();

    // Release: whoever reads the flag cleared reads the transport's start, stored before it.
    if (! rendering.running)
        active.store (false, std::memory_order_release);
}

bool CountInClock::advance (int numSamples, double sampleRate, double bpm, int signatureNumerator, bool clicksEnabled,
                            float barAccent, float quarterAccent, ClickVoiceBank& clicks) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (! rendering.running || numSamples < 1 || ! (sampleRate > 0.0))
        return false;

    // At 120 bpm and 48000 Hz this is a quarter note's ticks divided by 24000, so one beat lasts
    // 24000 samples.
    const auto ticksPerSample = bpm * static_cast<double> (sequencer::ticksPerQuarterNote) / (sampleRate * 60.0);

    // A tempo that gives a zero, negative or non-finite step leaves the count where it stands.
    if (! (ticksPerSample > 0.0) || ! std::isfinite (ticksPerSample))
        return false;

    const auto blockStart = rendering.positionTicks;
    // The snapped end becomes the next block's start, so both blocks agree on which of them owns a
    // beat at the boundary.
    const auto blockEnd = ClickVoiceBank::snapToWholeTick (blockStart + numSamples * ticksPerSample);
    const auto beatCount = clampCountInBeats (rendering.beats);
    const auto totalTicks = static_cast<double> (beatCount * sequencer::ticksPerQuarterNote);
    const auto beatsPerBar = std::max (signatureNumerator, 1);

    for (auto beat = rendering.lastBeat + 1; beat < beatCount; ++beat)
    {
        const auto beatTick = static_cast<double> (beat * sequencer::ticksPerQuarterNote);

        // A beat already behind the block's start is passed over, not clicked late.
        if (blockStart > beatTick)
            continue;

        // The end is exclusive: a beat exactly on it sounds at offset 0 of the next block.
        if (beatTick >= blockEnd)
            break;

        if (clicksEnabled)
        {
            const auto offset = ClickVoiceBank::offsetForTicks (beatTick - blockStart, ticksPerSample, numSamples);

            // With a numerator of 3, beats 0 and 3 take the bar click and beats 1 and 2 the beat
            // click.
            if (beat % beatsPerBar == 0)
                clicks.triggerClick (barAccent, barClickHz, barClickSeconds, offset, sampleRate);
            else
                clicks.triggerClick (quarterAccent, beatClickHz, beatClickSeconds, offset, sampleRate);
        }

        // Recorded with clicks off too, so switching them on later does not replay beats already
        // passed.
        rendering.lastBeat = beat;
    }

    if (blockEnd >= totalTicks)
    {
        rendering.running = false;
        rendering.positionTicks = 0.0;
        rendering.lastBeat = -1;
        // The target is kept here before the line below clears it, so it can still be read once
        // the count has ended.
        rendering.finishedTargetTick = rendering.targetTick;
        rendering.targetTick = 0;
        remainingTicks.store (0, std::memory_order_relaxed);
        return true;
    }

    rendering.positionTicks = blockEnd;
    // Rounded up, so a fraction of a tick still to go shows as 1 and not as finished.
    const auto remaining = static_cast<sequencer::Tick> (std::ceil (totalTicks - blockEnd));
    remainingTicks.store (std::max (remaining, sequencer::Tick{0}), std::memory_order_relaxed);
    return false;
}

} // namespace qo::audio
