/*
 * Checks how a project session stores mix settings for groups, pad tracks, an audio track, the
 * master and the send returns, and which values it turns down. The fixture registers a recording
 * listener on a session whose project holds one audio track, so a test can compare the stored mix,
 * the session counters and the callbacks before and after a call. The group, pad, track and master
 * setters share one table of cases, while the send returns have a table of their own because they
 * follow other rules. The last tests cover what adopting a project does to the returns and what
 * reaches the engine's mix state.
 */
#include "domain/AudioTrack.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using qo::domain::MixState;
using qo::domain::PadTrackId;
using qo::domain::PadTrackMixState;
using qo::runtime::ProjectSession;
using qo::runtime::test::CoarseListener;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;

namespace project_session_mix_test
{

// NaN compares unequal even to itself, so it appears only in refused cases, where the stored mix
// is checked against the earlier one and not against the input.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::uint64_t projectSessionMixTrackId = 77;

// The track is added before the session exists, so it leaves no trace in the session's counters or
// callbacks.
qo::domain::Project projectSessionMixProjectWithTrack()
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addAudioTrack (
        qo::domain::AudioTrack (projectSessionMixTrackId, "AUDIO 1", {}, {}, {}, {}, {}, std::nullopt, {}));
    return project;
}

// The sends default to zero, so a case that names just level and pan can be refused only for one
// of those two.
MixState mixWith (double level, double pan, double sendA = 0.0, double sendB = 0.0)
{
    MixState mix;
    mix.levelDecibels = level;
    mix.pan = pan;
    mix.sendALevel = sendA;
    mix.sendBLevel = sendB;
    return mix;
}

// The destructor body runs while both members are still alive, so the listener is taken off the
// session before either is destroyed.
class SessionMixTest : public ::testing::Test
{
protected:
    SessionMixTest() { session.addListener (&listener); }
    ~SessionMixTest() override { session.removeListener (&listener); }

    /** One setter of a channel that validates like the model: the mix and what reads it back. */
    struct Channel
    {
        const char* name;
        std::function<bool (ProjectSession&, const MixState&)> set;
        std::function<MixState (const ProjectSession&)> get;
    };

    // The setters return the session's verdict and the getters read the stored mix back, which
    // lets one loop test four channels with different addresses and mix types.
    std::vector<Channel> validatedChannels() const
    {
        // Captured by value in the pad lambdas, because they are called after this function has
        // returned.
        const auto pad = PadTrackId::fromGroupAndPad (2, 5);
        return {
            {"group", [] (ProjectSession& s, const MixState& m) { return s.setGroupMix (3, m); },
             [] (const ProjectSession& s) { return s.findGroup (3)->mix(); }},
            {"pad",
             [pad] (ProjectSession& s, const MixState& m)
             { return s.setPadTrackMix (pad, PadTrackMixState::fromMixState (m)); },
             [pad] (const ProjectSession& s) { return s.findPadTrack (pad)->mix().mixState(); }},
            {"track",
             [] (ProjectSession& s, const MixState& m) { return s.setAudioTrackMix (projectSessionMixTrackId, m); },
             [] (const ProjectSession& s) { return s.getProject().audioTracks().front().mix(); }},
            {"master", [] (ProjectSession& s, const MixState& m) { return s.setMasterMix (m); },
             [] (const ProjectSession& s) { return s.getProject().masterMix(); }},
        };
    }

    ProjectSession session{projectSessionMixProjectWithTrack()};
    RecordingListener listener;
};

} // namespace project_session_mix_test

using namespace project_session_mix_test;

TEST_F (SessionMixTest, ValidatedChannelsAcceptTheBoundsAndRefuseBeyondThem)
{
    struct Case
    {
        MixState mix;
        bool accepted;
    };

    // The accepted rows sit exactly on the limits: level -96 to 12, pan -1 to 1, sends 0 to 1.
    // Most refused rows break one field and keep the others valid, so a check missing for that
    // field shows up.
    const Case cases[] = {
        {mixWith (-96.0, -1.0, 0.0, 1.0), true},
        {mixWith (12.0, 1.0, 1.0, 0.0), true},
        {mixWith (-96.0001, 0.0), false},
        {mixWith (12.0001, 0.0), false},
        {mixWith (0.0, notANumber), false},
        {mixWith (notANumber, 0.0), false},
        {mixWith (0.0, 1.5), false},
        {mixWith (0.0, 0.0, -0.1), false},
        {mixWith (0.0, 0.0, 0.0, notANumber), false},
        {mixWith (20.0, 0.0), false},
    };

    for (const auto& channel : validatedChannels())
    {
        for (const auto& c : cases)
        {
            // The cases share one session, so the starting mix is read afresh each time. After the
            // second row it is level 12, pan 1, send A 1, and the refusals that follow must leave
            // exactly that.
            const auto before = channel.get (session);
            const auto counters = SessionCounters::of (session);
            listener.calls.clear();

            EXPECT_EQ (channel.set (session, c.mix), c.accepted) << channel.name << " " << c.mix.levelDecibels;

            if (c.accepted)
            {
                EXPECT_EQ (channel.get (session), c.mix) << channel.name;
                EXPECT_EQ (session.getModelGeneration(), counters.modelGeneration + 1);
                EXPECT_TRUE (session.hasUnsavedChanges());
                EXPECT_EQ (listener.calls, std::vector<std::string>{"mixStateChanged"});
            }
            else
            {
                // Comparing the whole mix catches a partial write: for level 0 with pan 1.5, the
                // valid level must not be stored either.
                EXPECT_EQ (channel.get (session), before) << channel.name;
                EXPECT_EQ (SessionCounters::of (session), counters) << channel.name;
                EXPECT_TRUE (listener.calls.empty()) << channel.name;
            }
        }
    }
}

TEST_F (SessionMixTest, UnknownChannelsAreRefused)
{
    EXPECT_FALSE (session.setGroupMix (42, {}));
    EXPECT_FALSE (session.setAudioTrackMix (projectSessionMixTrackId + 1, {}));
    EXPECT_FALSE (session.setPadTrackMix (PadTrackId ("pad-track-9-9"), {}));
    EXPECT_TRUE (listener.calls.empty());
    // Default counters are those of a session that has not been changed, so none of the three
    // refusals may have counted as an edit.
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
}

TEST_F (SessionMixTest, PadMixWithAnotherOutputRouteIsRefused)
{
    PadTrackMixState mix;
    // The route is the only field moved off its default. The cast is needed to pass a value by
    // number.
    mix.outputRoute = static_cast<qo::domain::PadTrackOutputRoute> (3);

    EXPECT_FALSE (session.setPadTrackMix (PadTrackId::fromGroupAndPad (1, 1), mix));
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
}

// Unlike a send return, a group accepts the mix it already has: the generation still goes from 0
// to 1 and listeners are told.
TEST_F (SessionMixTest, UnchangedGroupMixStillAppliesAndReachesACoarseListener)
{
    CoarseListener coarse;
    session.addListener (&coarse);
    const auto current = session.findGroup (1)->mix();

    EXPECT_TRUE (session.setGroupMix (1, current));
    EXPECT_EQ (session.getModelGeneration(), 1);
    EXPECT_EQ (coarse.mixerCalls, 1);
    // The local listener is destroyed at the end of the test, before the fixture's session, so it
    // must be removed here.
    session.removeListener (&coarse);
}

TEST_F (SessionMixTest, SendReturnTakesAnyFiniteChangedValue)
{
    struct Case
    {
        std::int32_t index;
        MixState mix;
        bool accepted;
    };

    // The order of the rows matters: the second is refused only because the first has just stored
    // the same mix. In the third the level equals the starting -3 dB, so it is the pan that makes
    // it a change. Indexes 2 and -1 lie outside the two returns.
    const Case cases[] = {
        {0, mixWith (20.0, 0.0), true},  // no range on the returns
        {0, mixWith (20.0, 0.0), false}, // unchanged
        {1, mixWith (-3.0, 0.5), true},
        {2, mixWith (0.0, 0.0), false},
        {-1, mixWith (0.0, 0.0), false},
        {0, mixWith (notANumber, 0.0), false},
        {0, mixWith (0.0, notANumber), false},
        {1, mixWith (infinity, 0.0), false},
        {1, mixWith (0.0, 0.0, notANumber), false},
        {1, mixWith (0.0, 0.0, 0.0, -infinity), false},
    };

    for (const auto& c : cases)
    {
        const auto stored = session.getSendReturnMix (c.index);
        const auto counters = SessionCounters::of (session);
        listener.calls.clear();

        EXPECT_EQ (session.setSendReturnMix (c.index, c.mix), c.accepted) << c.index << " " << c.mix.levelDecibels;

        if (c.accepted)
        {
            EXPECT_EQ (session.getSendReturnMix (c.index), c.mix);
            EXPECT_EQ (session.getModelGeneration(), counters.modelGeneration + 1);
            EXPECT_EQ (listener.calls, std::vector<std::string>{"mixStateChanged"});
        }
        else
        {
            EXPECT_EQ (session.getSendReturnMix (c.index), stored);
            EXPECT_EQ (SessionCounters::of (session), counters);
            EXPECT_TRUE (listener.calls.empty());
        }
    }

    // Reading an index out of range gives the first return's mix. That is still 20 dB, since the
    // later rows for index 0 were refused.
    EXPECT_EQ (session.getSendReturnMix (5), session.getSendReturnMix (0));
    EXPECT_EQ (session.getSendReturnMix (5).levelDecibels, 20.0);
}

TEST_F (SessionMixTest, SendReturnLevelIsLostWhenAnotherProjectIsAdopted)
{
    ASSERT_TRUE (session.setSendReturnMix (1, mixWith (6.0, 0.0)));
    // The returns are kept by the session and not taken from the project, so adopting one puts
    // them back to -3 dB.
    session.adoptProject (qo::domain::makeNewProjectWithEightGroups(), {}, false);
    EXPECT_EQ (session.getSendReturnMix (1).levelDecibels, -3.0);
}

TEST_F (SessionMixTest, EngineMixStateCarriesTheSendReturnsAndTheChannels)
{
    ASSERT_TRUE (session.setSendReturnMix (1, mixWith (0.0, -0.5)));
    ASSERT_TRUE (session.setGroupMix (2, mixWith (-96.0, 0.25)));
    auto state = std::make_unique<qo::audio::EngineMixState>();

    session.applyAutomationToEngine (*state);

    // Return 0 was not touched, so its -3 dB becomes a gain of 10^(-3/20), about 0.708.
    EXPECT_NEAR (state->sendA.gain, std::pow (10.0f, -3.0f / 20.0f), 1.0e-5f);
    EXPECT_FLOAT_EQ (state->sendB.gain, 1.0f);
    EXPECT_FLOAT_EQ (state->sendB.pan, -0.5f);
    // The lowest level means silence: -96 dB gives a gain of exactly 0, not the 0.0000158 the
    // formula would yield. Group 2 is found at position 1 because group numbers start at one.
    EXPECT_FLOAT_EQ (state->groups[1].gain, 0.0f);
    EXPECT_FLOAT_EQ (state->groups[1].pan, 0.25f);
    EXPECT_EQ (state->audioTrackCount, 1);
}
