/*
 * Builds projects, hands them to a session and checks the mix state the session fills in for the
 * engine. Each test follows one path: edit the project, move it into a ProjectSession, call
 * applyAutomationToEngine or applyAutomationToEngineAtTick, then read the channels back out of an
 * EngineMixState. Without a tick the state receives the stored mix values; with a tick the
 * automation lanes override them. Direct project edits have to come before the move, and later
 * changes go through the session's own setters.
 */
#include "domain/AudioTrack.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using qo::domain::AutomationCurve;
using qo::domain::AutomationLane;
using qo::domain::InsertEffectType;
using qo::domain::PadTrackId;
using qo::runtime::ProjectSession;

namespace
{

// Point positions count in steps of 96 ticks, as the cases below bear out: a linear lane from -12
// at 0.0 to 0 at 4.0 reads -9 at tick 96.
AutomationLane projectSessionEngineSyncLaneOf (std::string parameterId, std::vector<qo::domain::AutomationPoint> points,
                                               AutomationCurve projectSessionEngineSyncCurve = AutomationCurve::linear)
{
    AutomationLane lane;
    lane.parameterId = std::move (parameterId);
    lane.curve = projectSessionEngineSyncCurve;
    lane.points = std::move (points);
    return lane;
}

// The fixed id lets a test spell out lane ids such as "insert:kept-on:bypass" and recognise the
// insert again in an engine slot.
qo::domain::InsertEffectState internalInsert (std::string id, bool bypassed = false)
{
    auto insert = qo::domain::makeInternalInsertEffect (InsertEffectType::delay);
    insert.id = std::move (id);
    insert.bypassed = bypassed;
    return insert;
}

qo::domain::ExternalPluginInsertState instrument (std::string sharedInstanceId)
{
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = "Keys";
    plugin.formatName = "VST3";
    plugin.identifier = "com.example.keys";
    plugin.sharedInstanceId = std::move (sharedInstanceId);
    return plugin;
}

// The track kind follows from the plug-in: with one it is an instrument track, without one an
// audio track.
qo::domain::AudioTrack track (std::uint64_t id,
                              std::optional<qo::domain::ExternalPluginInsertState> plugin = std::nullopt)
{
    const auto kind = plugin.has_value() ? qo::domain::AudioTrackKind::instrument : qo::domain::AudioTrackKind::audio;
    return qo::domain::AudioTrack (id, "TRACK", {}, {}, {}, {}, kind, std::move (plugin), {});
}

// Converts decibels to linear amplitude: 0 dB gives 1, -6 dB gives 10^-0.3, about 0.501, and 20 dB
// gives 10.
float gainOf (double levelDecibels)
{
    return std::pow (10.0f, static_cast<float> (levelDecibels) / 20.0f);
}

} // namespace

TEST (SessionEngineSync, LanesReachTheEngineOnlyWithAPosition)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    // The stored bypass flags are the reverse of what the two bypass lanes ask for below, so the
    // insert that fills the slot shows whether stored values or lanes were used.
    ASSERT_TRUE (project.groups()[0].setInsertChain ({internalInsert ("kept-off", true), internalInsert ("kept-on")}));
    ProjectSession session (std::move (project));
    const auto pad = PadTrackId::fromGroupAndPad (1, 3);

    // The values sit on either side of the mute threshold. The step curve holds 0.49 (not muted)
    // until position 2.0, then 0.5 mutes, so tick 96 is unmuted and tick 192 is muted.
    ASSERT_TRUE (session.setPadTrackAutomationLane (
        pad, projectSessionEngineSyncLaneOf ("mix.mute", {{0.0, 0.49}, {2.0, 0.5}}, AutomationCurve::step)));
    // Rises 3 dB per position: -9 at tick 96 and -6 at tick 192. Ahead of the first point the lane
    // gives that point's value, -12.
    ASSERT_TRUE (session.setGroupAutomationLane (
        1, projectSessionEngineSyncLaneOf ("mix.levelDecibels", {{0.0, -12.0}, {4.0, 0.0}})));
    // A bypass lane at 0.0 switches the insert on although it is stored as bypassed; the lane at
    // 0.7 on the other insert switches that one off.
    ASSERT_TRUE (
        session.setGroupAutomationLane (1, projectSessionEngineSyncLaneOf ("insert:kept-off:bypass", {{0.0, 0.0}})));
    ASSERT_TRUE (
        session.setGroupAutomationLane (1, projectSessionEngineSyncLaneOf ("insert:kept-on:bypass", {{0.0, 0.7}})));
    ASSERT_TRUE (
        session.setGroupAutomationLane (1, projectSessionEngineSyncLaneOf ("insert:kept-off:param:0", {{0.0, 1.3}})));

    auto state = std::make_unique<qo::audio::EngineMixState>();

    struct PositionCase
    {
        const char* what;
        std::optional<std::int64_t> tick;
        std::uint8_t padMuted;
        float groupGain;
        const char* activeInsert;
    };

    const PositionCase cases[] = {
        {"stopped: stored values", std::nullopt, 0, 1.0f, "kept-on"},
        {"tick 96", 96, 0, gainOf (-9.0), "kept-off"},
        {"tick 192", 192, 1, gainOf (-6.0), "kept-off"},
        {"before the song", -500, 0, gainOf (-12.0), "kept-off"},
    };

    // One state serves all the cases, so each call has to overwrite what the previous one left.
    // The pad muted at tick 192 must be unmuted again at -500.
    for (const auto& positionCase : cases)
    {
        SCOPED_TRACE (positionCase.what);
        session.applyAutomationToEngine (*state, positionCase.tick);

        EXPECT_EQ (state->pads[2].muted, positionCase.padMuted);
        EXPECT_NEAR (state->groups[0].gain, positionCase.groupGain, 1.0e-6f);
        const auto& chain = state->groups[0].insertChain;
        // A bypassed insert takes no slot: the group stores two inserts, yet its engine chain
        // holds one at a time.
        ASSERT_EQ (chain.count, 1);
        EXPECT_EQ (chain.slots[0].insertId, positionCase.activeInsert);

        // With no position the slot belongs to "kept-on", which has no parameter lane, so the
        // clamped value is looked for only when a tick is given.
        if (positionCase.tick.has_value())
        {
            EXPECT_EQ (chain.slots[0].parameters[0], 1.0f) << "the parameter lane holds 1.3, clamped";
        }
    }

    // The AtTick call has to give the same result as applyAutomationToEngine with tick 192, this
    // time into a fresh state.
    auto atTick = std::make_unique<qo::audio::EngineMixState>();
    session.applyAutomationToEngineAtTick (*atTick, 192);
    EXPECT_EQ (atTick->pads[2].muted, 1);
    EXPECT_FLOAT_EQ (atTick->groups[0].gain, gainOf (-6.0));
    EXPECT_EQ (atTick->groups[0].insertChain.slots[0].insertId, "kept-off");
}

TEST (SessionEngineSync, SendReturnsComeFromTheSessionAndStartAtMinusThree)
{
    ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    auto state = std::make_unique<qo::audio::EngineMixState>();

    session.applyAutomationToEngine (*state);
    EXPECT_NEAR (state->sendA.gain, gainOf (-3.0), 1.0e-6f);
    EXPECT_NEAR (state->sendB.gain, gainOf (-3.0), 1.0e-6f);

    qo::domain::MixState loud;
    loud.levelDecibels = 20.0;
    loud.soloed = true;
    // Index 1 addresses send B; the check on send A further down shows that the other return keeps
    // its level.
    ASSERT_TRUE (session.setSendReturnMix (1, loud));
    session.applyAutomationToEngine (*state, 0);
    // The gain here is 10, and the tolerance is wider than for the gains below 1 because float
    // rounding grows with the value.
    EXPECT_NEAR (state->sendB.gain, gainOf (20.0), 1.0e-4f) << "the returns have no range";
    EXPECT_EQ (state->sendB.soloed, 1);
    EXPECT_NEAR (state->sendA.gain, gainOf (-3.0), 1.0e-6f);
}

TEST (SessionEngineSync, InsertsAndInstrumentsCarryTheirEngineKeys)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    ASSERT_TRUE (project.setMasterInsertChain ({internalInsert ("a")}));
    project.addAudioTrack (track (7, instrument ("")));
    project.addAudioTrack (track (8, instrument ("abc")));

    // Adds 63 plain tracks with ids 100 to 162, which makes 65 together with the two instrument
    // tracks, one more than the engine state has channels for.
    for (std::uint64_t id = 100; id < 163; ++id)
        project.addAudioTrack (track (id));

    ProjectSession session (std::move (project));
    auto state = std::make_unique<qo::audio::EngineMixState>();
    session.applyAutomationToEngine (*state);

    ASSERT_EQ (state->master.insertChain.count, 1);
    // The key goes with the insert id and not with the channel: the last test expects the same
    // number for an insert "a" in a group chain.
    EXPECT_EQ (state->master.insertChain.slots[0].identityKey, 0xaf63dc4c8601ec8cull);
    EXPECT_EQ (state->master.insertChain.slots[0].globalIndex, 0);

    // Track 7's slot key is built from its track id, track 8's from the shared instance id "abc".
    // Track 100, at index 2, has no instrument and therefore an empty key.
    EXPECT_EQ (state->audioTracks[0].instrumentSlotKey, "pad-instrument:instrument-track:7");
    EXPECT_EQ (state->audioTracks[1].instrumentSlotKey, "pad-instrument:abc");
    EXPECT_EQ (state->audioTracks[1].instrumentPlugin, instrument ("abc"));
    EXPECT_TRUE (state->audioTracks[2].instrumentSlotKey.empty());

    ASSERT_EQ (session.getProject().audioTracks().size(), 65u);
    EXPECT_EQ (state->audioTrackCount, 64);
    // Channels follow the project's track order: index 63 is two instrument tracks plus 61 plain
    // ones before it, so its id is 100 + 61 = 161.
    EXPECT_EQ (state->audioTracks[63].trackId, 161u) << "the 65th track (id 162) gets no channel";

    auto again = std::make_unique<qo::audio::EngineMixState>();
    // The identity key must stay the same between calls, whatever the position and the state
    // object.
    session.applyAutomationToEngineAtTick (*again, 384);
    EXPECT_EQ (again->master.insertChain.slots[0].identityKey, state->master.insertChain.slots[0].identityKey);
}

TEST (SessionEngineSync, ThirtyTwoSlotsGoToTheBusesThenEachGroupFollowedByItsPads)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    const auto chainOf = [] (const std::string& prefix, int count)
    {
        qo::domain::InsertChain chain;

        for (int i = 0; i < count; ++i)
            chain.push_back (internalInsert (prefix + std::to_string (i)));

        return chain;
    };

    // These setters work on the project itself and accept 40 active inserts in total; the cut to
    // 32 happens when the engine state is filled.
    ASSERT_TRUE (project.setSendAInsertChain (chainOf ("sa", 1)));
    ASSERT_TRUE (project.setSendBInsertChain (chainOf ("sb", 1)));
    ASSERT_TRUE (project.setMasterInsertChain (chainOf ("m", 1)));
    ASSERT_TRUE (project.groups()[0].padTracks()[15].setInsertChain (chainOf ("p16-", 10)));
    ASSERT_TRUE (project.groups()[0].setInsertChain (chainOf ("g1-", 10)));
    ASSERT_TRUE (project.groups()[1].setInsertChain (chainOf ("g2-", 10)));
    ASSERT_TRUE (project.groups()[1].padTracks()[0].setInsertChain (chainOf ("p17-", 7)));
    ASSERT_EQ (project.countActiveInserts(), 40);
    ProjectSession session (std::move (project));

    auto state = std::make_unique<qo::audio::EngineMixState>();
    session.applyAutomationToEngine (*state);

    // Slots are numbered across the whole mix: send A 0, send B 1, master 2, group 1 from 3 to 12,
    // its pad 16 from 13 to 22, and group 2 from 23 to 31.
    EXPECT_EQ (state->sendA.insertChain.slots[0].globalIndex, 0);
    EXPECT_EQ (state->master.insertChain.slots[0].globalIndex, 2);
    EXPECT_EQ (state->groups[0].insertChain.slots[0].globalIndex, 3);
    EXPECT_EQ (state->pads[15].insertChain.slots[0].globalIndex, 13) << "the group's pads come right after it";
    // Group 2 starts at slot 23 and 32 - 23 leaves nine, so its tenth insert, "g2-9", and all
    // seven on the next pad are left out.
    EXPECT_EQ (state->groups[1].insertChain.count, 9);
    EXPECT_EQ (state->groups[1].insertChain.slots[8].insertId, "g2-8");
    EXPECT_EQ (state->pads[16].insertChain.count, 0) << "the remaining inserts reach no chain";
}

TEST (SessionEngineSync, AReplacedInsertRunsAsANewInstance)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    ASSERT_TRUE (project.groups()[0].setInsertChain ({internalInsert ("a")}));
    ProjectSession session (std::move (project));
    ASSERT_TRUE (session.setGroupAutomationLane (1, projectSessionEngineSyncLaneOf ("insert:a:param:1", {{0.0, 0.9}})));
    auto state = std::make_unique<qo::audio::EngineMixState>();

    session.applyAutomationToEngine (*state, 0);
    ASSERT_EQ (state->groups[0].insertChain.count, 1);
    EXPECT_EQ (state->groups[0].insertChain.slots[0].identityKey, 0xaf63dc4c8601ec8cull);
    EXPECT_FLOAT_EQ (state->groups[0].insertChain.slots[0].parameters[1], 0.9f);

    // The replacement gets a new id and with it a new identity key. The lane names the old id "a",
    // so parameter 1 returns to the default of the new type although the position is still tick 0.
    ASSERT_TRUE (session.replaceInsert (qo::runtime::MixerInsertTarget::forGroup (1), "a", InsertEffectType::comp));
    session.applyAutomationToEngine (*state, 0);

    const auto& slot = state->groups[0].insertChain.slots[0];
    ASSERT_EQ (state->groups[0].insertChain.count, 1);
    EXPECT_NE (slot.insertId, "a");
    EXPECT_EQ (slot.identityKey, qo::audio::internalInsertIdentityKey (slot.insertId));
    EXPECT_NE (slot.identityKey, 0xaf63dc4c8601ec8cull);
    EXPECT_EQ (slot.parameters, qo::domain::defaultInsertEffectParameters (InsertEffectType::comp))
        << "the replaced insert's lane does not follow the replacement";
}
