/*
 * Exercises the session's insert edits (add, set, reorder, duplicate, replace, remove, bypass,
 * parameter and plug-in state) on pads, groups, audio tracks, sends and the master. The fixtures
 * build a project, move it into a session and then attach a recording listener, so set-up work
 * leaves no calls behind. Accepted edits are checked through the resulting chain, the model
 * generation and the announced calls. Refused edits go through expectRefused, which checks that
 * none of these moved. Two further fixtures start at and above the limit of 32 active inserts.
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

using qo::domain::AutomationLane;
using qo::domain::ExternalPluginInsertState;
using qo::domain::InsertChain;
using qo::domain::InsertEffectState;
using qo::domain::InsertEffectType;
using qo::domain::PadTrackId;
using qo::runtime::MixerInsertTarget;
using qo::runtime::ProjectSession;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;

// The tests sit in their fixtures' namespace: in a batched compile, other files' fixtures of the
// same names (padId, trackId, internalInsert) are visible at file scope.
namespace project_session_inserts_test
{

using Calls = std::vector<std::string>;

constexpr std::uint64_t trackId = 77;
const PadTrackId padId = PadTrackId::fromGroupAndPad (2, 5);

// Sets the kind alone, which is enough for the sends and the master. Tests also pass numbers such
// as 6, 8, 9 or -1 to get a target that names no channel.
MixerInsertTarget targetOf (std::int32_t kind)
{
    MixerInsertTarget target;
    target.kind = kind;
    return target;
}

// Defaults to pad 5 of group 2, whose chain the fixtures leave empty.
MixerInsertTarget padTarget (const PadTrackId& id = padId)
{
    auto target = targetOf (MixerInsertTarget::pad);
    target.padTrackId = id;
    return target;
}

MixerInsertTarget groupTarget (std::uint16_t groupId = 1)
{
    return MixerInsertTarget::forGroup (groupId);
}

MixerInsertTarget trackTarget (std::uint64_t id = trackId)
{
    auto target = targetOf (MixerInsertTarget::audioTrack);
    target.audioTrackId = id;
    return target;
}

// The id is set by hand so tests can address the insert; ids generated by the session are
// recognised with isRandomId instead.
InsertEffectState internalInsert (const std::string& id, InsertEffectType type = InsertEffectType::filterLowPass,
                                  bool bypassed = false)
{
    auto insert = qo::domain::makeInternalInsertEffect (type);
    insert.id = id;
    insert.bypassed = bypassed;
    return insert;
}

// Name, format name and identifier are the fields a plug-in must have: the refusal test clears
// them one at a time and each gap is refused.
ExternalPluginInsertState pluginState (const std::string& name = "Chorus")
{
    ExternalPluginInsertState plugin;
    plugin.name = name;
    plugin.formatName = "VST3";
    plugin.identifier = "/plugins/" + name + ".vst3";
    plugin.fileOrIdentifier = plugin.identifier;
    plugin.stateBase64 = "AAAA";
    plugin.sharedInstanceId = "shared-1";
    return plugin;
}

InsertEffectState pluginInsert (const std::string& id)
{
    auto insert = qo::domain::makeExternalPluginInsertEffect (pluginState());
    insert.id = id;
    return insert;
}

// Accepts exactly 32 lower-case hexadecimal digits, so fixture ids such as "a" or "shared-1" can't
// pass for generated ones.
bool isRandomId (const std::string& id)
{
    return id.size() == 32 &&
           std::all_of (id.begin(), id.end(), [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<std::string> idsOf (const InsertChain& chain)
{
    std::vector<std::string> ids;

    for (const auto& insert : chain)
        ids.push_back (insert.id);

    return ids;
}

AutomationLane laneFor (const std::string& parameterId)
{
    AutomationLane lane;
    lane.parameterId = parameterId;
    lane.points = {{0.0, 0.2}, {4.0, 0.8}};
    return lane;
}

qo::domain::Project projectWithTrack()
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.addAudioTrack (qo::domain::AudioTrack (trackId, "AUDIO 1", {}, {}, {}, {}, {}, std::nullopt, {}));
    return project;
}

/** Gives `count` active inserts to the first groups, eight per group, ids "g<group>-<n>". */
void fillGroupsWithActiveInserts (qo::domain::Project& project, int count)
{
    // Walks the groups in order, so 32 inserts fill groups 1 to 4 and 40 fill groups 1 to 5. The
    // remaining groups receive an empty chain.
    for (auto& group : project.groups())
    {
        InsertChain chain;

        for (int n = 0; n < 8 && count > 0; ++n, --count)
            chain.push_back (internalInsert ("g" + std::to_string (group.id()) + "-" + std::to_string (n)));

        ASSERT_TRUE (group.setInsertChain (std::move (chain)));
    }

    // Fails if the groups ran out of room before all inserts were placed. ASSERT macros return
    // from this function only, which is why it has to return void.
    ASSERT_EQ (count, 0);
}

/** Remembers what `insertParameterChanged` was told. */
class ParameterListener : public RecordingListener
{
public:
    MixerInsertTarget target;
    std::string insertId;
    // -1 means that no parameter change has been reported yet.
    int parameterIndex = -1;

    void insertParameterChanged (ProjectSession& s, MixerInsertTarget t, const std::string& id, int index) override
    {
        target = t;
        insertId = id;
        parameterIndex = index;
        // Passes the call on so that its name still lands in the recorded calls that the tests
        // compare.
        RecordingListener::insertParameterChanged (s, t, id, index);
    }
};

class SessionInsertsTest : public ::testing::Test
{
protected:
    // Derived fixtures pass in their own project. The listener is attached in the body, after the
    // session exists.
    explicit SessionInsertsTest (qo::domain::Project project = projectWithTrack())
        : session (std::move (project))
    {
        session.addListener (&listener);
    }

    ~SessionInsertsTest() override { session.removeListener (&listener); }

    /** Runs a refused edit and checks it left the chain, the counters and the listeners alone. */
    void expectRefused (const MixerInsertTarget& target, const std::function<bool()>& edit, const std::string& what)
    {
        // The chain is null when the target names no channel; then the counters and the listener
        // calls are the whole check.
        const auto* chain = session.findInsertChain (target);
        // A copy, because the session edits its chains in place and a reference would compare the
        // chain with itself.
        const auto before = chain != nullptr ? *chain : InsertChain{};
        const auto counters = SessionCounters::of (session);
        // Calls from earlier accepted edits in the same test have to go first, or they would look
        // like announcements of the refused one.
        listener.calls.clear();

        EXPECT_FALSE (edit()) << what;

        if (chain != nullptr)
        {
            EXPECT_EQ (*session.findInsertChain (target), before) << what;
        }

        EXPECT_EQ (SessionCounters::of (session), counters) << what;
        EXPECT_TRUE (listener.calls.empty()) << what;
    }

    // The session is declared before the listener, so the listener is destroyed first. It is
    // therefore detached in the destructor's body, while both still exist.
    ProjectSession session;
    ParameterListener listener;
};

/** A group chain "a", "b", "c", "d" (b bypassed) with a parameter lane on each of a and c. */
qo::domain::Project projectWithGroupChain()
{
    auto project = projectWithTrack();
    auto& group = project.groups().front();
    // EXPECT and not ASSERT, because ASSERT macros can't be used in a function that returns a
    // value.
    EXPECT_TRUE (group.setInsertChain ({internalInsert ("a"), internalInsert ("b", InsertEffectType::reverb, true),
                                        internalInsert ("c"), internalInsert ("d")}));
    EXPECT_TRUE (group.setAutomationLane (laneFor ("insert:a:param:0")));
    EXPECT_TRUE (group.setAutomationLane (laneFor ("insert:c:param:0")));
    EXPECT_TRUE (project.setMasterInsertChain ({internalInsert ("m"), pluginInsert ("p")}));
    return project;
}

class SessionInsertChainTest : public SessionInsertsTest
{
protected:
    SessionInsertChainTest()
        : SessionInsertsTest (projectWithGroupChain())
    {
    }

    // Looks the chain up on each call, so the result reflects the latest edit.
    const InsertChain& groupChain() { return *session.findInsertChain (groupTarget()); }
};

TEST_F (SessionInsertsTest, FindInsertChainNamesEachChannelAndNothingElse)
{
    const auto& project = session.getProject();
    const auto* pad = session.findPadTrack (padId);

    // Compares addresses, not contents: the lookup must return the very chain the project holds,
    // since many of the chains are empty and would compare equal.
    EXPECT_EQ (session.findInsertChain (padTarget()), &pad->insertChain());
    EXPECT_EQ (session.findInsertChain (groupTarget (3)), &session.findGroup (3)->insertChain());
    EXPECT_EQ (session.findInsertChain (trackTarget()), &project.audioTracks().front().insertChain());
    EXPECT_EQ (session.findInsertChain (targetOf (MixerInsertTarget::sendA)), &project.sendAInsertChain());
    EXPECT_EQ (session.findInsertChain (targetOf (MixerInsertTarget::sendB)), &project.sendBInsertChain());
    EXPECT_EQ (session.findInsertChain (targetOf (MixerInsertTarget::master)), &project.masterInsertChain());

    // Group 9, group 42, track 78 and the kinds 6 and -1 don't exist, and each lookup must give
    // null and not some other channel's chain.
    EXPECT_EQ (session.findInsertChain (padTarget (PadTrackId ("pad-track-9-9"))), nullptr);
    EXPECT_EQ (session.findInsertChain (groupTarget (42)), nullptr);
    EXPECT_EQ (session.findInsertChain (trackTarget (trackId + 1)), nullptr);
    EXPECT_EQ (session.findInsertChain (targetOf (6)), nullptr);
    EXPECT_EQ (session.findInsertChain (targetOf (-1)), nullptr);
}

TEST_F (SessionInsertsTest, AddedInsertIsLastWithAFreshIdAndIsAnnouncedByChannelKind)
{
    struct Case
    {
        const char* name;
        MixerInsertTarget target;
        Calls calls;
    };

    // What is announced depends on the kind of channel: a pad reports three calls, a group or
    // track two, and the sends and the master just mixerChanged. The order of the calls is part of
    // the comparison.
    const Case cases[] = {
        {"pad", padTarget(), {"padTrackChanged", "mixerChanged", "insertChainChanged"}},
        {"group", groupTarget (4), {"mixerChanged", "insertChainChanged"}},
        {"track", trackTarget(), {"mixerChanged", "insertChainChanged"}},
        {"send A", targetOf (MixerInsertTarget::sendA), {"mixerChanged"}},
        {"send B", targetOf (MixerInsertTarget::sendB), {"mixerChanged"}},
        {"master", targetOf (MixerInsertTarget::master), {"mixerChanged"}},
    };

    for (const auto& c : cases)
    {
        // The second round shows that a new insert goes behind the existing one and gets a
        // different id.
        for (int round = 0; round < 2; ++round)
        {
            const auto generation = session.getModelGeneration();
            listener.calls.clear();

            ASSERT_TRUE (session.addInsertEffect (c.target, InsertEffectType::tapeDelay)) << c.name;

            const auto& chain = *session.findInsertChain (c.target);
            ASSERT_EQ (chain.size(), static_cast<std::size_t> (round + 1)) << c.name;
            const auto& added = chain.back();
            EXPECT_TRUE (isRandomId (added.id)) << c.name << " " << added.id;
            EXPECT_TRUE (added.isInternalEffect());
            EXPECT_EQ (added.type, InsertEffectType::tapeDelay);
            EXPECT_FALSE (added.bypassed);
            EXPECT_EQ (added.params, qo::domain::defaultInsertEffectParameters (InsertEffectType::tapeDelay));
            // An add counts as one model change, however many listener calls it causes.
            EXPECT_EQ (session.getModelGeneration(), generation + 1) << c.name;
            EXPECT_TRUE (session.hasUnsavedChanges());
            EXPECT_EQ (listener.calls, c.calls) << c.name;
        }

        const auto& chain = *session.findInsertChain (c.target);
        EXPECT_NE (chain[0].id, chain[1].id) << c.name;
    }
}

TEST_F (SessionInsertsTest, AddedPluginKeepsItsStateAndSharedInstance)
{
    ASSERT_TRUE (session.addExternalPluginInsert (trackTarget(), pluginState()));

    const auto& added = session.findInsertChain (trackTarget())->back();
    EXPECT_TRUE (isRandomId (added.id));
    EXPECT_TRUE (added.isExternalPlugin());
    EXPECT_FALSE (added.bypassed);
    // Adding keeps the shared instance id "shared-1" as given. Duplicating and replacing, tested
    // further down, assign a fresh one.
    EXPECT_EQ (added.plugin, pluginState());
}

TEST_F (SessionInsertsTest, AddRefusesTypesNotOfferedIncompletePluginsAndMissingChannels)
{
    // These types exist in the enum or can be cast into it, but the session doesn't offer them for
    // new inserts.
    for (const auto type : {InsertEffectType::pitch, InsertEffectType::pitchFree, InsertEffectType::timeStretch,
                            InsertEffectType::stutter, static_cast<InsertEffectType> (20)})
        expectRefused (
            groupTarget(), [&] { return session.addInsertEffect (groupTarget(), type); },
            "type " + std::to_string (static_cast<int> (type)));

    auto nameless = pluginState();
    nameless.name.clear();
    auto formatless = pluginState();
    formatless.formatName.clear();
    auto unidentified = pluginState();
    unidentified.identifier.clear();

    for (const auto& plugin : {nameless, formatless, unidentified})
        expectRefused (
            padTarget(), [&] { return session.addExternalPluginInsert (padTarget(), plugin); }, "plug-in");

    // The insert itself would be acceptable in both cases below, so the refusal comes from the
    // missing channel.
    expectRefused (
        groupTarget (42), [&] { return session.addInsertEffect (groupTarget (42), InsertEffectType::comp); },
        "missing group");
    expectRefused (
        targetOf (9), [&] { return session.addExternalPluginInsert (targetOf (9), pluginState()); }, "unknown kind");
}

TEST_F (SessionInsertsTest, SetInsertChainRefusesInvalidChainsAndMissingChannels)
{
    // setInsertParameter clamps a value such as 1.5, but a chain set as a whole is refused when a
    // parameter lies outside 0 to 1 or is NaN.
    auto outOfRange = internalInsert ("x");
    outOfRange.params[2] = 1.5f;
    auto notANumber = internalInsert ("x");
    notANumber.params[0] = std::numeric_limits<float>::quiet_NaN();

    const std::pair<const char*, InsertChain> invalidChains[] = {
        {"empty id", {internalInsert ("")}},
        {"parameter above 1", {internalInsert ("ok"), outOfRange}},
        {"NaN parameter", {notANumber}},
        {"type not offered", {internalInsert ("x", InsertEffectType::stutter)}},
        {"incomplete plug-in", {qo::domain::makeExternalPluginInsertEffect ({})}},
    };

    for (const auto& invalid : invalidChains)
    {
        expectRefused (
            padTarget(), [&] { return session.setPadTrackInsertChain (padId, invalid.second); }, invalid.first);
        expectRefused (
            trackTarget(), [&] { return session.setAudioTrackInsertChain (trackId, invalid.second); }, invalid.first);
    }

    // An empty chain is valid in itself, so the unknown pad or track is the reason for the
    // refusal.
    expectRefused (
        padTarget(), [&] { return session.setPadTrackInsertChain (PadTrackId ("pad-track-9-1"), {}); }, "missing pad");
    expectRefused (
        trackTarget(), [&] { return session.setAudioTrackInsertChain (trackId + 1, {}); }, "missing track");
}

TEST_F (SessionInsertsTest, ChainSettersStoreTheChainOfThePadAndTheTrack)
{
    const InsertChain chain{internalInsert ("one"), pluginInsert ("two")};

    ASSERT_TRUE (session.setPadTrackInsertChain (padId, chain));
    EXPECT_EQ (listener.calls, (Calls{"padTrackChanged", "mixerChanged", "insertChainChanged"}));
    ASSERT_TRUE (session.setAudioTrackInsertChain (trackId, chain));

    EXPECT_EQ (session.findPadTrack (padId)->insertChain(), chain);
    EXPECT_EQ (session.getProject().audioTracks().front().insertChain(), chain);
    // One generation step for each of the two setters.
    EXPECT_EQ (session.getModelGeneration(), 2);
}

//==============================================================================
class SessionAtInsertLimitTest : public SessionInsertsTest
{
protected:
    // Static because it supplies the base class's constructor argument, before any member of the
    // fixture exists.
    static qo::domain::Project projectAtLimit()
    {
        auto project = projectWithTrack();
        fillGroupsWithActiveInserts (project, 32);
        return project;
    }

    SessionAtInsertLimitTest()
        : SessionInsertsTest (projectAtLimit())
    {
    }
};

TEST_F (SessionAtInsertLimitTest, RefusesAnotherActiveInsertButTakesABypassedOne)
{
    ASSERT_EQ (session.getProject().countActiveInserts(), 32);

    expectRefused (
        padTarget(), [&] { return session.addInsertEffect (padTarget(), InsertEffectType::comp); }, "add");
    expectRefused (
        targetOf (MixerInsertTarget::master),
        [&] { return session.addExternalPluginInsert (targetOf (MixerInsertTarget::master), pluginState()); },
        "add plug-in");
    // A duplicate of an active insert is active too and would be the 33rd.
    expectRefused (
        trackTarget(), [&] { return session.duplicateInsert (groupTarget (1), "g1-0", trackTarget(), 0); },
        "duplicate");

    // Bypassed inserts don't count towards the limit, so this one can be stored while the project
    // is full. Switching it on later is what would exceed 32.
    auto chain = session.findPadTrack (padId)->insertChain();
    chain.push_back (internalInsert ("spare", InsertEffectType::comp, true));
    ASSERT_TRUE (session.setPadTrackInsertChain (padId, chain));

    expectRefused (
        padTarget(), [&] { return session.setInsertBypassed (padTarget(), "spare", false); }, "un-bypass");

    // A duplicate of a bypassed insert stays bypassed, so it fits.
    EXPECT_TRUE (session.duplicateInsert (padTarget(), "spare", trackTarget(), 0));

    // Freeing one slot lets exactly one insert back in.
    ASSERT_TRUE (session.setInsertBypassed (groupTarget (2), "g2-3", true));
    EXPECT_TRUE (session.setInsertBypassed (padTarget(), "spare", false));
    EXPECT_EQ (session.getProject().countActiveInserts(), 32);
}

TEST_F (SessionAtInsertLimitTest, ParameterEditsAreNotCountedAgainstTheLimit)
{
    EXPECT_TRUE (session.setInsertParameter (groupTarget (4), "g4-7", 1, 0.9f));
}

class SessionOverInsertLimitTest : public SessionInsertsTest
{
protected:
    // Fills the groups directly on the project, which doesn't check the total, so the session
    // starts out with 40 active inserts.
    static qo::domain::Project projectOverLimit()
    {
        auto project = projectWithTrack();
        fillGroupsWithActiveInserts (project, 40);
        return project;
    }

    SessionOverInsertLimitTest()
        : SessionInsertsTest (projectOverLimit())
    {
    }
};

// The limit applies to the result of an edit, not to its direction: removing or bypassing one
// insert lowers the count to 39, still above 32, and is refused like the edits that leave it at
// 40.
TEST_F (SessionOverInsertLimitTest, RefusesEveryChainEditThatLeavesItOverTheLimit)
{
    ASSERT_EQ (session.getProject().countActiveInserts(), 40);
    const auto group = groupTarget (2);

    // Index 8 is the end of an eight-insert chain and a valid destination, so the limit is what
    // refuses the move.
    expectRefused (
        group, [&] { return session.reorderInsert (group, "g2-0", 8); }, "reorder");
    expectRefused (
        group, [&] { return session.removeInsert (group, "g2-0"); }, "remove one");
    expectRefused (
        group, [&] { return session.setInsertBypassed (group, "g2-0", true); }, "bypass one");
    expectRefused (
        group, [&] { return session.replaceInsert (group, "g2-0", InsertEffectType::comp); }, "replace");
    expectRefused (
        group, [&] { return session.setInsertChain (group, *session.findInsertChain (group)); }, "unchanged chain");

    // Emptying an eight-insert chain brings the project to exactly 32.
    EXPECT_TRUE (session.setInsertChain (group, {}));
    EXPECT_EQ (session.getProject().countActiveInserts(), 32);
}

//==============================================================================
TEST_F (SessionInsertChainTest, SetInsertParameterClampsAndAnnouncesOnlyTheParameter)
{
    struct Case
    {
        const char* name;
        std::string insertId;
        std::uint32_t index;
        float value;
        bool accepted;
        float stored;
    };

    // The cases run in order on the same inserts, and later rows rely on values stored by earlier
    // ones. Parameter 2 of "c" becomes 1.0 in the first row, so 1.00005 in the second is too close
    // to count as a change; parameter 4 keeps 0.25 through the refused rows.
    const Case cases[] = {
        {"above 1 is clamped", "c", 2, 1.5f, true, 1.0f},
        {"within 0.0001 of the stored value", "c", 2, 1.00005f, false, 1.0f},
        {"below 0 is clamped", "c", 2, -3.0f, true, 0.0f},
        {"index 4", "c", 4, 0.25f, true, 0.25f},
        {"index 5", "c", 5, 0.5f, false, 0.25f},
        {"huge index", "c", 0xffffffffu, 0.5f, false, 0.25f},
        {"NaN", "c", 4, std::numeric_limits<float>::quiet_NaN(), false, 0.25f},
        {"unknown insert", "zz", 4, 0.5f, false, 0.25f},
        {"bypassed insert", "b", 4, 0.75f, true, 0.75f},
    };

    for (const auto& c : cases)
    {
        const auto generation = session.getModelGeneration();
        listener.calls.clear();
        listener.parameterIndex = -1;

        EXPECT_EQ (session.setInsertParameter (groupTarget(), c.insertId, c.index, c.value), c.accepted) << c.name;

        // An unknown id has no insert to look at, so "c" is read instead to show that its value
        // did not move.
        const auto* insert = qo::domain::findInsertEffect (groupChain(), c.insertId == "b" ? "b" : "c");
        // Indices run from 0 to 4. For a refused index such as 5 the last parameter is read, which
        // must still hold 0.25.
        EXPECT_EQ (insert->params[std::min<std::size_t> (c.index, 4)], c.stored) << c.name;

        if (c.accepted)
        {
            EXPECT_EQ (session.getModelGeneration(), generation + 1) << c.name;
            // A parameter edit announces neither mixerChanged nor insertChainChanged, unlike edits
            // that change the chain.
            EXPECT_EQ (listener.calls, Calls{"insertParameterChanged"}) << c.name;
            EXPECT_TRUE (listener.target.namesSameChannel (groupTarget())) << c.name;
            EXPECT_EQ (listener.insertId, c.insertId) << c.name;
            EXPECT_EQ (listener.parameterIndex, static_cast<int> (c.index)) << c.name;
        }
        else
        {
            EXPECT_EQ (session.getModelGeneration(), generation) << c.name;
            EXPECT_TRUE (listener.calls.empty()) << c.name;
        }
    }
}

TEST_F (SessionInsertChainTest, SetInsertParameterReachesEveryChannelKind)
{
    struct Case
    {
        const char* name;
        MixerInsertTarget target;
    };

    const Case cases[] = {
        {"pad", padTarget()},
        {"group", groupTarget (5)},
        {"track", trackTarget()},
        {"send A", targetOf (MixerInsertTarget::sendA)},
        {"send B", targetOf (MixerInsertTarget::sendB)},
        {"master", targetOf (MixerInsertTarget::master)},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (session.addInsertEffect (c.target, InsertEffectType::eqMid)) << c.name;
        // The session generates the id, so it has to be read back before the parameter can be
        // addressed. The new insert is last even on the master, which already holds two.
        const auto id = session.findInsertChain (c.target)->back().id;

        EXPECT_TRUE (session.setInsertParameter (c.target, id, 3, 0.125f)) << c.name;
        // 0.125 is exact in binary floating point, so comparing with EXPECT_EQ is sound.
        EXPECT_EQ (session.findInsertChain (c.target)->back().params[3], 0.125f) << c.name;
    }

    expectRefused (
        groupTarget (42), [&] { return session.setInsertParameter (groupTarget (42), "a", 0, 0.5f); }, "missing group");
    expectRefused (
        targetOf (8), [&] { return session.setInsertParameter (targetOf (8), "m", 0, 0.5f); }, "unknown kind");
}

TEST_F (SessionInsertChainTest, BypassToTheCurrentStateChangesNothing)
{
    // Asking for the state the insert already has succeeds without a new generation or any
    // announcement. setInsertParameter differs here: it returns false when the value doesn't
    // change.
    EXPECT_TRUE (session.setInsertBypassed (groupTarget(), "b", true));
    EXPECT_TRUE (session.setInsertBypassed (groupTarget(), "a", false));
    EXPECT_EQ (SessionCounters::of (session), SessionCounters{});
    EXPECT_TRUE (listener.calls.empty());

    ASSERT_TRUE (session.setInsertBypassed (groupTarget(), "a", true));
    EXPECT_TRUE (groupChain()[0].bypassed);
    EXPECT_EQ (session.getModelGeneration(), 1);
    EXPECT_EQ (listener.calls, (Calls{"mixerChanged", "insertChainChanged"}));

    expectRefused (
        groupTarget(), [&] { return session.setInsertBypassed (groupTarget(), "zz", true); }, "unknown id");
    expectRefused (
        groupTarget (42), [&] { return session.setInsertBypassed (groupTarget (42), "a", true); }, "missing group");
}

TEST_F (SessionInsertChainTest, ReorderMovesTheInsertBeforeTheDestinationEntry)
{
    struct Case
    {
        std::string id;
        std::int32_t index;
        std::vector<std::string> order; // empty: refused
    };

    // The index names a gap in the chain as it stands before the move. For "a" to 2 that is the
    // gap before "c", giving b, a, c, d, and 4 is the gap at the end. "c" to 2 or 3 would leave it
    // where it is and is refused.
    const Case cases[] = {
        {"c", 2, {}},
        {"c", 3, {}},
        {"c", 0, {"c", "a", "b", "d"}},
        {"c", 4, {"a", "b", "d", "c"}},
        {"c", 1, {"a", "c", "b", "d"}},
        {"a", 2, {"b", "a", "c", "d"}},
        {"a", 3, {"b", "c", "a", "d"}},
        {"d", 0, {"d", "a", "b", "c"}},
        {"c", 5, {}},
        {"c", -1, {}},
        {"zz", 0, {}},
        {"", 0, {}},
    };

    // A copy of the chain in its starting order, used to undo each accepted move.
    const auto original = groupChain();

    for (const auto& c : cases)
    {
        const auto what = c.id + " to " + std::to_string (c.index);

        if (c.order.empty())
        {
            expectRefused (
                groupTarget(), [&] { return session.reorderInsert (groupTarget(), c.id, c.index); }, what);
            continue;
        }

        ASSERT_TRUE (session.reorderInsert (groupTarget(), c.id, c.index)) << what;
        EXPECT_EQ (idsOf (groupChain()), c.order) << what;
        // The bypass flag has to travel with the insert, and the group's two lanes must survive
        // since they refer to ids, not positions.
        EXPECT_TRUE (qo::domain::findInsertEffect (groupChain(), "b")->bypassed) << what;
        EXPECT_EQ (session.findGroup (1)->automationLanes().size(), 2u) << what;
        // Puts the order back to a, b, c, d, so each row can be read on its own.
        ASSERT_TRUE (session.setInsertChain (groupTarget(), original));
    }
}

TEST_F (SessionInsertChainTest, DuplicateCopiesIntoAnotherChannelWithFreshIds)
{
    // The pad chain grows from the copy of "b" to "a", "b" and then "a", "b", "d": index 0 inserts
    // in front, and index 2 equals the size and appends.
    ASSERT_TRUE (session.duplicateInsert (groupTarget(), "b", padTarget(), 0));
    ASSERT_TRUE (session.duplicateInsert (groupTarget(), "a", padTarget(), 0));
    ASSERT_TRUE (session.duplicateInsert (groupTarget(), "d", padTarget(), 2));

    const auto& padChain = session.findPadTrack (padId)->insertChain();
    ASSERT_EQ (padChain.size(), 3u);

    const auto& source = groupChain();
    const InsertEffectState* originals[] = {&source[0], &source[1], &source[3]};

    for (std::size_t n = 0; n < padChain.size(); ++n)
    {
        // Apart from the id a copy must equal its source, so the new id is put into the expected
        // insert before the two are compared.
        auto expected = *originals[n];
        expected.id = padChain[n].id;
        EXPECT_EQ (padChain[n], expected) << n;
        EXPECT_TRUE (isRandomId (padChain[n].id)) << n;
    }

    EXPECT_TRUE (padChain[1].bypassed);
    EXPECT_EQ (idsOf (source), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F (SessionInsertChainTest, DuplicatedPluginRunsInItsOwnInstance)
{
    const auto master = targetOf (MixerInsertTarget::master);
    ASSERT_TRUE (session.duplicateInsert (master, "p", targetOf (MixerInsertTarget::sendB), 0));

    const auto& copy = session.getProject().sendBInsertChain().front();
    const auto& original = session.getProject().masterInsertChain()[1];
    EXPECT_NE (copy.id, "p");
    EXPECT_TRUE (isRandomId (copy.plugin.sharedInstanceId));
    // The plug-in state is carried over in full; the shared instance id is the one field that may
    // differ, so it is taken from the copy.
    auto expected = original.plugin;
    expected.sharedInstanceId = copy.plugin.sharedInstanceId;
    EXPECT_EQ (copy.plugin, expected);
    EXPECT_EQ (listener.calls, Calls{"mixerChanged"});
}

TEST_F (SessionInsertChainTest, DuplicateRefusals)
{
    const auto master = targetOf (MixerInsertTarget::master);

    expectRefused (
        master, [&] { return session.duplicateInsert (master, "m", master, 0); }, "master to master");
    expectRefused (
        groupTarget(), [&] { return session.duplicateInsert (groupTarget(), "a", groupTarget(), 0); },
        "group to itself");
    // The pad's chain is empty, so 0 is the only valid index for the first insert.
    expectRefused (
        padTarget(), [&] { return session.duplicateInsert (groupTarget(), "a", padTarget(), 1); },
        "index past the end");
    expectRefused (
        padTarget(), [&] { return session.duplicateInsert (groupTarget(), "a", padTarget(), -1); }, "negative index");
    expectRefused (
        padTarget(), [&] { return session.duplicateInsert (groupTarget(), "zz", padTarget(), 0); }, "unknown id");
    expectRefused (
        padTarget(), [&] { return session.duplicateInsert (groupTarget(), "", padTarget(), 0); }, "empty id");
    expectRefused (
        padTarget(), [&] { return session.duplicateInsert (groupTarget (42), "a", padTarget(), 0); }, "missing source");
    // The watched chain is the source's here, since the destination has none to compare.
    expectRefused (
        groupTarget(), [&] { return session.duplicateInsert (groupTarget(), "a", trackTarget (5), 0); },
        "missing destination");

    // Another pad is another channel.
    ASSERT_TRUE (session.duplicateInsert (groupTarget(), "a", padTarget(), 0));
    const auto copyId = session.findPadTrack (padId)->insertChain().front().id;
    // A channel can't receive a duplicate of its own insert, whether it is the master, a group or
    // a pad, while pad 6 of the same group counts as a different channel.
    EXPECT_FALSE (session.duplicateInsert (padTarget(), copyId, padTarget(), 0));
    EXPECT_TRUE (session.duplicateInsert (padTarget(), copyId, padTarget (PadTrackId::fromGroupAndPad (2, 6)), 0));
}

TEST_F (SessionInsertChainTest, ReplaceTakesAFreshActiveInsertAndDropsTheReplacedLanes)
{
    // "b" is bypassed and "c" has a lane, so the two replacements show that neither the bypass
    // flag nor the automation passes to the new insert.
    ASSERT_TRUE (session.replaceInsert (groupTarget(), "b", InsertEffectType::phaser));
    ASSERT_TRUE (session.replaceInsert (groupTarget(), "c", InsertEffectType::flanger));

    const auto& chain = groupChain();
    ASSERT_EQ (chain.size(), 4u);
    EXPECT_EQ (chain[0].id, "a");
    EXPECT_EQ (chain[3].id, "d");

    const std::pair<std::size_t, InsertEffectType> replaced[] = {{1, InsertEffectType::phaser},
                                                                 {2, InsertEffectType::flanger}};

    for (const auto& [position, type] : replaced)
    {
        EXPECT_TRUE (isRandomId (chain[position].id));
        EXPECT_EQ (chain[position].type, type);
        EXPECT_FALSE (chain[position].bypassed);
        EXPECT_EQ (chain[position].params, qo::domain::defaultInsertEffectParameters (type));
    }

    // The lane on "c" goes with the replaced insert, and the lane on the untouched "a" stays.
    const auto& lanes = session.findGroup (1)->automationLanes();
    ASSERT_EQ (lanes.size(), 1u);
    EXPECT_EQ (lanes.front().parameterId, "insert:a:param:0");
}

TEST_F (SessionInsertChainTest, ReplacingPluginGetsItsOwnInstance)
{
    const auto master = targetOf (MixerInsertTarget::master);
    ASSERT_TRUE (session.replaceExternalPluginInsert (master, "m", pluginState ("Delay")));

    const auto& first = session.getProject().masterInsertChain().front();
    EXPECT_TRUE (first.isExternalPlugin());
    EXPECT_TRUE (isRandomId (first.id));
    EXPECT_EQ (first.plugin.name, "Delay");
    // The state passed in carries "shared-1"; the replacement must not keep it but get a generated
    // instance id.
    EXPECT_TRUE (isRandomId (first.plugin.sharedInstanceId));
}

TEST_F (SessionInsertChainTest, ReplaceRefusals)
{
    expectRefused (
        groupTarget(), [&] { return session.replaceInsert (groupTarget(), "a", InsertEffectType::pitch); },
        "type not offered");
    expectRefused (
        groupTarget(), [&] { return session.replaceInsert (groupTarget(), "zz", InsertEffectType::comp); },
        "unknown id");
    expectRefused (
        groupTarget(), [&] { return session.replaceInsert (groupTarget(), "", InsertEffectType::comp); }, "empty id");
    expectRefused (
        groupTarget(),
        [&] { return session.replaceExternalPluginInsert (groupTarget(), "a", ExternalPluginInsertState{}); },
        "incomplete plug-in");
    expectRefused (
        groupTarget (42), [&] { return session.replaceInsert (groupTarget (42), "a", InsertEffectType::comp); },
        "missing group");
}

TEST_F (SessionInsertChainTest, RemoveTakesEveryInsertWithTheId)
{
    auto chain = groupChain();
    // setInsertChain accepts a second insert with an id already in use, which sets up the case
    // where one id matches two entries.
    chain.push_back (internalInsert ("a", InsertEffectType::limit));
    ASSERT_TRUE (session.setInsertChain (groupTarget(), chain));

    ASSERT_TRUE (session.removeInsert (groupTarget(), "a"));
    // Both entries named "a" go in one call, the first and the fifth.
    EXPECT_EQ (idsOf (groupChain()), (std::vector<std::string>{"b", "c", "d"}));
    // The lane for "a" is removed along with the inserts, which leaves the one for "c".
    EXPECT_EQ (session.findGroup (1)->automationLanes().size(), 1u);

    expectRefused (
        groupTarget(), [&] { return session.removeInsert (groupTarget(), "a"); }, "already removed");
    expectRefused (
        groupTarget (42), [&] { return session.removeInsert (groupTarget (42), "b"); }, "missing group");
}

TEST_F (SessionInsertChainTest, PluginStateUpdateKeepsTheInsertAndAlwaysApplies)
{
    const auto master = targetOf (MixerInsertTarget::master);
    auto state = pluginState();
    state.stateBase64 = "BBBB";
    state.version = "2.0";

    // The second round sends an identical state and is still applied and announced, so two rounds
    // make two generations. There is no shortcut for unchanged data as there is for bypass.
    for (int round = 0; round < 2; ++round)
    {
        listener.calls.clear();
        ASSERT_TRUE (session.updateExternalPluginInsertState (master, "p", state)) << round;
        EXPECT_EQ (listener.calls, Calls{"mixerChanged"});
    }

    const auto& insert = session.getProject().masterInsertChain()[1];
    EXPECT_EQ (insert.id, "p");
    // The new state replaces the old one as a whole, while the insert keeps its id "p" and its
    // place in the chain.
    EXPECT_EQ (insert.plugin, state);
    EXPECT_EQ (session.getModelGeneration(), 2);

    // "m" is an internal effect and holds no plug-in whose state could be updated.
    expectRefused (
        master, [&] { return session.updateExternalPluginInsertState (master, "m", state); }, "internal insert");
    expectRefused (
        master, [&] { return session.updateExternalPluginInsertState (master, "zz", state); }, "unknown id");
    expectRefused (
        master, [&] { return session.updateExternalPluginInsertState (master, "p", {}); }, "incomplete state");
}

} // namespace project_session_inserts_test
