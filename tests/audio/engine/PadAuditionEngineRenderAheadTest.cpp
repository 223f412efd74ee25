#include "audio/engine/PadAuditionEngine.h"

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/FakeExternalPluginInsertProcessor.h"
#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace qo::audio
{
namespace
{
    using test::CallbackBuffers;
    using test::runDeviceCallback;

    constexpr double padAuditionEngineRenderAheadRate = 48000.0;

    /** Alternates +1 and -1: the output stage's DC blocker lets it through at full level. */
    test::PadSampleSignal alternating()
    {
        return [] (int, int frame) { return frame % 2 == 0 ? 1.0f : -1.0f; };
    }

    /** +1, +1, -1, -1: added to `alternating` in any phase, some sample still reaches 2. */
    test::PadSampleSignal alternatingPairs()
    {
        return [] (int, int frame) { return frame % 4 < 2 ? 1.0f : -1.0f; };
    }

    PadPlaybackSource padSource (std::uint16_t pad, const juce::String& fileName, int frames,
                                 const test::PadSampleSignal& signal = alternating())
    {
        PadPlaybackSource source;
        source.padTrackId = domain::PadTrackId::fromGroupAndPad (1, pad);
        source.sampleFile = test::writePadSampleWav (fileName, 2, frames, padAuditionEngineRenderAheadRate, signal);
        source.metadata.lengthInSamples = frames;
        return source;
    }

    /** A one-bar pattern whose only event holds pad 1 for the whole bar, made the playback
        target: false when the engine refuses it. */
    bool playOneBarOfPadOne (PadAuditionEngine& engine)
    {
        auto& patterns = engine.getPatternEngine();
        const auto pattern = patterns.createPattern (0, "P");
        patterns.setPatternBars (pattern, 1);
        sequencer::PhraseEventSettings settings;
        settings.lengthTicks = 384;
        patterns.addEvent (pattern, 0, 0, settings);
        return engine.selectPatternPlaybackTarget (pattern);
    }

    /** Yields until `condition` holds (the worker's progress); false only when it never
        comes, after a minute, so that a broken worker fails instead of hanging the run.
    */
    template <typename Condition> bool waitFor (Condition&& condition)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (1);

        while (! condition())
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

    /**
        The engine's clock in these tests: the system clock until a test freezes it, so that a
        device block can wait for the worker without its deadline passing, or lets each read on
        the device thread step the time on, so that the deadline does pass. While `holdWorker` is
        set, a read on any thread but the test's and the device's holds that thread: the worker
        reads the clock as it starts a block, so it is held inside its render.
    */
    class WorkerHoldingClock final : public EngineTransport::Clock
    {
    public:
        double nowSeconds() const noexcept override
        {
            const auto thread = std::this_thread::get_id();
            const auto onDevice = thread == deviceThread.load();

            if (thread != testThread && ! onDevice)
                while (holdWorker.load())
                {
                    workerHeld.store (true);
                    std::this_thread::yield();
                }

            if (! frozen.load())
                return juce::Time::getMillisecondCounterHiRes() / 1000.0;

            const auto reads = onDevice ? deviceReads.fetch_add (1) + 1 : deviceReads.load();
            return 100.0 + stepPerDeviceRead.load() * reads;
        }

        const std::thread::id testThread = std::this_thread::get_id();
        std::atomic<std::thread::id> deviceThread{};
        std::atomic<bool> frozen{false}, holdWorker{false};
        mutable std::atomic<bool> workerHeld{false};
        mutable std::atomic<int> deviceReads{0};
        std::atomic<double> stepPerDeviceRead{0.0};
    };

    /**
        Holds the worker or the device thread at a hand-over point the test names, until the test
        lets it go on: one interleaving of the two threads, played out exactly. Spins (yielding)
        on atomics only: the threads it holds are marked as rendering.
    */
    class HandOverScript final : public RenderAheadHandOverObserver
    {
    public:
        void reached (RenderAheadHandOverPoint point) noexcept override
        {
            auto& gate = gateAt (point);

            if (! gate.holding.load())
                return;

            gate.arrived.store (true);

            while (gate.holding.load())
                std::this_thread::yield();
        }

        void hold (RenderAheadHandOverPoint point)
        {
            gateAt (point).arrived.store (false);
            gateAt (point).holding.store (true);
        }

        bool waitUntilHeldAt (RenderAheadHandOverPoint point)
        {
            return waitFor ([&] { return gateAt (point).arrived.load(); });
        }

        void release (RenderAheadHandOverPoint point) { gateAt (point).holding.store (false); }

        void releaseAll()
        {
            for (auto& gate : gates)
                gate.holding.store (false);
        }

    private:
        struct Gate
        {
            std::atomic<bool> holding{false}, arrived{false};
        };

        Gate& gateAt (RenderAheadHandOverPoint point) { return gates[static_cast<std::size_t> (point)]; }

        std::array<Gate, 4> gates;
    };

    /**
        A device engine on a fake 48 kHz device of 128-frame blocks whose pad 1
        plays a long full-scale alternating sample from tick 0 of a one-bar
        pattern. The worker thread marks itself as rendering, and the test
        thread is marked while it runs a device callback: neither may allocate.
    */
    class PadAuditionEngineRenderAheadTest : public ::testing::Test
    {
    protected:
        static constexpr int block = 128;
        static constexpr int ahead = 512;

        PadAuditionEngineRenderAheadTest()
        {
            engine->setExternalPluginProcessor (&host);
            engine->audioDeviceAboutToStart (&device);

            EXPECT_TRUE (engine->updatePadPlaybackSettings (0, padSource (1, "render-ahead-long.wav", 96000)));

            EXPECT_TRUE (playOneBarOfPadOne (*engine));
        }

        void TearDown() override
        {
            handOver.releaseAll();
            engine->audioDeviceStopped();
            EXPECT_EQ (test::realtimeAllocationsOnAllThreads(), allocationsAtStart);
            EXPECT_EQ (PadAuditionEngineTestAccess::getOverlappingRenderCount (*engine), 0u);
        }

        void deviceBlock (const CallbackBuffers* inputs = nullptr)
        {
            test::ScopedRealtimeThread rendering;
            runDeviceCallback (*engine, inputs, outputs, block);
        }

        /** Until the worker has a block in reserve (it then renders nothing until the device reads). */
        void waitForWorker()
        {
            ASSERT_TRUE (waitFor (
                [this] { return PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine) >= ahead; }));
        }

        void configure (int frames)
        {
            engine->setRenderAheadBlockSize (frames);
            engine->restartRenderAhead();
        }

        /** Runs device blocks until render-ahead is in use (or not), at most `limit`;
            a block that meets the worker inside a render is an underrun and the
            next one decides again.
        */
        bool renderUntilActive (bool active, const CallbackBuffers* inputs, int limit = 3)
        {
            for (int n = 0; n < limit; ++n)
            {
                deviceBlock (inputs);

                if (engine->isRenderAheadActive() == active)
                    return true;
            }

            return false;
        }

        /** Plays with render-ahead in use: the device has read a block from the FIFO. The block
            that brings render-ahead into use finds the FIFO empty unless the worker, woken by it,
            wins the race to its read: count only from the next one. */
        void startRenderingAhead()
        {
            configure (ahead);
            engine->playFromTick (0);
            deviceBlock();

            // A block that finds the worker still inside its render past half the block is left
            // silent, as on a device (a loaded machine that ran the worker late): blocks go on
            // until the worker has one in reserve.
            for (int n = 0; n < 20 && PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine) < ahead;
                 ++n)
            {
                deviceBlock();
                ASSERT_TRUE (waitFor (
                    [this]
                    {
                        return PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine) >= ahead ||
                               ! engine->isRenderAheadActive();
                    }));
            }

            waitForWorker();
            const auto before = stats().renderAheadBlocksConsumed;
            deviceBlock();
            ASSERT_EQ (stats().renderAheadBlocksConsumed, before + 1);
            waitForWorker();
        }

        EnginePerformanceStats stats() const { return engine->getPerformanceStats(); }

        bool outputIsSilent() const { return outputs.peak() == 0.0f; }

        bool hasLiveVoice() const
        {
            for (int i = 0; i < engine->getVoicePoolSize(); ++i)
                if (const auto& voice = PadAuditionEngineTestAccess::getVoice (*engine, i);
                    voice.active && voice.origin == 0)
                    return true;

            return false;
        }

        /** Plays with the worker held inside its first block, which the block that started
            playback (rendered here) woke it for; the clock frozen. */
        void playWithTheWorkerHeldInItsFirstBlock()
        {
            clock.frozen = true;
            configure (ahead);
            clock.holdWorker = true;
            engine->playFromTick (0);
            deviceBlock();
            ASSERT_TRUE (engine->isRenderAheadActive());
            ASSERT_TRUE (waitFor ([this] { return clock.workerHeld.load(); }));
        }

        std::uint64_t allocationsAtStart = test::realtimeAllocationsOnAllThreads();
        HandOverScript handOver;
        WorkerHoldingClock clock;
        test::FakeExternalPluginInsertProcessor host;
        test::FakeAudioDevice device{padAuditionEngineRenderAheadRate, block, 2, 2};
        std::unique_ptr<PadAuditionEngine> engine =
            std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions{}, clock);
        CallbackBuffers outputs{2, block};
    };

    TEST_F (PadAuditionEngineRenderAheadTest, BlockSizeIsClampedAndAlwaysZeroOutsideTheDeviceMode)
    {
        PadAuditionEngine offline (PadAuditionEngineOptions{0, 0});

        const struct
        {
            int frames;
            int stored;
        } cases[] = {{0, 0}, {-1, 0}, {4096, 4096}, {5000, 4096}, {300, 300}};

        for (const auto& c : cases)
        {
            engine->setRenderAheadBlockSize (c.frames);
            offline.setRenderAheadBlockSize (c.frames);
            EXPECT_EQ (engine->getRenderAheadBlockSize(), c.stored) << c.frames;
            EXPECT_EQ (offline.getRenderAheadBlockSize(), 0) << c.frames;
        }
    }

    TEST_F (PadAuditionEngineRenderAheadTest, ASizeNotAboveTheDeviceBlockNeverRendersAhead)
    {
        for (const int frames : {64, block})
        {
            configure (frames);
            engine->playFromTick (0);

            for (int n = 0; n < 40; ++n)
                deviceBlock();

            EXPECT_GT (outputs.peak(), 0.5f) << frames;
            const auto figures = stats();
            EXPECT_EQ (figures.renderAheadBlocksRendered, 0u) << frames;
            EXPECT_EQ (figures.renderAheadBlocksConsumed, 0u) << frames;
            EXPECT_EQ (figures.renderAheadUnderruns, 0u) << frames;
            EXPECT_FALSE (engine->isRenderAheadActive()) << frames;
        }
    }

    TEST_F (PadAuditionEngineRenderAheadTest, PlaybackStartsDirectlyThenReadsTheFifoWithoutASilentBlock)
    {
        configure (ahead);
        engine->playFromTick (0);

        // The play request is applied by this block, so the transport was not yet playing when
        // it was decided; once rendered, the FIFO comes into use for the blocks after it, and
        // the worker has the device period to fill it.
        deviceBlock();
        EXPECT_TRUE (engine->isPlaying());
        EXPECT_TRUE (engine->isRenderAheadActive());

        waitForWorker();
        deviceBlock();
        const auto figures = stats();
        EXPECT_EQ (figures.renderAheadUnderruns, 0u) << "no silent block between the two";
        EXPECT_EQ (figures.renderAheadBlocksConsumed, 1u);
        EXPECT_GE (figures.renderAheadBlocksRendered, 1u);
        EXPECT_GT (outputs.peak(), 0.5f);
    }

    TEST_F (PadAuditionEngineRenderAheadTest, WithNothingRenderedAheadALateWorkerOrAFlushCostsNoSilentBlock)
    {
        // A loaded machine: the worker has not run since playback started. The device renders
        // each block itself, also the one after a flush that arrived once playback had begun
        // (nothing ahead to discard), so the beat is neither gapped nor delayed.
        configure (ahead);
        PadAuditionEngineTestAccess::stopRenderAheadWorker (*engine);
        engine->playFromTick (0);
        deviceBlock();
        ASSERT_TRUE (engine->isRenderAheadActive());

        for (int n = 0; n < 4; ++n)
        {
            if (n == 1)
                PadAuditionEngineTestAccess::requestRenderAheadFlush (*engine);

            deviceBlock();
            EXPECT_GT (outputs.peak(), 0.5f) << n;
            EXPECT_GT (std::abs (outputs.get (0, 0)), 0.5f) << n << ": no fade-in, nothing was cut";
        }

        EXPECT_EQ (stats().renderAheadUnderruns, 0u);
        EXPECT_EQ (stats().renderAheadBlocksConsumed, 0u);
    }

    TEST_F (PadAuditionEngineRenderAheadTest, ADeviceBlockWaitsForTheBlockTheWorkerIsFinishingInsteadOfPlayingSilence)
    {
        // Playback just started and the worker is still inside the block that follows the first:
        // a silent block would be heard as a gap on the downbeat, and delay all after it.
        playWithTheWorkerHeldInItsFirstBlock();

        std::atomic<bool> finished{false};
        std::thread deviceThread (
            [this, &finished]
            {
                clock.deviceThread = std::this_thread::get_id();
                deviceBlock();
                finished = true;
            });

        // A device block that keeps reading the clock is waiting: only then may the worker end.
        const auto waited = waitFor ([&] { return finished.load() || clock.deviceReads.load() >= 4; });
        clock.holdWorker = false;
        deviceThread.join();

        EXPECT_TRUE (waited);
        const auto figures = stats();
        EXPECT_EQ (figures.renderAheadUnderruns, 0u);
        EXPECT_EQ (figures.renderAheadBlocksConsumed, 1u);
        EXPECT_GT (outputs.peak(), 0.5f);
        EXPECT_GT (std::abs (outputs.get (0, 0)), 0.5f) << "no fade-in: nothing was cut";
    }

    TEST_F (PadAuditionEngineRenderAheadTest, AnEmptyFifoMeetingTheWorkerAsItStartsRendersNoBlockSilentAndLosesNone)
    {
        // The second block of playback finds the FIFO empty just as the worker, woken by the
        // first, starts its first render; how far the worker has come decides what each thread
        // sees. Whatever it is, the device block sounds, and the engine's playhead stays where
        // the audio played and the audio waiting in the FIFO end: no block skipped.
        using Point = RenderAheadHandOverPoint;

        const struct
        {
            const char* name;
            /** Where the worker is when the device keeps it out; `workerWillAnnounce`: the
                device block ends before the worker goes on. */
            Point worker;
        } cases[] = {
            {"the worker has not announced its render", Point::workerWillAnnounce},
            {"the worker announced its render and has not looked", Point::workerAnnounced},
            {"the worker looked and renders", Point::workerRenders},
        };

        for (const auto& c : cases)
        {
            engine->stop();
            deviceBlock();
            clock.frozen = true; // a device block waits for the worker without a deadline passing
            PadAuditionEngineTestAccess::observeRenderAheadHandOver (*engine, &handOver);
            configure (ahead);
            handOver.hold (Point::workerWillAnnounce);
            const auto before = stats();
            engine->playFromTick (0);
            deviceBlock();
            ASSERT_TRUE (engine->isRenderAheadActive()) << c.name;
            ASSERT_TRUE (handOver.waitUntilHeldAt (Point::workerWillAnnounce)) << c.name;

            handOver.hold (Point::deviceFoundFifoEmpty);
            std::thread deviceThread ([this] { deviceBlock(); });
            ASSERT_TRUE (handOver.waitUntilHeldAt (Point::deviceFoundFifoEmpty)) << c.name;

            if (c.worker == Point::workerWillAnnounce)
            {
                handOver.release (Point::deviceFoundFifoEmpty);
                deviceThread.join();
                handOver.release (Point::workerWillAnnounce);
            }
            else
            {
                handOver.hold (c.worker);
                handOver.release (Point::workerWillAnnounce);
                ASSERT_TRUE (handOver.waitUntilHeldAt (c.worker)) << c.name;

                // The device keeps the worker out, then the worker goes on.
                handOver.release (Point::deviceFoundFifoEmpty);
                ASSERT_TRUE (waitFor ([this] { return ! engine->isRenderAheadActive(); })) << c.name;
                handOver.release (c.worker);
                deviceThread.join();
            }

            EXPECT_GT (outputs.peak(), 0.5f) << c.name;
            EXPECT_EQ (stats().renderAheadUnderruns, before.renderAheadUnderruns) << c.name;

            // Render-ahead goes on from there, every block from the FIFO.
            int played = 2;

            for (int n = 0; n < 6; ++n, ++played)
            {
                waitForWorker();
                deviceBlock();
                EXPECT_GT (outputs.peak(), 0.5f) << c.name << ", block " << n;
            }

            EXPECT_EQ (stats().renderAheadUnderruns, before.renderAheadUnderruns) << c.name;
            EXPECT_GE (stats().renderAheadBlocksConsumed, before.renderAheadBlocksConsumed + 6) << c.name;
            waitForWorker();
            const auto ticksPerFrame =
                engine->getTempoBpm() * sequencer::ticksPerQuarterNote / (60.0 * padAuditionEngineRenderAheadRate);
            const auto aheadFrames = PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine);
            EXPECT_NEAR (engine->getPlayheadPositionTicks() / ticksPerFrame,
                         static_cast<double> (played * block + aheadFrames), 0.5)
                << c.name << ": the playhead is past the audio played and rendered ahead";

            PadAuditionEngineTestAccess::observeRenderAheadHandOver (*engine, nullptr);
            clock.frozen = false;
        }
    }

    TEST_F (PadAuditionEngineRenderAheadTest, AWorkerStillRenderingAfterHalfTheDeviceBlockCostsOneSilentBlock)
    {
        playWithTheWorkerHeldInItsFirstBlock();

        // Each read on the device thread is a millisecond later: half a 128-frame block is 1.33 ms.
        clock.deviceThread = std::this_thread::get_id();
        clock.stepPerDeviceRead = 0.001;
        deviceBlock();
        EXPECT_TRUE (outputIsSilent());
        EXPECT_EQ (stats().renderAheadUnderruns, 1u);
        EXPECT_LE (clock.deviceReads.load(), 5) << "the wait ends at its deadline";

        clock.holdWorker = false;
        waitForWorker();
        deviceBlock();
        EXPECT_GT (outputs.peak(), 0.5f);
        EXPECT_EQ (stats().renderAheadBlocksConsumed, 1u);
    }

    TEST_F (PadAuditionEngineRenderAheadTest, ALocateCostsOneSilentBlockThenFadesInOverOneDeviceBlock)
    {
        startRenderingAhead();
        const auto before = stats();

        engine->locateToTick (0);
        deviceBlock();
        EXPECT_TRUE (outputIsSilent());
        EXPECT_EQ (stats().renderAheadUnderruns, before.renderAheadUnderruns);

        waitForWorker();
        deviceBlock();

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (outputs.get (channel, 0), 0.0f);

            for (int i = 1; i < block; ++i)
            {
                const auto gain = static_cast<float> (i) / static_cast<float> (block);
                const auto magnitude = std::abs (outputs.get (channel, i));
                EXPECT_LE (magnitude, 0.98f * gain + 1.0e-6f) << i;

                if (i >= block / 2)
                {
                    EXPECT_GE (magnitude, 0.5f * gain) << i;
                }
            }
        }

        waitForWorker();
        deviceBlock();

        for (int i = 0; i < block; ++i)
            EXPECT_GE (std::abs (outputs.get (0, i)), 0.5f) << i;

        EXPECT_EQ (stats().renderAheadBlocksConsumed, before.renderAheadBlocksConsumed + 2);
    }

    TEST_F (PadAuditionEngineRenderAheadTest, StopOrPauseTakesOneSilentBlockThenRendersDirectly)
    {
        const struct
        {
            const char* name;
            void (PadAuditionEngine::*operation)();
        } cases[] = {{"stop", &PadAuditionEngine::stop}, {"pause", &PadAuditionEngine::pause}};

        for (const auto& c : cases)
        {
            startRenderingAhead();
            const auto before = stats();

            (engine.get()->*c.operation)();
            deviceBlock();
            EXPECT_TRUE (outputIsSilent()) << c.name;

            // The worker renders the block that applies the request; after it the
            // transport no longer plays and the device thread renders itself.
            waitForWorker();
            EXPECT_FALSE (engine->isPlaying()) << c.name;
            deviceBlock();

            const auto after = stats();
            EXPECT_FALSE (engine->isRenderAheadActive()) << c.name;
            EXPECT_EQ (after.renderAheadBlocksConsumed, before.renderAheadBlocksConsumed) << c.name;
            EXPECT_EQ (after.renderAheadUnderruns, before.renderAheadUnderruns) << c.name;
        }
    }

    TEST_F (PadAuditionEngineRenderAheadTest, ALiveNoteIsRenderedAtOnceAndHoldsRenderAheadOffUntil24BlocksAfterItEnds)
    {
        startRenderingAhead();
        const auto before = stats();

        ASSERT_EQ (engine->auditionPad (padSource (2, "render-ahead-short.wav", 1000)),
                   PadAuditionEngine::auditionPosted);
        EXPECT_EQ (PadAuditionEngineTestAccess::getLiveHoldBlocks (*engine), PadAuditionEngine::liveHoldBlockCount);

        deviceBlock();
        EXPECT_TRUE (hasLiveVoice());
        EXPECT_FALSE (engine->isRenderAheadActive());
        EXPECT_EQ (PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine), 0);

        int blocks = 0;

        while (hasLiveVoice() && blocks < 100)
        {
            EXPECT_EQ (PadAuditionEngineTestAccess::getLiveHoldBlocks (*engine), PadAuditionEngine::liveHoldBlockCount);
            deviceBlock();
            ++blocks;
        }

        ASSERT_FALSE (hasLiveVoice());

        // The voice ended in the last block; count the blocks still rendered directly.
        int direct = 0;

        while (! engine->isRenderAheadActive() && direct < 100)
        {
            deviceBlock();
            ++direct;
        }

        // The FIFO comes into use right after the last of them, so the 24th block after the
        // voice's end is already read from it.
        EXPECT_EQ (direct, PadAuditionEngine::liveHoldBlockCount - 1);
        EXPECT_EQ (stats().renderAheadBlocksConsumed, before.renderAheadBlocksConsumed);
    }

    TEST_F (PadAuditionEngineRenderAheadTest, APauseWhileRenderingDirectlyCostsNoSilentBlock)
    {
        startRenderingAhead();
        ASSERT_EQ (engine->auditionPad (padSource (2, "render-ahead-held.wav", 96000, alternatingPairs())),
                   PadAuditionEngine::auditionPosted);
        deviceBlock();
        ASSERT_FALSE (engine->isRenderAheadActive());
        const auto before = stats();

        engine->pause();
        deviceBlock();

        EXPECT_GT (outputs.peak(), 0.5f);
        EXPECT_FALSE (engine->isPlaying());
        EXPECT_EQ (stats().renderAheadUnderruns, before.renderAheadUnderruns);
    }

    TEST_F (PadAuditionEngineRenderAheadTest, ARoutedDeviceInputStopsRenderAheadAndEmptiesTheFifo)
    {
        CallbackBuffers inputs{2, block};
        startRenderingAhead();

        auto routed = std::make_unique<EngineMixState>();
        routed->pads[0].audioInputFirstChannel = 0;
        engine->publishMixState (*routed, false);

        deviceBlock (&inputs);
        EXPECT_FALSE (engine->isRenderAheadActive());
        EXPECT_EQ (PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine), 0);

        // Without input channels from the device the route does not matter.
        EXPECT_TRUE (renderUntilActive (true, nullptr));
        EXPECT_TRUE (renderUntilActive (false, &inputs, 1));

        engine->publishMixState (*std::make_unique<EngineMixState>(), false);
        EXPECT_TRUE (renderUntilActive (true, &inputs));
    }

    TEST_F (PadAuditionEngineRenderAheadTest, InputCaptureKeepsRenderAheadOffUntilANewCaptureIsArmed)
    {
        startRenderingAhead();
        const auto before = stats();

        engine->startInputCapture (false);

        for (int n = 0; n < 8; ++n)
            deviceBlock();

        EXPECT_FALSE (engine->isRenderAheadActive());
        EXPECT_TRUE (engine->hasInputCaptureStarted());

        // Switched off but started: what was captured is still being read.
        engine->stopInputCapture();

        for (int n = 0; n < 8; ++n)
            deviceBlock();

        EXPECT_FALSE (engine->isRenderAheadActive());
        EXPECT_EQ (stats().renderAheadBlocksConsumed, before.renderAheadBlocksConsumed);
    }

    TEST_F (PadAuditionEngineRenderAheadTest, TheSameSizeAgainNeitherFlushesNorResetsTheCounters)
    {
        startRenderingAhead();
        const auto before = stats();

        engine->setRenderAheadBlockSize (ahead);
        deviceBlock();
        const auto same = stats();
        EXPECT_EQ (same.renderAheadBlocksConsumed, before.renderAheadBlocksConsumed + 1);
        EXPECT_EQ (same.callbackBlocks, before.callbackBlocks + 1);
        EXPECT_GT (outputs.peak(), 0.5f);

        // A smaller size still fits the prepared buffers: the FIFO is flushed.
        waitForWorker();
        engine->setRenderAheadBlockSize (256);
        deviceBlock();
        const auto changed = stats();
        EXPECT_TRUE (outputIsSilent());
        EXPECT_EQ (changed.callbackBlocks, 1u);
        EXPECT_EQ (changed.renderAheadBlocksConsumed, 0u);
        EXPECT_EQ (changed.renderAheadUnderruns, 0u);
    }

    TEST_F (PadAuditionEngineRenderAheadTest, ALargerSizeWaitsForTheRestartThenFitsTheWorkerBlock)
    {
        startRenderingAhead();

        engine->setRenderAheadBlockSize (1024);

        for (int n = 0; n < 4; ++n)
            deviceBlock();

        EXPECT_FALSE (engine->isRenderAheadActive());
        EXPECT_EQ (PadAuditionEngineTestAccess::getRenderAheadWorkerBlockCapacity (*engine), ahead);

        engine->restartRenderAhead();
        EXPECT_TRUE (PadAuditionEngineTestAccess::isRenderAheadWorkerRunning (*engine));
        EXPECT_EQ (PadAuditionEngineTestAccess::getRenderAheadWorkerBlockCapacity (*engine), 1024);
        EXPECT_EQ (engine->getPreparedBlockSize(), 1024);

        const auto figures = stats();
        EXPECT_EQ (figures.callbackBlocks, 0u);
        EXPECT_EQ (figures.renderAheadBlocksRendered, 0u);
        EXPECT_EQ (figures.renderAheadBlocksConsumed, 0u);
        EXPECT_EQ (figures.renderAheadUnderruns, 0u);

        deviceBlock();
        ASSERT_TRUE (
            waitFor ([this] { return PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine) >= 1024; }));
        deviceBlock();
        EXPECT_EQ (stats().renderAheadBlocksConsumed, 1u);
    }

    TEST_F (PadAuditionEngineRenderAheadTest, AfterEveryDeviceBlockTheWorkerKeepsAWholeBlockBeyondTheNextRead)
    {
        // The worker starts a block while the device still has a whole render-ahead
        // block to read: a device thread catching up on late blocks meanwhile finds
        // audio, not an empty FIFO.
        // (Coming into use, a block may meet the worker still inside its first render past half
        // the block on a loaded machine and be left silent, as the engine's design allows:
        // counted from after it.)
        startRenderingAhead();
        const auto underrunsBefore = stats().renderAheadUnderruns;

        for (int n = 0; n < 12; ++n)
        {
            deviceBlock();
            ASSERT_TRUE (waitFor (
                [this]
                { return PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine) >= ahead + block; }))
                << n;
        }

        EXPECT_EQ (stats().renderAheadUnderruns, underrunsBefore) << "every block read from the FIFO, none silent";
        EXPECT_LE (PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine), 2 * ahead + block);
    }

    TEST_F (PadAuditionEngineRenderAheadTest, ABlockRenderedAheadIsStampedWithWhenItWillBeHeardNotWhenItWasRendered)
    {
        // The clock stands still at 100 s: every device block is heard from then. A block the
        // worker renders is heard only after the device's block and all the FIFO held before
        // it, so its end is heard that much later: a hit placed by the stamps of the blocks
        // lands where it was heard, not a FIFO's length early.
        clock.frozen = true;
        startRenderingAhead();

        for (int n = 0; n < 12; ++n)
        {
            const auto rendered = stats().renderAheadBlocksRendered;
            deviceBlock();
            ASSERT_TRUE (waitFor (
                [this]
                { return PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine) >= ahead + block; }));

            if (stats().renderAheadBlocksRendered == rendered)
                continue;

            const auto queued = PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine);
            EXPECT_NEAR (engine->readTransportSnapshot().blockTimeSeconds,
                         100.0 + (block + queued) / padAuditionEngineRenderAheadRate, 1.0e-9)
                << n;
        }
    }

    TEST_F (PadAuditionEngineRenderAheadTest, TheWorkerSleepsUntilTheDeviceOrAStopWakesIt)
    {
        // Never polled: without device blocks the worker does not wake at all, and each
        // device block wakes it at most once, however long the test takes.
        const auto atStart = PadAuditionEngineTestAccess::getRenderAheadWorkerWakeups (*engine);
        EXPECT_LE (atStart, 1u) << "at most the wake a former worker left behind";

        // No render-ahead size yet (as in an offline render): playing blocks give it nothing to
        // render, so they do not wake it either.
        engine->playFromTick (0);

        for (int n = 0; n < 8; ++n)
            deviceBlock();

        EXPECT_LE (PadAuditionEngineTestAccess::getRenderAheadWorkerWakeups (*engine), 1u);

        engine->stop();

        for (int n = 0; n < 8; ++n)
            deviceBlock();

        EXPECT_LE (PadAuditionEngineTestAccess::getRenderAheadWorkerWakeups (*engine), atStart + 8);

        // Woken by the device, it renders ahead as soon as the FIFO is in use.
        configure (ahead);
        engine->playFromTick (0);
        deviceBlock();
        deviceBlock();
        waitForWorker();
    }

    //==============================================================================
    /**
        One run of a song heard through render-ahead: pad 1 plays a 100 Hz sine (no shift of a few
        device blocks leaves it as it was) from tick 0, and pad 2, a short alternating hit, may be
        played live at one device block. The test paces the device by the worker's progress, so
        every block reads a full FIFO or is rendered directly, and no run has a silent block.
    */
    class SongWithLiveHit
    {
    public:
        static constexpr int block = 128;
        static constexpr int ahead = 512;
        static constexpr int hitFrames = 600;

        /** With `countInBeats` > 0 the song starts after a count-in of that many beats. */
        explicit SongWithLiveHit (int hitAtBlock, int countInBeats = 0)
            : hitBlock (hitAtBlock)
            , countInFirst (countInBeats > 0)
        {
            if (countInFirst)
                engine->setCountInBeats (countInBeats);

            engine->setExternalPluginProcessor (&host);
            engine->audioDeviceAboutToStart (&device);

            const test::PadSampleSignal sine = [] (int, int frame)
            { return 0.3f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frame / 480.0)); };
            EXPECT_TRUE (engine->updatePadPlaybackSettings (0, padSource (1, "render-ahead-song.wav", 96000, sine)));

            EXPECT_TRUE (playOneBarOfPadOne (*engine));

            engine->setRenderAheadBlockSize (ahead);
            engine->restartRenderAhead();
        }

        ~SongWithLiveHit() { engine->audioDeviceStopped(); }

        /** Plays `blocks` device blocks and keeps the left channel. */
        void play (int blocks)
        {
            const test::PadSampleSignal hit = [] (int, int frame) { return frame % 2 == 0 ? 0.2f : -0.2f; };

            if (countInFirst)
                ASSERT_GT (engine->startCountInFromTick (0), 0);
            else
                engine->playFromTick (0);

            for (int n = 0; n < blocks; ++n)
            {
                if (n == hitBlock)
                {
                    ASSERT_EQ (engine->auditionPad (padSource (2, "render-ahead-hit.wav", hitFrames, hit)),
                               PadAuditionEngine::auditionPosted);
                }

                {
                    test::ScopedRealtimeThread rendering;
                    test::runDeviceCallback (*engine, nullptr, outputs, block);
                }

                for (int i = 0; i < block; ++i)
                    heard.push_back (outputs.get (0, i));

                if (engine->isRenderAheadActive())
                {
                    ASSERT_TRUE (waitFor (
                        [this]
                        { return PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine) >= ahead; }));
                }
            }
        }

        /** The playhead the song has been heard up to: where the last rendered block left it,
            less what the FIFO still holds. Waits for the worker to fill the FIFO and sleep. */
        double heardTicks()
        {
            if (engine->isRenderAheadActive())
            {
                EXPECT_TRUE (waitFor (
                    [this] {
                        return PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine) >= ahead + block;
                    }));
            }

            const auto ready = PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine);
            return engine->getPlayheadPositionTicks() - ready * ticksPerFrame();
        }

        double ticksPerFrame() const
        {
            return engine->getTempoBpm() * sequencer::ticksPerQuarterNote / (60.0 * padAuditionEngineRenderAheadRate);
        }

        const int hitBlock;
        const bool countInFirst;
        std::vector<float> heard;
        std::uint64_t allocationsAtStart = test::realtimeAllocationsOnAllThreads();
        test::FakeExternalPluginInsertProcessor host;
        test::FakeAudioDevice device{padAuditionEngineRenderAheadRate, block, 2, 2};
        std::unique_ptr<PadAuditionEngine> engine = std::make_unique<PadAuditionEngine>();
        CallbackBuffers outputs{2, block};
    };

    TEST (PadAuditionEngineRenderAheadRewindTest, ALiveHitSoundsAtOnceAndTheSongGoesOnFromTheFrameHeardLast)
    {
        constexpr int blocks = 360;
        SongWithLiveHit withoutHit (-1);
        withoutHit.play (blocks);
        EXPECT_EQ (PadAuditionEngineTestAccess::getRenderAheadRewinds (*withoutHit.engine), 0u);
        EXPECT_EQ (withoutHit.engine->getPerformanceStats().renderAheadUnderruns, 0u);

        const auto expectedTicks = blocks * SongWithLiveHit::block * withoutHit.ticksPerFrame();
        EXPECT_NEAR (withoutHit.heardTicks(), expectedTicks, 1.0e-3);

        // The device has read three of the four blocks of the worker's block it is in, or all of
        // it: the song goes back into the middle of a block rendered ahead, or to its start.
        for (const auto hitBlock : {100, 101})
        {
            SongWithLiveHit withHit (hitBlock);
            withHit.play (blocks);
            ASSERT_EQ (withHit.heard.size(), withoutHit.heard.size());

            // The hit dropped what the worker had rendered ahead, and the song went back to the
            // frame heard last instead of going on from there; no block was silent.
            EXPECT_EQ (PadAuditionEngineTestAccess::getRenderAheadRewinds (*withHit.engine), 1u) << hitBlock;
            EXPECT_EQ (withHit.engine->getPerformanceStats().renderAheadUnderruns, 0u) << hitBlock;
            EXPECT_EQ (withHit.engine->getPerformanceStats().renderAheadRewinds, 1u) << hitBlock;
            EXPECT_EQ (withHit.engine->getPerformanceStats().renderAheadSkips, 0u) << hitBlock;
            EXPECT_GT (withHit.engine->getPerformanceStats().renderAheadBlocksConsumed, 100u) << hitBlock;

            const auto difference = [&] (int frame) {
                return withHit.heard[static_cast<std::size_t> (frame)] -
                       withoutHit.heard[static_cast<std::size_t> (frame)];
            };
            const auto hitStart = hitBlock * SongWithLiveHit::block;

            // Before the hit, the same song.
            for (int frame = 0; frame < hitStart; ++frame)
                ASSERT_NEAR (difference (frame), 0.0f, 1.0e-4f) << hitBlock << ", frame " << frame;

            // The hit sounds in the block it was played before, and over it the song is
            // unchanged: what the hit adds alternates frame by frame, as the hit does.
            auto hitPeak = 0.0f;

            for (int frame = hitStart; frame < hitStart + SongWithLiveHit::block; ++frame)
                hitPeak = std::max (hitPeak, std::abs (difference (frame)));

            EXPECT_GT (hitPeak, 0.05f) << hitBlock;

            for (int frame = hitStart + 64; frame < hitStart + SongWithLiveHit::hitFrames - 64; frame += 2)
                ASSERT_NEAR (difference (frame) + difference (frame + 1), 0.0f, 0.01f)
                    << hitBlock << ", frame " << frame;

            // After the hit, bar for bar the song as it is without it.
            for (int frame = hitStart + SongWithLiveHit::hitFrames + 4 * SongWithLiveHit::block;
                 frame < blocks * SongWithLiveHit::block; ++frame)
                ASSERT_NEAR (difference (frame), 0.0f, 0.01f) << hitBlock << ", frame " << frame;

            // The playhead heard is where the frames played put it, with the hit as without.
            EXPECT_NEAR (withHit.heardTicks(), expectedTicks, 1.0e-3) << hitBlock;
        }

        EXPECT_EQ (test::realtimeAllocationsOnAllThreads(), withoutHit.allocationsAtStart);
    }

    TEST (PadAuditionEngineRenderAheadRewindTest, AHitPlayedIntoACountInLeavesItsEndAndTheSongAfterItWhereTheyWere)
    {
        // One beat of count-in (24,000 frames at 120 BPM) and a hit a little over half-way
        // through it: left where the worker was, the count-in would end, and the song start,
        // the dropped frames early.
        constexpr int blocks = 360;
        constexpr int countInBeats = 1;
        constexpr int hitBlock = 100;
        SongWithLiveHit withoutHit (-1, countInBeats);
        withoutHit.play (blocks);
        SongWithLiveHit withHit (hitBlock, countInBeats);
        withHit.play (blocks);
        ASSERT_EQ (withHit.heard.size(), withoutHit.heard.size());

        const auto stats = withHit.engine->getPerformanceStats();
        EXPECT_EQ (stats.renderAheadRewinds, 1u);
        EXPECT_EQ (stats.renderAheadSkips, 0u);
        EXPECT_EQ (stats.renderAheadSkipsByReason[static_cast<std::size_t> (RenderAheadSkipReason::countIn)], 0u);
        EXPECT_EQ (stats.renderAheadUnderruns, 0u);

        // The song starts where it does without the hit. The count-in moves in whole ticks per
        // block rendered and the song starts at the block after its end, so blocks cut otherwise
        // around the hit may start it one device block apart; going on from where the worker
        // was would start it the dropped frames early (the worker's block and more).
        const auto songStart = [] (const std::vector<float>& heard)
        {
            const auto from = static_cast<std::size_t> ((hitBlock + 8) * SongWithLiveHit::block);
            const auto found = std::find_if (heard.begin() + static_cast<std::ptrdiff_t> (from), heard.end(),
                                             [] (float sample) { return std::abs (sample) > 0.05f; });
            return static_cast<int> (found - heard.begin());
        };
        const auto startWithout = songStart (withoutHit.heard);
        ASSERT_LT (startWithout, blocks * SongWithLiveHit::block) << "the song did not start within the blocks played";
        EXPECT_LE (std::abs (songStart (withHit.heard) - startWithout), SongWithLiveHit::block);
    }

    //==============================================================================
    /** The engine's clock when the test says what time it is (any thread reads it). */
    class SetTimeClock final : public EngineTransport::Clock
    {
    public:
        double nowSeconds() const noexcept override { return seconds.load(); }

        std::atomic<double> seconds{100.0};
    };

    /**
        A song heard through render-ahead on a device that tells when each of its blocks is
        heard (as JACK's frame clock does): 128-frame blocks at 48 kHz heard one after another
        from 100 s, from block `lateFrom` on `lateSeconds` later (the device ran late once, on a
        loaded machine) than the blocks the worker had rendered ahead by then were foreseen to
        be. A live hit at block `hitBlock` drops what the worker had rendered ahead and renders
        the song again from the frame heard last.
    */
    class LateDeviceSong
    {
    public:
        static constexpr int block = 128;
        static constexpr int ahead = 512;

        LateDeviceSong (int lateFromBlock, double late, int hitAtBlock)
            : lateFrom (lateFromBlock)
            , lateSeconds (late)
            , hitBlock (hitAtBlock)
        {
            engine->setExternalPluginProcessor (&host);
            engine->audioDeviceAboutToStart (&device);
            EXPECT_TRUE (engine->updatePadPlaybackSettings (0, padSource (1, "render-ahead-late-song.wav", 96000)));
            EXPECT_TRUE (playOneBarOfPadOne (*engine));
            engine->setRenderAheadBlockSize (ahead);
            engine->restartRenderAhead();
        }

        ~LateDeviceSong() { engine->audioDeviceStopped(); }

        /** When the first frame of device block `n` is heard. */
        double heardSeconds (int n) const
        {
            return 100.0 + n * block / padAuditionEngineRenderAheadRate + (n >= lateFrom ? lateSeconds : 0.0);
        }

        /** Plays `blocks` device blocks, each once the worker has filled the FIFO (so that
            what it renders ahead is foreseen from the blocks before). */
        void play (int blocks)
        {
            engine->playFromTick (0);

            for (int n = 0; n < blocks; ++n)
            {
                if (n == hitBlock)
                {
                    ASSERT_EQ (engine->auditionPad (padSource (2, "render-ahead-late-hit.wav", 600)),
                               PadAuditionEngine::auditionPosted);
                }

                clock.seconds = heardSeconds (n);
                const auto hostTimeNs = static_cast<std::uint64_t> (std::llround (heardSeconds (n) * 1.0e9));
                juce::AudioIODeviceCallbackContext context{};
                context.hostTimeNs = &hostTimeNs;

                {
                    test::ScopedRealtimeThread rendering;
                    engine->audioDeviceIOCallbackWithContext (nullptr, 0, outputs.writePointers(), outputs.channels(),
                                                              block, context);
                }

                if (engine->isRenderAheadActive())
                {
                    ASSERT_TRUE (waitFor (
                        [this] {
                            return PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine) >=
                                   ahead + block;
                        }));
                }
            }
        }

        double ticksPerFrame() const
        {
            return engine->getTempoBpm() * sequencer::ticksPerQuarterNote / (60.0 * padAuditionEngineRenderAheadRate);
        }

        const int lateFrom;
        const double lateSeconds;
        const int hitBlock;
        SetTimeClock clock;
        test::FakeExternalPluginInsertProcessor host;
        test::FakeAudioDevice device{padAuditionEngineRenderAheadRate, block, 2, 2};
        std::unique_ptr<PadAuditionEngine> engine =
            std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions{}, clock);
        CallbackBuffers outputs{2, block};
    };

    TEST (PadAuditionEngineRenderAheadHeardTest, AHitIsPlacedByTheFramesTheDevicePlayedWhenTheyWereHeard)
    {
        // The device runs 40 ms late from block 100 on, when the worker has already rendered
        // the next blocks, foreseen to be heard 40 ms earlier; a live hit at block 102 drops
        // them and renders again the part of its block the device had played. A hit played
        // while any of these frames was heard belongs on the tick of that frame: by the
        // foreseen times it would land 40 ms (7.7 ticks) late, by the dropped blocks where the
        // song was never heard.
        constexpr int lateFrom = 100;
        constexpr int hitBlock = 102;
        constexpr int blocks = 160;
        LateDeviceSong song (lateFrom, 0.04, hitBlock);
        song.play (blocks);

        const auto stats = song.engine->getPerformanceStats();
        ASSERT_EQ (stats.renderAheadRewinds, 1u);
        ASSERT_EQ (stats.renderAheadSkips, 0u);
        ASSERT_EQ (stats.renderAheadUnderruns, 0u) << "every frame of the song heard once, in order";
        ASSERT_GT (stats.renderAheadBlocksConsumed, 100u);

        for (int n = lateFrom - 8; n < blocks; ++n)
            for (const auto frame : {0, 1, 64, 127})
            {
                const auto seconds = song.heardSeconds (n) + frame / padAuditionEngineRenderAheadRate;
                const auto heard = song.engine->ticksHeardInRunAt (seconds);
                ASSERT_TRUE (heard.has_value()) << "block " << n << ", frame " << frame;
                EXPECT_NEAR (*heard, (n * LateDeviceSong::block + frame) * song.ticksPerFrame(), 1.0e-6)
                    << "block " << n << ", frame " << frame;
            }
    }

    /**
        A song heard through render-ahead on a device that numbers its frames (as JACK's frame
        clock does, from near the end of its 32-bit range, so it wraps) and stamps each block:
        128-frame blocks at 48 kHz, one after another from 100 s, until the server stretches the
        cycle of block `stretched` by `stall` and then runs the late cycles back to back, 0.1 ms
        apart, until it has caught up with its plan. The stretched block's stamp is the plan's,
        over a second before its callback (the engine takes the callback's time instead); the
        catch-up blocks are stamped as they were woken, crowded together.
    */
    class CatchingUpDeviceSong
    {
    public:
        static constexpr int block = 128;
        static constexpr int ahead = 512;
        static constexpr std::uint32_t firstFrame = 0xffffffffu - 40000u;

        CatchingUpDeviceSong (int stretchedBlock, double stallSeconds)
        {
            const auto period = block / padAuditionEngineRenderAheadRate;
            const auto planned = [period] (int n) { return 100.0 + n * period; };

            // Until 40 blocks after the catch-up.
            for (int n = 0, onPlan = 0; onPlan < 40; ++n)
            {
                const auto woken = n < stretchedBlock    ? planned (n)
                                   : n == stretchedBlock ? planned (n) + stallSeconds
                                                         : std::max (callbacks.back() + 0.0001, planned (n));
                callbacks.push_back (woken);
                stamps.push_back (n == stretchedBlock ? planned (n) : woken);
                onPlan = n > stretchedBlock && woken == planned (n) ? onPlan + 1 : 0;
            }

            engine->setExternalPluginProcessor (&host);
            engine->audioDeviceAboutToStart (&device);
            EXPECT_TRUE (engine->updatePadPlaybackSettings (0, padSource (1, "render-ahead-catch-up.wav", 96000)));
            EXPECT_TRUE (playOneBarOfPadOne (*engine));
            engine->setRenderAheadBlockSize (ahead);
            engine->restartRenderAhead();
        }

        ~CatchingUpDeviceSong() { engine->audioDeviceStopped(); }

        int blocks() const { return static_cast<int> (callbacks.size()); }

        /** The device's frame number of frame `frame` of the song. */
        static std::uint32_t deviceFrame (int frame) { return firstFrame + static_cast<std::uint32_t> (frame); }

        /** Plays every block, each once the worker has filled the FIFO. */
        void play()
        {
            engine->playFromTick (0);

            for (int n = 0; n < blocks(); ++n)
            {
                clock.seconds = callbacks[static_cast<std::size_t> (n)];
                const auto hostTimeNs =
                    static_cast<std::uint64_t> (std::llround (stamps[static_cast<std::size_t> (n)] * 1.0e9));
                juce::AudioIODeviceCallbackContext context{};
                context.hostTimeNs = &hostTimeNs;

                {
                    test::ScopedRealtimeThread rendering;
                    const ScopedDeviceBlockFrame blockFrame (deviceFrame (n * block));
                    engine->audioDeviceIOCallbackWithContext (nullptr, 0, outputs.writePointers(), outputs.channels(),
                                                              block, context);
                }

                ASSERT_TRUE (waitFor (
                    [this] {
                        return PadAuditionEngineTestAccess::getRenderAheadFifoReadySamples (*engine) >= ahead + block;
                    }));
            }
        }

        double ticksPerFrame() const
        {
            return engine->getTempoBpm() * sequencer::ticksPerQuarterNote / (60.0 * padAuditionEngineRenderAheadRate);
        }

        std::vector<double> callbacks;
        std::vector<double> stamps;
        SetTimeClock clock;
        test::FakeExternalPluginInsertProcessor host;
        test::FakeAudioDevice device{padAuditionEngineRenderAheadRate, block, 2, 2};
        std::unique_ptr<PadAuditionEngine> engine =
            std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions{}, clock);
        CallbackBuffers outputs{2, block};
    };

    TEST (PadAuditionEngineRenderAheadHeardTest, ANoteGivenByItsFrameLandsOnItsFramesTickThoughTheServerCaughtUp)
    {
        // A note from a JACK keyboard comes with its frame. Placed by the server's time of that
        // frame, the notes of the catch-up crowd into a few milliseconds while the song's blocks
        // were heard a block apart, or 1.2 s from the stale stamp: they would land up to a bar
        // off. Through the device's own frame-to-time pairs each lands on its frame's tick.
        constexpr int stretched = 60;
        CatchingUpDeviceSong song (stretched, 1.2);
        song.play();

        const auto stats = song.engine->getPerformanceStats();
        ASSERT_EQ (stats.renderAheadUnderruns, 0u) << "every frame of the song heard once, in order";
        ASSERT_GT (song.blocks(), 500);

        for (int n = stretched - 8; n < song.blocks(); ++n)
            for (const auto frame : {0, 1, 64, 127})
            {
                const auto songFrame = n * CatchingUpDeviceSong::block + frame;
                const auto moment = song.engine->deviceFrameHeardAt (CatchingUpDeviceSong::deviceFrame (songFrame));
                ASSERT_EQ (moment.heard, DeviceFrameMoment::Heard::at) << "block " << n << ", frame " << frame;
                const auto heard = song.engine->ticksHeardInRunAt (moment.seconds);
                ASSERT_TRUE (heard.has_value()) << "block " << n << ", frame " << frame;
                EXPECT_NEAR (*heard, songFrame * song.ticksPerFrame(), 1.0e-6) << "block " << n << ", frame " << frame;
            }

        // Frames the device has not played: the next block's is about to be; others are not its.
        const auto end = song.blocks() * CatchingUpDeviceSong::block;
        const struct
        {
            std::uint32_t frame;
            DeviceFrameMoment::Heard heard;
        } unplayed[] = {
            {CatchingUpDeviceSong::deviceFrame (end), DeviceFrameMoment::Heard::notYet},
            {CatchingUpDeviceSong::deviceFrame (end + CatchingUpDeviceSong::block - 1),
             DeviceFrameMoment::Heard::notYet},
            {CatchingUpDeviceSong::deviceFrame (end + 48000), DeviceFrameMoment::Heard::unknown},
            {CatchingUpDeviceSong::deviceFrame (0) - 1u, DeviceFrameMoment::Heard::unknown},
        };

        for (const auto& c : unplayed)
            EXPECT_EQ (song.engine->deviceFrameHeardAt (c.frame).heard, c.heard) << "frame " << c.frame;
    }

    TEST (PadAuditionEngineRenderAheadModeTest, AnEngineOutsideTheDeviceModeHasNoWorkerAndIgnoresRestarts)
    {
        test::FakeAudioDevice device{padAuditionEngineRenderAheadRate, 128, 2};
        PadAuditionEngine offline (PadAuditionEngineOptions{0, 0});
        offline.audioDeviceAboutToStart (&device);

        EXPECT_FALSE (PadAuditionEngineTestAccess::isRenderAheadWorkerRunning (offline));
        EXPECT_EQ (PadAuditionEngineTestAccess::getRenderAheadWorkerBlockCapacity (offline), 0);

        offline.restartRenderAhead();
        EXPECT_FALSE (PadAuditionEngineTestAccess::isRenderAheadWorkerRunning (offline));
        offline.audioDeviceStopped();
    }

    TEST (PadAuditionEngineRenderAheadModeTest, ADeviceModeEngineBuiltNotToRenderAheadHasNoWorkerEvenWhenAskedTo)
    {
        // Whether the worker runs after device start, a render-ahead size and a restart.
        struct ModeCase
        {
            const char* what;
            bool rendersAhead;
            bool worker;
        };

        const ModeCase cases[] = {{"a live engine", true, true}, {"an offline render's engine", false, false}};

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            test::FakeAudioDevice device{padAuditionEngineRenderAheadRate, 128, 2};
            PadAuditionEngineOptions options{PadAuditionEngine::deviceEngineMode, 0};
            options.rendersAhead = c.rendersAhead;
            PadAuditionEngine engine (options);
            engine.setRenderAheadBlockSize (512);
            engine.audioDeviceAboutToStart (&device);
            engine.restartRenderAhead();

            EXPECT_EQ (engine.getRenderAheadBlockSize(), c.worker ? 512 : 0);
            EXPECT_EQ (PadAuditionEngineTestAccess::isRenderAheadWorkerRunning (engine), c.worker);
            EXPECT_EQ (PadAuditionEngineTestAccess::getRenderAheadWorkerBlockCapacity (engine) > 0, c.worker);
            engine.audioDeviceStopped();
        }
    }

    //==============================================================================
    /*
        The device thread and the worker race while the message thread flushes,
        locates, plays live notes, routes inputs and changes the render-ahead
        size. Blocks vary in length; whatever the interleaving, `renderBlock`
        must never have two callers.

        The message thread paces itself by the device thread's progress, never
        by time: after each operation it lets the device run a few blocks, and
        it ends by settling into plain playback until the device has taken the
        FIFO into use, so the hand-over is certainly exercised on any machine.
    */
    TEST (PadAuditionEngineRenderAheadStressTest, RenderBlockNeverHasTwoCallers)
    {
        constexpr int deviceBlockSize = 64;
        constexpr int operationCount = 800;
        constexpr int blocksBetweenOperations = 8;

        const auto allocationsAtStart = test::realtimeAllocationsOnAllThreads();
        test::FakeExternalPluginInsertProcessor host;
        test::FakeAudioDevice device{padAuditionEngineRenderAheadRate, deviceBlockSize, 2, 2};
        auto engine = std::make_unique<PadAuditionEngine>();
        engine->setExternalPluginProcessor (&host);
        engine->audioDeviceAboutToStart (&device);
        engine->setRenderAheadBlockSize (256);
        engine->restartRenderAhead();

        const auto live = padSource (2, "render-ahead-stress-live.wav", 600);
        ASSERT_TRUE (engine->updatePadPlaybackSettings (0, padSource (1, "render-ahead-stress.wav", 2000)));
        auto& patterns = engine->getPatternEngine();
        const auto pattern = patterns.createPattern (0, "P");
        patterns.setPatternBars (pattern, 1);

        for (sequencer::Tick tick = 0; tick < 384; tick += 12)
            patterns.addEvent (pattern, 0, tick, sequencer::PhraseEventSettings{});

        ASSERT_TRUE (engine->selectPatternPlaybackTarget (pattern));
        engine->playFromTick (0);

        std::atomic<bool> finished{false};
        std::atomic<std::uint64_t> deviceBlocks{0};
        std::atomic<std::uint64_t> activeBlocks{0};

        std::thread deviceThread (
            [&]
            {
                test::ScopedRealtimeThread rendering;
                CallbackBuffers inputs{2, deviceBlockSize};
                CallbackBuffers outputs{2, deviceBlockSize};
                juce::Random random (20261213);

                while (! finished.load())
                {
                    const auto samples = 1 + random.nextInt (deviceBlockSize);
                    runDeviceCallback (*engine, random.nextInt (8) == 0 ? &inputs : nullptr, outputs, samples);

                    if (engine->isRenderAheadActive())
                        activeBlocks.fetch_add (1);

                    deviceBlocks.fetch_add (1);

                    if (random.nextInt (16) == 0)
                        std::this_thread::yield();
                }
            });

        const auto letTheDeviceRun = [&] (std::uint64_t blocks)
        {
            const auto until = deviceBlocks.load() + blocks;

            while (deviceBlocks.load() < until)
                std::this_thread::yield();
        };

        auto routed = std::make_unique<EngineMixState>();
        routed->pads[0].audioInputFirstChannel = 0;
        const auto plain = std::make_unique<EngineMixState>();
        juce::Random random (7);

        for (int operation = 0; operation < operationCount; ++operation)
        {
            switch (random.nextInt (10))
            {
            case 0:
                engine->locateToTick (random.nextInt (384));
                break;
            case 1:
                engine->auditionPad (live);
                break;
            case 2:
                engine->setRenderAheadBlockSize (random.nextBool() ? 128 : 256);
                break;
            case 3:
                engine->restartRenderAhead();
                break;
            case 4:
                engine->publishMixState (random.nextBool() ? *routed : *plain, false);
                break;
            case 5:
                engine->stop();
                break;
            case 6:
                engine->startCountInFromTick (0);
                break;
            default:
                engine->playFromTick (random.nextInt (384));
                break;
            }

            letTheDeviceRun (1 + static_cast<std::uint64_t> (random.nextInt (blocksBetweenOperations)));
        }

        // Plain playback with a prepared size: the device takes the FIFO into use
        // within a few blocks (after the last live note's hold), worker or not.
        engine->publishMixState (*plain, false);
        engine->setRenderAheadBlockSize (256);
        engine->restartRenderAhead();
        engine->playFromTick (0);
        const auto activeBefore = activeBlocks.load();

        while (activeBlocks.load() == activeBefore)
            std::this_thread::yield();

        finished.store (true);
        deviceThread.join();

        EXPECT_EQ (PadAuditionEngineTestAccess::getOverlappingRenderCount (*engine), 0u);

        engine->audioDeviceStopped();
        EXPECT_EQ (test::realtimeAllocationsOnAllThreads(), allocationsAtStart);
    }
} // namespace
} // namespace qo::audio
