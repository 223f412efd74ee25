#include "audio/engine/PadPlaybackPreparer.h"

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace qo::audio
{
namespace
{
    bool isPadIndex (int index) noexcept
    {
        return index >= 0 && index < 128;
    }
} // namespace

PadPlaybackPreparer::PadPlaybackPreparer (PadAuditionEngine& engineToUse)
    : engine (engineToUse)
    , worker ([this] { runWorker(); })
{
}

PadPlaybackPreparer::~PadPlaybackPreparer()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        queue.clear();
    }

    wake.notify_all();
    worker.join();
    cancelPendingUpdate();
}

//==============================================================================
void PadPlaybackPreparer::setSource (int globalPadIndex, const PadPlaybackSource& source, bool publish)
{
    if (! isPadIndex (globalPadIndex))
        return;

    forget (globalPadIndex);

    if (engine.canBuildPadPlaybackSettingsWithoutReading (source))
    {
        if (! engine.updatePadPlaybackSettings (globalPadIndex, source, publish))
            engine.resetPadPlaybackSettings (globalPadIndex, publish);

        return;
    }

    // Until its sample is ready the pad plays nothing rather than a sample it no longer has.
    engine.resetPadPlaybackSettings (globalPadIndex, publish);

    const auto ticket = nextTicket++;
    pendingTickets[static_cast<std::size_t> (globalPadIndex)] = ticket;
    pendingSources[static_cast<std::size_t> (globalPadIndex)] = source;

    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.push_back ({globalPadIndex, ticket, source});
    }

    wake.notify_one();
}

void PadPlaybackPreparer::clear (int globalPadIndex, bool publish)
{
    if (! isPadIndex (globalPadIndex))
        return;

    forget (globalPadIndex);
    engine.resetPadPlaybackSettings (globalPadIndex, publish);
}

void PadPlaybackPreparer::forget (int globalPadIndex)
{
    auto& ticket = pendingTickets[static_cast<std::size_t> (globalPadIndex)];

    if (ticket == 0)
        return;

    ticket = 0;
    pendingSources[static_cast<std::size_t> (globalPadIndex)] = {};
}

void PadPlaybackPreparer::finishPending()
{
    {
        std::unique_lock<std::mutex> guard (lock);
        allFinished.wait (guard, [this] { return queue.empty() && working == 0; });
    }

    applyFinished();
}

int PadPlaybackPreparer::getPendingCount() const noexcept
{
    int count = 0;

    for (const auto ticket : pendingTickets)
        count += ticket != 0 ? 1 : 0;

    return count;
}

//==============================================================================
void PadPlaybackPreparer::handleAsyncUpdate()
{
    applyFinished();
}

void PadPlaybackPreparer::applyFinished()
{
    std::vector<Finished> taken;

    {
        const std::lock_guard<std::mutex> guard (lock);
        taken.swap (finished);
    }

    auto stored = false;

    for (auto& result : taken)
    {
        const auto slot = static_cast<std::size_t> (result.padIndex);

        // A later source or a clear replaced the request while its sample was read.
        if (pendingTickets[slot] != result.ticket)
            continue;

        const auto source = pendingSources[slot];
        forget (result.padIndex);

        if (! result.prepared.has_value())
            continue;

        if (! engine.adoptPreparedPadSample (*result.prepared))
        {
            // The file changed while it was read: read it again.
            setSource (result.padIndex, source, false);
            continue;
        }

        stored = engine.updatePadPlaybackSettings (result.padIndex, source, false) || stored;
    }

    // One publication for the whole batch, after every adopted sample is referred to by its
    // pad's record (a publication frees decoded samples that no record uses).
    if (stored)
        engine.publishPadPlaybackSettings();
}

//==============================================================================
void PadPlaybackPreparer::runWorker()
{
    // Samples decoded in the current run of requests, shared by the pads that play the same
    // file; let go of once the queue is empty.
    std::vector<DecodedPadSampleFile> decodedInThisRun;

    for (;;)
    {
        Request request;

        {
            std::unique_lock<std::mutex> guard (lock);

            if (queue.empty())
            {
                decodedInThisRun.clear();
                allFinished.notify_all();
            }

            wake.wait (guard, [this] { return stopping || ! queue.empty(); });

            if (stopping)
                return;

            request = std::move (queue.front());
            queue.pop_front();
            ++working;
        }

        auto prepared = PadSampleCache::prepare (request.source, decodedInThisRun);

        if (prepared.has_value() &&
            std::none_of (decodedInThisRun.begin(), decodedInThisRun.end(),
                          [&] (const DecodedPadSampleFile& file) { return file.sample == prepared->file.sample; }))
            decodedInThisRun.push_back (prepared->file);

        {
            const std::lock_guard<std::mutex> guard (lock);
            finished.push_back ({request.padIndex, request.ticket, std::move (prepared)});
            --working;
        }

        triggerAsyncUpdate();
    }
}

} // namespace qo::audio
