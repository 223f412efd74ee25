#include "audio/voices/PadPlaybackStatus.h"
#include "audio/voices/PadPlaybackStatusBoard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace qo::audio
{
namespace
{
    PadPlaybackStatus moving (double position, double rate)
    {
        PadPlaybackStatus status;
        status.active = true;
        status.positionNormalized = position;
        status.positionRatePerSecond = rate;
        status.timestampSeconds = 10.0;
        status.extrapolationWindowSeconds = 0.08;
        return status;
    }
} // namespace

TEST (PadPlaybackStatusTest, PositionAtExtrapolatesOnlyWithinTheWindow)
{
    const auto status = moving (0.2, 0.5);
    EXPECT_DOUBLE_EQ (status.positionAt (10.0), 0.2);
    EXPECT_NEAR (status.positionAt (10.04), 0.22, 1.0e-12);
    EXPECT_NEAR (status.positionAt (11.0), 0.2 + 0.08 * 0.5, 1.0e-12);
    EXPECT_NEAR (status.positionAt (9.0), 0.2 - 0.08 * 0.5, 1.0e-12);

    auto idle = status;
    idle.active = false;
    EXPECT_DOUBLE_EQ (idle.positionAt (11.0), 0.2);

    EXPECT_DOUBLE_EQ (status.positionAt (std::numeric_limits<double>::quiet_NaN()), 0.2);
    EXPECT_DOUBLE_EQ (moving (1.0, 5.0).positionAt (10.05), 1.0);
}

TEST (PadPlaybackStatusTest, PositionAtWrapsInsideARunningLoop)
{
    auto status = moving (0.45, 2.0);
    status.looping = true;
    status.loopStartNormalized = 0.5;
    status.loopEndNormalized = 0.3;
    EXPECT_NEAR (status.positionAt (10.05), 0.35, 1.0e-12);
}

TEST (PadPlaybackStatusTest, TheBoardReplacesNonFiniteValuesAndAnswersIdleForNoPad)
{
    auto board = std::make_unique<PadPlaybackStatusBoard>();
    auto status = moving (std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN());
    status.extrapolationWindowSeconds = std::numeric_limits<double>::quiet_NaN();
    status.loopEndNormalized = std::numeric_limits<double>::infinity();
    status.note = 64;
    board->write (7, status);

    const auto read = board->read (7);
    EXPECT_TRUE (read.valid);
    EXPECT_TRUE (read.active);
    EXPECT_EQ (read.note, 64);
    EXPECT_EQ (read.positionNormalized, 0.0);
    EXPECT_EQ (read.positionRatePerSecond, 0.0);
    EXPECT_EQ (read.extrapolationWindowSeconds, 0.1);
    EXPECT_EQ (read.loopEndNormalized, 1.0);
    EXPECT_EQ (read.sequence, 2u);

    for (const int index : {-1, 128})
    {
        const auto none = board->read (index);
        EXPECT_TRUE (none.valid);
        EXPECT_FALSE (none.active);
        EXPECT_EQ (none.note, 60);
        EXPECT_EQ (none.velocity, 127);
    }
}

TEST (PadPlaybackStatusTest, AReaderNeverSeesATornRecordAsValid)
{
    auto board = std::make_unique<PadPlaybackStatusBoard>();
    std::atomic<bool> done{false};

    // Every record the writer stores has note == velocity == voice key.
    auto first = moving (0.5, 1.0);
    first.note = first.velocity = first.voiceKey = 1;
    board->write (3, first);

    std::thread writer (
        [&]
        {
            for (int n = 0; n < 200000; ++n)
            {
                auto status = moving (0.5, 1.0);
                status.note = status.velocity = status.voiceKey = n % 100;
                board->write (3, status);
            }

            done = true;
        });

    int valid = 0;

    // Reads race the writer while it writes; once it is done a read cannot
    // collide, so the loop also ends on any machine, however the threads ran.
    while (! done || valid == 0)
    {
        const auto read = board->read (3);

        if (read.valid)
        {
            ++valid;
            ASSERT_EQ (read.note, read.velocity);
            ASSERT_EQ (read.note, read.voiceKey);
            ASSERT_EQ (read.sequence % 2, 0u);
        }
    }

    writer.join();
    EXPECT_GT (valid, 0);
}

} // namespace qo::audio
