/*
 * Checks a bounded queue that carries commands from posting threads to the rendering side in the
 * order they were accepted. The tests post TestCommand records numbered by serial, drain them with
 * a callback that notes what it saw, and compare the serials. A drain may be given a predicate,
 * here workerMayApply, and ends at the first command it turns down, leaving that one and those
 * behind it queued. The last test runs four posters against one draining thread; in the others,
 * posting and draining share the test's thread.
 */
#include "audio/engine/EngineCommandQueue.h"
#include "audio/engine/EngineCommandKind.h"
#include "tests/audio/support/RenderingSideTest.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace qo::audio;

namespace
{
// Owns text like the engine's command record does, so the tests show that
// posting copies it and draining reads it in place.
struct TestCommand
{
    EngineCommandKind kind = EngineCommandKind::none;
    int origin = liveTriggerOrigin;
    int poster = 0;
    std::uint64_t serial = 0;
    std::string text;
};

TestCommand command (EngineCommandKind kind, std::uint64_t serial, int origin = liveTriggerOrigin)
{
    TestCommand c;
    c.kind = kind;
    c.origin = origin;
    c.serial = serial;
    c.text = "a text long enough to live on the heap, not inside the string";
    return c;
}

bool workerMayApply (const TestCommand& c)
{
    return ! commandRequiresDeviceThread (c.kind, c.origin);
}

using Queue = EngineCommandQueue<TestCommand>;

/** Drains as the rendering side does, on the test's own thread. */
template <typename... Arguments> std::size_t drainAsRenderer (Queue& queue, Arguments&&... arguments)
{
    // Marks this thread as the rendering side for the length of the drain alone, so the posts
    // before and after it run outside that role.
    const qo::domain::ScopedRenderingThread rendering;
    return queue.drain (std::forward<Arguments> (arguments)...);
}
} // namespace

TEST (EngineCommandQueue, Accepts1024CommandsAndRefusesThe1025th)
{
    auto queue = std::make_unique<Queue>();
    ASSERT_EQ (Queue::capacity, 1024u);

    for (std::uint64_t i = 0; i < 1024; ++i)
        ASSERT_TRUE (queue->post (command (EngineCommandKind::stopPlayback, i))) << i;

    EXPECT_EQ (queue->size(), 1024u);
    EXPECT_EQ (queue->getOverflowCount(), 0u);

    auto ranWhenAccepted = false;
    // A full queue refuses the post, counts it and does not run the callback, so a caller may tie
    // work to acceptance alone.
    EXPECT_FALSE (queue->post (command (EngineCommandKind::stopPlayback, 1024), [&] { ranWhenAccepted = true; }));
    EXPECT_FALSE (ranWhenAccepted);
    EXPECT_EQ (queue->getOverflowCount(), 1u);
    EXPECT_EQ (queue->size(), 1024u);

    // The refused command left nothing behind: draining gives exactly the first 1024.
    std::vector<std::uint64_t> applied;
    drainAsRenderer (*queue, [&] (const TestCommand& c) { applied.push_back (c.serial); });
    ASSERT_EQ (applied.size(), 1024u);
    EXPECT_EQ (applied.front(), 0u);
    EXPECT_EQ (applied.back(), 1023u);

    // The drain made room, so this post is taken and its callback has run by the time post()
    // returns. The overflow count stays at 1 until it is reset; neither a drain nor an accepted
    // post lowers it.
    EXPECT_TRUE (queue->post (command (EngineCommandKind::stopPlayback, 2000), [&] { ranWhenAccepted = true; }));
    EXPECT_TRUE (ranWhenAccepted);
    EXPECT_EQ (queue->getOverflowCount(), 1u);

    queue->resetOverflowCount();
    EXPECT_EQ (queue->getOverflowCount(), 0u);
}

TEST (EngineCommandQueue, WorkerDrainStopsAtTheFirstCommandForTheDeviceThread)
{
    auto queue = std::make_unique<Queue>();
    queue->post (command (EngineCommandKind::stopPlayback, 1));
    // Serials 2 and 3 are the same kind and differ in origin: the worker may apply the scheduled
    // one but not the live one. It could apply serial 4 too, but that has to wait behind 3 to keep
    // the order.
    queue->post (command (EngineCommandKind::padNoteOn, 2, scheduledTriggerOrigin));
    queue->post (command (EngineCommandKind::padNoteOn, 3, liveTriggerOrigin));
    queue->post (command (EngineCommandKind::stopPlayback, 4));

    std::vector<std::uint64_t> applied;
    const auto apply = [&] (const TestCommand& c) { applied.push_back (c.serial); };

    EXPECT_EQ (drainAsRenderer (*queue, apply, workerMayApply), 2u);
    EXPECT_EQ (applied, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ (queue->size(), 2u);

    // The worker keeps stopping there; the device thread takes the rest in order.
    EXPECT_EQ (drainAsRenderer (*queue, apply, workerMayApply), 0u);
    EXPECT_EQ (drainAsRenderer (*queue, apply), 2u);
    EXPECT_EQ (applied, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ (queue->size(), 0u);
}

TEST (EngineCommandQueue, CommandsPostedDuringADrainWaitForTheNextOne)
{
    auto queue = std::make_unique<Queue>();
    queue->post (command (EngineCommandKind::stopPlayback, 1));

    std::vector<std::uint64_t> applied;
    drainAsRenderer (*queue,
                     [&] (const TestCommand& c)
                     {
                         // Each applied command posts its successor, so a drain that took new
                         // arrivals would go on without end. This one takes serial 1 and leaves
                         // serial 2 queued.
                         applied.push_back (c.serial);
                         qo::test::onMessageSide (
                             [&] { queue->post (command (EngineCommandKind::stopPlayback, c.serial + 1)); });
                     });

    EXPECT_EQ (applied, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ (queue->size(), 1u);
}

TEST (EngineCommandQueue, DiscardedCommandsAreNeverApplied)
{
    auto queue = std::make_unique<Queue>();

    for (std::uint64_t i = 0; i < 10; ++i)
        queue->post (command (EngineCommandKind::releaseAll, i));

    queue->discardAll();
    EXPECT_EQ (queue->size(), 0u);

    // A discard must leave the queue usable: the next post comes out alone, with none of 0 to 9
    // ahead of it.
    queue->post (command (EngineCommandKind::releaseAll, 99));
    std::vector<std::uint64_t> applied;
    drainAsRenderer (*queue, [&] (const TestCommand& c) { applied.push_back (c.serial); });
    EXPECT_EQ (applied, (std::vector<std::uint64_t>{99}));
}

TEST (EngineCommandQueue, DrainingReadsCommandsInPlaceWithoutAllocating)
{
    auto queue = std::make_unique<Queue>();

    for (std::uint64_t i = 0; i < 16; ++i)
        queue->post (command (EngineCommandKind::setPadLevel, i));

    std::size_t textBytes = 0;
    {
        // The posts stay outside this scope because copying their text allocates. setPadLevel
        // needs the device thread, so the first drain applies nothing and the second takes all 16;
        // discardAll() then meets an empty queue.
        qo::test::ScopedRealtimeThread rendering;
        queue->drain ([&] (const TestCommand& c) { textBytes += c.text.size(); }, workerMayApply);
        queue->drain ([&] (const TestCommand& c) { textBytes += c.text.size(); });
        queue->discardAll();
    }

    EXPECT_GT (textBytes, 0u);
    EXPECT_EQ (queue->size(), 0u);
}

TEST (EngineCommandQueue, DeviceThreadKinds)
{
    struct KindCase
    {
        EngineCommandKind kind;
        int origin;
        bool requiresDeviceThread;
    };

    // padNoteOn changes its answer with the origin, while instrumentNoteOn needs the device thread
    // even when scheduled. Origin 7 counts like a live one, and the number 200 cast to a kind
    // gives false.
    const KindCase cases[] = {
        {EngineCommandKind::none, liveTriggerOrigin, false},
        {EngineCommandKind::padNoteOn, liveTriggerOrigin, true},
        {EngineCommandKind::padNoteOn, scheduledTriggerOrigin, false},
        {EngineCommandKind::padNoteOn, 7, true},
        {EngineCommandKind::instrumentNoteOn, scheduledTriggerOrigin, true},
        {EngineCommandKind::instrumentNoteOff, liveTriggerOrigin, true},
        {EngineCommandKind::instrumentAllNotesOff, liveTriggerOrigin, true},
        {EngineCommandKind::stopPad, liveTriggerOrigin, true},
        {EngineCommandKind::padNoteOff, liveTriggerOrigin, true},
        {EngineCommandKind::updateVoiceLoop, liveTriggerOrigin, true},
        {EngineCommandKind::updateVoiceCharacter, liveTriggerOrigin, true},
        {EngineCommandKind::setPadLevel, liveTriggerOrigin, true},
        {EngineCommandKind::releaseAll, liveTriggerOrigin, true},
        {EngineCommandKind::stopPlayback, liveTriggerOrigin, false},
        {EngineCommandKind::resetVoices, liveTriggerOrigin, true},
        {static_cast<EngineCommandKind> (200), liveTriggerOrigin, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (commandRequiresDeviceThread (c.kind, c.origin), c.requiresDeviceThread)
            << "kind " << static_cast<int> (c.kind) << " origin " << c.origin;
}

TEST (EngineCommandQueue, ConcurrentPostersArriveOnceEachAndInOrder)
{
    constexpr int posterCount = 4;
    constexpr std::uint64_t commandsPerPoster = 20000;

    auto queue = std::make_unique<Queue>();
    std::atomic<int> postersDone{0};
    // This and the two counters below need no lock: the renderer alone touches them until join(),
    // and the test reads them after it.
    std::vector<std::uint64_t> nextExpected (posterCount, 0);
    std::uint64_t outOfOrder = 0;
    std::uint64_t received = 0;

    std::thread renderer (
        [&]
        {
            qo::test::ScopedRealtimeThread rendering;
            const auto apply = [&] (const TestCommand& c)
            {
                auto& expected = nextExpected[static_cast<std::size_t> (c.poster)];

                if (c.serial != expected)
                    ++outOfOrder;

                // Starts again from what arrived, so one gap counts once and not for each command
                // after it.
                expected = c.serial + 1;
                ++received;
            };

            for (;;)
            {
                // Loaded before the size check: once it reads true every post has finished, so an
                // empty queue is final. Loaded after it, a command posted in between could be left
                // behind.
                const auto allPosted = postersDone.load (std::memory_order_acquire) == posterCount;

                // Alternate like the worker and the device thread do.
                queue->drain (apply, workerMayApply);
                queue->drain (apply);

                if (allPosted && queue->size() == 0)
                    break;

                std::this_thread::yield();
            }
        });

    std::vector<std::thread> posters;

    for (int p = 0; p < posterCount; ++p)
    {
        posters.emplace_back (
            [&, p]
            {
                for (std::uint64_t i = 0; i < commandsPerPoster; ++i)
                {
                    // Multiples of 6 become live padNoteOn commands, the ones workerMayApply turns
                    // down; serial 3 is a scheduled one and passes. The worker's drain therefore
                    // has places to stop at, where the plain drain goes on.
                    auto c = command (i % 3 == 0 ? EngineCommandKind::padNoteOn : EngineCommandKind::stopPlayback, i,
                                      i % 2 == 0 ? liveTriggerOrigin : scheduledTriggerOrigin);
                    c.poster = p;

                    // 80000 commands go through 1024 places, so a post may be refused. The same
                    // command is tried again before the next is built, which keeps each poster's
                    // serials in order.
                    while (! queue->post (c))
                        std::this_thread::yield();
                }

                postersDone.fetch_add (1, std::memory_order_release);
            });
    }

    for (auto& t : posters)
        t.join();

    renderer.join();

    EXPECT_EQ (outOfOrder, 0u);
    EXPECT_EQ (received, posterCount * commandsPerPoster);

    for (const auto n : nextExpected)
        EXPECT_EQ (n, commandsPerPoster);
}
