#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/*
    Hands a prepared record from the message thread to the rendering thread
    without a lock: three slots, the index of the slot last published and the
    index of the slot the rendering thread has claimed for its current block.

    Writer (message thread, one writer at a time):

        const int index = exchange.beginWrite();   // neither published nor claimed
        fill (exchange.slot (index));               // fill it completely
        exchange.publish (index);

    Reader (rendering thread, once per block):

        if (const auto claim = exchange.claim(); claim.value != nullptr)
            render (*claim.value);                  // read-only, for this block
        exchange.release();                         // at the end of the block

    Both indexes and a publication counter live in one atomic word, so the
    reader's claim reads "published" and stores "claimed" in one step: however
    many publications land while the reader claims, the writer can never pick
    the slot being claimed. The reader never waits; a claim repeats its
    compare-and-swap only when a publication landed in between.

    Every publication changes the counter, and the claim reports it: compare
    counters, not slot indexes, to tell whether the record changed since the
    last block (two publications in a row can bring back the same index with
    new contents).

    T must be default-constructible; the slots live inside the exchange, so
    nothing is allocated after construction.
*/
namespace qo::audio
{

template <typename T> class ThreeSlotExchange
{
public:
    static constexpr int slotCount = 3;
    static constexpr int noSlot = -1;

    struct Claim
    {
        /** The claimed record, or null when nothing is published. */
        const T* value = nullptr;
        int index = noSlot;
        /** Number of publications so far, including the claimed one; 0 when none. */
        std::uint64_t publication = 0;
    };

    ThreeSlotExchange() = default;
    ThreeSlotExchange (const ThreeSlotExchange&) = delete;
    ThreeSlotExchange& operator= (const ThreeSlotExchange&) = delete;

    //==============================================================================
    /** Writer. The lowest slot that is neither published nor claimed; its contents
        are whatever was written there last. Three slots leave one always free.
    */
    int beginWrite() noexcept
    {
        const auto word = state.load (std::memory_order_acquire);
        const auto published = publishedOf (word);
        const auto claimed = claimedOf (word);

        for (int index = 0; index < slotCount; ++index)
            if (index != published && index != claimed)
                return index;

        return (published + 1) % slotCount;
    }

    /** Writer. Direct access to a slot, for filling the one `beginWrite` chose and for
        per-slot work of the writer such as preparing resources keyed by slot index.
        Never write the published or the claimed slot.
    */
    T& slot (int index) noexcept { return slots[static_cast<std::size_t> (clampIndex (index))]; }
    const T& slot (int index) const noexcept { return slots[static_cast<std::size_t> (clampIndex (index))]; }

    /** Writer. Makes a completely filled slot the one the reader claims next. */
    void publish (int index) noexcept
    {
        const auto target = static_cast<std::uint64_t> (clampIndex (index));
        auto word = state.load (std::memory_order_relaxed);

        for (;;)
        {
            const auto next = ((word >> counterShift) + 1) << counterShift | (word & claimedMask) | target;

            if (state.compare_exchange_weak (word, next, std::memory_order_release, std::memory_order_relaxed))
                return;
        }
    }

    /** Writer. Publishes nothing: the next claims find no record. A record the
        reader already claimed stays claimed until it releases it.
    */
    void withdraw() noexcept
    {
        auto word = state.load (std::memory_order_relaxed);

        for (;;)
        {
            const auto next = ((word >> counterShift) + 1) << counterShift | (word & claimedMask) | noneCode;

            if (state.compare_exchange_weak (word, next, std::memory_order_release, std::memory_order_relaxed))
                return;
        }
    }

    //==============================================================================
    /** Reader. Claims the published slot for the current block; release it before
        claiming again. Never waits and never allocates.
    */
    Claim claim() noexcept
    {
        auto word = state.load (std::memory_order_relaxed);

        for (;;)
        {
            const auto published = word & indexMask;
            const auto next = (word & ~claimedMask) | (published << claimedShift);

            if (state.compare_exchange_weak (word, next, std::memory_order_acquire, std::memory_order_relaxed))
            {
                if (published == noneCode)
                    return {};

                return {&slots[static_cast<std::size_t> (published)], static_cast<int> (published),
                        next >> counterShift};
            }
        }
    }

    /** Reader. Ends the claim; the slot may be rewritten from now on. */
    void release() noexcept { state.fetch_or (claimedMask, std::memory_order_release); }

    //==============================================================================
    /** Forgets both indexes. Only while no reader runs (a stopped device). */
    void reset() noexcept
    {
        const auto word = state.load (std::memory_order_relaxed);
        state.store ((word & ~(indexMask | claimedMask)) | noneCode | claimedMask, std::memory_order_release);
    }

    /** Any thread; a moment's view for diagnostics and tests. */
    int getPublishedIndex() const noexcept { return publishedOf (state.load (std::memory_order_acquire)); }
    int getClaimedIndex() const noexcept { return claimedOf (state.load (std::memory_order_acquire)); }
    std::uint64_t getPublicationCount() const noexcept
    {
        return state.load (std::memory_order_acquire) >> counterShift;
    }

private:
    // Bits 0-1: published index, bits 2-3: claimed index (3 = none), bits 4 up:
    // publication counter.
    static constexpr std::uint64_t noneCode = 3;
    static constexpr std::uint64_t indexMask = 3;
    static constexpr int claimedShift = 2;
    static constexpr std::uint64_t claimedMask = indexMask << claimedShift;
    static constexpr int counterShift = 4;

    static int decode (std::uint64_t code) noexcept { return code == noneCode ? noSlot : static_cast<int> (code); }
    static int publishedOf (std::uint64_t word) noexcept { return decode (word & indexMask); }
    static int claimedOf (std::uint64_t word) noexcept { return decode ((word >> claimedShift) & indexMask); }
    static int clampIndex (int index) noexcept { return index < 0 ? 0 : (index >= slotCount ? slotCount - 1 : index); }

    std::array<T, slotCount> slots{};
    std::atomic<std::uint64_t> state{noneCode | claimedMask};

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};

} // namespace qo::audio
