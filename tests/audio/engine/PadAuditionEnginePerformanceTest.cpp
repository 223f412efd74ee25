/*
 * Checks the engine's performance record with a clock whose readings the test decides, so callback
 * times and deadline misses are exact. The fixture scripts a start and an end, runs one device
 * callback on a thread marked real-time, and the test then reads the statistics. Further tests
 * cover what a device stop and a reset clear, how plug-in figures are passed on from the host, and
 * the render-ahead buffer's fill share. The last one changes the render-ahead block size and
 * watches whether counting restarts.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/FakeExternalPluginInsertProcessor.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace qo::audio
{
namespace
{
    using test::CallbackBuffers;
    using test::runDeviceCallback;

    /**
        A clock a test scripts per callback: the first reading after `script`
        is the callback's start, every later one its end, however often the
        engine looks in between.
    */
    class ScriptedClock final : public EngineTransport::Clock
    {
    public:
        // Call this before each callback, since any earlier reading has already used up the start
        // value. The times are stored before the count returns to zero, so a reading that sees the
        // new count also sees the new times.
        void script (double start, double end) noexcept
        {
            startSeconds.store (start);
            endSeconds.store (end);
            readings.store (0);
        }

        double nowSeconds() const noexcept override
        {
            // fetch_add returns the count before the increment, so only the first reading after a
            // script call sees 0 and gets the start time.
            return readings.fetch_add (1) == 0 ? startSeconds.load() : endSeconds.load();
        }

    private:
        std::atomic<double> startSeconds{0.0};
        std::atomic<double> endSeconds{0.0};
        // Mutable because reading the time is a const operation that still has to advance the
        // count.
        mutable std::atomic<int> readings{0};
    };

    /** A host reporting fixed processing figures. */
    class ReportingPluginHost final : public ExternalPluginInsertProcessor
    {
    public:
        bool prepareInsert (int, int, std::string_view, const domain::ExternalPluginInsertState&, std::uint64_t, double,
                            int, int) override
        {
            return true;
        }
        void releaseUnusedInserts (const std::vector<std::string>&) override {}
        void processInsert (int, int, std::string_view, juce::AudioBuffer<float>&) override {}
        int getInsertLatencySamples (int, int, std::string_view) override { return 0; }
        std::uint64_t getLatencyGeneration() const noexcept override { return 0; }
        ExternalPluginProcessStats getProcessStats() override { return figures; }
        void resetProcessStats() override { ++resets; }
        domain::ExternalPluginInsertState captureInsertState (std::string_view) override { return {}; }
        void prepareInstrument (std::string_view, const domain::ExternalPluginInsertState&, double, int, int) override
        {
        }
        void instrumentNoteOn (std::string_view, int, int, int) override {}
        void instrumentNoteOff (std::string_view, int, int) override {}
        void processInstrument (std::string_view, juce::AudioBuffer<float>&, int, int) override {}
        void releaseAll() override {}

        // Public so a test can fill it in at any time; the engine receives a copy on each query.
        ExternalPluginProcessStats figures;
        // Counts reset requests, which shows whether the engine passes its own reset on to the
        // host.
        int resets = 0;
    };

    constexpr double rate = 48000.0;
    constexpr int callbackBlock = 128;

    /** An offline-mode engine (no worker) on a 48 kHz device with a scripted clock. */
    class PadAuditionEnginePerformanceTest : public ::testing::Test
    {
    protected:
        PadAuditionEnginePerformanceTest()
        {
            engine->setExternalPluginProcessor (&host);
            engine->audioDeviceAboutToStart (&device);
        }

        // Stops the device while the members are still alive, as they are destroyed only after
        // this body has run.
        ~PadAuditionEnginePerformanceTest() override { engine->audioDeviceStopped(); }

        void timedCallback (double startSeconds, double durationSeconds, int samples)
        {
            clock.script (startSeconds, startSeconds + durationSeconds);
            // Begins after the clock is scripted and ends with the function, so the statistics,
            // which hold strings and a list, are read outside the real-time scope.
            test::ScopedRealtimeThread rendering;
            runDeviceCallback (*engine, nullptr, outputs, samples);
        }

        // The clock, host and device are declared before the engine that refers to them. Members
        // are destroyed in reverse order, so the engine goes first; moving it above them would
        // leave it with dangling references.
        ScriptedClock clock;
        ReportingPluginHost host;
        test::FakeAudioDevice device{rate, callbackBlock, 2};
        std::unique_ptr<PadAuditionEngine> engine =
            std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions{0, 0}, clock);
        CallbackBuffers outputs{2, callbackBlock};
    };

    TEST_F (PadAuditionEnginePerformanceTest, CallbacksAreTimedAgainstTheirDeadline)
    {
        // The rows run in order on one engine, and the misses column is a running total: the
        // second row causes the single miss and the later rows keep it at 1. A deadline is the
        // sample count over 48 kHz, so 64 samples give 1.333 ms.
        const struct
        {
            int samples;
            double duration;
            double lastMs;
            double deadlineMs;
            std::uint64_t misses;
        } cases[] = {
            {callbackBlock, 0.0015, 1.5, 2.667, 0}, // 2666.67 us rounds up
            {callbackBlock, 0.003, 3.0, 2.667, 1},  // over the deadline
            {64, 0.00125, 1.25, 1.333, 1},          // 1333.33 us rounds down
            {0, 0.004, 4.0, 0.0, 1},                // no samples: no deadline, never a miss
            {callbackBlock, -0.002, 0.0, 2.667, 1}, // a clock that went back counts nothing
        };

        double sumMs = 0.0;
        double maximumMs = 0.0;
        int timed = 0;

        for (const auto& c : cases)
        {
            // The start is 100 seconds, where 100.0015 - 100 is not exactly 0.0015 in floating
            // point. The near-exact comparison below relies on times being rounded to whole
            // microseconds.
            timedCallback (100.0, c.duration, c.samples);
            sumMs += c.lastMs;
            maximumMs = std::max (maximumMs, c.lastMs);
            ++timed;

            const auto stats = engine->getPerformanceStats();
            EXPECT_DOUBLE_EQ (stats.callbackLastMs, c.lastMs) << c.samples << " " << c.duration;
            EXPECT_DOUBLE_EQ (stats.callbackDeadlineMs, c.deadlineMs) << c.samples << " " << c.duration;
            EXPECT_EQ (stats.callbackDeadlineMisses, c.misses) << c.samples << " " << c.duration;
            EXPECT_EQ (stats.actualCallbackBlockSize, c.samples);
            EXPECT_DOUBLE_EQ (stats.callbackMaximumMs, maximumMs);
            // Every row enters the average, including the one whose clock ran backwards, with 0
            // ms. After the last row that is (1.5 + 3 + 1.25 + 4 + 0) / 5 = 1.95 ms.
            EXPECT_NEAR (stats.callbackAverageMs, sumMs / timed, 1.0e-9);
            EXPECT_EQ (stats.callbackBlocks, static_cast<std::uint64_t> (timed));
        }
    }

    TEST_F (PadAuditionEnginePerformanceTest, BeforeAnyCallbackTheRecordIsZeroButTheDeviceBlock)
    {
        const auto stats = engine->getPerformanceStats();
        EXPECT_EQ (stats.callbackBlocks, 0u);
        EXPECT_EQ (stats.callbackAverageMs, 0.0);
        EXPECT_EQ (stats.callbackMaximumMs, 0.0);
        // The block size comes from the device at its start, before any callback has reported a
        // size of its own.
        EXPECT_EQ (stats.actualCallbackBlockSize, callbackBlock);
        EXPECT_EQ (stats.renderAheadFifoSamples, 0);
        EXPECT_EQ (stats.renderAheadFifoCapacitySamples, 32768);
        EXPECT_EQ (stats.renderAheadFifoFillPercent, 0.0);
        // Stays 0 because this engine was built without a render-ahead worker.
        EXPECT_EQ (stats.renderAheadProcessBlockSize, 0);
    }

    TEST_F (PadAuditionEnginePerformanceTest, DeviceStopZeroesTheBlockSizeAndDeadlineOnly)
    {
        // 3 ms exceeds the 2.667 ms deadline of 128 samples, which leaves a miss and a last time
        // that must outlive the stop.
        timedCallback (5.0, 0.003, callbackBlock);
        engine->audioDeviceStopped();

        const auto stats = engine->getPerformanceStats();
        EXPECT_EQ (stats.actualCallbackBlockSize, 0);
        EXPECT_EQ (stats.callbackDeadlineMs, 0.0);
        EXPECT_EQ (stats.callbackBlocks, 1u);
        EXPECT_EQ (stats.callbackDeadlineMisses, 1u);
        EXPECT_DOUBLE_EQ (stats.callbackLastMs, 3.0);

        // Starts the device again so that the stop in the fixture's destructor has a matching
        // start.
        engine->audioDeviceAboutToStart (&device);
    }

    TEST_F (PadAuditionEnginePerformanceTest, ResetZeroesEveryCounterButTheBlockSizeAndResetsTheHost)
    {
        // Uses 64 samples, not the device's 128, so the size kept after the reset can be
        // recognised as that of the last callback.
        timedCallback (5.0, 0.003, 64);
        engine->noteInsertLockSkip();

        // Runs once more than the queue has places. No callback empties the queue in between, so
        // just the last command finds no room and one overflow is counted.
        for (int n = 0; n <= PadAuditionEngine::commandQueueCapacity; ++n)
            engine->releaseAllVoices();

        auto stats = engine->getPerformanceStats();
        EXPECT_EQ (stats.insertLockSkips, 1u);
        EXPECT_EQ (stats.commandQueueOverflows, 1u);
        EXPECT_EQ (stats.callbackDeadlineMisses, 1u);

        // Compared as a difference, so resets the host may have received during set-up do not
        // matter.
        const auto resetsBefore = host.resets;
        engine->resetPerformanceStats();
        stats = engine->getPerformanceStats();

        EXPECT_EQ (host.resets, resetsBefore + 1);
        EXPECT_EQ (stats.actualCallbackBlockSize, 64);
        EXPECT_EQ (stats.callbackBlocks, 0u);
        EXPECT_EQ (stats.callbackDeadlineMisses, 0u);
        EXPECT_EQ (stats.insertLockSkips, 0u);
        EXPECT_EQ (stats.commandQueueOverflows, 0u);
        EXPECT_EQ (stats.callbackLastMs, 0.0);
        EXPECT_EQ (stats.callbackMaximumMs, 0.0);
        EXPECT_EQ (stats.callbackDeadlineMs, 0.0);
        EXPECT_EQ (stats.callbackAverageMs, 0.0);
    }

    TEST_F (PadAuditionEnginePerformanceTest, PluginFiguresComeFromTheHostAndAreEmptyWithoutOne)
    {
        // Set after the host was handed to the engine, so the values can only appear if the engine
        // asks the host at query time.
        host.figures.processCalls = 12;
        host.figures.averageProcessMs = 0.25;
        host.figures.maximumProcessMs = 1.5;
        host.figures.maximumProcessBlockSize = 512;
        host.figures.maximumEffectId = "insert-3";
        host.figures.maximumPluginName = "Slow";
        host.figures.slots.push_back ({12, 0.25, 1.5, 512, "insert-3", "Slow"});

        const auto stats = engine->getPerformanceStats();
        EXPECT_EQ (stats.externalPluginProcessCalls, 12u);
        EXPECT_EQ (stats.externalPluginProcessAverageMs, 0.25);
        EXPECT_EQ (stats.externalPluginProcessMaximumMs, 1.5);
        EXPECT_EQ (stats.externalPluginProcessMaximumBlockSize, 512);
        EXPECT_EQ (stats.externalPluginProcessMaximumEffectId, "insert-3");
        EXPECT_EQ (stats.externalPluginProcessMaximumPluginName, "Slow");
        ASSERT_EQ (stats.externalPlugins.size(), 1u);
        EXPECT_EQ (stats.externalPlugins[0].processCalls, 12u);
        EXPECT_EQ (stats.externalPlugins[0].maximumProcessBlockSize, 512);
        EXPECT_EQ (stats.externalPlugins[0].pluginName, "Slow");

        // Without a host the figures must be zero or empty; no device is needed for the query.
        PadAuditionEngine hostless (PadAuditionEngineOptions{0, 0});
        const auto empty = hostless.getPerformanceStats();
        EXPECT_EQ (empty.externalPluginProcessCalls, 0u);
        EXPECT_EQ (empty.externalPluginProcessAverageMs, 0.0);
        EXPECT_EQ (empty.externalPluginProcessMaximumMs, 0.0);
        EXPECT_EQ (empty.externalPluginProcessMaximumBlockSize, 0);
        EXPECT_TRUE (empty.externalPluginProcessMaximumEffectId.empty());
        EXPECT_TRUE (empty.externalPluginProcessMaximumPluginName.empty());
        EXPECT_TRUE (empty.externalPlugins.empty());
    }

    TEST (PadAuditionEnginePerformanceFifoTest, FillPercentIsTheShareOfTheCapacity)
    {
        const struct
        {
            int samples;
            // The last row is one sample short of full, about 99.997 percent, and must not be
            // rounded up to 100.
            double percent;
        } cases[] = {{0, 0.0}, {16384, 50.0}, {8192, 25.0}, {32767, 32767.0 * 100.0 / 32768.0}};

        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ (renderAheadFifoFillPercent (c.samples, PadAuditionEngine::renderAheadFifoCapacity),
                              c.percent)
                << c.samples;
    }

    TEST (PadAuditionEnginePerformanceBlockSizeTest, ANewRenderAheadSizeRestartsTheCountersTheSameSizeKeepsThem)
    {
        test::FakeExternalPluginInsertProcessor host;
        test::FakeAudioDevice device{rate, callbackBlock, 2};
        // Built with default options, unlike the fixture's engine, because the block size of the
        // render-ahead worker is what changes here.
        auto engine = std::make_unique<PadAuditionEngine>();
        engine->setExternalPluginProcessor (&host);
        engine->audioDeviceAboutToStart (&device);
        CallbackBuffers outputs{2, callbackBlock};

        const auto callbacks = [&] (int count)
        {
            test::ScopedRealtimeThread rendering;

            for (int n = 0; n < count; ++n)
                runDeviceCallback (*engine, nullptr, outputs, callbackBlock);
        };

        // Three callbacks precede each row, so a kept counter shows 3 and a restarted one 0. The
        // request for 5000 is limited to 4096 and restarts the count; asking for 4096 next is then
        // no change. The size is therefore compared after limiting.
        const struct
        {
            int frames;
            std::uint64_t blocksAfter;
        } cases[] = {{512, 0}, {512, 3}, {1024, 0}, {5000, 0}, {4096, 3}};

        callbacks (3);

        for (const auto& c : cases)
        {
            engine->setRenderAheadBlockSize (c.frames);
            EXPECT_EQ (engine->getPerformanceStats().callbackBlocks, c.blocksAfter) << c.frames;
            EXPECT_EQ (engine->getPerformanceStats().renderAheadProcessBlockSize, std::min (c.frames, 4096));
            // Runs after the checks to give the next row something to keep or clear. Following the
            // second row the count stands at 6, and the change to 1024 must bring it to 0.
            callbacks (3);
        }

        engine->audioDeviceStopped();
    }
} // namespace
} // namespace qo::audio
