/*
 * Checks the live effect rack through the engine's setters and its state snapshot, then through
 * rendered blocks. The fixture supplies a prepared engine and output buffers. The snapshot is a
 * copy taken at the call, so a test must fetch it again after a change.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "tests/audio/support/PreparedEngineTest.h"

#include <gtest/gtest.h>

namespace qo::audio
{
namespace
{
    using PadAuditionEngineLiveEffectsTest = test::PreparedEngineTest;

    TEST_F (PadAuditionEngineLiveEffectsTest, AFreshEngineReportsEverySlotOffWithParametersAtZero)
    {
        const auto state = engine->getLiveEffectRackState();

        for (const auto& slot : state.slots)
        {
            EXPECT_EQ (slot.type, live::LiveEffectType::none);
            EXPECT_EQ (slot.parameterA, 0.0f);
            EXPECT_EQ (slot.parameterB, 0.0f);
            EXPECT_FALSE (slot.enabled);
        }

        EXPECT_EQ (state.mix, 1.0f);
    }

    TEST_F (PadAuditionEngineLiveEffectsTest, SettersClampAndResetKeepsKindsAndMix)
    {
        engine->setLiveEffectSlotType (3, live::LiveEffectType::dubDelay);
        // 99 is not a kind the rack accepts, so slot 4 must still read none.
        engine->setLiveEffectSlotType (4, static_cast<live::LiveEffectType> (99));
        engine->setLiveEffectSlotType (8, live::LiveEffectType::filter);
        // Out-of-range values land on the nearest end of 0 to 1: 1.7 reads back as 1 and -0.2 as
        // 0.
        engine->setLiveEffectSlotParameters (3, 1.7f, -0.2f);
        engine->setLiveEffectSlotEnabled (3, true);
        engine->setLiveEffectMix (2.0f);

        auto state = engine->getLiveEffectRackState();
        EXPECT_EQ (state.slots[3].type, live::LiveEffectType::dubDelay);
        EXPECT_EQ (state.slots[4].type, live::LiveEffectType::none);
        EXPECT_EQ (state.slots[3].parameterA, 1.0f);
        EXPECT_EQ (state.slots[3].parameterB, 0.0f);
        EXPECT_TRUE (state.slots[3].enabled);
        EXPECT_EQ (state.mix, 1.0f);

        // Moves the mix off its initial 1.0 first; otherwise a reset that restored the mix would
        // look the same as one that kept it.
        engine->setLiveEffectMix (0.25f);
        engine->resetLiveEffects();
        state = engine->getLiveEffectRackState();
        EXPECT_EQ (state.slots[3].type, live::LiveEffectType::dubDelay);
        // Reset puts parameters at the middle, 0.5, and not at the 0 a fresh engine reports.
        EXPECT_EQ (state.slots[3].parameterA, 0.5f);
        EXPECT_EQ (state.slots[3].parameterB, 0.5f);
        EXPECT_FALSE (state.slots[3].enabled);
        EXPECT_EQ (state.mix, 0.25f);
    }

    TEST_F (PadAuditionEngineLiveEffectsTest, AnEnabledSlotRunsOnTheRenderingThreadWithoutAllocating)
    {
        renderBlock();
        EXPECT_EQ (outputs.peak(), 0.0f);

        // While a slot is on the engine is never idle: the rack runs every block,
        // on a thread where any allocation fails the test.
        engine->setLiveEffectSlotType (0, live::LiveEffectType::ringMod);
        engine->setLiveEffectSlotEnabled (0, true);

        for (int n = 0; n < 20; ++n)
            renderBlock();

        EXPECT_EQ (outputs.peak(), 0.0f);

        engine->setLiveEffectSlotEnabled (0, false);

        // Keeps rendering after the switch-off, so the way back to a disabled slot is also checked
        // for allocations and stray output.
        for (int n = 0; n < 40; ++n)
            renderBlock();

        EXPECT_EQ (outputs.peak(), 0.0f);
    }
} // namespace
} // namespace qo::audio
