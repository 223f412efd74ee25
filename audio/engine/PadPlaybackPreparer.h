#pragma once

#include "audio/voices/PadPlaybackSource.h"
#include "audio/voices/PadSampleCache.h"

#include <juce_events/juce_events.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qo::audio
{

class PadAuditionEngine;

/**
    Gives the live engine's pads their stored playback settings, which is
    what sequenced notes play: a pad without them is silent in patterns,
    sequences and the song however often it has been pressed by hand.

    A source whose settings need no file read (a plug-in or MIDI instrument,
    or a sample region the engine's cache already holds) is stored at once. A
    sample that must be read and decoded first is read on this object's
    worker thread, so that loading a project with many pads returns to the
    message loop at once; the pad is silent until its sample is ready, and
    `finishPending` (called before the transport starts) waits for every
    sample still being read, so a Play right after a load plays every pad.

    Message thread only, but for the worker, which touches nothing but its
    queue and the files. The engine outlives this object.
*/
class PadPlaybackPreparer final : private juce::AsyncUpdater
{
public:
    explicit PadPlaybackPreparer (PadAuditionEngine& engine);
    ~PadPlaybackPreparer() override;

    PadPlaybackPreparer (const PadPlaybackPreparer&) = delete;
    PadPlaybackPreparer& operator= (const PadPlaybackPreparer&) = delete;

    /**
        The pad (0..127) plays the source from now on: its settings are stored now when no file
        must be read, else once the sample has been read. With `publish` false a batch of calls
        leaves publishing to its caller (`PadAuditionEngine::publishPadPlaybackSettings`).
    */
    void setSource (int globalPadIndex, const PadPlaybackSource& source, bool publish = true);

    /** The pad plays nothing; a sample still being read for it is dropped when it arrives. */
    void clear (int globalPadIndex, bool publish = true);

    /** Waits until every sample being read is ready and stores the settings of their pads.
        Blocks only while samples are still being read. */
    void finishPending();

    /** Pads whose sample is still being read. */
    int getPendingCount() const noexcept;

private:
    struct Request
    {
        int padIndex = -1;
        std::uint64_t ticket = 0;
        PadPlaybackSource source;
    };

    struct Finished
    {
        int padIndex = -1;
        std::uint64_t ticket = 0;
        std::optional<PreparedPadSample> prepared;
    };

    void handleAsyncUpdate() override;
    void applyFinished();
    void runWorker();
    void forget (int globalPadIndex);

    PadAuditionEngine& engine;

    // Message thread: the ticket of each pad's sample being read (0: none) and its source.
    std::array<std::uint64_t, 128> pendingTickets{};
    std::array<PadPlaybackSource, 128> pendingSources;
    std::uint64_t nextTicket = 1;

    // Shared with the worker, under the lock.
    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable allFinished;
    std::deque<Request> queue;
    std::vector<Finished> finished;
    int working = 0;
    bool stopping = false;

    std::thread worker;
};

} // namespace qo::audio
