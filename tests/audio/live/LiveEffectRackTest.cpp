/*
 * Exercises the whole rack through its public controls: what the setters store, when stored
 * settings reach the sounding slots, how slots fade, mix and reset, and what the output stage does
 * to the result. Setters change a working state at once, while kinds and fades move on during
 * process, which cuts a call into sub-blocks of the prepared size; that is why many tests render
 * silence between a change and a check. Several tests compare against a second rack fed a
 * hand-computed signal, so that both results pass through the same output stage and just the slot
 * or mix differs.
 */
#include "audio/live/LiveEffectRack.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace qo::audio::live;

namespace
{
constexpr LiveEffectPositionInfo stopped{120.0, 0.0, false, false};

// Returns a rack that is ready to process. Preparing it gives slot s the kind s + 1 and sets both
// parameters to 0.5, so tests that want something else set it afterwards.
std::unique_ptr<LiveEffectRack> makeRack (double sampleRate, int blockSize, int channels = 2,
                                          std::uint32_t seed = LiveEffectRack::defaultRandomSeed)
{
    auto rack = std::make_unique<LiveEffectRack> (seed);
    rack->prepare (sampleRate, blockSize, channels);
    return rack;
}

/** Runs `length` samples of the signal through the rack in calls of `callSize`, on a
    thread marked as rendering, and returns both channels' output.
*/
std::vector<std::vector<float>> liveEffectRackRender (LiveEffectRack& rack,
                                                      const std::function<float (int channel, int n)>& signal,
                                                      int length, int callSize,
                                                      LiveEffectPositionInfo position = stopped)
{
    std::vector<std::vector<float>> output (2, std::vector<float> (static_cast<std::size_t> (length)));
    juce::AudioBuffer<float> buffer (2, callSize);
    // At 120 beats per minute and 48 kHz this is 120 / 60 / 48000 = 1 / 24000 quarter note. The
    // rack must already be prepared, as its sample rate is the divisor.
    const double quarterNotesPerSample = position.bpm / 60.0 / rack.getSampleRate();

    qo::test::ScopedRealtimeThread rendering;

    for (int start = 0; start < length; start += callSize)
    {
        const int count = std::min (callSize, length - start);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < count; ++n)
                buffer.setSample (c, n, signal (c, start + n));

        // The position is worked out from the start sample rather than added up call by call, so
        // rounding does not build up. A position that is not advancing is passed on as it is.
        auto blockPosition = position;
        if (position.isAdvancing)
            blockPosition.ppqPosition += start * quarterNotesPerSample;

        rack.process (buffer, count, 2, blockPosition);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < count; ++n)
                output[static_cast<std::size_t> (c)][static_cast<std::size_t> (start + n)] = buffer.getSample (c, n);
    }

    return output;
}

// Lets time pass in the rack: fades and kind changes proceed and the output is dropped. A call
// size equal to the length gives a single process call.
void renderSilence (LiveEffectRack& rack, int length, int callSize = 256)
{
    liveEffectRackRender (
        rack, [] (int, int) { return 0.0f; }, length, callSize);
}

float liveEffectRackSine (int n, double frequency, double sampleRate, float amplitude)
{
    return amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * n / sampleRate));
}

// Leaves the slot requested, not yet sounding: the fade-in and a change of kind take place in
// later process calls.
void enableSlot (LiveEffectRack& rack, int slot, LiveEffectType type, float a, float b)
{
    rack.setSlotType (slot, type);
    rack.setSlotParameters (slot, a, b);
    rack.setSlotEnabled (slot, true);
}
} // namespace

//==============================================================================
TEST (LiveEffectRack, ConstructedWorkingSettingsAreZeroWithFullMix)
{
    // A rack that has not been prepared has no kinds and zero parameters, unlike the kinds and 0.5
    // values that prepare writes.
    LiveEffectRack rack;
    const auto state = rack.getWorkingState();

    for (const auto& slot : state.slots)
    {
        EXPECT_EQ (slot.type, LiveEffectType::none);
        EXPECT_EQ (slot.parameterA, 0.0f);
        EXPECT_EQ (slot.parameterB, 0.0f);
        EXPECT_FALSE (slot.enabled);
    }

    EXPECT_EQ (state.mix, 1.0f);
}

TEST (LiveEffectRack, SettersClampValuesAndIgnoreSlotsOutsideTheRack)
{
    // act changes a new rack and expect makes the same change by hand in a copy of the default
    // state. An empty expect means that the state must end at its defaults.
    struct Case
    {
        const char* what;
        std::function<void (LiveEffectRack&)> act;
        std::function<void (LiveEffectRackState&)> expect;
    };

    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"kind 17 reads as none",
         [] (auto& r)
         {
             // Starts from a real kind, so that falling back to none is seen as a change.
             r.setSlotType (2, LiveEffectType::filter);
             r.setSlotType (2, static_cast<LiveEffectType> (17));
         },
         [] (auto&) {}},
        {"a negative kind reads as none", [] (auto& r) { r.setSlotType (2, static_cast<LiveEffectType> (-1)); },
         [] (auto&) {}},
        {"kind 16 is kept", [] (auto& r) { r.setSlotType (2, LiveEffectType::stereoSpin); },
         [] (auto& s) { s.slots[2].type = LiveEffectType::stereoSpin; }},
        {"slot 8 is ignored",
         [] (auto& r)
         {
             r.setSlotType (8, LiveEffectType::compressor);
             r.setSlotParameters (8, 1.0f, 1.0f);
             r.setSlotEnabled (8, true);
         },
         [] (auto&) {}},
        {"slot -1 is ignored",
         [] (auto& r)
         {
             r.setSlotType (-1, LiveEffectType::compressor);
             r.setSlotParameters (-1, 1.0f, 1.0f);
             r.setSlotEnabled (-1, true);
         },
         [] (auto&) {}},
        {"parameters are clamped", [] (auto& r) { r.setSlotParameters (0, -0.5f, 1.5f); },
         [] (auto& s)
         {
             s.slots[0].parameterA = 0.0f;
             s.slots[0].parameterB = 1.0f;
         }},
        {"parameters in range are kept", [] (auto& r) { r.setSlotParameters (7, 0.25f, 0.75f); },
         [] (auto& s)
         {
             s.slots[7].parameterA = 0.25f;
             s.slots[7].parameterB = 0.75f;
         }},
        {"a parameter that is not a number reads as 0", [=] (auto& r) { r.setSlotParameters (1, notANumber, 0.5f); },
         [] (auto& s) { s.slots[1].parameterB = 0.5f; }},
        {"enabled is stored", [] (auto& r) { r.setSlotEnabled (3, true); },
         [] (auto& s) { s.slots[3].enabled = true; }},
        {"mix 2 becomes 1",
         [] (auto& r)
         {
             // Moves away from the default of 1 first; otherwise an ignored call would also end at
             // 1.
             r.setMix (0.3f);
             r.setMix (2.0f);
         },
         [] (auto& s) { s.mix = 1.0f; }},
        {"mix -1 becomes 0", [] (auto& r) { r.setMix (-1.0f); }, [] (auto& s) { s.mix = 0.0f; }},
    };

    for (const auto& testCase : cases)
    {
        LiveEffectRack rack;
        auto expected = rack.getWorkingState();
        testCase.act (rack);
        testCase.expect (expected);
        EXPECT_EQ (rack.getWorkingState(), expected) << testCase.what;
    }
}

TEST (LiveEffectRack, PrepareGivesSlotsTheirDefaultKindsKeepsEnabledFlagsAndEndsIdle)
{
    LiveEffectRack rack;
    rack.setSlotParameters (4, 0.9f, 0.1f);
    rack.prepare (48000.0, 128, 2);

    auto state = rack.getWorkingState();
    for (int s = 0; s < liveEffectSlotCount; ++s)
    {
        // Slot 0 gets kind 1 and slot 7 gets kind 8, in the working state and in the active slots
        // alike; no process call is needed.
        EXPECT_EQ (state.slots[static_cast<std::size_t> (s)].type, static_cast<LiveEffectType> (s + 1));
        EXPECT_EQ (rack.getActiveKind (s), static_cast<LiveEffectType> (s + 1));
        EXPECT_EQ (state.slots[static_cast<std::size_t> (s)].parameterA, 0.5f);
        EXPECT_EQ (state.slots[static_cast<std::size_t> (s)].parameterB, 0.5f);
    }
    EXPECT_TRUE (rack.isIdle());

    // The second prepare changes rate and block size. The enabled flag survives it, and that alone
    // makes the rack busy before any audio has run.
    rack.setSlotEnabled (3, true);
    rack.prepare (44100.0, 64, 2);
    EXPECT_TRUE (rack.getWorkingState().slots[3].enabled);
    EXPECT_FALSE (rack.isIdle());
}

TEST (LiveEffectRack, SlotsLeftOutOfThePreparationStayOffAndTheRestSoundAsInAWholeRack)
{
    // Slot 0 runs a beat repeat in every rack; slot 1 is enabled too but prepared only in the
    // whole rack, so the partial rack must sound like a whole rack with slot 1 off.
    const auto signal = [] (int channel, int n)
    { return liveEffectRackSine (n, channel == 0 ? 220.0 : 330.0, 48000.0, 0.5f); };

    // slotsInUse holds one bit per slot, so 1u stands for slot 0 alone. slotOneOn is applied after
    // enableSlot has switched slot 1 on, and overrides it.
    const auto render = [&signal] (std::uint32_t slotsInUse, bool slotOneOn)
    {
        LiveEffectRack rack (LiveEffectRack::defaultRandomSeed);
        rack.prepare (48000.0, 512, 2, slotsInUse);
        enableSlot (rack, 0, LiveEffectType::beatRepeat, 0.7f, 0.3f);
        enableSlot (rack, 1, LiveEffectType::filter, 0.1f, 0.9f);
        rack.setSlotEnabled (1, slotOneOn);
        return liveEffectRackRender (rack, signal, 24000, 512, {120.0, 0.0, true, true});
    };

    const auto whole = render (LiveEffectRack::allSlots, false);
    const auto partial = render (1u, true);
    EXPECT_EQ (partial, whole) << "sample for sample";
    EXPECT_NE (render (LiveEffectRack::allSlots, true), whole) << "slot 1 does change the sound when prepared";
}

TEST (LiveEffectRack, ResetControlsDisablesSlotsAndCentresParametersButKeepsKinds)
{
    auto rack = makeRack (48000.0, 128);
    enableSlot (*rack, 2, LiveEffectType::phaser, 0.9f, 0.1f);
    rack->setMix (0.4f);
    renderSilence (*rack, 1024);

    rack->resetControls();

    const auto slot = rack->getWorkingState().slots[2];
    EXPECT_EQ (slot.type, LiveEffectType::phaser);
    EXPECT_FALSE (slot.enabled);
    EXPECT_EQ (slot.parameterA, 0.5f);
    EXPECT_EQ (slot.parameterB, 0.5f);
    // The mix is not among the controls that are reset.
    EXPECT_EQ (rack->getWorkingState().mix, 0.4f);
    EXPECT_EQ (rack->getActiveKind (2), LiveEffectType::phaser);
}

//==============================================================================
TEST (LiveEffectRack, OutputStageBlocksDcAndSoftClipsAndZeroesNonFiniteSamples)
{
    struct Case
    {
        const char* what;
        std::vector<float> input;
        std::vector<float> expected;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The expected value for 2 is the limit 0.98 plus a reduced excess: 2 - 0.98 = 1.02, divided
    // by 1 + 8 x 1.02 = 9.16, giving about 1.091. On such a curve the excess approaches 1/8, which
    // matches the 0.98 + 0.125 bound in a later test.
    const Case cases[] = {
        {"a small sample passes", {0.5f}, {0.5f}},
        {"+2 is bent toward the ceiling", {2.0f}, {0.98f + 1.02f / 9.16f}},
        {"-2 likewise", {-2.0f}, {-(0.98f + 1.02f / 9.16f)}},
        {"not a number leaves as 0", {nan}, {0.0f}},
        {"infinity leaves as 0", {infinity}, {0.0f}},
        {"a bad sample clears the blocker's memory", {0.5f, nan, 0.3f}, {0.5f, 0.0f, 0.3f}},
    };

    for (const auto& testCase : cases)
    {
        // A new rack per case gives the DC blocker an empty memory, so a first sample passes it
        // unchanged. That is also why 0.3 after a bad sample must come out as 0.3.
        auto rack = makeRack (48000.0, 64);
        const auto output = liveEffectRackRender (
            *rack, [&] (int, int n) { return testCase.input[static_cast<std::size_t> (n)]; },
            static_cast<int> (testCase.input.size()), 64);

        for (std::size_t n = 0; n < testCase.expected.size(); ++n)
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR (output[static_cast<std::size_t> (c)][n], testCase.expected[n], 1.0e-6f)
                    << testCase.what << " sample " << n;
    }
}

TEST (LiveEffectRack, OutputStageRemovesASteadyOffset)
{
    auto rack = makeRack (48000.0, 256);
    const auto output = liveEffectRackRender (
        *rack, [] (int, int) { return 0.5f; }, 48000, 256);

    EXPECT_FLOAT_EQ (output[0][0], 0.5f);
    EXPECT_LT (std::abs (output[0].back()), 0.001f);
}

TEST (LiveEffectRack, ProcessWithoutSamplesOrChannelsOrBeforePrepareChangesNothing)
{
    auto rack = makeRack (48000.0, 64);
    // An enabled slot begins to fade in with the first processed sample, so a fade level of 0
    // further down shows that the three empty calls did nothing.
    enableSlot (*rack, 0, LiveEffectType::crusher, 1.0f, 0.0f);
    juce::AudioBuffer<float> buffer (2, 8);

    {
        qo::test::ScopedRealtimeThread rendering;
        buffer.clear();
        buffer.setSample (0, 0, 2.0f);
        rack->process (buffer, 0, 2, stopped);
        rack->process (buffer, 8, 0, stopped);
        juce::AudioBuffer<float> noChannels (0, 8);
        rack->process (noChannels, 8, 2, stopped);
    }

    EXPECT_EQ (buffer.getSample (0, 0), 2.0f);
    EXPECT_EQ (rack->getFadeLevel (0), 0.0f);

    // The output stage's memory is untouched too: +2 still meets a fresh blocker.
    rack->setSlotEnabled (0, false);
    {
        qo::test::ScopedRealtimeThread rendering;
        rack->process (buffer, 1, 2, stopped);
    }
    EXPECT_NEAR (buffer.getSample (0, 0), 0.98f + 1.02f / 9.16f, 1.0e-6f);

    LiveEffectRack unprepared;
    buffer.setSample (0, 0, 2.0f);
    {
        qo::test::ScopedRealtimeThread rendering;
        unprepared.process (buffer, 8, 2, stopped);
    }
    EXPECT_EQ (buffer.getSample (0, 0), 2.0f);
}

TEST (LiveEffectRack, ASampleCountBeyondTheBufferIsCutToTheBuffer)
{
    auto rack = makeRack (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();

    qo::test::ScopedRealtimeThread rendering;
    rack->process (buffer, 4096, 2, stopped);
    EXPECT_EQ (buffer.getSample (1, 15), 0.0f);
}

//==============================================================================
TEST (LiveEffectRack, AnEnabledSlotRunsItsDefaultKindAfterPrepare)
{
    // Slot 7 holds CRUSHER after a prepare; at A = 1, B = 0 it rounds to steps of 0.5.
    const double rate = 48000.0;
    auto rack = makeRack (rate, 128);
    // The reference has its slots off and receives the signal already rounded, for example 0.9 as
    // round (1.8) / 2 = 1. Both racks then apply the same output stage, so the slot is the one
    // difference.
    auto reference = makeRack (rate, 128);
    rack->setSlotParameters (7, 1.0f, 0.0f);
    rack->setSlotEnabled (7, true);

    // 4800 samples outlast the fade-in of 12 ms, about 576 samples. Silence keeps the blocker's
    // memory at zero, so it still matches the unused reference rack.
    renderSilence (*rack, 4800);
    EXPECT_EQ (rack->getActiveKind (7), LiveEffectType::crusher);
    EXPECT_EQ (rack->getFadeLevel (7), 1.0f);

    auto signal = [rate] (int, int n) { return liveEffectRackSine (n, 110.0, rate, 0.9f); };
    const auto output = liveEffectRackRender (*rack, signal, 4800, 128);
    const auto expected = liveEffectRackRender (
        *reference, [&] (int c, int n) { return std::round (2.0f * signal (c, n)) / 2.0f; }, 4800, 128);

    for (std::size_t n = 0; n < output[0].size(); ++n)
        ASSERT_NEAR (output[0][n], expected[0][n], 1.0e-6f) << n;
}

TEST (LiveEffectRack, MixZeroLeavesOnlyTheOutputStage)
{
    const double rate = 48000.0;
    auto rack = makeRack (rate, 128);
    auto reference = makeRack (rate, 128);
    enableSlot (*rack, 0, LiveEffectType::crusher, 1.0f, 1.0f);
    enableSlot (*rack, 1, LiveEffectType::ringMod, 0.7f, 1.0f);
    enableSlot (*rack, 2, LiveEffectType::filter, 0.1f, 0.9f);
    rack->setMix (0.0f);

    renderSilence (*rack, 4800);

    auto signal = [rate] (int c, int n) { return liveEffectRackSine (n, c == 0 ? 220.0 : 330.0, rate, 0.7f); };
    const auto output = liveEffectRackRender (*rack, signal, 4800, 100);
    const auto expected = liveEffectRackRender (*reference, signal, 4800, 100);

    // Exact equality: at mix 0 the three sounding slots may not change the result even slightly.
    EXPECT_EQ (output, expected);
}

TEST (LiveEffectRack, MixBlendsTheProcessedSignalWithTheInput)
{
    // CRUSHER at A = 1, B = 0 turns 0.2 into 0 and 0.4 into 0.5; with mix 0.5 the rack's
    // result is halfway between input and crushed signal (before the output stage).
    const double rate = 48000.0;
    auto rack = makeRack (rate, 128);
    auto reference = makeRack (rate, 128);
    enableSlot (*rack, 0, LiveEffectType::crusher, 1.0f, 0.0f);
    rack->setMix (0.5f);
    renderSilence (*rack, 4800);

    auto signal = [] (int, int n) { return (n / 50) % 2 == 0 ? 0.2f : 0.4f; };
    const auto output = liveEffectRackRender (*rack, signal, 400, 128);
    // Halfway between 0.2 and 0 is 0.1, and between 0.4 and 0.5 is 0.45. The exact comparison with
    // 0.2f works because the signal returns that same literal.
    const auto expected = liveEffectRackRender (
        *reference, [&] (int c, int n) { return signal (c, n) == 0.2f ? 0.1f : 0.45f; }, 400, 128);

    for (std::size_t n = 0; n < output[0].size(); ++n)
        ASSERT_NEAR (output[1][n], expected[1][n], 1.0e-6f) << n;
}

//==============================================================================
TEST (LiveEffectRack, AKindChangeFadesTheOldKindOutOver12msBeforeTheNewOneStarts)
{
    // FILTER to PHASER at 44.1 kHz: 529 samples out (floor (44100 x 0.012)), the switch at
    // the next sub-block start, then 529 samples in.
    auto rack = makeRack (44100.0, 64);
    rack->setSlotEnabled (1, true);
    renderSilence (*rack, 2048, 64);
    ASSERT_EQ (rack->getFadeLevel (1), 1.0f);

    rack->setSlotType (1, LiveEffectType::phaser);

    struct Step
    {
        int samples;
        LiveEffectType activeKind;
        float fade;
    };

    // The first two steps add up to the 529 samples of the fade-out, the last three to the 529 of
    // the fade-in. Level 0 still reports the old kind, because the switch waits for the next
    // sub-block, and the sample that follows it is already the first of the fade-in.
    const Step steps[] = {
        {528, LiveEffectType::filter, 1.0f / 529.0f},
        {1, LiveEffectType::filter, 0.0f},
        {1, LiveEffectType::phaser, 1.0f / 529.0f},
        {527, LiveEffectType::phaser, 528.0f / 529.0f},
        {1, LiveEffectType::phaser, 1.0f},
    };

    for (const auto& step : steps)
    {
        // One process call per step, so each step starts a new sub-block whatever the length of
        // the one before.
        renderSilence (*rack, step.samples, step.samples);
        EXPECT_EQ (rack->getActiveKind (1), step.activeKind) << "after " << step.samples;
        EXPECT_NEAR (rack->getFadeLevel (1), step.fade, 1.0e-5f) << "after " << step.samples;
    }

    EXPECT_FALSE (rack->isFading (1));
}

TEST (LiveEffectRack, LongBlocksAreProcessedInSubBlocksOfThePreparedSize)
{
    // One 1024-sample call with 64-sample sub-blocks: the fade-out ends at sample 529, the
    // switch comes at the sub-block starting at 576, and the new kind has faded in since.
    auto rack = makeRack (44100.0, 64);
    rack->setSlotEnabled (1, true);
    renderSilence (*rack, 2048, 64);

    rack->setSlotType (1, LiveEffectType::phaser);
    renderSilence (*rack, 1024, 1024);

    EXPECT_EQ (rack->getActiveKind (1), LiveEffectType::phaser);
    // The fade-out ends within the sub-block from 512 to 575, leaving the slot at level 0 until
    // 576. The remaining 448 samples bring the new kind to 448 / 529, about 0.85.
    EXPECT_NEAR (rack->getFadeLevel (1), (1024.0f - 576.0f) / 529.0f, 1.0e-5f);
}

TEST (LiveEffectRack, ADisabledSilentSlotChangesKindAtTheNextSubBlockWithoutFading)
{
    auto rack = makeRack (44100.0, 64);
    rack->setSlotType (2, LiveEffectType::ringMod);
    // A single sample is enough: a slot at fade level 0 has nothing to fade out, so the switch is
    // made at the start of this call.
    renderSilence (*rack, 1, 1);

    EXPECT_EQ (rack->getActiveKind (2), LiveEffectType::ringMod);
    EXPECT_EQ (rack->getFadeLevel (2), 0.0f);
    EXPECT_FALSE (rack->isFading (2));
    EXPECT_TRUE (rack->isIdle());
}

TEST (LiveEffectRack, DisablingFadesOutThenResetsTheUnitsAndTheRackTurnsIdle)
{
    auto rack = makeRack (44100.0, 64);
    rack->setSlotEnabled (4, true);
    renderSilence (*rack, 2048, 64);
    EXPECT_FALSE (rack->isIdle());
    EXPECT_FALSE (rack->areUnitsReset (4));

    rack->setSlotEnabled (4, false);

    struct Step
    {
        int samples;
        bool idle;
        bool unitsReset;
    };

    // The first two counts total 529 for the fade; the start of the sub-block after them performs
    // the reset. The rack counts as busy until then, so a fade level of 0 does not yet mean idle.
    const Step steps[] = {
        {528, false, false},
        {1, false, false}, // faded out; the reset waits for the next sub-block start
        {1, true, true},
    };

    for (const auto& step : steps)
    {
        renderSilence (*rack, step.samples, step.samples);
        EXPECT_EQ (rack->isIdle(), step.idle);
        EXPECT_EQ (rack->areUnitsReset (4), step.unitsReset);
    }

    EXPECT_EQ (rack->getActiveKind (4), LiveEffectType::isolator);
}

TEST (LiveEffectRack, AnEchoTailKeepsTheRackBusyUntilTheSlotIsReset)
{
    auto rack = makeRack (48000.0, 128);
    enableSlot (*rack, 0, LiveEffectType::dubDelay, 0.5f, 0.8f);
    liveEffectRackRender (
        *rack, [] (int, int n) { return n < 64 ? 0.8f : 0.0f; }, 4096, 128);

    rack->setSlotEnabled (0, false);
    // The fade takes about 576 samples, so the reset falls at a later sub-block start inside these
    // 1024. The remaining echoes end with it.
    renderSilence (*rack, 1024, 128);
    EXPECT_TRUE (rack->isIdle());

    // A slot reset from outside while it still fades out writes its line again; the
    // rack resets it once more when the fade ends.
    enableSlot (*rack, 0, LiveEffectType::dubDelay, 0.5f, 0.8f);
    liveEffectRackRender (
        *rack, [] (int, int n) { return n < 64 ? 0.8f : 0.0f; }, 4096, 128);
    EXPECT_FALSE (rack->isIdle());
    rack->setSlotEnabled (0, false);
    rack->reset();
    EXPECT_FALSE (rack->isIdle());
    // The input is not silent here, so the slot takes in new audio while it fades. Turning idle
    // afterwards depends on the second reset.
    liveEffectRackRender (
        *rack, [] (int, int) { return 0.5f; }, 1024, 128);
    EXPECT_TRUE (rack->isIdle());
}

//==============================================================================
TEST (LiveEffectRack, SubBlocksCarryTheSongPositionForTempoSync)
{
    // TRANCE GATE at A = 0.6 follows a quarter-of-a-beat grid. At 120 BPM and 48 kHz the
    // song moves 1 / 24000 quarter notes per sample, so from 0.1 the grid line 0.25 comes
    // at sample 3600, inside one long call that the rack cuts into 128-sample sub-blocks.
    struct Case
    {
        int samples;
        bool running;
    };

    // 3584 is 28 sub-blocks and 3712 is 29; the grid line at sample 3600 lies in the 29th, so one
    // more sub-block turns running from false to true.
    const Case cases[] = {{3584, false}, {3712, true}};

    for (const auto& testCase : cases)
    {
        auto rack = makeRack (48000.0, 128);
        enableSlot (*rack, 0, LiveEffectType::tranceGate, 0.6f, 0.0f);
        const LiveEffectPositionInfo playing{120.0, 0.1, true, true};

        // The whole length goes in as one call that carries position 0.1. If the sub-blocks were
        // all given that same position, 0.25 would not be reached and running would stay false.
        liveEffectRackRender (
            *rack, [] (int, int) { return 0.0f; }, testCase.samples, testCase.samples, playing);

        EXPECT_TRUE (rack->getSync (0).armed);
        EXPECT_EQ (rack->getSync (0).running, testCase.running) << testCase.samples;
    }
}

TEST (LiveEffectRack, AllKindsInAllSlotsRenderWithoutAllocatingAndStayBounded)
{
    auto rack = makeRack (48000.0, 128);
    juce::Random random (7);
    auto noise = [&random] (int, int) { return random.nextFloat() * 1.6f - 0.8f; };
    const LiveEffectPositionInfo playing{128.0, 3.0, true, true};

    for (int round = 0; round < liveEffectTypeCount; ++round)
    {
        // Over the rounds each slot goes through every kind, since round adds one at a time modulo
        // the count. The step of 3 sets neighbouring slots three kinds apart, and the parameters
        // go from 0.3 and 0.9 in slot 0 to 0.65 and 0.2 in slot 7.
        for (int s = 0; s < liveEffectSlotCount; ++s)
            enableSlot (*rack, s, static_cast<LiveEffectType> ((round + s * 3) % liveEffectTypeCount), 0.3f + 0.05f * s,
                        0.9f - 0.1f * s);

        // Calls of 300 with a prepared size of 128 make sub-blocks of 128, 128 and 44. The 2400
        // samples of a round leave room for a full fade-out and fade-in, about 1152 samples.
        const auto output = liveEffectRackRender (*rack, noise, 2400, 300, round % 2 == 0 ? playing : stopped);

        for (const auto& channel : output)
            for (float sample : channel)
                ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 0.98f + 0.125f) << round;
    }

    for (int s = 0; s < liveEffectSlotCount; ++s)
        rack->setSlotEnabled (s, false);
    renderSilence (*rack, 2400);
    EXPECT_TRUE (rack->isIdle());
}

TEST (LiveEffectRack, GrainScatterRendersAreReproducibleFromTheSeed)
{
    auto renderWithSeed = [] (std::uint32_t seed)
    {
        auto rack = makeRack (44100.0, 256, 2, seed);
        // One generator feeds both renders and restarts from 3 on each call of renderWithSeed, so
        // the input is identical and the rack's seed is the single thing that varies.
        juce::Random random (3);
        liveEffectRackRender (
            *rack, [&] (int, int) { return random.nextFloat() - 0.5f; }, 44100, 256);
        enableSlot (*rack, 5, LiveEffectType::grainScatter, 0.2f, 1.0f);
        return liveEffectRackRender (
            *rack, [&] (int, int) { return random.nextFloat() - 0.5f; }, 22050, 256);
    };

    const auto first = renderWithSeed (99);
    EXPECT_EQ (first, renderWithSeed (99));
    EXPECT_NE (first, renderWithSeed (12345));
}

TEST (LiveEffectRack, AMonoRackProcessesOnlyTheFirstChannel)
{
    // The rack is prepared for one channel, yet the helper asks for two in its process calls; the
    // prepared count wins and the second channel keeps its input.
    auto rack = makeRack (48000.0, 128, 1);
    enableSlot (*rack, 0, LiveEffectType::crusher, 1.0f, 0.0f);
    renderSilence (*rack, 4800);

    // One sample is enough: 0.2 rounds to 0 at steps of 0.5, and the silent stretch before it has
    // finished the fade-in.
    const auto output = liveEffectRackRender (
        *rack, [] (int, int) { return 0.2f; }, 1, 1);
    EXPECT_EQ (output[0][0], 0.0f); // crushed, then the blocker
    EXPECT_EQ (output[1][0], 0.2f); // untouched
}

TEST (LiveEffectRack, BlockTimingBecomesThePositionTheUnitsSee)
{
    struct Case
    {
        const char* what;
        bool playing;
        double startTicks;
        double ticksPerSample;
        double bpm;
        LiveEffectPositionInfo expected;
    };

    const double infinity = std::numeric_limits<double>::infinity();
    // A quarter note is 96 ticks, so 192 ticks become position 2 and 48 become 0.5. Advancing
    // needs both playing and a rate that is finite and not zero; a stopped song keeps its position
    // and tempo, and a tempo of 0 is replaced by 120.
    const Case cases[] = {
        {"playing", true, 192.0, 0.004, 125.0, {125.0, 2.0, true, true}},
        {"stopped", false, 48.0, 0.0, 90.0, {90.0, 0.5, false, false}},
        {"no tempo reads as 120", false, 0.0, 0.0, 0.0, {120.0, 0.0, false, false}},
        {"playing without moving", true, 96.0, 0.0, 100.0, {100.0, 1.0, true, false}},
        {"an endless rate does not advance", true, 96.0, infinity, 100.0, {100.0, 1.0, true, false}},
        {"rate without playing does not advance", false, 96.0, 0.004, 100.0, {100.0, 1.0, false, false}},
    };

    for (const auto& testCase : cases)
    {
        qo::audio::BlockTiming timing;
        timing.playing = testCase.playing;
        timing.startTicks = testCase.startTicks;
        timing.ticksPerSample = testCase.ticksPerSample;
        timing.bpm = testCase.bpm;

        const auto position = liveEffectPositionFor (timing);
        EXPECT_EQ (position.bpm, testCase.expected.bpm) << testCase.what;
        EXPECT_EQ (position.ppqPosition, testCase.expected.ppqPosition) << testCase.what;
        EXPECT_EQ (position.isPlaying, testCase.expected.isPlaying) << testCase.what;
        EXPECT_EQ (position.isAdvancing, testCase.expected.isAdvancing) << testCase.what;
    }
}
