/*
 * Exercises a bounded queue that many threads may post to while one thread takes. The first test
 * runs on a single thread and fills and drains a capacity of 4, so order, refusal when full and
 * refusal when empty can be checked exactly. The second lets four threads race for 64 cells and
 * judges the result by each thread's own sequence numbers.
 */
#include "audio/engine/MultiProducerQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using qo::audio::MultiProducerQueue;

namespace
{
struct Record
{
    int producer = 0;
    int sequence = 0;
};
} // namespace

TEST (MultiProducerQueue, RecordsComeOutInOrderAndAFullQueueRefusesRoundAfterRound)
{
    MultiProducerQueue<Record, 4> queue;
    Record taken;

    // Several rounds through the same cells: a taken record frees its cell for the next one.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE (queue.post ({round, i}));

        EXPECT_FALSE (queue.post ({round, 4})) << "full";

        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE (queue.take (taken));
            EXPECT_EQ (taken.producer, round);
            EXPECT_EQ (taken.sequence, i);
        }

        EXPECT_FALSE (queue.take (taken)) << "empty";
    }
}

TEST (MultiProducerQueue, EveryRecordOfSeveralPostingThreadsArrivesOnceAndInEachThreadsOrder)
{
    constexpr int producers = 4;
    constexpr int perProducer = 20000;
    MultiProducerQueue<Record, 64> queue;

    std::vector<std::thread> threads;

    for (int producer = 0; producer < producers; ++producer)
        threads.emplace_back (
            [&queue, producer]
            {
                // 80000 records pass through 64 cells, so a refused post is normal here. Retrying
                // the same i keeps the thread's sequence free of gaps.
                for (int i = 0; i < perProducer; ++i)
                    while (! queue.post ({producer, i}))
                        std::this_thread::yield();
            });

    std::array<int, producers> next{};
    auto outOfOrder = 0;

    for (int received = 0; received < producers * perProducer;)
    {
        Record record;

        if (! queue.take (record))
        {
            std::this_thread::yield();
            continue;
        }

        // next holds the sequence number due from each producer. After 0 and 1, a 3 arriving in
        // place of 2 counts as out of order, and so would a second 1.
        if (record.sequence != next[(std::size_t)record.producer]++)
            ++outOfOrder;

        ++received;
    }

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (next, (std::array<int, producers>{perProducer, perProducer, perProducer, perProducer}));

    Record left;
    EXPECT_FALSE (queue.take (left));
}
