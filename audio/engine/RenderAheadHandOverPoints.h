#pragma once

namespace qo::audio
{

/** The moments of the hand-over between the render-ahead worker and the device thread at which
    an interleaving of the two is decided (see PadAuditionEngineRenderAhead.cpp). */
enum class RenderAheadHandOverPoint
{
    /** The worker: render-ahead in use and the FIFO short, before it announces a render. */
    workerWillAnnounce,
    /** The worker: announced, before it looks whether render-ahead is still in use. */
    workerAnnounced,
    /** The worker: it looked and renders, before the render begins. */
    workerRenders,
    /** The device thread: the FIFO is empty and its block still needs audio, before it keeps the
        worker out to render the block itself. */
    deviceFoundFifoEmpty,
};

/**
    Told of each hand-over point as a thread reaches it, on that thread. Tests of the engine give
    one that holds a thread there, to play out one interleaving of the two threads exactly
    instead of hoping a machine's scheduling produces it. Must not lock or allocate; may spin.
*/
class RenderAheadHandOverObserver
{
public:
    virtual ~RenderAheadHandOverObserver() = default;
    virtual void reached (RenderAheadHandOverPoint point) noexcept = 0;
};

} // namespace qo::audio
