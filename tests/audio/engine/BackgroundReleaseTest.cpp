#include "audio/engine/BackgroundRelease.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qo::test::backgroundrelease
{

/** Where the payloads handed over were freed, and a gate a payload's free may wait at. */
struct Frees
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread::id> threads;
    bool gateOpen = true;

    void freedHere()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return gateOpen; });
        threads.push_back (std::this_thread::get_id());
    }

    void open()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            gateOpen = true;
        }
        changed.notify_all();
    }
};

/** Tells `frees` when it is destroyed; a moved-from payload tells nothing. */
struct Payload
{
    explicit Payload (std::shared_ptr<Frees> toTell)
        : frees (std::move (toTell))
    {
    }

    Payload (Payload&&) noexcept = default;
    Payload& operator= (Payload&&) noexcept = default;

    ~Payload()
    {
        if (frees != nullptr)
            frees->freedHere();
    }

    std::shared_ptr<Frees> frees;
};

} // namespace qo::test::backgroundrelease

using qo::audio::BackgroundRelease;
using qo::test::backgroundrelease::Frees;
using qo::test::backgroundrelease::Payload;

TEST (BackgroundRelease, FreesWhatItIsHandedOffTheCallersThreadAndAllOfItByItsEnd)
{
    const auto frees = std::make_shared<Frees>();

    {
        BackgroundRelease release;

        for (int item = 0; item < 3; ++item)
            release.free (Payload (frees));

        std::vector<int> numbers (1000, 7);
        release.free (std::move (numbers));
    }

    ASSERT_EQ (frees->threads.size(), 3u);

    for (const auto& thread : frees->threads)
        EXPECT_NE (thread, std::this_thread::get_id());
}

TEST (BackgroundRelease, AHandOverNeverWaitsForAFreeUnderWay)
{
    const auto frees = std::make_shared<Frees>();
    frees->gateOpen = false;

    {
        BackgroundRelease release;
        release.free (Payload (frees));
        // The first free is held at the gate (or not yet begun): this hand-over returns anyway,
        // and both are still to be freed.
        release.free (Payload (frees));
        EXPECT_EQ (release.pending(), 2u);
        EXPECT_TRUE (frees->threads.empty());
        frees->open();
    }

    EXPECT_EQ (frees->threads.size(), 2u);
}

TEST (BackgroundRelease, OneNeverHandedAnythingEndsAtOnce)
{
    const BackgroundRelease release;
    EXPECT_EQ (release.pending(), 0u);
}
