/*
 * Tests handing records from one writer to one reader through three slots. The writer picks a slot
 * with beginWrite, fills it and publishes it; the reader claims the newest publication, reads it
 * in place and releases it. The single-threaded tests pin down slot choice, publication numbers,
 * withdrawing and resetting. The last one runs both sides at once and looks for records that
 * changed while being read.
 */
#include "audio/engine/ThreeSlotExchange.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

using qo::audio::ThreeSlotExchange;

namespace
{
struct Record
{
    int value = 0;
};

// The order matters: the slot is filled while neither side can claim it and published only when
// complete. A slot may still hold an older record, so fill has to write every field the reader
// will use. The index is returned so that tests can compare it with the one claimed.
template <typename T, typename Fill> int publishRecord (ThreeSlotExchange<T>& exchange, Fill&& fill)
{
    const auto index = exchange.beginWrite();
    fill (exchange.slot (index));
    exchange.publish (index);
    return index;
}

int publishValue (ThreeSlotExchange<Record>& exchange, int value)
{
    return publishRecord (exchange, [value] (Record& r) { r.value = value; });
}
} // namespace

TEST (ThreeSlotExchange, NothingPublishedGivesNoRecord)
{
    ThreeSlotExchange<Record> exchange;

    // An empty claim is still followed by a release, the same pairing the reader uses when it does
    // get a record.
    const auto claim = exchange.claim();
    EXPECT_EQ (claim.value, nullptr);
    EXPECT_EQ (claim.index, ThreeSlotExchange<Record>::noSlot);
    // Zero stands for no publication, as numbering starts at 1; the third record published in the
    // next test carries 3.
    EXPECT_EQ (claim.publication, 0u);
    exchange.release();

    EXPECT_EQ (exchange.getPublishedIndex(), ThreeSlotExchange<Record>::noSlot);
    EXPECT_EQ (exchange.getClaimedIndex(), ThreeSlotExchange<Record>::noSlot);
}

TEST (ThreeSlotExchange, ReaderGetsTheNewestPublication)
{
    ThreeSlotExchange<Record> exchange;
    publishValue (exchange, 1);
    publishValue (exchange, 2);
    const auto newest = publishValue (exchange, 3);

    const auto claim = exchange.claim();
    ASSERT_NE (claim.value, nullptr);
    EXPECT_EQ (claim.value->value, 3);
    EXPECT_EQ (claim.index, newest);
    EXPECT_EQ (claim.publication, 3u);
    EXPECT_EQ (exchange.getClaimedIndex(), newest);

    // Releasing gives up the claim but not the publication, so the same record can be claimed
    // again.
    exchange.release();
    EXPECT_EQ (exchange.getClaimedIndex(), ThreeSlotExchange<Record>::noSlot);
    EXPECT_EQ (exchange.getPublishedIndex(), newest);
}

TEST (ThreeSlotExchange, WriterNeverPicksThePublishedOrTheClaimedSlot)
{
    ThreeSlotExchange<Record> exchange;
    publishValue (exchange, 100);

    const auto claim = exchange.claim();
    ASSERT_NE (claim.value, nullptr);

    // Many publications while the reader holds its slot: its record must not change.
    for (int i = 0; i < 10; ++i)
    {
        // Read before beginWrite so the chosen slot is compared with what was published at that
        // moment. In the first pass the claimed slot is also the published one and two slots are
        // free; from the second pass on they differ, which leaves exactly one slot to write.
        const auto published = exchange.getPublishedIndex();
        const auto index = exchange.beginWrite();
        EXPECT_NE (index, claim.index);
        EXPECT_NE (index, published);
        exchange.slot (index).value = i;
        exchange.publish (index);
    }

    EXPECT_EQ (claim.value->value, 100);
    exchange.release();

    const auto next = exchange.claim();
    ASSERT_NE (next.value, nullptr);
    EXPECT_EQ (next.value->value, 9);
    exchange.release();
}

TEST (ThreeSlotExchange, PublicationCountTellsANewRecordInAReusedSlot)
{
    ThreeSlotExchange<Record> exchange;
    publishValue (exchange, 1);

    // Only the index and publication number are used after the release; the record itself may be
    // overwritten from then on.
    const auto first = exchange.claim();
    exchange.release();

    // Two publications between blocks bring the same slot index back with new contents.
    publishValue (exchange, 2);
    publishValue (exchange, 3);

    const auto second = exchange.claim();
    ASSERT_NE (second.value, nullptr);
    // This relies on beginWrite going back to the first slot for value 3. The third slot is free
    // as well, so avoiding the published and claimed slots would not force that choice alone.
    EXPECT_EQ (second.index, first.index);
    EXPECT_NE (second.publication, first.publication);
    EXPECT_EQ (second.value->value, 3);
    exchange.release();
}

TEST (ThreeSlotExchange, WithdrawLeavesAClaimedRecordAlone)
{
    ThreeSlotExchange<Record> exchange;
    publishValue (exchange, 7);

    const auto claim = exchange.claim();
    // Takes back the publication while the reader still holds it: later claims find nothing, but
    // the slot stays off limits to the writer until it is released.
    exchange.withdraw();

    EXPECT_EQ (exchange.getPublishedIndex(), ThreeSlotExchange<Record>::noSlot);
    EXPECT_EQ (exchange.getClaimedIndex(), claim.index);
    // Only asks which slot would be written; without a publish nothing becomes visible, as the
    // empty claim below confirms.
    EXPECT_NE (exchange.beginWrite(), claim.index);
    exchange.release();

    EXPECT_EQ (exchange.claim().value, nullptr);
    exchange.release();

    publishValue (exchange, 8);
    const auto again = exchange.claim();
    ASSERT_NE (again.value, nullptr);
    EXPECT_EQ (again.value->value, 8);
    exchange.release();
}

TEST (ThreeSlotExchange, ResetForgetsPublishedAndClaimedSlots)
{
    ThreeSlotExchange<Record> exchange;
    publishValue (exchange, 5);
    // Left without a release on purpose, so that reset has both a published and a claimed slot to
    // clear.
    exchange.claim();

    exchange.reset();

    EXPECT_EQ (exchange.getPublishedIndex(), ThreeSlotExchange<Record>::noSlot);
    EXPECT_EQ (exchange.getClaimedIndex(), ThreeSlotExchange<Record>::noSlot);
    EXPECT_EQ (exchange.claim().value, nullptr);
    exchange.release();
}

TEST (ThreeSlotExchange, ClaimAndReleaseDoNotAllocate)
{
    ThreeSlotExchange<Record> exchange;
    publishValue (exchange, 1);

    // Starts after the publication, so only the reader's calls are held to the no-allocation rule.
    qo::test::ScopedRealtimeThread rendering;

    for (int i = 0; i < 4; ++i)
    {
        const auto claim = exchange.claim();
        EXPECT_NE (claim.value, nullptr);
        exchange.release();
    }
}

namespace
{
// Every value of a record is its publication number, so a record that the
// writer touched while the reader held it shows up as mixed values. The
// reader also raises a flag while it holds the slot, which the writer checks
// before and after it fills a slot.
struct StressRecord
{
    // Many separate values, so filling a record takes many stores and a reader let in halfway
    // would find two different numbers.
    static constexpr int valueCount = 32;

    // Atomic because both threads touch it even if the exchange fails. The values are plain on
    // purpose: only the exchange keeps the two sides apart.
    std::atomic<int> readerInside{0};
    std::uint64_t values[valueCount]{};
};
} // namespace

TEST (ThreeSlotExchange, ReaderNeverSeesATornRecordUnderConcurrentPublication)
{
    constexpr std::uint64_t publications = 200000;

    ThreeSlotExchange<StressRecord> exchange;
    std::atomic<bool> writerDone{false};
    std::atomic<std::uint64_t> slotsWrittenWhileClaimed{0};

    std::uint64_t tornReads = 0;
    std::uint64_t backwardReads = 0;
    std::uint64_t claims = 0;

    std::thread reader (
        [&]
        {
            qo::test::ScopedRealtimeThread rendering;
            std::uint64_t lastPublication = 0;

            // Runs on until there have been 1000 claims even if the writer finishes first, so a
            // reader thread that starts late still does real work. It cannot hang, because the
            // last publication stays claimable.
            while (! writerDone.load (std::memory_order_acquire) || claims < 1000)
            {
                const auto claim = exchange.claim();

                if (claim.value != nullptr)
                {
                    // A claim gives read-only access; the cast is there solely to raise the flag
                    // that lives inside the slot.
                    auto& record = const_cast<StressRecord&> (*claim.value);
                    record.readerInside.store (1, std::memory_order_seq_cst);

                    for (const auto v : record.values)
                        if (v != claim.publication)
                            ++tornReads;

                    // An equal number is fine, since the reader may claim the same publication
                    // twice; only a smaller one means it went back in time.
                    if (claim.publication < lastPublication)
                        ++backwardReads;

                    lastPublication = claim.publication;
                    ++claims;
                    // Lowered before the release. Afterwards the writer may take the slot at once
                    // and would count a flag still raised as a clash.
                    record.readerInside.store (0, std::memory_order_seq_cst);
                }

                exchange.release();
            }
        });

    // Counting from 1 with one publish per pass keeps n equal to the publication number that the
    // reader compares against.
    for (std::uint64_t n = 1; n <= publications; ++n)
    {
        const auto index = exchange.beginWrite();
        auto& record = exchange.slot (index);

        if (record.readerInside.load (std::memory_order_seq_cst) != 0)
            slotsWrittenWhileClaimed.fetch_add (1);

        for (auto& v : record.values)
            v = n;

        // The second look catches a reader that came in while the values were being written.
        if (record.readerInside.load (std::memory_order_seq_cst) != 0)
            slotsWrittenWhileClaimed.fetch_add (1);

        exchange.publish (index);
    }

    // Pairs with the reader's acquire load. The join after it is what makes the reader's plain
    // counters readable here.
    writerDone.store (true, std::memory_order_release);
    reader.join();

    EXPECT_EQ (tornReads, 0u);
    EXPECT_EQ (backwardReads, 0u);
    EXPECT_EQ (slotsWrittenWhileClaimed.load(), 0u);
    EXPECT_GE (claims, 1000u);
    EXPECT_EQ (exchange.getPublicationCount(), publications);
}
