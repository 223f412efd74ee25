#include "runtime/render/OfflineBlockPump.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qo::test::offline_pump
{

/** A device callback that writes a staircase: frame n of the run holds n on the left and -n on
    the right, so a block copied to the wrong place shows. It notes the size of every block in a
    table made before the render (noting allocates nothing). */
class StaircaseCallback final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int inputCount, float* const* outputs,
                                           int outputCount, int samples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        inputsWereNull = inputsWereNull && inputs == nullptr && inputCount == 0;
        hostTimeWasNull = hostTimeWasNull && context.hostTimeNs == nullptr;
        outputCounts = outputCount;

        if (blockCount < (int)blockSizes.size())
            blockSizes[(std::size_t)blockCount] = samples;

        ++blockCount;

        for (int i = 0; i < samples; ++i)
        {
            outputs[0][i] = (float)(next + i);
            outputs[1][i] = -(float)(next + i);
        }

        next += samples;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::vector<int> sizes() const
    {
        return {blockSizes.begin(), blockSizes.begin() + std::min (blockCount, (int)blockSizes.size())};
    }

    std::array<int, 64> blockSizes{};
    int blockCount = 0;
    int next = 0;
    int outputCounts = 0;
    bool inputsWereNull = true;
    bool hostTimeWasNull = true;
};

} // namespace qo::test::offline_pump

using qo::test::offline_pump::StaircaseCallback;

TEST (OfflineBlockPump, PullsBlocksOf512AndAShorterLastOneBackToBackWithoutAllocating)
{
    struct Case
    {
        int wanted;
        std::vector<int> blocks;
    };

    const Case cases[] = {
        {1300, {512, 512, 276}}, {100, {100}}, {1024, {512, 512}}, {513, {512, 1}}, {0, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wanted);
        StaircaseCallback callback;
        qo::runtime::OfflineBlockPump pump (callback);
        juce::AudioBuffer<float> rendered (2, std::max (c.wanted, 1));
        rendered.clear();
        int frames = 0;

        {
            const qo::test::ScopedRealtimeThread rendering;
            frames = pump.renderInto (rendered, 0, c.wanted);
        }

        EXPECT_EQ (frames, c.wanted);
        EXPECT_EQ (callback.sizes(), c.blocks);
        EXPECT_TRUE (callback.inputsWereNull);
        EXPECT_TRUE (callback.hostTimeWasNull);

        for (int i = 0; i < c.wanted; ++i)
        {
            ASSERT_EQ (rendered.getSample (0, i), (float)i) << "frame " << i;
            ASSERT_EQ (rendered.getSample (1, i), -(float)i) << "frame " << i;
        }
    }
}

TEST (OfflineBlockPump, RendersIntoThePlaceAskedAndStopsBeforeTheBlockAfterTheFlag)
{
    StaircaseCallback callback;
    qo::runtime::OfflineBlockPump pump (callback);
    juce::AudioBuffer<float> rendered (2, 2000);
    rendered.clear();

    // From frame 700 on; what would pass the end is rendered but not kept.
    EXPECT_EQ (pump.renderInto (rendered, 700, 1500), 1500);
    EXPECT_EQ (rendered.getSample (0, 699), 0.0f);
    EXPECT_EQ (rendered.getSample (0, 700), 0.0f);
    EXPECT_EQ (rendered.getSample (0, 701), 1.0f);
    EXPECT_EQ (rendered.getSample (0, 1999), 1299.0f);

    std::atomic<bool> stop{true};
    StaircaseCallback stopped;
    qo::runtime::OfflineBlockPump stoppedPump (stopped);
    EXPECT_EQ (stoppedPump.renderInto (rendered, 0, 1300, &stop), 0);
    EXPECT_EQ (stopped.blockCount, 0);

    // The peak of one block is the largest magnitude over both channels.
    StaircaseCallback single;
    qo::runtime::OfflineBlockPump singlePump (single);
    EXPECT_EQ (singlePump.renderBlock (100), 99.0f);
    EXPECT_EQ (single.outputCounts, 2);
}
