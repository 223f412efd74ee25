/*
 * Tests how the service key is saved, undone and checked against a loopback service. The bench
 * stands in for the window: it gives the flow callbacks that store the key, record status lines,
 * perform undo steps and start a worker thread. A minutes check runs its request on that thread
 * and posts its result to a queue, which finishWork empties on the test's own thread after joining
 * the worker. A check and a separation share one hold on the service, so the tests also follow who
 * takes the hold and who gives it back.
 */
#include "desktop/stems/StemServiceKeyFlow.h"
#include "tests/runtime/stems/FakeStemService.h"

#include <gtest/gtest.h>

#include <thread>

using qo::desktop::StemServiceKeyFlow;
using qo::runtime::test::FakeStemService;

namespace stem_key_flow_test
{
/** The flow with a key store, a status line, buttons and an undo list of its own; the worker
    is a thread, and what it posts waits in a queue the test runs as the message thread. */
struct KeyFlowBench
{
    // The callbacks capture this and the context points at the bench's own service, so the bench
    // has to stay where it was built for as long as the flow lives.
    KeyFlowBench()
    {
        qo::desktop::StemServiceKeyContext context;
        context.loadKey = [this] { return stored; };
        context.storeKey = [this] (const juce::String& key) { stored = key; };
        context.showKey = [this] (const juce::String& key) { field = key; };
        context.showStatus = [this] (const juce::String& text, bool isError) { statuses.push_back ({text, isError}); };
        context.setControlsEnabled = [this] (bool enabled) { controlsEnabled = enabled; };
        context.performStep = [this] (std::unique_ptr<juce::UndoableAction> step, const juce::String& name)
        {
            // The step is performed before it is moved into the list, since the moved-from pointer
            // would be null. The list then owns it, and a test can undo it later.
            step->perform();
            steps.push_back ({name, std::move (step)});
        };
        context.startWorker = [this] (std::function<void()> work)
        {
            // Assigning to a std::thread that is still joinable ends the program, so a test must
            // call finishWork or join before it lets the flow start a second worker.
            worker = std::thread (std::move (work));
            return true;
        };
        context.postToMessageThread = [this] (std::function<void()> call)
        {
            // The worker pushes here while the test thread may take the queue, so both sides lock.
            const std::lock_guard lock (postedLock);
            posted.push_back (std::move (call));
        };
        context.apiBaseUrl = fake.url ("/api/v1");
        context.service = &service;
        flow = std::make_unique<StemServiceKeyFlow> (context);
    }

    ~KeyFlowBench()
    {
        // A std::thread destroyed while joinable ends the program. Joining first also keeps the
        // worker from posting into members that are already gone.
        if (worker.joinable())
            worker.join();
    }

    /** Lets the worker finish, then runs what it posted. */
    void finishWork()
    {
        if (worker.joinable())
            worker.join();

        std::vector<std::function<void()>> calls;

        {
            // The queue is swapped out under the lock and run after it is released. A call that
            // posts again would otherwise lock the same mutex twice; what it posts now waits for
            // the next finishWork.
            const std::lock_guard lock (postedLock);
            calls.swap (posted);
        }

        for (auto& call : calls)
            call();
    }

    std::pair<juce::String, bool> lastStatus() const
    {
        return statuses.empty() ? std::pair<juce::String, bool>{} : statuses.back();
    }

    FakeStemService fake;
    qo::runtime::LalalAiStemSeparationService service;
    juce::String stored, field;
    std::vector<std::pair<juce::String, bool>> statuses;
    bool controlsEnabled = true;
    std::vector<std::pair<juce::String, std::unique_ptr<juce::UndoableAction>>> steps;
    std::thread worker;
    std::mutex postedLock;
    std::vector<std::function<void()>> posted;
    // Declared last and so destroyed first, while the service, the queue and the other members its
    // callbacks use still exist.
    std::unique_ptr<StemServiceKeyFlow> flow;
};
} // namespace stem_key_flow_test

using stem_key_flow_test::KeyFlowBench;

TEST (StemServiceKeyFlow, SaveKeyStoresTheNormalisedKeyAsOneUndoStepOnlyWhenItChanges)
{
    KeyFlowBench bench;

    bench.flow->recordKeyChange ("");
    EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String ("No LALAL.AI key is saved."), false));
    EXPECT_TRUE (bench.steps.empty());

    // Line breaks are removed even from the middle and the ends are trimmed, so "  key-\r\n7Q3 \n"
    // becomes "key-7Q3". A key pasted across two lines is stored whole.
    bench.flow->recordKeyChange ("  key-\r\n7Q3 \n");
    EXPECT_EQ (bench.stored, "key-7Q3");
    EXPECT_EQ (bench.field, "key-7Q3");
    EXPECT_EQ (bench.lastStatus().first, "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it.");
    ASSERT_EQ (bench.steps.size(), 1u);
    EXPECT_EQ (bench.steps[0].first, "Change LALAL.AI API key");

    // The comparison uses the normalised key: with its blanks trimmed this equals the stored one,
    // so the status changes but no undo step is added.
    bench.flow->recordKeyChange (" key-7Q3 ");
    EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String ("LALAL.AI key is already saved."), false));
    EXPECT_EQ (bench.steps.size(), 1u);

    bench.flow->recordKeyChange ("");
    EXPECT_EQ (bench.stored, "");
    EXPECT_EQ (bench.lastStatus().first, "LALAL.AI key removed. Enter a key to enable stem separation.");
    ASSERT_EQ (bench.steps.size(), 2u);

    // Undo brings the key back with the saved text; undo again empties it.
    bench.steps[1].second->undo();
    EXPECT_EQ (bench.stored, "key-7Q3");
    EXPECT_EQ (bench.lastStatus().first, "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it.");
    bench.steps[0].second->undo();
    EXPECT_EQ (bench.stored, "");
    EXPECT_EQ (bench.field, "");
}

TEST (StemServiceKeyFlow, TestKeyAsksForTheMinutesWithTheKeyAndShowsTheAnswer)
{
    struct Case
    {
        int status;
        const char* body;
        const char* message;
        bool isError;
    };

    // A 200 answer counts as success only with a numeric minutes_left, shown with two decimals, so
    // 12.5 reads "12.50" and 0 is a valid balance. A refusal shows the service's message or error
    // member when there is one; detail is not used, and the text then falls back to the HTTP
    // status. A body that is not JSON gets its own message.
    for (const auto& c :
         {Case{200, R"({"minutes_left": 12.5})", "LALAL.AI minutes left: 12.50", false},
          Case{200, R"({"minutes_left": 0})", "LALAL.AI minutes left: 0.00", false},
          Case{200, R"({"status": "ok"})", "LALAL.AI rejected the key or request. HTTP 200", true},
          Case{200, R"({"minutes_left": null})", "LALAL.AI rejected the key or request. HTTP 200", true},
          Case{401, R"({"detail": "bad"})", "LALAL.AI rejected the key or request. HTTP 401", true},
          Case{401, R"({"message": "Key expired"})", "Key expired", true},
          Case{403, R"({"error": "Forbidden"})", "Forbidden", true},
          Case{200, "not json", "LALAL.AI returned an unreadable response.", true},
          Case{500, "", "LALAL.AI rejected the key or request. HTTP 500", true}})
    {
        // A bench for each case keeps its scripted answer and its request list apart from the
        // other cases, which the exact request count below relies on.
        KeyFlowBench bench;
        bench.fake.script ("/api/v1/limits/minutes_left/", {c.status, c.body});
        bench.flow->runMinutesCheck ("  key-7Q3 ", "Testing LALAL.AI key...");
        EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String ("Testing LALAL.AI key..."), false));
        EXPECT_FALSE (bench.controlsEnabled);

        // A second check while the first holds the service.
        bench.flow->runMinutesCheck ("key-7Q3", "Checking LALAL.AI minutes...");
        EXPECT_EQ (bench.lastStatus(),
                   std::make_pair (juce::String ("A LALAL.AI key check is already running."), true));

        bench.finishWork();
        EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String (c.message), c.isError)) << c.body;
        EXPECT_TRUE (bench.controlsEnabled);

        const auto requests = bench.fake.requests();
        // One request, although two checks were asked for: the refused one sent nothing.
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].path, "/api/v1/limits/minutes_left/");
        EXPECT_EQ (requests[0].body, "{}");
        // The header carries the normalised key, not the text with blanks that was passed in.
        EXPECT_EQ (requests[0].headerValues ("X-License-Key"), std::vector<std::string>{"key-7Q3"});

        // The service is free again.
        EXPECT_TRUE (bench.flow->tryHoldService());
        bench.flow->releaseService();
    }
}

TEST (StemServiceKeyFlow, ACheckNeedsAKeyAndAFreeServiceAndSaysWhenNothingAnswers)
{
    KeyFlowBench bench;
    // Blanks and line breaks alone normalise to no key, and the check stops before it takes the
    // hold, which the ASSERT below depends on.
    bench.flow->runMinutesCheck (" \r\n", "Testing LALAL.AI key...");
    EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String ("Enter a LALAL.AI license key first."), true));

    // A separation holds the service: the check leaves it alone.
    ASSERT_TRUE (bench.flow->tryHoldService());
    bench.flow->runMinutesCheck ("k", "Testing LALAL.AI key...");
    EXPECT_EQ (bench.lastStatus(), std::make_pair (juce::String ("A LALAL.AI key check is already running."), true));
    // Still held: a refused check must not release a hold it never took, or a second operation
    // could start beside the separation.
    EXPECT_FALSE (bench.flow->tryHoldService());
    bench.flow->releaseService();
    EXPECT_TRUE (bench.fake.requests().empty());

    qo::runtime::LalalAiStemSeparationService service;
    // The static query needs no flow or worker. Nothing is expected to listen on loopback port 1,
    // so the connection is refused and connectionFailed tells this apart from an answer with an
    // error status.
    const auto unreachable = StemServiceKeyFlow::queryMinutesLeft (service, "http://127.0.0.1:1/api/v1", "k");
    EXPECT_TRUE (unreachable.connectionFailed);
    EXPECT_EQ (unreachable.message, "Could not connect to LALAL.AI.");
    EXPECT_FALSE (unreachable.ok);
}

TEST (StemServiceKeyFlow, ShutdownEndsACheckStalledAtTheServiceAtOnce)
{
    KeyFlowBench bench;
    bench.fake.script ("/api/v1/limits/minutes_left/", qo::runtime::test::ScriptedAnswer::held());
    bench.flow->runMinutesCheck ("key-7Q3", "Testing LALAL.AI key...");
    // The request must have reached the service before it is abandoned; otherwise the test could
    // pass without a stalled check to end.
    ASSERT_TRUE (bench.fake.waitForRequests (1));

    // What the controller's destructor does before it joins the stem worker: the join returns
    // while the service still holds the check unanswered (its answer comes only when the fake
    // goes), and nothing more is asked of the service.
    bench.service.abandon();
    // Joined directly and not through finishWork, so that a posted result is not run, as at a
    // shutdown. If abandon did not end the request, this join would hang.
    bench.worker.join();
    EXPECT_EQ (bench.fake.requests().size(), 1u);
}
