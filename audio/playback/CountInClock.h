#pragma once

#include "domain/ThreadContract.h"
#include "sequencer/TickRules.h"

#include <atomic>
#include <cstdint>

namespace qo::audio
{

class ClickVoiceBank;

/**
    The count-in: a number of quarter-note clicks that run while the transport
    stays stopped, after which playback starts at a target tick.

    The message thread asks for a count-in with `requestStart` (after it has
    posted the locate to the target) and withdraws it with `requestCancel`
    (every play, pause, stop and play-from-tick does). The rendering side
    calls `beginBlock` at the start of every block; while `isRunning`, it
    calls `advance` instead of advancing the transport, and when `advance`
    returns true the count-in has ended in this block: the engine then
    requests play from `getFinishedTargetTick` and applies it at once, so the
    transport plays from the next block on.

    Threads: `requestStart`, `requestCancel` on the message thread (one poster
    at a time); `beginBlock`, `advance`, `isRunning` and
    `getFinishedTargetTick` on the rendering side; `isActive` and
    `getRemainingTicks` on any thread (a value one block stale is fine for a
    display). Nothing here locks, waits or allocates.
*/
class CountInClock
{
public:
    /** What `beginBlock` found. A request posted and withdrawn before the block
        reports `cancelled` only.
    */
    struct BlockStep
    {
        /** A cancel was taken: clear the click voices. */
        bool cancelled = false;
        /** A start was taken: clear the click voices and apply the pending transport
            request without advancing (`advanceBlock (0)`), which performs the locate.
        */
        bool started = false;
    };

    CountInClock() = default;

    CountInClock (const CountInClock&) = delete;
    CountInClock& operator= (const CountInClock&) = delete;

    //==============================================================================
    /** Message thread. Asks for a count-in of `beats` (clamped to 1..64) quarter notes
        ending at `targetTick` (negative gives 0); returns the beat count. Shows as
        active at once, with the whole length remaining.
    */
    int requestStart (sequencer::Tick targetTick, int beats) noexcept;

    /** Message thread. Withdraws a requested or running count-in. */
    void requestCancel() noexcept;

    /** Any thread: a count-in is requested or running, or has ended and not yet handed over to
        the transport (`finishHandOver`). A reader that asks whether the song plays or counts in
        asks this first and the transport after: one of the two then always shows while the
        rendering side hands over from the count-in to the song. */
    bool isActive() const noexcept { return active.load (std::memory_order_acquire); }

    /** Any thread: ticks of count-in still to run, 0 when none. */
    sequencer::Tick getRemainingTicks() const noexcept { return remainingTicks.load (std::memory_order_relaxed); }

    //==============================================================================
    /** Rendering side, at the start of every block: takes a cancel, then a start. */
    BlockStep beginBlock() noexcept;

    /** Rendering side. */
    bool isRunning() const noexcept { return rendering.running; }

    /**
        Rendering side, for a block in which `isRunning`: moves the count-in on by
        `numSamples` at `bpm`, and triggers the clicks of the beats that fall inside
        the block at their sample offsets when `clicksEnabled` (the first beat of each
        bar of `signatureNumerator` quarter notes at 1760 Hz with `barAccent`, the
        others at 1320 Hz with `quarterAccent`). Returns true when the count-in
        ended in this block; the rest of the block stays silent for the sequencer.
        Does nothing when not running, for no samples, or without a positive rate
        and tempo.
    */
    bool advance (int numSamples, double sampleRate, double bpm, int signatureNumerator, bool clicksEnabled,
                  float barAccent, float quarterAccent, ClickVoiceBank& clicks) noexcept;

    /** Rendering side, once the transport plays from the target of the count-in that `advance`
        reported finished: the count-in no longer shows active. Until then it does, so that
        another thread never finds neither the count-in nor the transport running (a render-ahead
        device block would take that for a stop and leave its block silent). */
    void finishHandOver() noexcept;

    /** Rendering side: the tick at which playback starts after the count-in that
        `advance` last reported finished.
    */
    sequencer::Tick getFinishedTargetTick() const noexcept { return rendering.finishedTargetTick; }

    /** Rendering side: ticks since the running count-in began. */
    double getPositionTicks() const noexcept { return rendering.positionTicks; }

    /** The rendering side's state between two blocks: what a live hit's rewind over blocks
        rendered ahead puts back, so a count-in does not jump ahead by the dropped frames. */
    struct RenderState
    {
        bool running = false;
        double positionTicks = 0.0;
        sequencer::Tick targetTick = 0;
        std::int32_t beats = 4;
        std::int32_t lastBeat = -1;
        sequencer::Tick finishedTargetTick = 0;
        /** Starts and cancels taken so far: a state from before one is no place to go back to. */
        std::uint64_t requestsTaken = 0;
    };

    /** Rendering side, between two blocks. */
    RenderState getRenderState() const noexcept;

    /** Rendering side, between two blocks: back to `state`, taken earlier with no start or
        cancel taken since. False (nothing changed) otherwise. */
    bool restoreRenderState (const RenderState& state) noexcept;

private:
    domain::OwnerThread ownerThread;
    // Shared. The message thread stores the target and the beats before the start
    // flag (release); the rendering side takes the flag with an exchange (acquire).
    std::atomic<bool> startRequested{false};
    std::atomic<bool> cancelRequested{false};
    std::atomic<sequencer::Tick> requestedTargetTick{0};
    std::atomic<std::int32_t> requestedBeats{4};
    // Both threads write these; they only feed displays and the engine's
    // "is a count-in on" checks.
    std::atomic<bool> active{false};
    std::atomic<sequencer::Tick> remainingTicks{0};

    // Rendering side only.
    RenderState rendering;
};

} // namespace qo::audio
