#include "audio/devices/JackServerWatch.h"

#include "tests/audio/support/PrivateJackServer.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace qo::audio
{
/** Puts a stand-in in place of the probe for one test, and the real one back after it. */
struct JackServerWatchTestAccess
{
    explicit JackServerWatchTestAccess (std::function<JackServerWatch::Answer()> standIn)
    {
        auto& watch = JackServerWatch::instance();
        const std::scoped_lock lock (watch.mutex);
        watch.prober = std::move (standIn);
    }

    /** The watch as the program's start finds it: no probe has answered yet. */
    static void forgetTheAnswers()
    {
        auto& watch = JackServerWatch::instance();
        const std::scoped_lock lock (watch.mutex);
        watch.current = {};
        watch.answeredOnce = false;
    }

    ~JackServerWatchTestAccess()
    {
        auto& watch = JackServerWatch::instance();
        const std::scoped_lock lock (watch.mutex);
        watch.prober = &JackServerWatch::probe;
        // A test of the program's end leaves the watch probing again for the tests after it.
        watch.stopped = false;
    }
};
} // namespace qo::audio

using qo::audio::JackServerWatch;
using qo::audio::JackServerWatchTestAccess;

namespace qo::test::jackwatch
{

JackServerWatch::Answer serverWith (const char* output)
{
    JackServerWatch::Answer answer;
    answer.serverRunning = true;
    answer.outputDevices = {output};
    return answer;
}

} // namespace qo::test::jackwatch

TEST (JackServerWatch, AProbeSlowerThanTheBoundLeavesTheCallerWithTheLastAnswerAndTellsListenersLater)
{
    // A server that answers only when the test lets it, as a stopping server answers late. Its
    // device is new to the watch, whatever an earlier test (or this one, repeated) left there:
    // only a changed answer is told.
    const auto late = "late " + juce::Uuid().toString();
    std::promise<void> answer;
    auto answered = answer.get_future().share();
    JackServerWatchTestAccess standIn (
        [answered, late]
        {
            answered.wait();
            return qo::test::jackwatch::serverWith (late.toRawUTF8());
        });

    // Counted are the tells that find the late answer: a tell of an earlier test's answer may
    // still be on its way to the message thread.
    auto& watch = JackServerWatch::instance();
    std::atomic<int> told{0};
    const auto listener = watch.addListener (
        [&watch, &told, late]
        {
            if (watch.latest().outputDevices == std::vector<juce::String>{late})
                ++told;
        });
    const auto before = watch.latest();

    auto inTime = true;
    const auto waited = watch.probeAndWait (std::chrono::milliseconds (50), &inTime);

    EXPECT_FALSE (inTime);
    EXPECT_EQ (waited.generation, before.generation) << "the caller gets the answer it had";
    EXPECT_EQ (told.load(), 0);

    answer.set_value();
    EXPECT_TRUE (qo::test::waitFor ([&] { return told.load() > 0; }, std::chrono::seconds (20)))
        << "the late answer changed the devices: the listeners hear of it on the message thread";
    EXPECT_EQ (watch.latest().outputDevices, std::vector<juce::String>{late});
    EXPECT_TRUE (watch.latest().serverRunning);
    watch.removeListener (listener);
}

TEST (JackServerWatch, AnAnswerComesFromAProbeThatStartedAfterTheQuestionAndALostServerIsForgotten)
{
    std::atomic<int> probes{0};
    JackServerWatchTestAccess standIn (
        [&probes]
        {
            ++probes;
            return qo::test::jackwatch::serverWith ("system");
        });

    auto& watch = JackServerWatch::instance();
    const auto before = probes.load();
    auto inTime = false;
    const auto answer = watch.probeAndWait (std::chrono::seconds (20), &inTime);

    EXPECT_TRUE (inTime);
    EXPECT_GT (probes.load(), before);
    EXPECT_EQ (answer.outputDevices, std::vector<juce::String>{"system"});

    watch.serverLost();
    EXPECT_FALSE (watch.latest().serverRunning);
    EXPECT_TRUE (watch.latest().outputDevices.empty()) << "no device is offered for a server that went";
}

TEST (JackServerWatch, AtTheProgramsEndNoProbeStartsAndOneRunningIsWaitedFor)
{
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> probes{0};
    JackServerWatchTestAccess standIn (
        [&probes, released]
        {
            ++probes;
            released.wait();
            return qo::test::jackwatch::serverWith ("ending");
        });

    auto& watch = JackServerWatch::instance();
    watch.requestProbe();
    ASSERT_TRUE (qo::test::waitFor ([&] { return probes.load() == 1; }, std::chrono::seconds (20)));

    EXPECT_FALSE (watch.stopProbing (std::chrono::milliseconds (50))) << "the probe still runs in libjack";
    release.set_value();
    EXPECT_TRUE (watch.stopProbing (std::chrono::seconds (20)));

    auto inTime = true;
    watch.probeAndWait (std::chrono::milliseconds (100), &inTime);
    EXPECT_FALSE (inTime);
    EXPECT_EQ (probes.load(), 1) << "a probe started after the end";
}

TEST (JackServerWatch, AProbeThatLearntNothingLeavesTheLastAnswerUntilItLearntNothingTooOften)
{
    // The open of a probe refused while a client of ours still runs there. Each probe notes
    // whether the watch still offered the server when it began.
    std::atomic<int> probes{0};
    std::atomic<int> probesWhileOffered{0};
    std::atomic<bool> learnsNothing{false};
    JackServerWatchTestAccess standIn (
        [&probes, &probesWhileOffered, &learnsNothing]
        {
            if (learnsNothing.load() && JackServerWatch::instance().latest().serverRunning)
                ++probesWhileOffered;

            ++probes;
            JackServerWatch::Answer refused;
            refused.inconclusive = true;
            return learnsNothing.load() ? refused : qo::test::jackwatch::serverWith ("steady");
        });

    // What the listeners find when they are told (a tell of an earlier test may still be on
    // its way, so the answer they read counts, not how often they are told).
    auto& watch = JackServerWatch::instance();
    std::atomic<bool> toldOfNoServer{false};
    const auto listener = watch.addListener (
        [&watch, &toldOfNoServer]
        {
            if (! watch.latest().serverRunning)
                toldOfNoServer = true;
        });
    EXPECT_EQ (watch.probeAndWait (std::chrono::seconds (20)).outputDevices, std::vector<juce::String>{"steady"});

    learnsNothing = true;
    const auto before = probes.load();
    auto inTime = false;
    const auto kept = watch.probeAndWait (std::chrono::seconds (20), &inTime);
    EXPECT_TRUE (inTime) << "the caller gets the last answer at once";
    EXPECT_TRUE (kept.serverRunning);
    EXPECT_EQ (kept.outputDevices, std::vector<juce::String>{"steady"});

    // Tried again without anyone asking, the answer standing, until the limit: the next failed
    // open is taken as no server.
    EXPECT_TRUE (qo::test::waitFor ([&] { return toldOfNoServer.load(); }, std::chrono::seconds (20)));
    EXPECT_FALSE (watch.latest().serverRunning);
    EXPECT_GE (probes.load() - before, JackServerWatch::inconclusiveLimit + 1);
    EXPECT_EQ (probesWhileOffered.load(), JackServerWatch::inconclusiveLimit + 1);
    watch.removeListener (listener);
}

TEST (JackServerWatch, AServerThatKeepsRefusingTheProbesIsLoggedOnceUntilOneGetsThrough)
{
    // A server that refuses every open (or a close of ours that never ends): the watch goes on
    // probing, past the limit and on its idle interval, and the log says so once, not every
    // few seconds; a probe that gets through lets the next refusal be told again.
    std::atomic<int> probes{0};
    std::atomic<bool> refusing{false};
    JackServerWatchTestAccess standIn (
        [&probes, &refusing]
        {
            ++probes;
            JackServerWatch::Answer refused;
            refused.inconclusive = true;
            return refusing.load() ? refused : qo::test::jackwatch::serverWith ("steady");
        });

    // Idle probes run while a listener waits for a server.
    auto& watch = JackServerWatch::instance();
    const auto listener = watch.addListener ([] {});
    ASSERT_TRUE (watch.probeAndWait (std::chrono::seconds (20)).serverRunning);
    const qo::test::LogCapture log ("QO Studio JACK: a probe could not open its client");

    // Two rounds: the limit's tries with the last answer kept, "no server" after them, then an
    // idle probe refused again.
    refusing = true;
    const auto before = probes.load();
    watch.requestProbe();
    const auto twoRounds = 2 * (JackServerWatch::inconclusiveLimit + 1);
    ASSERT_TRUE (qo::test::waitFor ([&] { return probes.load() - before >= twoRounds; }, std::chrono::seconds (60)));
    EXPECT_FALSE (watch.latest().serverRunning);
    EXPECT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");

    refusing = false;
    EXPECT_TRUE (qo::test::waitFor ([&] { return watch.latest().serverRunning; }, std::chrono::seconds (20)));
    refusing = true;
    watch.requestProbe();
    EXPECT_TRUE (qo::test::waitFor ([&] { return log.lines().size() == 2; }, std::chrono::seconds (20)))
        << "a refusal after a probe got through is told again";
    watch.removeListener (listener);
}

TEST (JackServerWatch, AProbeThatRanAcrossALossDoesNotBringTheServerThatWentBack)
{
    // A probe lists through a client of ours, which still shows the ports of a server that just
    // went: the loss told meanwhile must stand, and the probe is tried again.
    enum class Server
    {
        running,
        goesDuringTheProbe,
        gone
    };

    std::atomic<Server> server{Server::running};
    std::atomic<int> probesAfterTheLoss{0};
    JackServerWatchTestAccess standIn (
        [&server, &probesAfterTheLoss]
        {
            switch (server.load())
            {
            case Server::running:
                return qo::test::jackwatch::serverWith ("going");
            case Server::goesDuringTheProbe:
                // Told on libjack's thread while the listing runs.
                server = Server::gone;
                JackServerWatch::instance().serverLost();
                return qo::test::jackwatch::serverWith ("going");
            case Server::gone:
                break;
            }

            ++probesAfterTheLoss;
            return JackServerWatch::Answer{};
        });

    auto& watch = JackServerWatch::instance();
    ASSERT_TRUE (watch.probeAndWait (std::chrono::seconds (20)).serverRunning);
    server = Server::goesDuringTheProbe;
    auto inTime = false;
    const auto afterTheLoss = watch.probeAndWait (std::chrono::seconds (20), &inTime);
    EXPECT_TRUE (inTime);
    EXPECT_FALSE (afterTheLoss.serverRunning) << "the stale listing was taken for the server";

    // Tried again without anyone asking; still no server.
    EXPECT_TRUE (qo::test::waitFor ([&] { return probesAfterTheLoss.load() > 0; }, std::chrono::seconds (20)));
    EXPECT_FALSE (watch.latest().serverRunning);
}

TEST (JackServerWatch, AFirstProbeThatLearntNothingLeavesTheFirstCallerWaitingForTheNext)
{
    // At the program's start a loaded server refused the first probe's client: the first scan
    // must not take that for no server (the device would not open until an idle probe).
    std::atomic<int> probes{0};
    JackServerWatchTestAccess standIn (
        [&probes]
        {
            if (++probes == 1)
            {
                JackServerWatch::Answer refused;
                refused.inconclusive = true;
                return refused;
            }

            return qo::test::jackwatch::serverWith ("refused-once");
        });
    JackServerWatchTestAccess::forgetTheAnswers();

    auto inTime = false;
    const auto first = JackServerWatch::instance().probeAndWait (std::chrono::seconds (20), &inTime);
    EXPECT_TRUE (inTime);
    EXPECT_TRUE (first.serverRunning);
    EXPECT_EQ (first.outputDevices, std::vector<juce::String>{"refused-once"});
    EXPECT_EQ (probes.load(), 2);
}
