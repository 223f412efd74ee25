/*
 * Checks which thread may call what on the engine. An engine belongs to the thread that built it,
 * and its control functions report a broken contract from elsewhere; rendering needs a thread
 * marked as rendering, and posting commands is refused on such a thread. brokenContracts swaps in
 * a counting failure handler for the length of one call, and onAnotherThread supplies the wrong
 * thread. The two combine by nesting, with the counter outside, so that reports made on the second
 * thread are still collected.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "audio/mixer/EngineMixState.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace qo::audio
{
namespace
{
    // Joining before returning means that the calls never overlap and that lambdas may capture the
    // caller's locals by reference.
    void onAnotherThread (const std::function<void()>& call)
    {
        std::thread other (call);
        other.join();
    }

    /** The broken contracts `call` reports, counted instead of failing the test. */
    int brokenContracts (const std::function<void()>& call)
    {
        // The handler lambda captures nothing, so it can only reach a counter with static storage.
        // It is atomic because the report may come from another thread. Since all uses share this
        // one counter and reset it, calls to brokenContracts must not be nested or run in
        // parallel.
        static std::atomic<int> count;
        count = 0;
        const auto previous = domain::setThreadContractFailureHandler ([] (const char*, const char*, int) { ++count; });
        call();
        // Without this the counting handler would stay installed, and later broken contracts would
        // be counted silently instead of failing their test.
        domain::setThreadContractFailureHandler (previous);
        return count;
    }

    class PadAuditionEngineThreadContractTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Skipping in SetUp keeps the test body from running. With the checks compiled out the
            // counts would stay at 0 and the tests expecting reports would fail.
            if (! QO_THREAD_CONTRACTS)
                GTEST_SKIP() << "thread contracts are checked in debug builds only";
        }

        // Built with the fixture on the test's own thread, which makes that thread the owner the
        // tests below rely on.
        std::unique_ptr<PadAuditionEngine> engine = std::make_unique<PadAuditionEngine>();
    };

    struct EngineCall
    {
        const char* name;
        std::function<void (PadAuditionEngine&)> call;
    };

    //==============================================================================
    TEST_F (PadAuditionEngineThreadContractTest, MessageThreadFunctionsFailFromAnotherThread)
    {
        // One entry captures this state by reference, so it has to outlive the loop over the
        // calls.
        const auto mix = std::make_unique<EngineMixState>();
        const EngineCall calls[] = {
            {"setTimeSignature", [] (PadAuditionEngine& e) { e.setTimeSignature (3, 4); }},
            {"selectPatternPlaybackTarget", [] (PadAuditionEngine& e) { e.selectPatternPlaybackTarget (1); }},
            {"rebuildSchedule", [] (PadAuditionEngine& e) { e.rebuildSchedule(); }},
            {"publishMixState", [&mix] (PadAuditionEngine& e) { e.publishMixState (*mix, false); }},
            {"setRenderAheadBlockSize", [] (PadAuditionEngine& e) { e.setRenderAheadBlockSize (512); }},
            {"restartRenderAhead", [] (PadAuditionEngine& e) { e.restartRenderAhead(); }},
            {"resetPadPlaybackSettings", [] (PadAuditionEngine& e) { e.resetPadPlaybackSettings (3); }},
            {"play", [] (PadAuditionEngine& e) { e.play(); }},
            {"getPatternEngine", [] (PadAuditionEngine& e) { e.getPatternEngine(); }},
        };

        for (const auto& c : calls)
        {
            SCOPED_TRACE (c.name);
            // The call from the owning thread comes first, as a control: it shows that the
            // function reports nothing by itself, so the reports on the next line come from the
            // thread alone. That line asks for more than 0, not exactly 1, because one function
            // may check its contract more than once.
            EXPECT_EQ (brokenContracts ([&] { c.call (*engine); }), 0);
            EXPECT_GT (brokenContracts ([&] { onAnotherThread ([&] { c.call (*engine); }); }), 0);
        }
    }

    TEST_F (PadAuditionEngineThreadContractTest, ATestCallingFromAnotherThreadFails)
    {
        // No counting handler is installed here, so the report becomes an ordinary test failure.
        // It is raised on the second thread, and the plain form of this macro only sees failures
        // of the current thread.
        EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (onAnotherThread ([this] { engine->setTimeSignature (3, 4); }),
                                                "thread contract broken");
    }

    // Ownership follows construction, not the main thread. The engine is local to the lambda, so
    // it is built, used, stopped and destroyed on the same thread, and a broken contract on the
    // way would fail the test.
    TEST_F (PadAuditionEngineThreadContractTest, AnEngineBuiltOnAJobThreadBelongsToTheJob)
    {
        onAnotherThread (
            []
            {
                PadAuditionEngine offline (PadAuditionEngineOptions{0, 0});
                EXPECT_TRUE (offline.setTimeSignature (6, 8));
                offline.rebuildSchedule();

                test::FakeAudioDevice device (48000.0, 64, 2);
                test::CallbackBuffers outputs (2, 64);
                offline.audioDeviceAboutToStart (&device);
                test::runDeviceCallback (offline, nullptr, outputs, 64);
                offline.audioDeviceStopped();
            });
    }

    TEST_F (PadAuditionEngineThreadContractTest, RenderingOutsideTheDeviceCallbackMustBeMarked)
    {
        test::FakeAudioDevice device (48000.0, 64, 2);
        engine->audioDeviceAboutToStart (&device);
        juce::AudioBuffer<float> output (2, 64);

        EXPECT_GT (brokenContracts ([&] { engine->renderBlock (nullptr, 0, output, 64, true); }), 0);

        {
            // The same call as above reports nothing once this scope marks the thread; a report
            // would fail the test, as no counter is installed around it.
            test::ScopedRealtimeThread rendering;
            engine->renderBlock (nullptr, 0, output, 64, true);
        }

        // The device callback marks its own thread.
        test::CallbackBuffers outputs (2, 64);
        test::runDeviceCallback (*engine, nullptr, outputs, 64);
        EXPECT_FALSE (domain::isRenderingThread()) << "the mark ends with the callback";

        engine->audioDeviceStopped();
    }

    // The same command is accepted first from the unmarked thread, so the later report can only
    // come from the mark. The mark lasts to the end of the body and is gone before the fixture
    // destroys the engine.
    TEST_F (PadAuditionEngineThreadContractTest, CommandsAreNeverPostedFromTheRenderingSide)
    {
        EngineCommand command;
        command.kind = EngineCommandKind::releaseAll;
        EXPECT_TRUE (engine->postCommand (command));

        const domain::ScopedRenderingThread rendering;
        EXPECT_GT (brokenContracts ([&] { engine->postCommand (command); }), 0);
    }
} // namespace
} // namespace qo::audio
