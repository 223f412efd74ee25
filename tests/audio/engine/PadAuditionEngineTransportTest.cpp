/*
 * Exercises play, pause, stop, locate and tempo against a clock that stands still, so positions
 * and time stamps can be computed exactly. Requests made on the engine take effect when the next
 * block is rendered, which is why the tests render between a request and its check. A block of
 * zero samples applies what is pending without moving the playhead, while a full block applies it
 * and then advances. The last test calls the device callback directly to supply the host time that
 * the stamp is derived from.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace qo::audio
{
namespace pad_audition_engine_transport_test
{
    using test::CallbackBuffers;
    using test::runDeviceCallback;

    constexpr double padAuditionEngineTransportRate = 48000.0;
    constexpr int padAuditionEngineTransportBlock = 480;

    // The time stays at 100 seconds however long a test takes, so a stamp differs from it only by
    // what the engine adds.
    class ManualClock final : public EngineTransport::Clock
    {
    public:
        double nowSeconds() const noexcept override { return now; }
        double now = 100.0;
    };

    // The constructor starts the device after the members below are built, and the destructor
    // stops it before they are destroyed, so a test body finds a prepared, stopped transport at
    // tick 0.
    class PadAuditionEngineTransportTest : public ::testing::Test
    {
    protected:
        PadAuditionEngineTransportTest() { engine->audioDeviceAboutToStart (&device); }

        ~PadAuditionEngineTransportTest() override { engine->audioDeviceStopped(); }

        // Passing 0 samples makes pending requests visible without advancing, which allows exact
        // comparisons with the requested tick.
        void renderBlocks (int count, int samples = padAuditionEngineTransportBlock)
        {
            test::ScopedRealtimeThread rendering;

            for (int i = 0; i < count; ++i)
                runDeviceCallback (*engine, nullptr, outputs, samples);
        }

        // Read from the published snapshot, so it changes only after a block has been rendered,
        // not at the request.
        std::uint64_t locateGeneration() const { return engine->readTransportSnapshot().locateGeneration; }

        // The engine's initializer takes this clock, so it has to be declared, and thereby built,
        // before the engine.
        ManualClock clock;
        test::FakeAudioDevice device{padAuditionEngineTransportRate, padAuditionEngineTransportBlock, 2};
        std::unique_ptr<PadAuditionEngine> engine =
            std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions{}, clock);
        CallbackBuffers outputs{2, padAuditionEngineTransportBlock};
    };

    // 480 * 120 * 96 / (48000 * 60) = 1.92 ticks for one 10 ms block at the default tempo.
    constexpr double ticksPerBlock =
        padAuditionEngineTransportBlock * 120.0 * 96.0 / (padAuditionEngineTransportRate * 60.0);
} // namespace pad_audition_engine_transport_test

using namespace pad_audition_engine_transport_test;

TEST_F (PadAuditionEngineTransportTest, LocateThenPlayStartsAtTheLocatedTick)
{
    engine->locateToTick (1000);
    engine->play();
    // With no samples the position must be exactly 1000; the full block below then takes it to
    // 1001.92.
    renderBlocks (1, 0);

    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (engine->getPlayheadTick(), 1000);

    renderBlocks (1);
    EXPECT_NEAR (engine->getPlayheadPositionTicks(), 1000.0 + ticksPerBlock, 1.0e-9);
}

TEST_F (PadAuditionEngineTransportTest, PlayAfterAnAppliedLocateStillStartsThere)
{
    engine->locateToTick (1000);
    // A full block is rendered while stopped, and the playhead still reads 1000 afterwards: a
    // stopped transport holds its position.
    renderBlocks (1);
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (engine->getPlayheadTick(), 1000);

    engine->play();
    renderBlocks (1, 0);

    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (engine->getPlayheadTick(), 1000);
}

// A generation change tells readers of the snapshot that the position did not simply run on.
// Pausing counts as such a break, starting and resuming do not.
TEST_F (PadAuditionEngineTransportTest, PauseBumpsTheLocateGenerationAndPlayDoesNot)
{
    engine->play();
    renderBlocks (2);
    const auto afterPlay = locateGeneration();
    EXPECT_EQ (afterPlay, 0u);

    engine->pause();
    renderBlocks (1);
    const auto afterPause = locateGeneration();
    EXPECT_EQ (afterPause, afterPlay + 1);
    EXPECT_FALSE (engine->isPlaying());
    // The pause applies at the start of the third block, so only the first two moved the playhead:
    // 2 * 1.92 = 3.84 ticks.
    EXPECT_NEAR (engine->getPlayheadPositionTicks(), 2 * ticksPerBlock, 1.0e-9);

    engine->play();
    renderBlocks (1);
    EXPECT_EQ (locateGeneration(), afterPause);
    EXPECT_TRUE (engine->isPlaying());
}

// Had the pause in the middle been carried out, it would have raised the locate generation. The 0
// shows that it was replaced before the block saw it.
TEST_F (PadAuditionEngineTransportTest, OnlyTheLastRequestBeforeABlockCounts)
{
    engine->play();
    engine->pause();
    engine->play();
    renderBlocks (1);

    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (locateGeneration(), 0u);
}

TEST_F (PadAuditionEngineTransportTest, StopReturnsToTickZero)
{
    engine->playFromTick (500);
    renderBlocks (3);
    // Three blocks from tick 500 reach 505.76, so the playhead has clearly left its start before
    // the stop sends it to 0 and not back to 500.
    EXPECT_GT (engine->getPlayheadTick(), 500);

    engine->stop();
    renderBlocks (1);

    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (engine->getPlayheadTick(), 0);
    EXPECT_EQ (engine->getPlayheadPositionTicks(), 0.0);
}

TEST_F (PadAuditionEngineTransportTest, NegativeTicksStartAtZero)
{
    engine->playFromTick (-50);
    renderBlocks (1, 0);
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (engine->getPlayheadPositionTicks(), 0.0);

    engine->locateToTick (-7);
    renderBlocks (1, 0);
    EXPECT_EQ (engine->getPlayheadPositionTicks(), 0.0);
}

// Requests are limited to 30 to 320 beats per minute, and the limited value can be read back at
// once, without rendering a block.
TEST_F (PadAuditionEngineTransportTest, TempoIsClampedAndDrivesTheAdvance)
{
    struct Case
    {
        double requested;
        double expected;
    };

    // The case that is within the limits has to stay last: its 90 is the tempo the playback below
    // runs at, giving 480 * 90 * 96 / 2880000 = 1.44 ticks.
    const Case cases[] = {{10.0, 30.0}, {500.0, 320.0}, {90.0, 90.0}};

    for (const auto& c : cases)
    {
        engine->setTempoBpm (c.requested);
        EXPECT_EQ (engine->getTempoBpm(), c.expected);
    }

    engine->play();
    renderBlocks (1);
    EXPECT_NEAR (engine->getPlayheadPositionTicks(),
                 padAuditionEngineTransportBlock * 90.0 * 96.0 / (padAuditionEngineTransportRate * 60.0), 1.0e-9);
}

TEST_F (PadAuditionEngineTransportTest, SnapshotIsStampedWithTheEndOfTheBlock)
{
    engine->play();
    renderBlocks (1);

    const auto snapshot = engine->readTransportSnapshot();
    EXPECT_TRUE (snapshot.valid);
    // The block starts at 100 and lasts 0.01 seconds, so the stamp is 100.01. It belongs to the
    // position after the block; pairing that position with the start time would put readers one
    // block off.
    EXPECT_NEAR (snapshot.blockTimeSeconds,
                 clock.now + padAuditionEngineTransportBlock / padAuditionEngineTransportRate, 1.0e-12);
    EXPECT_NEAR (snapshot.lookAheadSeconds, 0.08, 1.0e-12);
    // 120 beats per minute times 96 ticks, divided by 60 seconds.
    EXPECT_NEAR (snapshot.ticksPerSecond, 192.0, 1.0e-9);
}

TEST (PadAuditionEngineBlockStamp, ABlockIsStampedFromTheMomentItsDeviceGivesForItsFirstFrame)
{
    ManualClock clock;
    test::FakeAudioDevice device{padAuditionEngineTransportRate, padAuditionEngineTransportBlock, 2};
    PadAuditionEngine engine (PadAuditionEngineOptions{}, clock);
    CallbackBuffers outputs{2, padAuditionEngineTransportBlock};
    engine.audioDeviceAboutToStart (&device);

    // A callback woken 30 ms late (a loaded machine) stamps its block where its frames are heard,
    // as its device tells them; a moment no clock of the engine's can give is ignored.
    const auto blockSeconds = padAuditionEngineTransportBlock / padAuditionEngineTransportRate;

    // A device time shortly before the clock's 100 is used as it is. One slightly later is held at
    // 100, and one that is seconds away in the past or a full second ahead is ignored in favour of
    // the clock.
    const struct
    {
        const char* what;
        double deviceSeconds;
        double expectedStart;
    } cases[] = {
        {"30 ms before the callback", 99.97, 99.97},
        {"a hair after it (another read of the clock)", 100.0005, 100.0},
        {"seconds before it: another clock", 42.0, 100.0},
        {"after it: another clock", 101.0, 100.0},
    };

    engine.play();

    for (const auto& c : cases)
    {
        // The cast drops less than a nanosecond, well inside the tolerance of the comparison
        // below.
        const auto hostTimeNs = static_cast<std::uint64_t> (c.deviceSeconds * 1.0e9);
        juce::AudioIODeviceCallbackContext context;
        // The context holds only a pointer, so the value has to stay alive until the callback
        // returns.
        context.hostTimeNs = &hostTimeNs;
        {
            test::ScopedRealtimeThread rendering;
            engine.audioDeviceIOCallbackWithContext (nullptr, 0, outputs.writePointers(), outputs.channels(),
                                                     padAuditionEngineTransportBlock, context);
        }

        // For the first case 99.97 + 0.01 = 99.98 is expected, for the others 100.01. The snapshot
        // describes the latest block only, so it is read after each one.
        EXPECT_NEAR (engine.readTransportSnapshot().blockTimeSeconds, c.expectedStart + blockSeconds, 1.0e-6) << c.what;
    }

    engine.audioDeviceStopped();
}

} // namespace qo::audio
