/*
 * Keeps the playhead in fractional ticks and passes play, pause, stop and locate requests from the
 * message thread to the rendering thread without locks. A request goes into a one-entry slot
 * guarded by a serial; `advanceBlock` takes it first, then moves the playhead by the block and
 * publishes plain copies for the getters. The resulting timing goes to one of the snapshot
 * publishers, which track the present run, write a second sequence-guarded record and describe the
 * block for the history of what was heard. The free functions at the end turn such a snapshot and
 * a clock time into a playhead.
 */
#include "audio/engine/EngineTransport.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qo::audio
{
namespace
{
    using sequencer::Tick;

    // Both limits keep a collision with the writer from turning into a wait: a reader gives up
    // after this many tries, with an invalid snapshot or with the request left for a later block.
    constexpr int snapshotReadTries = 3;
    constexpr int requestReadTries = 3;

    // The largest double below 2^63: converting anything at or above 2^63 to a
    // 64-bit tick is undefined, and a located tick of INT64_MAX lands exactly there.
    constexpr double largestWholeTick = 9223372036854774784.0;

    Tick wholeTick (double ticks) noexcept
    {
        // The negated comparison also catches NaN, which would be undefined to convert; negative
        // positions give 0 as well.
        if (! (ticks > 0.0))
            return 0;

        return static_cast<Tick> (std::min (ticks, largestWholeTick));
    }

    Tick floorTick (double ticks) noexcept
    {
        return wholeTick (std::floor (ticks));
    }
    // Pairs with `floorTick` to widen a fractional range to whole ticks: 10.4 to 12.2 becomes 10
    // to 13.
    Tick ceilTick (double ticks) noexcept
    {
        return wholeTick (std::ceil (ticks));
    }

    // Keeps NaN and infinity out of the snapshot, whose readers do arithmetic with its fields.
    double finiteOrZero (double value) noexcept
    {
        return std::isfinite (value) ? value : 0.0;
    }

    // Speed of the playhead in real time: 120 BPM gives two quarter notes' worth of ticks per
    // second.
    double ticksPerSecondAt (double bpm) noexcept
    {
        return bpm * static_cast<double> (sequencer::ticksPerQuarterNote) / 60.0;
    }

    class SystemClock final : public EngineTransport::Clock
    {
    public:
        double nowSeconds() const noexcept override { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }
    };
} // namespace

const EngineTransport::Clock& EngineTransport::systemClock() noexcept
{
    // Created at the first call, and one instance for the whole process, so the reference a
    // transport keeps to it stays valid after the call.
    static const SystemClock clock;
    return clock;
}

EngineTransport::EngineTransport (const Clock& c) noexcept
    : clock (c)
{
}

//==============================================================================
void EngineTransport::postRequest (TransportCommandKind kind, Tick tick) noexcept
{
    // Single writer: the serial is even here. Odd tells the rendering thread
    // that kind and tick are being replaced.
    const auto serial = commandSerial.load (std::memory_order_relaxed);
    // The fence keeps the stores of kind and tick from becoming visible ahead of the odd serial;
    // without it a reader could see new fields under the old even serial and accept a mixed pair.
    commandSerial.store (serial + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    commandKind.store (static_cast<std::int32_t> (kind), std::memory_order_relaxed);
    commandTick.store (std::max<Tick> (tick, 0), std::memory_order_relaxed);
    // Even again, and stored with release so that a reader who sees this serial also sees the kind
    // and tick that belong to it.
    commandSerial.store (serial + 2, std::memory_order_release);
}

// The slot keeps its last kind after the request was applied, which is how a locate is still found
// here. Locate to 960, then play, posts a play from 960; a further play finds `playFromTick` in
// the slot and so posts a plain play, which moves nothing.
void EngineTransport::requestPlay() noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // A play after a locate starts where the locate pointed, even when the
    // rendering thread has already applied the locate.
    if (commandKind.load (std::memory_order_relaxed) == static_cast<std::int32_t> (TransportCommandKind::locate))
        postRequest (TransportCommandKind::playFromTick, commandTick.load (std::memory_order_relaxed));
    else
        postRequest (TransportCommandKind::play, 0);
}

void EngineTransport::requestPlayFromTick (Tick tick) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    postRequest (TransportCommandKind::playFromTick, tick);
}
void EngineTransport::requestPause() noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The slot holds one request: a pause right after a locate must not lose
    // where the locate pointed.
    if (commandKind.load (std::memory_order_relaxed) == static_cast<std::int32_t> (TransportCommandKind::locate))
        postRequest (TransportCommandKind::pauseAtTick, commandTick.load (std::memory_order_relaxed));
    else
        postRequest (TransportCommandKind::pause, 0);
}
void EngineTransport::requestStop() noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The tick is a filler: applying a stop sets the position to 0 whatever the slot holds.
    postRequest (TransportCommandKind::stop, 0);
}
void EngineTransport::requestLocate (Tick tick) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    postRequest (TransportCommandKind::locate, tick);
}

void EngineTransport::setTempoBpm (double value) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // A NaN would poison the playhead for good; keep the previous tempo.
    if (std::isnan (value))
        return;

    // Infinities end up at the limits too, and 500 becomes 320. Relaxed order is enough because
    // the tempo stands alone: `advanceBlock` loads it once and uses that value for the whole
    // block.
    bpm.store (std::clamp (value, minTempoBpm, maxTempoBpm), std::memory_order_relaxed);
}

double EngineTransport::getTempoBpm() const noexcept
{
    return bpm.load (std::memory_order_relaxed);
}

void EngineTransport::setSampleRate (double rate) noexcept
{
    if (std::isfinite (rate) && rate > 0.0)
        sampleRate.store (rate, std::memory_order_relaxed);

    // Reads the position, play state and applied serial, which are plain members of the rendering
    // side; this is why no block may render during the call.
    publishCopies();
}

double EngineTransport::getSampleRate() const noexcept
{
    return sampleRate.load (std::memory_order_relaxed);
}

Tick EngineTransport::getPlayheadTick() const noexcept
{
    // Whole ticks, rounded down from the same position `getPlayheadPositionTicks` gives. The
    // copies are separate atomics, so two getter calls may straddle a block; `readSnapshot` gives
    // values that belong together.
    return playheadTick.load (std::memory_order_relaxed);
}

double EngineTransport::getPlayheadPositionTicks() const noexcept
{
    return playheadPositionTicks.load (std::memory_order_relaxed);
}

bool EngineTransport::isPlaying() const noexcept
{
    return playing.load (std::memory_order_relaxed);
}

EngineTransport::RequestedState EngineTransport::readRequestedState() const noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The message thread writes the slot, so its own reads of it are exact.
    const auto posted = commandSerial.load (std::memory_order_relaxed);
    // Acquire pairs with the release store in `publishCopies`: when the serials match, the copies
    // read next already include the request. If the request is taken just after this check, the
    // answer below comes from the slot and still describes it.
    const auto taken = publishedSerial.load (std::memory_order_acquire) == posted;
    const RequestedState published{playing.load (std::memory_order_relaxed),
                                   playheadTick.load (std::memory_order_relaxed)};

    if (taken)
        return published;

    const auto tick = commandTick.load (std::memory_order_relaxed);

    // Foresees what `applyRequest` will do, so the two switches must change together. With the
    // copies still saying playing at 5000, a waiting stop gives stopped at 0, and a waiting locate
    // to 960 gives playing at 960.
    switch (static_cast<TransportCommandKind> (commandKind.load (std::memory_order_relaxed)))
    {
    case TransportCommandKind::play:
        return {true, published.tick};
    case TransportCommandKind::playFromTick:
        return {true, tick};
    case TransportCommandKind::pause:
        return {false, published.tick};
    case TransportCommandKind::pauseAtTick:
        return {false, tick};
    case TransportCommandKind::stop:
        return {false, 0};
    case TransportCommandKind::locate:
        return {published.playing, tick};
    default:
        return published;
    }
}

//==============================================================================
void EngineTransport::takeLatestRequest() noexcept
{
    // A request being written right now is left for the next block rather than
    // waited for; the rendering thread never waits on the message thread.
    for (int attempt = 0; attempt < requestReadTries; ++attempt)
    {
        const auto serial = commandSerial.load (std::memory_order_acquire);

        // Each serial is applied once; without this check a locate would pull the playhead back at
        // every block.
        if (serial == appliedSerial)
            return;

        if ((serial & 1) != 0)
            continue;

        const auto kind = commandKind.load (std::memory_order_relaxed);
        const auto tick = commandTick.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        // A changed serial means the message thread wrote while kind and tick were being read, so
        // the pair may be mixed and is read again.
        if (commandSerial.load (std::memory_order_relaxed) != serial)
            continue;

        // `publishCopies` later passes this serial on, which tells `readRequestedState` that the
        // request has been taken.
        appliedSerial = serial;
        applyRequest (kind, tick);
        return;
    }
}

void EngineTransport::applyRequest (std::int32_t kind, Tick tick) noexcept
{
    // Clamped here as well because `playFromTickNow` comes in without passing `postRequest`.
    const auto target = static_cast<double> (std::max<Tick> (tick, 0));

    switch (static_cast<TransportCommandKind> (kind))
    {
    // The only known kind that leaves `locateGeneration` alone: the position stays, and
    // `publishSnapshotHeardLater` notices the start from the changed play state.
    case TransportCommandKind::play:
        running = true;
        break;

    case TransportCommandKind::playFromTick:
        running = true;
        positionTicks = target;
        ++locateGeneration;
        break;

    case TransportCommandKind::pause:
        running = false;
        // Counted though the position stays: if a zero-sample block takes the pause and a play
        // follows before the next snapshot, the play state looks unchanged and only this number
        // reveals the new run.
        ++locateGeneration;
        break;

    case TransportCommandKind::pauseAtTick:
        running = false;
        positionTicks = target;
        ++locateGeneration;
        break;

    case TransportCommandKind::stop:
        running = false;
        positionTicks = 0.0;
        ++locateGeneration;
        break;

    case TransportCommandKind::locate:
        positionTicks = target;
        ++locateGeneration;
        break;

    default:
        break;
    }
}

void EngineTransport::playFromTickNow (Tick tick) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // A request still waiting in the slot (a stop posted meanwhile) stays there
    // and wins at the next block.
    applyRequest (static_cast<std::int32_t> (TransportCommandKind::playFromTick), tick);
    // Lets the getters see the new position before the next block. `appliedSerial` is untouched,
    // so a waiting request is not mistaken for a taken one.
    publishCopies();
}

void EngineTransport::extendNextRunBack (double ticks) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // Held until the next new run is published, which uses it up. An infinite or NaN length would
    // ruin the start of that run, so it counts as none.
    nextRunExtensionTicks = std::isfinite (ticks) ? std::max (ticks, 0.0) : 0.0;
}

void EngineTransport::publishCopies() noexcept
{
    playheadTick.store (floorTick (positionTicks), std::memory_order_relaxed);
    playheadPositionTicks.store (positionTicks, std::memory_order_relaxed);
    playing.store (running, std::memory_order_relaxed);
    // Must come last: its release order is what lets `readRequestedState` trust the three copies
    // above once it sees this serial.
    publishedSerial.store (appliedSerial, std::memory_order_release);
}

BlockTiming EngineTransport::advanceBlock (int numSamples) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // Comes before the position is read, so that a request takes effect at this block's first
    // sample.
    takeLatestRequest();

    const auto tempo = bpm.load (std::memory_order_relaxed);
    const auto rate = sampleRate.load (std::memory_order_relaxed);
    const auto start = positionTicks;
    auto ticksPerSample = 0.0;
    auto end = start;

    // When stopped, or with no samples, start and end stay equal and `ticksPerSample` stays 0.
    if (running && numSamples > 0 && rate > 0.0)
    {
        ticksPerSample = tempo * static_cast<double> (sequencer::ticksPerQuarterNote) / (rate * 60.0);
        // At 48000 Hz and 120 BPM, 480 samples last 0.01 s and move the playhead by 0.02 quarter
        // notes. The fraction is kept, so the next block starts exactly where this one ends and
        // rounding to whole ticks never adds up.
        end = static_cast<double> (numSamples) * ticksPerSample + start;
        positionTicks = end;
    }

    publishCopies();

    BlockTiming timing;
    timing.playing = running;
    // The whole-tick range covers the block completely, so neighbours can share a tick: a block
    // ending at 10.6 reports 11 as its end, and the next one starts at 10.
    timing.startTick = floorTick (start);
    timing.endTickCeil = ceilTick (end);
    timing.startTicks = start;
    timing.endTicks = end;
    timing.ticksPerSample = ticksPerSample;
    timing.bpm = tempo;
    timing.locateGeneration = locateGeneration;
    timing.numSamples = numSamples;
    return timing;
}

EngineTransport::RenderPosition EngineTransport::getRenderPosition() const noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    RenderPosition position;
    position.positionTicks = positionTicks;
    position.appliedSerial = appliedSerial;
    position.locateGeneration = locateGeneration;
    position.runGeneration = runGeneration;
    position.running = running;
    position.runPlaying = runPlaying;
    return position;
}

bool EngineTransport::rewindTo (const RenderPosition& position) noexcept
{
    QO_ASSERT_RENDERING_THREAD();

    // Stopped then and now with nothing applied between (a count-in runs): nothing to put back.
    if (! running && ! position.running && position.appliedSerial == appliedSerial &&
        position.locateGeneration == locateGeneration && position.runGeneration == runGeneration &&
        position.positionTicks == positionTicks)
        return true;

    // Both positions must lie in one published playing run with the same request applied. From
    // 5000 a return to 4200 succeeds, while 5300 is refused. NaN needs its own test because it
    // would pass the comparison at the end.
    if (! running || ! position.running || ! runPlaying || ! position.runPlaying ||
        position.appliedSerial != appliedSerial || position.locateGeneration != locateGeneration ||
        position.runGeneration != runGeneration || ! std::isfinite (position.positionTicks) ||
        position.positionTicks > positionTicks)
        return false;

    // Only the position goes back. The run's generation and start stay, so the blocks rendered
    // again continue the same run in the snapshot and the history.
    positionTicks = position.positionTicks;
    publishCopies();
    return true;
}

EngineTransport::BlockStamp EngineTransport::stampBlock (int numSamples, double rate,
                                                         std::optional<double> blockStartSeconds) const noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    const auto blockSeconds = (numSamples > 0 && rate > 0.0) ? static_cast<double> (numSamples) / rate : 0.0;

    BlockStamp stamp;
    // A missing or non-finite device time falls back to the clock. Adding the duration makes the
    // stamp the end of the block, which matches the snapshot's position, also taken at the end.
    stamp.blockEndTimeSeconds =
        (blockStartSeconds.has_value() && std::isfinite (*blockStartSeconds) ? *blockStartSeconds
                                                                             : clock.nowSeconds()) +
        blockSeconds;
    // 480 frames at 48000 Hz last 0.01 s and get the minimum of 0.08 s; 2048 frames last about
    // 0.043 s and get 0.128 s.
    stamp.lookAheadWindowSeconds = std::max (3.0 * blockSeconds, 0.08);
    return stamp;
}

void EngineTransport::publishSnapshot (const BlockTiming& timing, double blockTimeSeconds,
                                       double lookAheadSeconds) noexcept
{
    const auto span = publishSnapshotHeardLater (timing, blockTimeSeconds, lookAheadSeconds);
    const auto rate = sampleRate.load (std::memory_order_relaxed);
    const auto frames = static_cast<double> (std::max (timing.numSamples, 0));
    // Takes the block as heard in one piece, its first frame one block length before the stamp.
    // The division is sound because `setSampleRate` keeps the rate above 0.
    noteHeard (span, 0.0, frames, blockTimeSeconds - frames / rate, 1.0 / rate);
}

void EngineTransport::noteHeard (const PlayheadHistory::Span& span, double fromFrame, double toFrame,
                                 double fromSeconds, double secondsPerFrame) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // A block may arrive in pieces with the same span, such as frames 0 to 200 and then 200 to 512
    // of a 512-frame block.
    history.notePlayed (span, fromFrame, toFrame, fromSeconds, secondsPerFrame);
}

PlayheadHistory::Span EngineTransport::publishSnapshotHeardLater (const BlockTiming& timing, double blockTimeSeconds,
                                                                  double lookAheadSeconds) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    auto sequence = snapshotSequence.load (std::memory_order_relaxed);

    // The writing mark below is this value plus one, so it has to start out even for readers to
    // see an odd number.
    if ((sequence & 1) != 0)
        ++sequence;

    snapshotSequence.store (sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    const auto speed = (timing.playing && timing.bpm > 0.0) ? ticksPerSecondAt (timing.bpm) : 0.0;

    // A block after a start or a move opens a new run: it began at the block's first sample.
    const auto newRun = timing.locateGeneration != runGeneration || timing.playing != runPlaying;

    if (newRun)
    {
        runGeneration = timing.locateGeneration;
        runPlaying = timing.playing;
        runStartTicks = timing.startTicks;
        // Counts back from the block's end by the time its ticks take, which gives the moment the
        // run's first tick is heard.
        runStartSeconds =
            speed > 0.0 ? blockTimeSeconds - (timing.endTicks - timing.startTicks) / speed : blockTimeSeconds;

        if (timing.playing && speed > 0.0)
        {
            // After a count-in of four quarter notes at 120 BPM the run starts four quarter notes
            // and 2 s earlier, so a hit 0.5 s before the target is placed one quarter note before
            // it. The start may fall below tick 0.
            runStartTicks -= nextRunExtensionTicks;
            runStartSeconds -= nextRunExtensionTicks / speed;
        }

        // Cleared even if the new run is a stop, so that the extension cannot reach a later,
        // unrelated run.
        nextRunExtensionTicks = 0.0;
    }

    // A count-in's blocks are heard as the bars before its target, and the run that plays from
    // the target goes on from them: a hit played in the count-in is placed by the frames that
    // were heard then, as one played later is (its last block ends where the count-in did; the
    // rest of that block, silent for the song, lies between it and the first playing block).
    const auto countInSpeed = timing.countingIn && timing.bpm > 0.0 ? ticksPerSecondAt (timing.bpm) : 0.0;
    const auto rate = sampleRate.load (std::memory_order_relaxed);

    const auto frames = static_cast<double> (std::max (timing.numSamples, 0));
    PlayheadHistory::Span span;

    if (speed > 0.0)
    {
        span.startTicks = timing.startTicks;
        span.endTicks = timing.endTicks;
        span.lastFrame = frames;
        // The ticks fill the end of the block: if they last 200 of 512 frames, the song starts at
        // frame 312. A fully playing block gives 0, and the clamp absorbs rounding.
        span.firstFrame = std::clamp (frames - (timing.endTicks - timing.startTicks) / speed * rate, 0.0, frames);
        span.newRun = newRun && ! historyInCountIn;
    }
    else if (countInSpeed > 0.0 && rate > 0.0)
    {
        span.startTicks = timing.countInStartTicks;
        span.endTicks = timing.countInEndTicks;
        // The count-in fills the beginning of its block instead: with 200 frames of it left in a
        // block of 512, its ticks end at frame 200.
        span.lastFrame =
            std::clamp ((timing.countInEndTicks - timing.countInStartTicks) / countInSpeed * rate, 0.0, frames);
        span.newRun = ! historyInCountIn;
    }
    else
        span.forgets = true;

    // Updated only after both branches have read it, since they need to know whether the previous
    // block was a count-in's.
    historyInCountIn = countInSpeed > 0.0 && rate > 0.0;

    snapshotValid.store (true, std::memory_order_relaxed);
    snapshotPlaying.store (timing.playing, std::memory_order_relaxed);
    snapshotPositionTicks.store (finiteOrZero (timing.endTicks), std::memory_order_relaxed);
    snapshotTicksPerSecond.store (finiteOrZero (speed), std::memory_order_relaxed);
    snapshotBlockTimeSeconds.store (finiteOrZero (blockTimeSeconds), std::memory_order_relaxed);
    snapshotLookAheadSeconds.store (finiteOrZero (lookAheadSeconds), std::memory_order_relaxed);
    snapshotLocateGeneration.store (timing.locateGeneration, std::memory_order_relaxed);
    snapshotRunStartTicks.store (finiteOrZero (runStartTicks), std::memory_order_relaxed);
    snapshotRunStartSeconds.store (finiteOrZero (runStartSeconds), std::memory_order_relaxed);

    // The release order makes the fields visible no later than the even number that declares them
    // complete.
    snapshotSequence.store (sequence + 2, std::memory_order_release);
    return span;
}

TransportSnapshot EngineTransport::readSnapshot() const noexcept
{
    for (int attempt = 0; attempt < snapshotReadTries; ++attempt)
    {
        const auto sequence = snapshotSequence.load (std::memory_order_acquire);

        if ((sequence & 1) != 0)
            continue;

        TransportSnapshot copy;
        copy.valid = snapshotValid.load (std::memory_order_relaxed);
        copy.playing = snapshotPlaying.load (std::memory_order_relaxed);
        copy.positionTicks = snapshotPositionTicks.load (std::memory_order_relaxed);
        copy.ticksPerSecond = snapshotTicksPerSecond.load (std::memory_order_relaxed);
        copy.blockTimeSeconds = snapshotBlockTimeSeconds.load (std::memory_order_relaxed);
        copy.lookAheadSeconds = snapshotLookAheadSeconds.load (std::memory_order_relaxed);
        copy.locateGeneration = snapshotLocateGeneration.load (std::memory_order_relaxed);
        copy.runStartTicks = snapshotRunStartTicks.load (std::memory_order_relaxed);
        copy.runStartSeconds = snapshotRunStartSeconds.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        // The fence above keeps the field loads before this second look at the sequence; a
        // different number means that the copy may mix two blocks.
        if (snapshotSequence.load (std::memory_order_relaxed) != sequence)
            continue;

        copy.sequence = sequence;
        return copy;
    }

    // A default snapshot is not valid, so the two functions below answer 0 for it.
    return {};
}

//==============================================================================
double extrapolatePlayheadTicks (const TransportSnapshot& snapshot, double nowSeconds) noexcept
{
    if (! snapshot.valid || ! std::isfinite (snapshot.positionTicks))
        return 0.0;

    const auto window = std::max (snapshot.lookAheadSeconds, 0.0);

    // A stopped snapshot has speed 0 and keeps its position. The negated window test also turns
    // away NaN, which `std::max` lets through when it comes first.
    if (! snapshot.playing || ! std::isfinite (snapshot.ticksPerSecond) || snapshot.ticksPerSecond <= 0.0 ||
        ! (window > 0.0) || ! std::isfinite (snapshot.blockTimeSeconds) || ! std::isfinite (nowSeconds))
        return snapshot.positionTicks;

    // The stamp is the block's end, so a reading before it gives a negative difference and moves
    // the playhead back. If blocks stop arriving, a reading 0.5 s late with a window of 0.08 s
    // moves on by only 0.08 s.
    const auto dt = std::clamp (nowSeconds - snapshot.blockTimeSeconds, -window, window);
    return snapshot.positionTicks + snapshot.ticksPerSecond * dt;
}

double playheadTicksHeardAt (const TransportSnapshot& snapshot, double playedSeconds) noexcept
{
    if (! snapshot.valid || ! std::isfinite (snapshot.positionTicks))
        return 0.0;

    if (! snapshot.playing || ! std::isfinite (snapshot.ticksPerSecond) || snapshot.ticksPerSecond <= 0.0 ||
        ! std::isfinite (snapshot.blockTimeSeconds) || ! std::isfinite (playedSeconds))
        return snapshot.positionTicks;

    // Before the run began the playhead did not move at this speed, so earlier moments get the
    // tick at which the run started.
    if (playedSeconds <= snapshot.runStartSeconds)
        return snapshot.runStartTicks;

    // The present speed is applied to the whole way back, which can overshoot after a tempo
    // change. Ten quarter notes played from tick 0 at 60 BPM, then a change to 120 BPM: 8 s back
    // would give minus six quarter notes, and the limit gives 0.
    return std::max (snapshot.runStartTicks,
                     snapshot.positionTicks + snapshot.ticksPerSecond * (playedSeconds - snapshot.blockTimeSeconds));
}

} // namespace qo::audio
