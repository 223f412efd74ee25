/*
 * Checks that a device's frame number is turned into the moment it is heard, using the blocks
 * noted so far. Each test notes blocks on one DeviceFrameTimes in playing order, then hands
 * expectLookups a table of frames with the answer due for each. The order of the notes matters: a
 * block numbered before the last one, or a call to forget(), drops the blocks noted until then.
 */
#include "audio/engine/DeviceFrameTimes.h"

#include <gtest/gtest.h>

#include <optional>

namespace qo::audio
{
namespace deviceframetimestest
{
    using Heard = DeviceFrameMoment::Heard;

    struct Lookup
    {
        const char* what;
        std::uint32_t frame;
        Heard heard;
        double seconds;
    };

    void expectLookups (const DeviceFrameTimes& times, std::initializer_list<Lookup> lookups)
    {
        for (const auto& lookup : lookups)
        {
            const auto moment = times.momentOf (lookup.frame);
            EXPECT_EQ (moment.heard, lookup.heard) << lookup.what;

            // A row that is not Heard::at has 0.0 in seconds just to fill the field; the value is
            // not compared.
            if (lookup.heard == Heard::at)
            {
                EXPECT_NEAR (moment.seconds, lookup.seconds, 1.0e-12) << lookup.what;
            }
        }
    }
} // namespace deviceframetimestest

using namespace deviceframetimestest;

TEST (DeviceFrameTimesTest, FramesAreHeardByTheirBlocksAcrossTheClocksWrapAndSkippedPeriods)
{
    // Blocks of 100 frames: the first two across the 32-bit clock's wrap, the third after 50
    // frames the device skipped, heard at its own pace.
    DeviceFrameTimes times;
    // 0xffffffce is 50 frames short of the wrap, so frame 0xffffffff is 49 frames in, 10.0 + 49 x
    // 0.001 = 10.049, and frame 0 follows at 10.05.
    times.note (0xffffffceu, 100, 10.0, 0.001);
    times.note (50u, 100, 10.1, 0.001);
    // The second block ends with frame 149, so 150 to 199 were skipped and give this block's 10.3.
    // Frame 260 is 60 x 0.0005 = 0.03 s in.
    times.note (200u, 100, 10.3, 0.0005);

    expectLookups (times, {
                              {"the first frame kept", 0xffffffceu, Heard::at, 10.0},
                              {"the frame before the wrap", 0xffffffffu, Heard::at, 10.049},
                              {"the frame after it", 0u, Heard::at, 10.05},
                              {"inside the second block", 120u, Heard::at, 10.17},
                              {"a skipped frame: the next block's first moment", 170u, Heard::at, 10.3},
                              {"inside the third block, at its pace", 260u, Heard::at, 10.33},
                              {"the next block's frame: about to be played", 300u, Heard::notYet, 0.0},
                              {"far ahead: not this device's", 300u + 100000u, Heard::unknown, 0.0},
                              {"before the blocks kept", 0xffffffcdu, Heard::unknown, 0.0},
                          });
}

TEST (DeviceFrameTimesTest, AClockThatMovesBackOrAnUntoldBlockForgetsTheBlocksBefore)
{
    // A server restarted numbers its frames from 0 again: the old frames are another clock's.
    DeviceFrameTimes times;
    times.note (1000000u, 100, 10.0, 0.001);
    times.note (1000100u, 100, 10.1, 0.001);
    times.note (0u, 100, 20.0, 0.001);

    expectLookups (times, {
                              {"the new clock's frame", 10u, Heard::at, 20.01},
                              {"a frame of the old clock", 1000050u, Heard::unknown, 0.0},
                          });

    // A block of a device that does not tell its frames.
    times.forget();
    expectLookups (times, {{"after a block without a frame", 10u, Heard::unknown, 0.0}});

    // Frame 10 was in the block of 0 to 99, which this one continues without a gap, yet it must
    // stay unknown: forget() dropped it.
    times.note (100u, 100, 20.1, 0.001);
    expectLookups (times, {
                              {"the clock told again", 150u, Heard::at, 20.15},
                              {"nothing from before the block without a frame", 10u, Heard::unknown, 0.0},
                          });
}

} // namespace qo::audio
