/*
 * Checks how a project session stores, removes, lists and evaluates automation lanes on audio
 * tracks, groups and pads. The session has separate methods for each kind of channel, so a table
 * of callables wraps them under one shape and the tests loop over it, applying the same rule to
 * all three kinds. The fixture owns one session with a listener attached; changes made for one
 * channel stay in place while the next is tested, so counters and recorded calls are taken afresh
 * before each checked edit. Refused edits go through one helper that compares the state before and
 * after.
 */
#include "domain/AudioTrack.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using qo::domain::AutomationCurve;
using qo::domain::AutomationLane;
using qo::domain::AutomationLaneList;
using qo::domain::AutomationParameterList;
using qo::domain::MixState;
using qo::domain::PadTrackId;
using qo::runtime::ProjectSession;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;

namespace project_session_automation_test
{

// The id of the one audio track added to the test project; 78 is used below as an id no track has.
constexpr std::uint64_t trackId = 77;
constexpr std::uint16_t groupId = 3;
// Group and pad numbers count from 1, so this pad sits at groups()[1].padTracks()[4].
const PadTrackId padId = PadTrackId::fromGroupAndPad (2, 5);

// Builds the lane without checking anything, so tests can also make lanes the session must refuse.
// The enabled flag keeps its default.
AutomationLane laneOf (std::string parameterId, std::vector<qo::domain::AutomationPoint> points,
                       AutomationCurve curve = AutomationCurve::linear)
{
    AutomationLane lane;
    lane.parameterId = std::move (parameterId);
    lane.curve = curve;
    lane.points = std::move (points);
    return lane;
}

qo::domain::Project projectWithTrack()
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    // The tests read this track through audioTracks().front(), so it has to be the first one in
    // the project.
    project.addAudioTrack (qo::domain::AudioTrack (trackId, "AUDIO 1", {}, {}, {}, {}, {}, std::nullopt, {}));
    return project;
}

/** The operations of one kind of channel, so each rule is checked on pads, groups and tracks alike. */
struct Channel
{
    std::string name;
    // Takes the lane by value, so a lane from a shared table can be passed to several channels in
    // turn.
    std::function<bool (ProjectSession&, AutomationLane)> set;
    std::function<bool (ProjectSession&, const std::string&)> remove;
    // Null means the channel does not exist; a channel without lanes gives a pointer to an empty
    // list.
    std::function<const AutomationLaneList*(const ProjectSession&)> find;
    std::function<AutomationParameterList (const ProjectSession&)> parameters;
    // Holds no value when the channel is missing, or when it has no enabled lane for the
    // parameter.
    std::function<std::optional<double> (const ProjectSession&, const std::string&, std::int64_t)> value;
    std::function<std::optional<MixState> (const ProjectSession&, std::int64_t)> mixAt;
    // Left empty for missing channels, as they have no mix to read. Calling it there would throw
    // std::bad_function_call.
    std::function<MixState (const ProjectSession&)> storedMix;
};

std::vector<Channel> existingChannels()
{
    // The initialisers are positional: each row must follow the member order of Channel, and a new
    // member needs an entry in every row here and in missingChannels().
    return {
        {"track",
         [] (ProjectSession& s, AutomationLane l) { return s.setAudioTrackAutomationLane (trackId, std::move (l)); },
         [] (ProjectSession& s, const std::string& id) { return s.removeAudioTrackAutomationLane (trackId, id); },
         [] (const ProjectSession& s) { return s.findAudioTrackAutomation (trackId); },
         [] (const ProjectSession& s) { return s.getAudioTrackAutomationParameters (trackId); },
         [] (const ProjectSession& s, const std::string& id, std::int64_t t)
         { return s.getAudioTrackAutomationValue (trackId, id, t); },
         [] (const ProjectSession& s, std::int64_t t) { return s.audioTrackMixAtTick (trackId, t); },
         [] (const ProjectSession& s) { return s.getProject().audioTracks().front().mix(); }},
        {"group",
         [] (ProjectSession& s, AutomationLane l) { return s.setGroupAutomationLane (groupId, std::move (l)); },
         [] (ProjectSession& s, const std::string& id) { return s.removeGroupAutomationLane (groupId, id); },
         [] (const ProjectSession& s) { return s.findGroupAutomation (groupId); },
         [] (const ProjectSession& s) { return s.getGroupAutomationParameters (groupId); },
         [] (const ProjectSession& s, const std::string& id, std::int64_t t)
         { return s.getGroupAutomationValue (groupId, id, t); },
         [] (const ProjectSession& s, std::int64_t t) { return s.groupMixAtTick (groupId, t); },
         [] (const ProjectSession& s) { return s.findGroup (groupId)->mix(); }},
        {"pad", [] (ProjectSession& s, AutomationLane l) { return s.setPadTrackAutomationLane (padId, std::move (l)); },
         [] (ProjectSession& s, const std::string& id) { return s.removePadTrackAutomationLane (padId, id); },
         [] (const ProjectSession& s) { return s.findPadTrackAutomation (padId); },
         [] (const ProjectSession& s) { return s.getPadTrackAutomationParameters (padId); },
         [] (const ProjectSession& s, const std::string& id, std::int64_t t)
         { return s.getPadTrackAutomationValue (padId, id, t); },
         [] (const ProjectSession& s, std::int64_t t) { return s.padTrackMixAtTick (padId, t); },
         [] (const ProjectSession& s) { return s.findPadTrack (padId)->mix().mixState(); }},
    };
}

std::vector<Channel> missingChannels()
{
    // The project has eight groups, so group 9 holds no pad. The lambdas capture this id by value
    // because they outlive the function.
    const auto nowhere = PadTrackId::fromGroupAndPad (9, 1);
    return {
        {"track 78",
         [] (ProjectSession& s, AutomationLane l) { return s.setAudioTrackAutomationLane (78, std::move (l)); },
         [] (ProjectSession& s, const std::string& id) { return s.removeAudioTrackAutomationLane (78, id); },
         [] (const ProjectSession& s) { return s.findAudioTrackAutomation (78); },
         [] (const ProjectSession& s) { return s.getAudioTrackAutomationParameters (78); },
         [] (const ProjectSession& s, const std::string& id, std::int64_t t)
         { return s.getAudioTrackAutomationValue (78, id, t); },
         [] (const ProjectSession& s, std::int64_t t) { return s.audioTrackMixAtTick (78, t); },
         {}},
        {"group 9",
         [] (ProjectSession& s, AutomationLane l) { return s.setGroupAutomationLane (9, std::move (l)); },
         [] (ProjectSession& s, const std::string& id) { return s.removeGroupAutomationLane (9, id); },
         [] (const ProjectSession& s) { return s.findGroupAutomation (9); },
         [] (const ProjectSession& s) { return s.getGroupAutomationParameters (9); },
         [] (const ProjectSession& s, const std::string& id, std::int64_t t)
         { return s.getGroupAutomationValue (9, id, t); },
         [] (const ProjectSession& s, std::int64_t t) { return s.groupMixAtTick (9, t); },
         {}},
        {"pad 9-1",
         [nowhere] (ProjectSession& s, AutomationLane l)
         { return s.setPadTrackAutomationLane (nowhere, std::move (l)); },
         [nowhere] (ProjectSession& s, const std::string& id) { return s.removePadTrackAutomationLane (nowhere, id); },
         [nowhere] (const ProjectSession& s) { return s.findPadTrackAutomation (nowhere); },
         [nowhere] (const ProjectSession& s) { return s.getPadTrackAutomationParameters (nowhere); },
         [nowhere] (const ProjectSession& s, const std::string& id, std::int64_t t)
         { return s.getPadTrackAutomationValue (nowhere, id, t); },
         [nowhere] (const ProjectSession& s, std::int64_t t) { return s.padTrackMixAtTick (nowhere, t); },
         {}},
    };
}

bool offers (const AutomationParameterList& parameters, const std::string& parameterId)
{
    return std::any_of (parameters.begin(), parameters.end(),
                        [&] (const auto& parameter) { return parameter.parameterId == parameterId; });
}

class SessionAutomationTest : public ::testing::Test
{
protected:
    // The listener is declared after the session and so destroyed first; the destructor therefore
    // detaches it while both still exist.
    SessionAutomationTest() { session.addListener (&listener); }
    ~SessionAutomationTest() override { session.removeListener (&listener); }

    /** Expects the call to be refused with the project, counters and listeners untouched. */
    void expectRefused (const std::function<bool()>& call, const std::string& what)
    {
        const auto before = SessionCounters::of (session);
        // A full copy, not a reference. With a reference the comparisons below would compare the
        // session with itself and always pass.
        const auto project = session.getProject();
        // Drops what earlier edits announced, so that any entry found afterwards comes from this
        // call.
        listener.calls.clear();

        EXPECT_FALSE (call()) << what;
        EXPECT_EQ (SessionCounters::of (session), before) << what;
        EXPECT_TRUE (listener.calls.empty()) << what;
        EXPECT_EQ (session.getProject().audioTracks().front().automationLanes(),
                   project.audioTracks().front().automationLanes())
            << what;
        // Group ids count from 1 and the vector from 0, so group 3 is at index 2. Only the lanes
        // of the three fixture channels are compared, not the whole project.
        EXPECT_EQ (session.findGroup (groupId)->automationLanes(), project.groups()[groupId - 1].automationLanes())
            << what;
        EXPECT_EQ (session.findPadTrack (padId)->automationLanes(),
                   project.groups()[1].padTracks()[4].automationLanes())
            << what;
    }

    ProjectSession session{projectWithTrack()};
    RecordingListener listener;
};

} // namespace project_session_automation_test

using namespace project_session_automation_test;

TEST_F (SessionAutomationTest, SettingALaneStoresItRecordsAndAnnouncesOnlyTheInsertChain)
{
    for (const auto& channel : existingChannels())
    {
        SCOPED_TRACE (channel.name);
        listener.calls.clear();
        // Read anew for each channel, because the edits of the previous one have already raised
        // it.
        const auto generation = session.getModelGeneration();

        ASSERT_TRUE (channel.set (session, laneOf ("mix.pan", {{0.0, -1.0}, {4.0, 1.0}})));

        EXPECT_EQ (session.getModelGeneration(), generation + 1);
        EXPECT_TRUE (session.hasUnsavedChanges());
        // Comparing the whole list also proves that no other announcement was made and that this
        // one came once.
        EXPECT_EQ (listener.calls, std::vector<std::string>{"insertChainChanged"});
        ASSERT_NE (channel.find (session), nullptr);
        ASSERT_EQ (channel.find (session)->size(), 1u);
        EXPECT_EQ (channel.find (session)->front().parameterId, "mix.pan");

        ASSERT_TRUE (channel.set (session, laneOf ("mix.pan", {{0.0, 0.5}})))
            << "a second lane of one parameter replaces it";
        ASSERT_EQ (channel.find (session)->size(), 1u);
        // Tick 192 is beat 2, where the first lane would give 0.0, halfway from -1 to 1. Reading
        // 0.5 shows that the new points took over, and that a single point holds its value after
        // its own beat.
        EXPECT_EQ (channel.value (session, "mix.pan", 192), 0.5);
    }
}

TEST_F (SessionAutomationTest, RemovingALaneRecordsAndAnnouncesOnlyTheInsertChain)
{
    for (const auto& channel : existingChannels())
    {
        SCOPED_TRACE (channel.name);
        // Setting the lane also announces a change, so the calls are cleared and the generation
        // read after it, not before.
        ASSERT_TRUE (channel.set (session, laneOf ("mix.sendA", {{0.0, 0.5}})));
        listener.calls.clear();
        const auto generation = session.getModelGeneration();

        ASSERT_TRUE (channel.remove (session, "mix.sendA"));

        EXPECT_EQ (session.getModelGeneration(), generation + 1);
        EXPECT_EQ (listener.calls, std::vector<std::string>{"insertChainChanged"});
        EXPECT_TRUE (channel.find (session)->empty());
        EXPECT_FALSE (channel.value (session, "mix.sendA", 0).has_value());

        // The second removal finds nothing, and must neither count as an edit nor announce one.
        expectRefused ([&] { return channel.remove (session, "mix.sendA"); }, "a lane that is not there");
    }
}

// Writes to an unknown channel return false without side effects, and reads give null, an empty
// list or no value instead of failing.
TEST_F (SessionAutomationTest, ChannelsThatDoNotExistAreRefusedAndReadAsNothing)
{
    for (const auto& channel : missingChannels())
    {
        SCOPED_TRACE (channel.name);
        expectRefused ([&] { return channel.set (session, laneOf ("mix.pan", {{0.0, 0.5}})); }, "set");
        expectRefused ([&] { return channel.remove (session, "mix.pan"); }, "remove");
        EXPECT_EQ (channel.find (session), nullptr);
        EXPECT_TRUE (channel.parameters (session).empty());
        EXPECT_FALSE (channel.value (session, "mix.pan", 0).has_value());
        EXPECT_FALSE (channel.mixAt (session, 0).has_value());
    }
}

TEST_F (SessionAutomationTest, LanesThatBreakTheLaneRulesAreRefused)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct BadLane
    {
        const char* what;
        AutomationLane lane;
    };

    // Each row breaks a single rule and is otherwise acceptable, so a refusal can be traced to
    // that rule. The level parameter is called mix.levelDecibels, which makes mix.volume unknown.
    const BadLane cases[] = {
        {"empty parameter id", laneOf ("", {{0.0, 0.5}})},
        {"unknown parameter", laneOf ("mix.volume", {{0.0, 0.5}})},
        {"insert the channel does not hold", laneOf ("insert:nowhere:bypass", {{0.0, 1.0}})},
        {"negative beat", laneOf ("mix.pan", {{-1.0, 0.5}})},
        {"value not finite", laneOf ("mix.pan", {{0.0, nan}})},
        {"beat not finite", laneOf ("mix.pan", {{std::numeric_limits<double>::infinity(), 0.5}})},
    };

    // Runs 3 channels times 6 lanes; the message names both, since the checks do not stop at the
    // first failure.
    for (const auto& channel : existingChannels())
        for (const auto& bad : cases)
            expectRefused ([&] { return channel.set (session, bad.lane); }, channel.name + ": " + bad.what);
}

TEST_F (SessionAutomationTest, PadParametersAreAutomatableOnPadsOnly)
{
    // The same lane is offered to all three kinds, so the different outcomes come from the channel
    // and not from its contents.
    const auto pitch = laneOf ("pad.pitch", {{0.0, 3.0}});

    expectRefused ([&] { return session.setGroupAutomationLane (groupId, pitch); }, "group");
    expectRefused ([&] { return session.setAudioTrackAutomationLane (trackId, pitch); }, "track");
    EXPECT_TRUE (session.setPadTrackAutomationLane (padId, pitch));
    // The getter returns an optional; one without a value compares unequal to 3.0, so a missing
    // lane fails here without being dereferenced.
    EXPECT_EQ (session.getPadTrackAutomationValue (padId, "pad.pitch", 0), 3.0);

    EXPECT_TRUE (offers (session.getPadTrackAutomationParameters (padId), "pad.pitch"));
    EXPECT_TRUE (offers (session.getPadTrackAutomationParameters (padId), "pad.chopCue64"));
    EXPECT_FALSE (offers (session.getGroupAutomationParameters (groupId), "pad.pitch"));

    for (const auto& channel : existingChannels())
    {
        const auto parameters = channel.parameters (session);
        // These six come first and in this order for every kind of channel. Further parameters,
        // such as those of a pad, may follow, which is why the size is checked as a minimum.
        const std::vector<std::string> mixIds = {"mix.levelDecibels", "mix.pan",  "mix.sendA",
                                                 "mix.sendB",         "mix.mute", "mix.solo"};
        // Stops the test before the loop below could index past the end of a shorter list.
        ASSERT_GE (parameters.size(), mixIds.size()) << channel.name;

        for (std::size_t i = 0; i < mixIds.size(); ++i)
            EXPECT_EQ (parameters[i].parameterId, mixIds[i]) << channel.name;
    }
}

TEST_F (SessionAutomationTest, PointsWithinANanoBeatMergeIntoTheLaterOne)
{
    // The points lie 1e-10 beats apart, closer than a nano-beat (1e-9), so one point remains and
    // it carries the later value, 0.8.
    ASSERT_TRUE (session.setGroupAutomationLane (groupId, laneOf ("mix.pan", {{1.0, 0.2}, {1.0 + 1.0e-10, 0.8}})));

    const auto& points = session.findGroupAutomation (groupId)->front().points;
    ASSERT_EQ (points.size(), 1u);
    EXPECT_EQ (points.front().value, 0.8);
}

TEST_F (SessionAutomationTest, ValuesAreReadAtTheTicksBeat)
{
    ASSERT_TRUE (session.setGroupAutomationLane (groupId, laneOf ("mix.sendB", {{0.0, 0.0}, {4.0, 1.0}})));

    struct TickCase
    {
        std::int64_t tick;
        double value;
    };

    // A beat has 96 ticks: 192 is beat 2 and gives 2 / 4 = 0.5, 144 is beat 1.5 and gives 0.375.
    // Ticks before the first point take its value, and tick 480, beat 5, keeps the last one.
    const TickCase cases[] = {{192, 0.5}, {-96, 0.0}, {480, 1.0}, {144, 0.375}, {-200, 0.0}};

    for (const auto& tickCase : cases)
    {
        const auto value = session.getGroupAutomationValue (groupId, "mix.sendB", tickCase.tick);
        ASSERT_TRUE (value.has_value()) << tickCase.tick;
        EXPECT_DOUBLE_EQ (*value, tickCase.value) << tickCase.tick;
        // The mix must agree with the single value at the same tick, so the two ways of reading a
        // lane cannot drift apart.
        EXPECT_DOUBLE_EQ (session.groupMixAtTick (groupId, tickCase.tick)->sendBLevel, tickCase.value) << tickCase.tick;
    }

    // The group exists and has a lane for send B, but a parameter without its own lane still has
    // no value.
    EXPECT_FALSE (session.getGroupAutomationValue (groupId, "mix.sendA", 0).has_value());
}

TEST_F (SessionAutomationTest, MixAtTickAppliesTheLanesToACopyOfTheStoredMix)
{
    // The level and pan differ from what the lanes produce, so it shows whether a field came from
    // the lane or from the stored mix.
    MixState stored;
    stored.levelDecibels = -10.0;
    stored.pan = 0.25;
    ASSERT_TRUE (session.setAudioTrackMix (trackId, stored));
    ASSERT_TRUE (session.setGroupMix (groupId, stored));
    // Pads keep their mix in a type of their own, so the values are converted here and converted
    // back by storedMix before being compared.
    ASSERT_TRUE (session.setPadTrackMix (padId, qo::domain::PadTrackMixState::fromMixState (stored)));

    for (const auto& channel : existingChannels())
    {
        SCOPED_TRACE (channel.name);
        // 20 dB is accepted as a lane value; the limit of 12 dB shows in the mix that is read.
        ASSERT_TRUE (channel.set (session, laneOf ("mix.levelDecibels", {{0.0, 20.0}})));
        // The step curve holds 0.49 until beat 2. Tick 96 is beat 1 and so reads as off, while
        // tick 192 reaches the second point and reads as on.
        ASSERT_TRUE (channel.set (session, laneOf ("mix.mute", {{0.0, 0.49}, {2.0, 0.5}}, AutomationCurve::step)));

        const auto early = channel.mixAt (session, 96);
        ASSERT_TRUE (early.has_value());
        EXPECT_EQ (early->levelDecibels, 12.0) << "a level lane never goes past 12 dB";
        EXPECT_EQ (early->pan, 0.25) << "fields without a lane keep the stored value";
        EXPECT_FALSE (early->muted) << "0.49 is off";
        EXPECT_TRUE (channel.mixAt (session, 192)->muted) << "0.5 is on";
        EXPECT_EQ (channel.storedMix (session), stored) << "the stored mix is not touched";

        // A copy, so clearing its enabled flag changes nothing in the session until the lane is
        // set again, replacing the one with the same parameter.
        auto disabled = channel.find (session)->front();
        // Guards the use of front(): disabling the mute lane by mistake would make the checks
        // below meaningless.
        ASSERT_EQ (disabled.parameterId, "mix.levelDecibels");
        disabled.enabled = false;
        ASSERT_TRUE (channel.set (session, disabled));
        // With the lane off the level returns to the stored -10, so disabling keeps the lane but
        // takes away its effect.
        EXPECT_EQ (channel.mixAt (session, 96)->levelDecibels, -10.0) << "a disabled lane yields nothing";
        EXPECT_FALSE (channel.value (session, "mix.levelDecibels", 96).has_value());
    }
}
