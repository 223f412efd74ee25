#include "audio/engine/PadAuditionEngine.h"

#include "audio/mixer/EngineMixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <pthread.h>
#include <sched.h>

/*
    Render-ahead: with small device buffers a device engine renders the song
    on a worker thread, in larger blocks, into a FIFO; the device callback
    then only copies its block out of the FIFO.

    Who may render. `renderBlock` must never run on two threads at once. The
    worker sets `workerRendering` and only then reads `renderAheadActive`; the
    device thread clears `renderAheadActive` and only then reads
    `workerRendering`. All four accesses are sequentially consistent, so at
    least one side sees the other: either the worker backs out, or the device
    thread does not render its block itself. Only the device thread sets
    `renderAheadActive` again, and only on a block it does not render or after
    one it rendered.

    An empty FIFO. When the FIFO is empty, the device keeps the worker out and
    then waits for a worker that had announced a render just before (it backs
    out, or finishes the block and commits it, which taking render-ahead out of
    use does not make stale): with the worker out and nothing rendered ahead,
    the engine's state is exactly where the device's block begins, and the
    device renders it itself instead of leaving it silent, so a worker that was
    late (playback just started, a loaded machine) delays nothing that follows.
    The FIFO comes into use again after that block, and at the end of the
    first block of playback.

    A worker still at work. When the device needs a block and the FIFO is
    short while the worker is rendering or committing the block that would
    fill it (playback just started and the worker had only what was left of
    one period, or the device called back early to catch up), the device
    thread waits for that block, for at most half of its own block's duration
    on the engine's clock, spinning on the flags without locking. A silent
    block is heard as a gap; a device that waits on its clients loses nothing
    by the wait, and one that does not still has half its period for the copy.
    Past the wait the block is silent, and the frames it should have played
    are owed: they are dropped from the FIFO when the worker delivers them, so
    the song stays on the device's clock instead of being heard that much late
    from then on (against the server's other clients, for the rest of the run).

    Stale blocks. Every flush increments `flushSerial` before it sets
    `flushRequested`. The worker remembers the serial before rendering and,
    holding `renderAheadPushLock`, compares it again and commits the block in
    one step; the device thread takes a flush and empties the FIFO under the
    same lock (trying it, never waiting). A block rendered for the old state
    is therefore either refused by the worker or emptied by the device.

    Waking. The worker never polls: whenever it has nothing to do (render-ahead
    not in use, or the FIFO holds enough) it sleeps on `renderAheadWake`, which
    the device thread notifies at the end of every callback (a semaphore post,
    which never blocks the device thread) and the message thread when it stops
    the worker. Everything that lets the worker render again is either decided
    by the device thread or reaches it within one callback.

    Priority. The worker asks for a real-time (FIFO) priority, low among
    real-time threads so that device threads keep theirs above it; where the
    system refuses, it keeps the normal priority.
*/
namespace qo::audio
{
namespace
{
    constexpr int workerRealtimePriority = 5;

    /** The share of its own block's duration a device block waits for a block the worker is
        finishing. */
    constexpr double workerWaitShareOfBlock = 0.5;

    /** Yields the device thread while `busy()` holds, up to `deadline` on `now()`'s clock: false
        when the deadline came first. No lock: the worker only ever clears the flags `busy` reads. */
    template <typename Busy, typename Now> bool yieldWhileBusy (Busy busy, Now now, double deadline) noexcept
    {
        while (busy())
        {
            if (now() >= deadline)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

    void requestRealtimePriority() noexcept
    {
        sched_param parameters{};
        parameters.sched_priority = std::clamp (workerRealtimePriority, ::sched_get_priority_min (SCHED_FIFO),
                                                ::sched_get_priority_max (SCHED_FIFO));

        // Refused without the right (no real-time limit, no capability): the worker
        // then renders at normal priority, as it would anyway.
        ::pthread_setschedparam (::pthread_self(), SCHED_FIFO, &parameters);
    }

    /** The push lock as the worker takes it: spins, yielding, for the few
        instructions the device thread holds it. A real-time worker that keeps
        finding it taken has preempted the device thread inside them (one core,
        a device thread at normal priority), where yielding gives the device
        thread no time: it then sleeps briefly instead.
    */
    class ScopedPushLock
    {
    public:
        explicit ScopedPushLock (std::atomic<bool>& flag) noexcept
            : lock (flag)
        {
            for (int attempt = 0; lock.exchange (true, std::memory_order_acquire); ++attempt)
            {
                if (attempt < 64)
                    std::this_thread::yield();
                else
                    std::this_thread::sleep_for (std::chrono::microseconds (50));
            }
        }

        ~ScopedPushLock() { lock.store (false, std::memory_order_release); }

        ScopedPushLock (const ScopedPushLock&) = delete;
        ScopedPushLock& operator= (const ScopedPushLock&) = delete;

    private:
        std::atomic<bool>& lock;
    };

    /** How few frames the FIFO may hold before the worker renders another block.
        The worker wakes after the device block that took the FIFO below it, so
        when it starts rendering at least one whole render-ahead block is still
        there for the device to read meanwhile. Refilling below `frames` alone
        left only `frames` minus a device block (one device period at twice the
        device block, less when the sizes do not divide), and a device thread
        that catches up on late blocks read the FIFO dry before the worker had
        a chance. The FIFO holds at most two render-ahead blocks and a device
        block.
    */
    int renderAheadRefillThreshold (int frames, int deviceBlock) noexcept
    {
        return std::min (frames + std::max (deviceBlock, 0), PadAuditionEngine::renderAheadFifoCapacity - 1);
    }

    /** Copies a FIFO region that may wrap into `destination` (or out of it). */
    template <typename Copy> void forEachPart (int start1, int size1, int start2, int size2, Copy&& copy) noexcept
    {
        if (size1 > 0)
            copy (start1, 0, size1);

        if (size2 > 0)
            copy (start2, size1, size2);
    }
} // namespace

//==============================================================================
// Message thread

void PadAuditionEngine::setRenderAheadBlockSize (int frames)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto value = ! rendersAhead() || frames <= 0 ? 0 : std::min (frames, maxRenderAheadBlockSize);

    if (renderAheadBlockSize.exchange (value, std::memory_order_acq_rel) != value)
    {
        resetPerformanceStats();
        requestRenderAheadFlush();
    }

    if (value <= deviceBlockSize.load (std::memory_order_relaxed))
    {
        renderAheadActive.store (false, std::memory_order_seq_cst);
        renderAheadPrimed.store (false, std::memory_order_relaxed);
    }
}

void PadAuditionEngine::restartRenderAhead()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! rendersAhead() || renderAheadChannels <= 0 || deviceBlockSize.load (std::memory_order_relaxed) <= 0 ||
        sampleRate <= 0.0)
        return;

    suspended.store (true, std::memory_order_seq_cst);
    renderAheadActive.store (false, std::memory_order_seq_cst);
    renderAheadPrimed.store (false, std::memory_order_relaxed);
    requestRenderAheadFlush();

    stopRenderAheadWorker();

    // Buffers are resized and plug-ins prepared below, so nothing may render
    // meanwhile. A device callback that began before `suspended` was set is
    // already counted and ends within one block; later ones output silence.
    // Giving up after a time would resize buffers under a running render.
    while (rendersInFlight.load (std::memory_order_seq_cst) > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    prepareForDevice (renderAheadChannels, deviceBlockSize.load (std::memory_order_relaxed));
    startRenderAheadWorker();
    suspended.store (false, std::memory_order_seq_cst);
}

void PadAuditionEngine::startRenderAheadWorker()
{
    if (renderAheadThread.joinable())
        return;

    renderAheadStopRequested.store (false, std::memory_order_relaxed);
    renderAheadThread = std::thread ([this] { runRenderAheadWorker(); });
}

void PadAuditionEngine::stopRenderAheadWorker()
{
    renderAheadActive.store (false, std::memory_order_seq_cst);
    renderAheadStopRequested.store (true, std::memory_order_release);
    renderAheadWake.notify();

    if (renderAheadThread.joinable())
        renderAheadThread.join();

    renderAheadThread = {};
    workerRendering.store (false, std::memory_order_seq_cst);
    workerCommitPending.store (false, std::memory_order_seq_cst);
    renderAheadPrimed.store (false, std::memory_order_relaxed);
    fadeInSamplesRemaining.store (0, std::memory_order_relaxed);
}

void PadAuditionEngine::requestRenderAheadFlush() noexcept
{
    flushSerial.fetch_add (1, std::memory_order_seq_cst);
    flushRequested.store (true, std::memory_order_seq_cst);
}

void PadAuditionEngine::holdLiveRendering() noexcept
{
    liveHoldBlocks.store (liveHoldBlockCount, std::memory_order_relaxed);
    renderAheadActive.store (false, std::memory_order_seq_cst);
    requestRenderAheadFlush();
}

int PadAuditionEngine::prepareRenderAhead (int channels, int blockSize)
{
    renderAheadActive.store (false, std::memory_order_relaxed);
    renderAheadPrimed.store (false, std::memory_order_relaxed);
    workerRendering.store (false, std::memory_order_relaxed);
    flushRequested.store (false, std::memory_order_relaxed);
    fadeInSamplesRemaining.store (0, std::memory_order_relaxed);
    renderAheadFifo.reset();
    forgetRenderAheadFrames();

    const auto renderSize = std::max ({blockSize, renderAheadBlockSize.load (std::memory_order_relaxed), 1});

    if (! rendersAhead() || channels <= 0)
    {
        renderAheadChannels = 0;
        renderAheadFifoBuffer.setSize (0, 0);
        renderAheadWorkerBuffer.setSize (0, 0);
        renderAheadFifoChannels = nullptr;
        return renderSize;
    }

    renderAheadChannels = channels;

    if (renderAheadFifoBuffer.getNumChannels() != channels ||
        renderAheadFifoBuffer.getNumSamples() != renderAheadFifoCapacity)
        renderAheadFifoBuffer.setSize (channels, renderAheadFifoCapacity);

    renderAheadFifoBuffer.clear();
    renderAheadFifoChannels = renderAheadFifoBuffer.getArrayOfWritePointers();

    renderAheadWorkerBuffer.setSize (channels, renderSize);
    renderAheadWorkerBuffer.clear();
    return renderSize;
}

void PadAuditionEngine::releaseRenderAhead() noexcept
{
    renderAheadActive.store (false, std::memory_order_relaxed);
    renderAheadPrimed.store (false, std::memory_order_relaxed);
    flushRequested.store (false, std::memory_order_relaxed);
    renderAheadChannels = 0;
    renderAheadFifo.reset();
    forgetRenderAheadFrames();
}

//==============================================================================
// Worker

void PadAuditionEngine::runRenderAheadWorker() noexcept
{
    requestRealtimePriority();

    // The worker renders for its whole life.
    const domain::ScopedRenderingThread rendering;

    while (! renderAheadStopRequested.load (std::memory_order_acquire))
    {
        const auto frames = renderAheadBlockSize.load (std::memory_order_relaxed);
        const auto refillBelow = renderAheadRefillThreshold (frames, deviceBlockSize.load (std::memory_order_relaxed));

        if (! mayRenderAhead (frames) || renderAheadFifo.getNumReady() >= refillBelow ||
            renderAheadFifo.getFreeSpace() < frames)
        {
            waitForRenderAheadWork();
            continue;
        }

        rendersInFlight.fetch_add (1, std::memory_order_seq_cst);
        const auto serial = flushSerial.load (std::memory_order_seq_cst);
        auto outcome = PushOutcome::stale;

        if (renderAheadBlock (frames))
        {
            outcome = commitRenderAhead (serial, frames);
            workerCommitPending.store (false, std::memory_order_seq_cst);

            if (outcome == PushOutcome::pushed)
                renderAheadBlocksRendered.fetch_add (1, std::memory_order_relaxed);
        }

        rendersInFlight.fetch_sub (1, std::memory_order_seq_cst);

        if (outcome == PushOutcome::full)
            waitForRenderAheadWork();
    }

    workerRendering.store (false, std::memory_order_seq_cst);
}

void PadAuditionEngine::waitForRenderAheadWork() noexcept
{
    renderAheadWake.wait();
    renderAheadWorkerWakeups.fetch_add (1, std::memory_order_relaxed);
}

bool PadAuditionEngine::mayRenderAhead (int frames) const noexcept
{
    if (suspended.load (std::memory_order_acquire) || ! rendersAhead() ||
        ! renderAheadActive.load (std::memory_order_acquire))
        return false;

    if (frames <= deviceBlockSize.load (std::memory_order_relaxed) || frames > maxRenderAheadBlockSize ||
        renderAheadChannels <= 0 || sampleRate <= 0.0)
        return false;

    // A size changed since the last preparation does not fit the buffers yet.
    if (frames > renderAheadWorkerBuffer.getNumSamples() || frames > preparedBlockSize)
        return false;

    if (! countIn.isActive() && ! transport.isPlaying())
        return false;

    return ! inputCapture->isEnabled() && ! inputCapture->hasStarted();
}

bool PadAuditionEngine::renderAheadBlock (int frames) noexcept
{
    if (! renderAheadWorkerBuffer.hasBeenCleared())
        renderAheadWorkerBuffer.clear();

    reachedHandOverPoint (RenderAheadHandOverPoint::workerWillAnnounce);

    // Announce first, then look: the device thread may have switched to direct
    // rendering since `mayRenderAhead` saw the FIFO in use.
    workerRendering.store (true, std::memory_order_seq_cst);
    reachedHandOverPoint (RenderAheadHandOverPoint::workerAnnounced);

    if (! renderAheadActive.load (std::memory_order_seq_cst) || suspended.load (std::memory_order_seq_cst) ||
        renderAheadStopRequested.load (std::memory_order_seq_cst))
    {
        workerRendering.store (false, std::memory_order_seq_cst);
        return false;
    }

    reachedHandOverPoint (RenderAheadHandOverPoint::workerRenders);
    keepRenderAheadRewindPoint (frames);
    renderBlock (nullptr, 0, renderAheadWorkerBuffer, frames, false, renderAheadBlockHeardSeconds(),
                 BlockHeard::whenPlayed);
    workerCommitPending.store (true, std::memory_order_seq_cst);
    workerRendering.store (false, std::memory_order_seq_cst);
    return true;
}

std::optional<double> PadAuditionEngine::renderAheadBlockHeardSeconds() const noexcept
{
    // The block is heard once the device has played what it took last and what the FIFO holds
    // ahead of it. A device callback between the two reads moves the answer by one of its
    // blocks at most; without a device block lately (none yet, or a stalled device) the
    // block is stamped with the moment it is rendered.
    const auto queued = renderAheadFifo.getNumReady();
    const auto deviceUntil = deviceHeardUntilSeconds.load (std::memory_order_acquire);
    const auto now = transport.nowSeconds();

    if (! (deviceUntil > 0.0) || sampleRate <= 0.0 || std::abs (deviceUntil - now) > maxRenderAheadStampAgeSeconds)
        return std::nullopt;

    return deviceUntil + static_cast<double> (queued) / sampleRate;
}

PadAuditionEngine::PushOutcome PadAuditionEngine::commitRenderAhead (std::uint64_t serial, int frames) noexcept
{
    const ScopedPushLock lock (renderAheadPushLock);

    // Render-ahead taken out of use meanwhile does not make the block stale: the engine's state
    // has moved past it, so dropping it would skip its audio. The device thread either waits for
    // it (an empty FIFO met this render just as it began) or, leaving render-ahead for longer,
    // empties the FIFO before it comes into use again.
    if (renderAheadStopRequested.load (std::memory_order_seq_cst) ||
        flushSerial.load (std::memory_order_seq_cst) != serial)
        return PushOutcome::stale;

    if (! pushRenderAhead (renderAheadChannels, frames))
        return PushOutcome::full;

    markRenderAheadRewindPointCommitted();
    return PushOutcome::pushed;
}

bool PadAuditionEngine::pushRenderAhead (int numChannels, int numFrames) noexcept
{
    if (numChannels <= 0 || numFrames <= 0 || renderAheadFifoChannels == nullptr ||
        numFrames > renderAheadWorkerBuffer.getNumSamples() || renderAheadFifo.getFreeSpace() < numFrames)
        return false;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    renderAheadFifo.prepareToWrite (numFrames, start1, size1, start2, size2);

    if (size1 + size2 < numFrames)
        return false;

    const auto channels = std::min ({numChannels, renderAheadChannels, renderAheadWorkerBuffer.getNumChannels()});
    const auto clear = renderAheadWorkerBuffer.hasBeenCleared();

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* fifo = renderAheadFifoChannels[channel];
        const auto* rendered = renderAheadWorkerBuffer.getReadPointer (channel);

        forEachPart (start1, size1, start2, size2,
                     [fifo, rendered, clear] (int fifoStart, int blockStart, int size)
                     {
                         if (clear)
                             juce::FloatVectorOperations::clear (fifo + fifoStart, size);
                         else
                             juce::FloatVectorOperations::copy (fifo + fifoStart, rendered + blockStart, size);
                     });
    }

    // What the block puts into the history of what was heard, complete before the device can
    // take its first frame.
    const auto pushed = renderAheadHeardBlocksPushed.load (std::memory_order_relaxed);
    auto& heard = renderAheadHeardBlocks[static_cast<std::size_t> (pushed % renderAheadHeardBlockCount)];
    heard.fifoFrame = renderAheadFramesPushed;
    heard.frames = size1 + size2;
    heard.span = renderAheadRenderedSpan;
    renderAheadHeardBlocksPushed.store (pushed + 1, std::memory_order_release);

    renderAheadFifo.finishedWrite (size1 + size2);
    renderAheadFramesPushed += static_cast<std::uint64_t> (size1 + size2);
    return true;
}

//==============================================================================
// Device thread

bool PadAuditionEngine::isRenderAheadUsable (int numInputChannels, const juce::AudioBuffer<float>& output,
                                             int numSamples, int frames) const noexcept
{
    const auto outputs = output.getNumChannels();

    if (! rendersAhead() || frames <= numSamples || frames > maxRenderAheadBlockSize || numSamples <= 0 || outputs <= 0)
        return false;

    if (liveHoldBlocks.load (std::memory_order_relaxed) > 0 || (numInputChannels > 0 && mixer->hasLiveInput()))
        return false;

    if (outputs > renderAheadChannels || outputs > preparedChannels || preparedBlockSize < frames)
        return false;

    if (! countIn.isActive() && ! transport.isPlaying())
        return false;

    return ! inputCapture->isEnabled() && ! inputCapture->hasStarted();
}

bool PadAuditionEngine::pullRenderAhead (int numInputChannels, juce::AudioBuffer<float>& output, int numSamples,
                                         double callbackStartSeconds) noexcept
{
    const auto frames = renderAheadBlockSize.load (std::memory_order_relaxed);

    if (! isRenderAheadUsable (numInputChannels, output, numSamples, frames))
    {
        // What the FIFO holds was rendered before the live activity or the input
        // route; it must not be heard afterwards.
        if (liveHoldBlocks.load (std::memory_order_relaxed) > 0 || (numInputChannels > 0 && mixer->hasLiveInput()))
            if (! leaveRenderAheadForLiveActivity (numSamples, callbackStartSeconds))
                return renderAheadUnderrunOwingFrames (numSamples);

        renderAheadActive.store (false, std::memory_order_seq_cst);
        renderAheadPrimed.store (false, std::memory_order_relaxed);

        if (! workerRendering.load (std::memory_order_seq_cst))
            return false;

        return renderAheadUnderrun();
    }

    if (! renderAheadPrimed.exchange (true, std::memory_order_acq_rel))
    {
        // Coming into use: start from an empty FIFO. Bumping the serial also
        // drops a block still in flight from an earlier stretch.
        renderAheadActive.store (false, std::memory_order_seq_cst);
        flushSerial.fetch_add (1, std::memory_order_seq_cst);

        if (! tryDiscardRenderAhead())
        {
            renderAheadPrimed.store (false, std::memory_order_relaxed);
            return renderAheadUnderrun();
        }

        flushRequested.store (false, std::memory_order_seq_cst);
        fadeInSamplesRemaining.store (0, std::memory_order_relaxed);
    }

    renderAheadActive.store (true, std::memory_order_seq_cst);

    // The FIFO is empty and the worker neither renders nor holds a block to commit: the engine's
    // state is where this block begins.
    const auto isNothingRenderedAhead = [this]
    {
        return renderAheadFifo.getNumReady() == 0 && ! workerRendering.load (std::memory_order_seq_cst) &&
               ! workerCommitPending.load (std::memory_order_seq_cst);
    };

    if (flushRequested.load (std::memory_order_seq_cst))
    {
        // With nothing rendered ahead and the worker idle, the engine's state is where this
        // block begins: the flush has nothing to discard and the block is rendered (below)
        // instead of costing a silent one, which would delay all that follows, e.g. a flush
        // that reaches the device just after the block that started playback.
        const auto nothingAhead = isNothingRenderedAhead();

        // Taken under the push lock so that no stale block slips in behind the
        // discard; when the worker holds it, the flush waits for the next block.
        if (! renderAheadPushLock.exchange (true, std::memory_order_acquire))
        {
            if (flushRequested.exchange (false, std::memory_order_seq_cst))
            {
                discardRenderAhead();
                fadeInSamplesRemaining.store (nothingAhead ? 0 : numSamples, std::memory_order_relaxed);
            }

            renderAheadPushLock.store (false, std::memory_order_release);
        }

        if (! nothingAhead)
        {
            mixer->publishSilentMeters();
            return true;
        }
    }

    // The worker may be finishing this block's audio. (Not after a flush: what it finishes then
    // is discarded anyway, and waiting would only let it render more for the old state.)
    waitForWorkerBlock (numSamples, callbackStartSeconds);
    skipOwedRenderAheadFrames (numSamples);

    if (readRenderAhead (output, numSamples))
    {
        renderAheadBlocksConsumed.fetch_add (1, std::memory_order_relaxed);
        return true;
    }

    if (renderAheadFifo.getNumReady() == 0)
    {
        switch (takeOverFromRenderAhead (output, numSamples, callbackStartSeconds))
        {
        case TakeOver::renderHere:
            return false;
        case TakeOver::readWorkerBlock:
            return true;
        case TakeOver::workerStillRendering:
            break;
        }
    }

    return renderAheadUnderrunOwingFrames (numSamples);
}

PadAuditionEngine::TakeOver PadAuditionEngine::takeOverFromRenderAhead (juce::AudioBuffer<float>& output,
                                                                        int numSamples,
                                                                        double callbackStartSeconds) noexcept
{
    // Nothing rendered ahead yet (the worker was not given the time, on a loaded machine): with
    // the worker kept out, the engine's state is exactly where this block begins, so rendering it
    // here continues the sound seamlessly where a silent block would delay all that follows. The
    // FIFO comes back into use after this block.
    reachedHandOverPoint (RenderAheadHandOverPoint::deviceFoundFifoEmpty);
    renderAheadActive.store (false, std::memory_order_seq_cst);

    // A worker that announced a render before it was kept out either saw render-ahead still in
    // use and renders this block's audio, or backs out: it is waited for, on the deadline of a
    // block the worker is finishing. Leaving the block silent instead would delay all that
    // follows; rendering it here meanwhile would play the engine's state twice.
    if (! yieldWhileBusy ([this] { return isWorkerRenderingOrCommitting(); }, [this] { return transport.nowSeconds(); },
                          workerWaitDeadline (numSamples, callbackStartSeconds)))
    {
        // Its block goes into the FIFO for the next device block.
        renderAheadActive.store (true, std::memory_order_seq_cst);
        return TakeOver::workerStillRendering;
    }

    if (renderAheadFifo.getNumReady() == 0)
        return TakeOver::renderHere;

    // The worker had begun just before it was kept out: its block is this block's audio.
    renderAheadActive.store (true, std::memory_order_seq_cst);

    if (! readRenderAhead (output, numSamples))
        return TakeOver::workerStillRendering;

    renderAheadBlocksConsumed.fetch_add (1, std::memory_order_relaxed);
    return TakeOver::readWorkerBlock;
}

void PadAuditionEngine::resumeRenderAheadAfterDirectBlock (int numInputChannels, const juce::AudioBuffer<float>& output,
                                                           int numSamples) noexcept
{
    // Switching over at the start of the next block would leave that block without audio: the
    // worker could only begin once the device was already waiting for it. Switched over now,
    // right after the last block rendered here, the worker has the whole device period to
    // render the blocks that follow on seamlessly from this one.
    const auto frames = renderAheadBlockSize.load (std::memory_order_relaxed);

    if (! isRenderAheadUsable (numInputChannels, output, numSamples, frames))
        return;

    // Rendered here because the FIFO had run empty while in use: it is still empty (the worker
    // was out and could commit nothing meanwhile), so it only needs to be in use again.
    if (renderAheadPrimed.load (std::memory_order_relaxed))
    {
        renderAheadActive.store (true, std::memory_order_seq_cst);
        return;
    }

    flushSerial.fetch_add (1, std::memory_order_seq_cst);

    if (! tryDiscardRenderAhead())
        return;

    flushRequested.store (false, std::memory_order_seq_cst);
    fadeInSamplesRemaining.store (0, std::memory_order_relaxed);
    renderAheadPrimed.store (true, std::memory_order_relaxed);
    renderAheadActive.store (true, std::memory_order_seq_cst);
}

bool PadAuditionEngine::isWorkerRenderingOrCommitting() const noexcept
{
    return workerRendering.load (std::memory_order_seq_cst) || workerCommitPending.load (std::memory_order_seq_cst);
}

double PadAuditionEngine::workerWaitDeadline (int numSamples, double callbackStartSeconds) const noexcept
{
    return callbackStartSeconds + workerWaitShareOfBlock * numSamples / sampleRate;
}

bool PadAuditionEngine::waitForWorkerBlock (int numSamples, double callbackStartSeconds) noexcept
{
    // The worker sets `workerCommitPending` before it clears `workerRendering`, and clears it only
    // after its commit: with both clear, the FIFO holds all it is going to.
    return yieldWhileBusy ([this, numSamples]
                           { return renderAheadFifo.getNumReady() < numSamples && isWorkerRenderingOrCommitting(); },
                           [this] { return transport.nowSeconds(); },
                           workerWaitDeadline (numSamples, callbackStartSeconds)) &&
           renderAheadFifo.getNumReady() >= numSamples;
}

bool PadAuditionEngine::leaveRenderAheadForLiveActivity (int numSamples, double callbackStartSeconds) noexcept
{
    // A block the worker finishes from now on was rendered for the state this block leaves.
    flushSerial.fetch_add (1, std::memory_order_seq_cst);
    renderAheadActive.store (false, std::memory_order_seq_cst);
    renderAheadPrimed.store (false, std::memory_order_relaxed);

    // Dropping the FIFO while the worker still renders would leave the song's state beyond what
    // was heard with no way back: the worker is waited for, on the deadline of a block it is
    // finishing, and past it this block stays silent with the FIFO as it is, for the next one.
    if (! yieldWhileBusy ([this] { return workerRendering.load (std::memory_order_seq_cst); },
                          [this] { return transport.nowSeconds(); },
                          workerWaitDeadline (numSamples, callbackStartSeconds)))
        return false;

    // Frames owed for silent blocks were heard as silence: the song goes back to after them.
    const auto dropped = renderAheadFifo.getNumReady();
    const auto heardFrame =
        renderAheadFramesTaken + static_cast<std::uint64_t> (std::min (renderAheadFramesOwed, dropped));

    // The worker holds the push lock only to commit, which the new serial makes it refuse.
    if (! tryDiscardRenderAhead())
        return false;

    flushRequested.store (false, std::memory_order_seq_cst);
    fadeInSamplesRemaining.store (0, std::memory_order_relaxed);

    if (dropped > 0)
    {
        if (const auto refused = rewindToHeardFrame (heardFrame))
        {
            renderAheadSkips.fetch_add (1, std::memory_order_relaxed);
            renderAheadSkipsByReason[static_cast<std::size_t> (*refused)].fetch_add (1, std::memory_order_relaxed);
        }
    }

    return true;
}

bool PadAuditionEngine::renderAheadUnderrun() noexcept
{
    renderAheadUnderruns.fetch_add (1, std::memory_order_relaxed);
    mixer->publishSilentMeters();
    return true;
}

bool PadAuditionEngine::renderAheadUnderrunOwingFrames (int numSamples) noexcept
{
    renderAheadFramesOwed = std::min (renderAheadFramesOwed + std::max (numSamples, 0), renderAheadFifoCapacity);
    return renderAheadUnderrun();
}

void PadAuditionEngine::skipOwedRenderAheadFrames (int numSamples) noexcept
{
    // Only what lies beyond this block: the block itself is read as usual, and the rest of the
    // debt is paid from the blocks the worker renders next.
    const auto skip = std::min (renderAheadFramesOwed, renderAheadFifo.getNumReady() - std::max (numSamples, 0));

    if (skip <= 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    renderAheadFifo.prepareToRead (skip, start1, size1, start2, size2);
    renderAheadFifo.finishedRead (size1 + size2);
    renderAheadFramesTaken += static_cast<std::uint64_t> (size1 + size2);
    renderAheadFramesOwed -= size1 + size2;
}

bool PadAuditionEngine::readRenderAhead (juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    const auto outputs = output.getNumChannels();

    if (outputs <= 0 || numSamples <= 0 || numSamples > output.getNumSamples() || renderAheadChannels < outputs ||
        renderAheadFifoChannels == nullptr || renderAheadFifo.getNumReady() < numSamples)
        return false;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    renderAheadFifo.prepareToRead (numSamples, start1, size1, start2, size2);

    for (int channel = 0; channel < outputs; ++channel)
    {
        auto* destination = output.getWritePointer (channel);
        const auto* fifo = renderAheadFifoChannels[channel];

        forEachPart (start1, size1, start2, size2,
                     [destination, fifo] (int fifoStart, int blockStart, int size)
                     { juce::FloatVectorOperations::copy (destination + blockStart, fifo + fifoStart, size); });
    }

    // After a flush the first block rises linearly from silence.
    const auto remaining = fadeInSamplesRemaining.load (std::memory_order_relaxed);

    if (remaining > 0)
    {
        const auto length = std::min (numSamples, remaining);

        for (int channel = 0; channel < outputs; ++channel)
        {
            auto* samples = output.getWritePointer (channel);

            for (int i = 0; i < length; ++i)
                samples[i] *= static_cast<float> (i) / static_cast<float> (length);
        }

        fadeInSamplesRemaining.store (std::max (remaining - length, 0), std::memory_order_relaxed);
    }

    // Noted while the frames are still the FIFO's, so that their block's entry cannot be written
    // again meanwhile.
    noteRenderAheadFramesPlayed (renderAheadFramesTaken, size1 + size2);
    renderAheadFifo.finishedRead (size1 + size2);
    renderAheadFramesTaken += static_cast<std::uint64_t> (size1 + size2);
    return true;
}

void PadAuditionEngine::noteRenderAheadFramesPlayed (std::uint64_t firstFrame, int frames) noexcept
{
    const auto pushed = renderAheadHeardBlocksPushed.load (std::memory_order_acquire);
    const auto end = firstFrame + static_cast<std::uint64_t> (std::max (frames, 0));
    const auto count = static_cast<std::uint64_t> (renderAheadHeardBlockCount);

    // The FIFO holds a few blocks at most: entries further back were played or dropped long ago,
    // and the worker may be writing them again.
    if (pushed > count / 2)
        renderAheadHeardBlocksPlayed = std::max (renderAheadHeardBlocksPlayed, pushed - count / 2);

    for (auto n = renderAheadHeardBlocksPlayed; n < pushed; ++n)
    {
        const auto& block = renderAheadHeardBlocks[static_cast<std::size_t> (n % count)];
        const auto blockEnd = block.fifoFrame + static_cast<std::uint64_t> (std::max (block.frames, 0));

        // Played before, or dropped without being played (a flush, a live hit).
        if (blockEnd <= firstFrame)
        {
            renderAheadHeardBlocksPlayed = n + 1;
            continue;
        }

        if (block.fifoFrame >= end)
            break;

        const auto from = std::max (firstFrame, block.fifoFrame);
        const auto to = std::min (end, blockEnd);
        transport.noteHeard (block.span, static_cast<double> (from - block.fifoFrame),
                             static_cast<double> (to - block.fifoFrame),
                             deviceBlockHeardSeconds + static_cast<double> (from - firstFrame) * deviceSecondsPerFrame,
                             deviceSecondsPerFrame);
    }
}

void PadAuditionEngine::discardRenderAhead() noexcept
{
    // Emptied for a move of the song or a live hit's rewind, which sets where it goes on.
    renderAheadFramesOwed = 0;

    for (auto ready = renderAheadFifo.getNumReady(); ready > 0; ready = renderAheadFifo.getNumReady())
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        renderAheadFifo.prepareToRead (ready, start1, size1, start2, size2);

        if (size1 + size2 <= 0)
            break;

        renderAheadFifo.finishedRead (size1 + size2);
        renderAheadFramesTaken += static_cast<std::uint64_t> (size1 + size2);
    }
}

bool PadAuditionEngine::tryDiscardRenderAhead() noexcept
{
    if (renderAheadPushLock.exchange (true, std::memory_order_acquire))
        return false;

    discardRenderAhead();
    renderAheadPushLock.store (false, std::memory_order_release);
    return true;
}

//==============================================================================
// Rendering side, at the end of every rendered block

bool PadAuditionEngine::hasLiveActivity() const noexcept
{
    for (const auto index : activeVoices)
        if (isPadVoiceActive (index) && voices[static_cast<std::size_t> (index)].origin != 1)
            return true;

    const auto holdsLiveNoteOrTail = [] (const auto& record)
    {
        if (! record.active)
            return false;

        if (record.heldCount == 0 && record.tailCount > 0)
            return true;

        const auto held = std::min<std::uint64_t> (record.heldCount, instrumentHeldNoteCapacity);

        for (std::uint64_t note = 0; note < held; ++note)
            if (record.origins[static_cast<std::size_t> (note)] == 0)
                return true;

        return false;
    };

    for (int pad = 0; pad < sequencer::padCount; ++pad)
        if (holdsLiveNoteOrTail (instrumentNotes->getPadInstrumentState (pad)))
            return true;

    for (int track = 0; track < instrumentTrackRecordCount; ++track)
        if (holdsLiveNoteOrTail (instrumentNotes->getInstrumentTrackState (track)))
            return true;

    return false;
}

void PadAuditionEngine::updateLiveHold() noexcept
{
    if (hasLiveActivity())
    {
        liveHoldBlocks.store (liveHoldBlockCount, std::memory_order_relaxed);
        return;
    }

    // Compare and exchange, so that a hold the message thread sets meanwhile survives.
    auto current = liveHoldBlocks.load (std::memory_order_relaxed);

    while (current > 0 && ! liveHoldBlocks.compare_exchange_weak (current, current - 1, std::memory_order_relaxed))
    {
    }
}

} // namespace qo::audio
