#pragma once

#include "domain/ThreadContract.h"

#include <gtest/gtest.h>

namespace qo::test
{

/** Runs `call` unmarked, as the message thread would, on a thread marked as rendering. */
template <typename Call> void onMessageSide (Call&& call)
{
    domain::setRenderingThread (false);
    call();
    domain::setRenderingThread (true);
}

/**
    A unit test of one of the rendering side's parts (the transport, the click
    voices, an insert chain), which plays both sides on its own thread. The
    whole test runs marked as rendering, as the engine's blocks do, so the
    part's rendering checks pass; the calls the message thread makes go
    through `onMessageSide`. The allocation guard fails a test only inside a
    `ScopedRealtimeThread`, which such tests keep around the calls they prove
    allocation-free.
*/
class RenderingSideTest : public ::testing::Test
{
private:
    const domain::ScopedRenderingThread rendering;
};

} // namespace qo::test
