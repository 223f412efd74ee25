/*
 * Passes MIDI messages between threads with two buffers: `push` fills `queue` under the lock, and
 * `deliverQueued` swaps it with the empty `delivering` and calls `onMessage` from there.
 */
#include "desktop/controller/DesktopMidiInputHandOver.h"

#include "runtime/SessionJobPool.h"

namespace qo::desktop
{

DesktopMidiInputHandOver::DesktopMidiInputHandOver (std::weak_ptr<std::atomic<bool>> ownerAlive,
                                                    std::size_t capacityToUse)
    : alive (std::move (ownerAlive))
    , capacity (capacityToUse)
{
    // Both buffers get the full capacity because they trade places at each delivery; appending in
    // `push` then never has to grow the vector.
    queue.reserve (capacity);
    delivering.reserve (capacity);
}

DesktopMidiInputHandOver::~DesktopMidiInputHandOver() = default;

void DesktopMidiInputHandOver::push (const juce::MidiMessage& message, const juce::String& sourceIdentifier)
{
    bool wasEmpty = false;

    {
        const std::scoped_lock guard (lock);

        if (queue.size() >= capacity)
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return;
        }

        wasEmpty = queue.empty();
        queue.push_back ({message, sourceIdentifier});
    }

    // One delivery per batch: the queue stays non-empty until that delivery takes it.
    if (wasEmpty)
        runtime::callAsyncWhileAlive (alive, [this] { deliverQueued(); });
}

void DesktopMidiInputHandOver::deliverQueued()
{
    {
        const std::scoped_lock guard (lock);
        // The lock covers just the swap, so a slow `onMessage` does not hold up the MIDI thread.
        delivering.swap (queue);
    }

    for (const auto& message : delivering)
        if (onMessage != nullptr)
            onMessage (message);

    delivering.clear();
}

} // namespace qo::desktop
