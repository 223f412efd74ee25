/*
 * Checks the debug assertions that tie an object to its owner thread and a piece of work to
 * rendering or non-rendering threads. Small helpers carry one assertion each, and the tests call
 * them from the test thread or from a short-lived second thread. A broken contract is expected to
 * show up as a non-fatal GoogleTest failure.
 */
#include "domain/ThreadContract.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

using namespace qo::domain;

namespace
{
struct OwnedThing
{
    OwnerThread ownerThread;

    void touch() const { QO_ASSERT_OWNER_THREAD (ownerThread); }
};

void renderSomething()
{
    QO_ASSERT_RENDERING_THREAD();
}

void doBlockingWork()
{
    QO_ASSERT_NOT_RENDERING_THREAD();
}

// Joins before returning, so lambdas may capture the caller's locals by reference, and a failure
// raised on the other thread falls inside the expectation around the call.
template <typename Function> void onAnotherThread (Function&& function)
{
    std::thread other (std::forward<Function> (function));
    other.join();
}
} // namespace

class ThreadContractTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the checks the expected failures would not be raised, and the tests that wait
        // for them would fail.
        if (! QO_THREAD_CONTRACTS)
            GTEST_SKIP() << "thread contracts are checked in debug builds only";
    }
};

TEST_F (ThreadContractTest, OwnerIsTheThreadThatBuiltTheObject)
{
    const OwnedThing thing;
    thing.touch();

    // The failure arises on the second thread, so the variant that collects from all threads is
    // needed.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (onAnotherThread ([&] { thing.touch(); }), "the owner's thread");
}

TEST_F (ThreadContractTest, ObjectBuiltOnAJobThreadIsOwnedByTheJob)
{
    // An offline engine is built and used on its job thread; the job passes.
    onAnotherThread (
        []
        {
            const OwnedThing thing;
            thing.touch();
        });
}

TEST_F (ThreadContractTest, CopyBelongsToTheCopyingThreadAndAssignmentKeepsTheOwner)
{
    const OwnedThing mine;
    OwnedThing copiedElsewhere;
    onAnotherThread (
        [&]
        {
            OwnedThing copy (mine);
            copy.touch();
            // Only the content may move here: the target was built on the test thread, which must
            // still pass the check below.
            copiedElsewhere = copy;
        });

    copiedElsewhere.touch();
}

TEST_F (ThreadContractTest, AdoptingHandsTheObjectToTheCallingThread)
{
    OwnedThing handedOver;
    onAnotherThread (
        [&]
        {
            handedOver.ownerThread.adoptCurrentThread();
            handedOver.touch();
        });

    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (handedOver.touch(), "the owner's thread");
}

TEST_F (ThreadContractTest, RenderingMarkIsPerThreadAndScopesNest)
{
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (renderSomething(), "a rendering thread");
    doBlockingWork();

    {
        const ScopedRenderingThread outer;
        renderSomething();
        EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (doBlockingWork(), "a thread that does not render");
        EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (onAnotherThread (renderSomething), "a rendering thread");

        {
            const ScopedRenderingThread inner;
            renderSomething();
        }

        // The end of the inner scope must not clear the mark while the outer scope is still open.
        EXPECT_TRUE (isRenderingThread());
    }

    EXPECT_FALSE (isRenderingThread());
}
