/*
 * Runs DesktopEngineSync between a real engine and a real project session, with a fake audio
 * device. Nothing moves by itself: a test drains the message queue to let a requested sync run,
 * and runs a device callback to let the engine take a play, pause or stop. The engine's
 * publication count shows how often a mix was sent, the sync's snapshot shows which mix it was,
 * and `playheads` records what listeners were told.
 */
#include "desktop/controller/DesktopEngineSync.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

using qo::desktop::DesktopEngineSync;

namespace desktop_engine_sync_test
{
// The member order matters: `sync` is built from `session` and `engine`, so both must be declared
// before it, and they are destroyed after it. The destructor stops the engine while `device` still
// exists.
struct EngineSyncFixture : ::testing::Test
{
    EngineSyncFixture()
    {
        // An empty tick means that the playhead is hidden.
        sync.onPlayheadChanged = [this] (std::optional<std::int64_t> tick) { playheads.push_back (tick); };
        engine.audioDeviceAboutToStart (&device);
    }

    ~EngineSyncFixture() override { engine.audioDeviceStopped(); }

    std::uint64_t publications() const { return engine.getMixStatePublicationCount(); }

    // Gives group 1 a level that rises from -12 dB to 0 dB, so that its gain depends on the tick.
    // The sync caches whether there is automation, so without the invalidation it could go on
    // answering from before the lane was added.
    void addVolumeAutomation()
    {
        qo::domain::AutomationLane lane;
        lane.parameterId = "mix.levelDecibels";
        lane.points = {{0.0, -12.0}, {4.0, 0.0}};
        ASSERT_TRUE (session.setGroupAutomationLane (1, lane));
        sync.invalidateAutomationPresence();
    }

    void playFrom (qo::sequencer::Tick tick)
    {
        engine.playFromTick (tick);
        // The engine takes the request in a device callback, so without this block isPlaying would
        // not yet be true.
        qo::test::runDeviceCallback (engine, nullptr, outputs, 0);
        ASSERT_TRUE (engine.isPlaying());
    }

    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    DesktopEngineSync sync{session, engine};
    qo::test::FakeAudioDevice device{48000.0, 128, 2};
    qo::test::CallbackBuffers outputs{2, 128};
    std::vector<std::optional<std::int64_t>> playheads;
};
} // namespace desktop_engine_sync_test

using namespace desktop_engine_sync_test;

TEST_F (EngineSyncFixture, RequestsCoalesceIntoOneSyncAndSyncNowTakesThePendingOne)
{
    // The tests compare with a count taken here, since setting up may already have published.
    const auto before = publications();

    sync.requestSync();
    sync.requestSync();
    sync.requestSync();
    EXPECT_TRUE (sync.isSyncPending());
    // The requested sync runs from a posted message, so the count rises only once the queue is
    // drained.
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (publications(), before + 1);

    sync.requestSync();
    sync.syncNow (false, true);
    ASSERT_TRUE (qo::test::drainPostedMessages());
    // One publication comes from the three merged requests and one from syncNow. A third would
    // mean that the request pending at syncNow had still run.
    EXPECT_EQ (publications(), before + 2) << "the pending request went with the immediate sync";
}

TEST_F (EngineSyncFixture, APluginRefreshAskedForIsKeptUntilTheCoalescedSyncRuns)
{
    int refreshes = 0;
    sync.refreshPluginSlots = [&] { ++refreshes; };

    // The first argument asks for the plug-in refresh. It must be used up by this call and not
    // linger until the request below.
    sync.syncNow (true, false);
    EXPECT_EQ (refreshes, 1);

    sync.requestSync();
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (refreshes, 1) << "a coalesced request refreshes plug-ins only when one asked for it";
}

TEST_F (EngineSyncFixture, ThePublishedMixIsTheProjectsAndTrackInputsAreFilledIn)
{
    auto mix = session.findGroup (3)->mix();
    mix.levelDecibels = -6.0;
    ASSERT_TRUE (session.setGroupMix (3, mix));
    // This hook adds what the project's mix does not supply, so the expected state below is
    // compared only by its group gain.
    sync.fillTrackInputRouting = [] (qo::audio::EngineMixState& state) { state.audioTrackCount = 1; };

    sync.syncNow (false, false);

    qo::audio::EngineMixState expected;
    session.applyAutomationToEngine (expected);
    // Groups are numbered from 1 but stored from 0, so group 3 is index 2.
    EXPECT_FLOAT_EQ (sync.getMixStateSnapshot().groups[2].gain, expected.groups[2].gain);
    // Group 2 was left alone and serves as the reference: the change must reach group 3 and no
    // default gain may pass for it.
    EXPECT_LT (sync.getMixStateSnapshot().groups[2].gain, sync.getMixStateSnapshot().groups[1].gain);
    EXPECT_EQ (sync.getMixStateSnapshot().audioTrackCount, 1);
}

TEST_F (EngineSyncFixture, WithoutAutomationFollowingThePlayheadPublishesNothingEvenWhilePlaying)
{
    playFrom (384);
    const auto before = publications();

    // Thirty calls are one second of a 30 Hz timer.
    for (int tick = 0; tick < 30; ++tick)
        sync.followPlayhead();

    EXPECT_EQ (publications(), before);
    EXPECT_TRUE (playheads.empty());
}

TEST_F (EngineSyncFixture, PlayingAutomatedMaterialPushesEachNewPlayheadAndStoppingHidesItOnce)
{
    addVolumeAutomation();
    playFrom (192);
    // Counted after the start, so that only what followPlayhead publishes is measured.
    const auto before = publications();

    sync.followPlayhead();
    // No device block runs between the two calls, so the tick cannot have moved and there is
    // nothing new to push.
    sync.followPlayhead();
    EXPECT_EQ (publications(), before + 1) << "the same tick is pushed once";
    ASSERT_FALSE (playheads.empty());
    EXPECT_EQ (playheads.back(), std::optional<std::int64_t> (192));
    EXPECT_TRUE (sync.isPlayheadShown());

    engine.pause();
    // The pause takes effect in this block; until then the engine still counts as playing.
    qo::test::runDeviceCallback (engine, nullptr, outputs, 0);
    ASSERT_FALSE (engine.isPlaying());

    for (int tick = 0; tick < 30; ++tick)
        sync.followPlayhead();

    // One publication is the push at tick 192 and the other is the hiding. The remaining 29 calls
    // must add nothing.
    EXPECT_EQ (publications(), before + 2) << "hiding resynchronises once";
    EXPECT_FALSE (sync.isPlayheadShown());
    EXPECT_EQ (playheads.back(), std::nullopt);
}

TEST_F (EngineSyncFixture, ASyncWhilePlayingAutomationPushesThePlayheadInstead)
{
    addVolumeAutomation();
    playFrom (96);

    sync.syncNow (false, false);

    EXPECT_TRUE (sync.isPlayheadShown());
    EXPECT_EQ (playheads.back(), std::optional<std::int64_t> (96));

    qo::audio::EngineMixState atTick;
    // The expected gain is worked out from the session for the same tick, so the test does not
    // depend on how the lane is interpolated.
    session.applyAutomationToEngineAtTick (atTick, 96);
    EXPECT_FLOAT_EQ (sync.getMixStateSnapshot().groups[0].gain, atTick.groups[0].gain);
}

TEST_F (EngineSyncFixture, ATimerTickOrSyncBeforeTheDeviceTakesAStartKeepsTheMixOfTheStartTick)
{
    // The controller publishes the mix at the start tick, then asks the engine to play; the
    // device thread takes the request at its next block, which on a loaded machine comes after
    // the 30 Hz timer or a sync has run. Either must not put back the mix of the old position,
    // or the unautomated one, for the first blocks to play.
    struct Case
    {
        const char* name;
        // Empty for a start from a stop; otherwise the tick the engine is already playing from
        // when the new start is asked for.
        std::optional<qo::sequencer::Tick> playingFrom;
        qo::sequencer::Tick start;
    };

    const Case cases[] = {{"a start from a stop", std::nullopt, 0},
                          {"a start from a stop at a later tick", std::nullopt, 192},
                          {"a move back while playing", 384, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share one engine and one sync, so each begins by stopping, running a block
        // that carries the stop out, and clearing the playhead left by the case before.
        engine.stop();
        qo::test::runDeviceCallback (engine, nullptr, outputs, 0);
        sync.clearPlayheadPosition (true);
        addVolumeAutomation();

        if (c.playingFrom.has_value())
        {
            playFrom (*c.playingFrom);
            sync.followPlayhead();
        }

        // The order is the one the controller uses: first the mix for the start tick, then the
        // request to play.
        sync.pushPlayheadPosition (c.start, false);
        engine.playFromTick (c.start);

        qo::audio::EngineMixState atStart;
        session.applyAutomationToEngineAtTick (atStart, c.start);

        // No block has run since the request, so the engine is still at its old position, 384 in
        // the last case, while the mix must stay that of tick 0.
        sync.followPlayhead();
        EXPECT_FLOAT_EQ (sync.getMixStateSnapshot().groups[0].gain, atStart.groups[0].gain) << "after the timer";
        EXPECT_EQ (playheads.back(), std::optional<std::int64_t> (c.start));

        sync.syncNow (false, false);
        EXPECT_FLOAT_EQ (sync.getMixStateSnapshot().groups[0].gain, atStart.groups[0].gain) << "after a sync";
        EXPECT_EQ (playheads.back(), std::optional<std::int64_t> (c.start));

        // Only now does the engine take the request, and it must begin at exactly the tick whose
        // mix was published.
        qo::test::runDeviceCallback (engine, nullptr, outputs, 0);
        EXPECT_TRUE (engine.isPlaying());
        EXPECT_EQ (engine.getPlayheadTick(), c.start);
    }
}

TEST_F (EngineSyncFixture, AutomationPresenceIsCachedUntilInvalidatedAndNeedsAnEnabledLaneWithPoints)
{
    EXPECT_FALSE (sync.hasActiveAutomation());

    qo::domain::AutomationLane disabled;
    disabled.parameterId = "mix.pan";
    // The lane has a point, so being disabled is the only reason for it not to count.
    disabled.enabled = false;
    disabled.points = {{0.0, 0.5}};
    ASSERT_TRUE (session.setGroupAutomationLane (2, disabled));
    sync.invalidateAutomationPresence();
    EXPECT_FALSE (sync.hasActiveAutomation());

    addVolumeAutomation();
    EXPECT_TRUE (sync.hasActiveAutomation());

    // The lane is removed without an invalidation, so the next answer still comes from the cache.
    ASSERT_TRUE (session.removeGroupAutomationLane (1, "mix.levelDecibels"));
    EXPECT_TRUE (sync.hasActiveAutomation()) << "cached";
    sync.invalidateAutomationPresence();
    EXPECT_FALSE (sync.hasActiveAutomation());
}

TEST_F (EngineSyncFixture, EveryPadIsBuiltOnceFromItsSourceAndIndexesOutsideThePadsAreIgnored)
{
    std::vector<std::string> asked;
    sync.buildPadPlaybackSource = [&] (const qo::domain::PadTrackId& pad) -> std::optional<qo::audio::PadPlaybackSource>
    {
        asked.push_back (pad.text());
        // An empty result still counts as built: the second ensurePadPlaybackSources below does
        // not ask for these pads again.
        return std::nullopt;
    };

    // Valid indexes run from 0 to 127, so -1 and 128 are the nearest ones outside. They must be
    // dropped before the pad's source is asked for.
    sync.refreshPadPlaybackSource (-1, qo::domain::PadTrackId ("nonsense"));
    sync.refreshPadPlaybackSource (128, qo::domain::PadTrackId ("pad-track-9-1"));
    EXPECT_TRUE (asked.empty());

    sync.ensurePadPlaybackSources();
    EXPECT_EQ (asked.size(), 128u);
    sync.ensurePadPlaybackSources();
    EXPECT_EQ (asked.size(), 128u) << "built once";
}
