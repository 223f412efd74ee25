/*
 * Checks how a project becomes the flat state that the engine mixes from. A build turns levels
 * into linear gains, applies automation lanes when it is given a tick, and places active inserts
 * into numbered slots that share one overall limit of 32. Most tests change a project in a
 * BuilderRig, build, and look at the resulting state; others call the chain, lane, mix and key
 * functions directly. The state outlives a build, so repeated builds also show that old content is
 * cleared.
 */
#include "audio/mixer/EngineMixStateBuilder.h"
#include "domain/AudioTrack.h"
#include "domain/AutomationParameterCatalogue.h"
#include "domain/PadGroup.h"
#include "domain/ProjectFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace qo;
using domain::InsertEffectType;

namespace
{
// Points are kept in the order given; the callers list them by ascending beat.
domain::AutomationLane lane (std::string parameterId, std::vector<domain::AutomationPoint> points,
                             domain::AutomationCurve curve = domain::AutomationCurve::linear)
{
    domain::AutomationLane result;
    result.parameterId = std::move (parameterId);
    result.curve = curve;
    result.points = std::move (points);
    return result;
}

domain::MixState mixAtLevel (double levelDecibels)
{
    domain::MixState mix;
    mix.levelDecibels = levelDecibels;
    return mix;
}

domain::AudioTrack makeTrack (std::uint64_t id, domain::AudioTrackKind kind = domain::AudioTrackKind::audio,
                              std::optional<domain::ExternalPluginInsertState> plugin = std::nullopt)
{
    return domain::AudioTrack (id, "TRACK", {}, {}, {}, domain::AudioTrackChannelMode::stereo, kind, std::move (plugin),
                               {});
}

// An empty shared id leaves the plugin to its own track, while a non-empty one names an instance
// that several tracks can use. The slot key depends on this difference.
domain::ExternalPluginInsertState synth (std::string sharedInstanceId)
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "synth-id";
    plugin.fileOrIdentifier = "/plugins/synth.vst3";
    plugin.sharedInstanceId = std::move (sharedInstanceId);
    return plugin;
}

// The factory gives each insert its id, so tests read the ids back from the chain when they aim a
// lane at one insert or look for it in a slot.
domain::InsertChain internalChain (int count, InsertEffectType type = InsertEffectType::reverb)
{
    domain::InsertChain chain;

    for (int i = 0; i < count; ++i)
        chain.push_back (domain::makeInternalInsertEffect (type));

    return chain;
}

// Holds a project and one engine state that successive builds write into, which lets a test see
// whether an earlier build left something behind.
struct BuilderRig
{
    domain::Project project = domain::makeNewProjectWithEightGroups();
    std::unique_ptr<audio::EngineMixState> state = std::make_unique<audio::EngineMixState>();

    // Group ids and pad numbers count from 1 and the containers from 0. An id of 0 would wrap to a
    // huge index, so callers must start at 1.
    domain::PadGroup& group (int id) { return project.groups()[static_cast<std::size_t> (id - 1)]; }
    domain::PadTrack& pad (int groupId, int padNumber)
    {
        return group (groupId).padTracks()[static_cast<std::size_t> (padNumber - 1)];
    }

    // Without a tick the stored values hold and lanes are ignored. The mixes of the two send
    // returns are arguments, not read from the project, and default to 0 dB, which is a gain of 1.
    void build (std::optional<std::int64_t> tick = std::nullopt, const domain::MixState& sendA = {},
                const domain::MixState& sendB = {})
    {
        audio::applyAutomationToEngine (project, *state, tick, sendA, sendB);
    }
};
} // namespace

TEST (EngineMixStateBuilder, LevelsBecomeLinearGainsAndMixValuesAreCopied)
{
    struct LevelCase
    {
        double levelDecibels;
        float gain;
    };

    // The gain is 10^(dB / 20), so -6 dB gives 10^-0.3, about 0.501. The bottom level of -96 dB is
    // the exception: the formula would give about 0.000016, but the gain must be 0.
    const LevelCase cases[] = {{-96.0, 0.0f}, {0.0, 1.0f}, {-6.0, 0.501187f}, {12.0, 3.981072f}};

    for (const auto& levelCase : cases)
    {
        BuilderRig rig;
        auto mix = mixAtLevel (levelCase.levelDecibels);
        mix.pan = -0.25;
        mix.sendALevel = 0.5;
        mix.sendBLevel = 0.75;
        mix.muted = true;
        ASSERT_TRUE (rig.group (2).setMix (mix));
        ASSERT_TRUE (rig.project.setMasterMix (mixAtLevel (levelCase.levelDecibels)));
        rig.build();

        const auto& group = rig.state->groups[1];
        EXPECT_NEAR (group.gain, levelCase.gain, 1.0e-5f) << levelCase.levelDecibels;
        EXPECT_NEAR (rig.state->master.gain, levelCase.gain, 1.0e-5f);
        EXPECT_FLOAT_EQ (group.pan, -0.25f);
        EXPECT_FLOAT_EQ (group.sendALevel, 0.5f);
        EXPECT_FLOAT_EQ (group.sendBLevel, 0.75f);
        EXPECT_EQ (group.muted, 1);
        EXPECT_EQ (group.soloed, 0);
    }

    // The loop above compares within a tolerance; this build demands an exact zero for the bottom
    // level.
    BuilderRig silent;
    ASSERT_TRUE (silent.group (1).setMix (mixAtLevel (-96.0)));
    silent.build();
    EXPECT_EQ (silent.state->groups[0].gain, 0.0f) << "exactly zero";
}

// A pad's global index is (group - 1) * 16 + (pad - 1). Group 3 pad 5 lands at 36 and group 8 pad
// 16 at 127, the last of the 128 places.
TEST (EngineMixStateBuilder, PadsSitAtTheirGlobalIndexWithGroupAndAudioReturn)
{
    BuilderRig rig;
    domain::MidiInstrumentSource midi;
    midi.midiOutputIdentifier = "out-1";
    midi.audioInputFirstChannel = 4;
    rig.pad (3, 5).setMidiInstrumentSource (midi);
    domain::PadTrackMixState padMix;
    padMix.levelDecibels = -6.0;
    padMix.soloed = true;
    ASSERT_TRUE (rig.pad (8, 16).setMix (padMix));

    rig.build();

    const auto& midiPad = rig.state->pads[2 * 16 + 4];
    EXPECT_EQ (midiPad.groupIndex, 2);
    EXPECT_EQ (midiPad.audioInputFirstChannel, 4);
    // A pad without a MIDI instrument source has no audio return, which is marked by channel -1,
    // since 0 is a valid first channel.
    EXPECT_EQ (rig.state->pads[2 * 16 + 5].audioInputFirstChannel, -1);

    const auto& last = rig.state->pads[127];
    EXPECT_EQ (last.groupIndex, 7);
    EXPECT_NEAR (last.gain, 0.501187f, 1.0e-5f);
    EXPECT_EQ (last.soloed, 1);
    // The solo flags are kept apart by kind: one soloed pad sets the pad flag and leaves those for
    // groups and audio tracks at 0.
    EXPECT_EQ (rig.state->anyPadSoloed, 1);
    EXPECT_EQ (rig.state->anyGroupSoloed, 0);
    EXPECT_EQ (rig.state->anyAudioTrackSoloed, 0);
}

TEST (EngineMixStateBuilder, AutomationAppliesOnlyWithATick)
{
    BuilderRig rig;
    auto& group = rig.group (1);
    // Rises 18 dB over 4 beats, that is 4.5 dB per beat.
    ASSERT_TRUE (group.setAutomationLane (lane ("mix.levelDecibels", {{0.0, -6.0}, {4.0, 12.0}})));
    ASSERT_TRUE (group.setAutomationLane (lane ("mix.pan", {{1.0, -1.0}, {2.0, 1.0}}, domain::AutomationCurve::step)));
    ASSERT_TRUE (group.setAutomationLane (lane ("mix.mute", {{0.0, 0.49}, {2.0, 0.5}}, domain::AutomationCurve::step)));

    struct TickCase
    {
        std::optional<std::int64_t> tick;
        double levelDecibels;
        float pan;
        std::uint8_t muted;
    };

    // A beat has 96 ticks, so tick 144 is beat 1.5 and the level is 1.5 * 4.5 - 6 = 0.75 dB. Tick
    // -200 counts as beat 0, where pan already takes the value of its first point at beat 1. At
    // tick 192, beat 2, the pan and mute lanes reach their last points, and 0.5 is enough to mute.
    const TickCase cases[] = {
        {std::nullopt, 0.0, 0.0f, 0}, {-200, -6.0, -1.0f, 0},   {144, 1.5 * 4.5 - 6.0, -1.0f, 0},
        {192, 3.0, 1.0f, 1},          {96 * 10, 12.0, 1.0f, 1},
    };

    for (const auto& tickCase : cases)
    {
        rig.build (tickCase.tick);
        const auto& mix = rig.state->groups[0];
        SCOPED_TRACE (tickCase.tick.has_value() ? std::to_string (*tickCase.tick) : "no tick");
        EXPECT_NEAR (mix.gain, std::pow (10.0f, static_cast<float> (tickCase.levelDecibels) / 20.0f), 1.0e-5f);
        EXPECT_FLOAT_EQ (mix.pan, tickCase.pan);
        EXPECT_EQ (mix.muted, tickCase.muted);
    }
}

// The stored flags and the lanes disagree for both inserts, so each build leaves exactly one
// active, and a different one each time. A bypassed insert takes neither a slot nor a global
// number, which is why the active one sits in slot 0 in both cases.
TEST (EngineMixStateBuilder, BypassLanesOverrideTheStoredFlagBothWays)
{
    BuilderRig rig;
    auto chain = internalChain (2);
    chain[0].bypassed = true;
    const auto storedBypassed = chain[0].id;
    const auto storedActive = chain[1].id;
    ASSERT_TRUE (rig.group (1).setInsertChain (chain));
    ASSERT_TRUE (
        rig.group (1).setAutomationLane (lane (domain::insertBypassParameterId (storedBypassed), {{0.0, 0.0}})));
    // A value of 0.5 or more means on, so 0.7 bypasses the insert that is stored as active.
    ASSERT_TRUE (rig.group (1).setAutomationLane (lane (domain::insertBypassParameterId (storedActive), {{0.0, 0.7}})));

    rig.build();
    const auto& stored = rig.state->groups[0].insertChain;
    ASSERT_EQ (stored.count, 1);
    EXPECT_EQ (stored.slots[0].insertId, storedActive) << "without a tick the stored flags hold";

    rig.build (0);
    const auto& automated = rig.state->groups[0].insertChain;
    ASSERT_EQ (automated.count, 1);
    EXPECT_EQ (automated.slots[0].insertId, storedBypassed);
    EXPECT_EQ (automated.slots[0].globalIndex, 0);
}

TEST (EngineMixStateBuilder, ParameterLanesReplaceAndClampInternalParameters)
{
    auto chain = internalChain (1, InsertEffectType::delay);
    const auto& id = chain[0].id;
    // Parameter 1 has no lane and must keep its stored value, while 1.3 and -0.2 fall outside the
    // range 0 to 1 and are clamped to its ends.
    const domain::AutomationLaneList lanes = {lane (domain::insertParameterParameterId (id, 0), {{0.0, 1.3}}),
                                              lane (domain::insertParameterParameterId (id, 2), {{0.0, -0.2}}),
                                              lane (domain::insertParameterParameterId (id, 3), {{0.0, 0.25}})};

    auto target = std::make_unique<audio::EngineInsertChainState>();
    // The running count is read and advanced by the build: the insert takes global index 5 and
    // leaves 6 for the next chain.
    std::int32_t runningCount = 5;
    audio::buildEngineInsertChain (chain, 32, runningCount, *target, &lanes, 0);

    ASSERT_EQ (target->count, 1);
    const auto& slot = target->slots[0];
    EXPECT_EQ (slot.used, 1);
    EXPECT_EQ (slot.isPlugin, 0);
    EXPECT_EQ (slot.effectType, InsertEffectType::delay);
    EXPECT_EQ (slot.globalIndex, 5);
    EXPECT_EQ (runningCount, 6);
    EXPECT_EQ (slot.identityKey, audio::internalInsertIdentityKey (id));
    EXPECT_EQ (slot.parameters[0], 1.0f);
    EXPECT_EQ (slot.parameters[1], chain[0].params[1]);
    EXPECT_EQ (slot.parameters[2], 0.0f);
    EXPECT_EQ (slot.parameters[3], 0.25f);

    // Reset because the previous call advanced it; the same target is then filled again from the
    // stored parameters.
    runningCount = 0;
    audio::buildEngineInsertChain (chain, 32, runningCount, *target, &lanes, std::nullopt);
    EXPECT_EQ (target->slots[0].parameters, chain[0].params) << "no tick, no lanes";
}

// Slots are handed out in the order send A, send B, master, then each group followed by its pads,
// and audio tracks after the groups. The chains take 2, 1, 1, 10 and 10 slots, 24 in total, so
// group 2 gets the last 8 of its 10 requested and the track gets none. A change in visiting order
// would change which inserts are dropped.
TEST (EngineMixStateBuilder, FortyActiveInsertsFillThirtyTwoSlotsInVisitingOrder)
{
    BuilderRig rig;
    ASSERT_TRUE (rig.project.setSendAInsertChain (internalChain (2)));
    ASSERT_TRUE (rig.project.setSendBInsertChain (internalChain (1)));
    ASSERT_TRUE (rig.project.setMasterInsertChain (internalChain (1)));
    ASSERT_TRUE (rig.group (1).setInsertChain (internalChain (10)));
    ASSERT_TRUE (rig.pad (1, 1).setInsertChain (internalChain (10)));
    ASSERT_TRUE (rig.group (2).setInsertChain (internalChain (10)));
    auto trackChain = internalChain (6);
    rig.project.audioTracks().push_back (makeTrack (3));
    ASSERT_TRUE (rig.project.audioTracks().back().setInsertChain (trackChain));

    rig.build();
    const auto& state = *rig.state;

    EXPECT_EQ (state.sendA.insertChain.count, 2);
    EXPECT_EQ (state.sendA.insertChain.slots[1].globalIndex, 1);
    EXPECT_EQ (state.sendB.insertChain.slots[0].globalIndex, 2);
    EXPECT_EQ (state.master.insertChain.slots[0].globalIndex, 3);
    EXPECT_EQ (state.groups[0].insertChain.count, 10);
    EXPECT_EQ (state.groups[0].insertChain.slots[0].globalIndex, 4);
    EXPECT_EQ (state.pads[0].insertChain.count, 10);
    // Pad 1 starts after group 1's indices 4 to 13, so its ten inserts hold 14 to 23.
    EXPECT_EQ (state.pads[0].insertChain.slots[9].globalIndex, 23);
    EXPECT_EQ (state.groups[1].insertChain.count, 8);
    EXPECT_EQ (state.groups[1].insertChain.slots[7].globalIndex, 31);
    EXPECT_EQ (state.audioTracks[0].insertChain.count, 0);
    // Running out of insert slots does not remove the track itself from the state.
    EXPECT_EQ (state.audioTrackCount, 1);
}

TEST (EngineMixStateBuilder, PluginInsertsCarryTheirDescriptionAndIdentity)
{
    BuilderRig rig;
    domain::InsertChain chain{domain::makeExternalPluginInsertEffect (synth (""))};
    ASSERT_TRUE (rig.project.setMasterInsertChain (chain));

    rig.build();
    const auto& slot = rig.state->master.insertChain.slots[0];
    ASSERT_EQ (rig.state->master.insertChain.count, 1);
    EXPECT_EQ (slot.isPlugin, 1);
    EXPECT_EQ (slot.plugin, chain[0].plugin);
    EXPECT_EQ (slot.identityKey, audio::pluginInsertIdentityKey (chain[0].id, chain[0].plugin));

    // Copied by value, because slot refers into the state that the next build rewrites.
    const auto firstKey = slot.identityKey;
    rig.build (96);
    EXPECT_EQ (rig.state->master.insertChain.slots[0].identityKey, firstKey) << "stable across builds";
}

TEST (EngineMixStateBuilder, TracksCarryIdsInstrumentKeysAndAtMostSixtyFour)
{
    BuilderRig rig;
    auto& tracks = rig.project.audioTracks();
    tracks.push_back (makeTrack (7, domain::AudioTrackKind::instrument, synth ("")));
    tracks.push_back (makeTrack (8, domain::AudioTrackKind::instrument, synth ("abc")));
    tracks.push_back (makeTrack (9));
    ASSERT_TRUE (tracks.back().setMix (
        []
        {
            domain::MixState m;
            m.soloed = true;
            return m;
        }()));

    // Adds ids 10 to 71 after the three tracks above, 65 tracks in all. Index 63 is the 61st of
    // these, id 70, and id 71 no longer fits.
    for (std::uint64_t id = 10; id < 10 + 62; ++id)
        tracks.push_back (makeTrack (id));

    rig.build();
    const auto& state = *rig.state;

    EXPECT_EQ (state.audioTrackCount, 64);
    EXPECT_EQ (state.audioTracks[0].trackId, 7u);
    // Without a shared instance the key is formed from the track id, so the plugin stays with its
    // track.
    EXPECT_EQ (state.audioTracks[0].instrumentSlotKey, "pad-instrument:instrument-track:7");
    EXPECT_EQ (state.audioTracks[0].instrumentPlugin, synth (""));
    EXPECT_EQ (state.audioTracks[1].instrumentSlotKey, "pad-instrument:abc");
    EXPECT_TRUE (state.audioTracks[2].instrumentSlotKey.empty());
    // A plain audio track with no input chosen reports first channel -1 and a disabled input, but
    // still the two channels of its stereo mode.
    EXPECT_EQ (state.audioTracks[2].inputFirstChannel, -1);
    EXPECT_EQ (state.audioTracks[2].inputChannelCount, 2);
    EXPECT_EQ (state.audioTracks[2].inputEnabled, 0);
    EXPECT_EQ (state.audioTracks[63].trackId, 10u + 60u) << "the 65th track is left out";
    EXPECT_EQ (state.anyAudioTrackSoloed, 1);
}

// The first build fills group 4, one instrument track and a send A mix. The second takes all three
// away and must bring the reused state back to empty slots, id 0, empty keys and a gain of 1,
// since stale content would otherwise stay in the state.
TEST (EngineMixStateBuilder, SendReturnsComeFromTheCallerAndRebuildsLeaveNothingBehind)
{
    BuilderRig rig;
    ASSERT_TRUE (rig.group (4).setInsertChain (internalChain (3)));
    rig.project.audioTracks().push_back (makeTrack (5, domain::AudioTrackKind::instrument, synth ("x")));
    domain::MixState sendA;
    sendA.levelDecibels = -6.0;
    sendA.muted = true;
    rig.build (std::nullopt, sendA);

    EXPECT_NEAR (rig.state->sendA.gain, 0.501187f, 1.0e-5f);
    EXPECT_EQ (rig.state->sendA.muted, 1);
    EXPECT_EQ (rig.state->sendB.gain, 1.0f);
    ASSERT_EQ (rig.state->groups[3].insertChain.count, 3);

    ASSERT_TRUE (rig.group (4).setInsertChain ({}));
    rig.project.audioTracks().clear();
    rig.build();

    EXPECT_EQ (rig.state->groups[3].insertChain.count, 0);
    // A count of 0 would already hide the slot; this also requires the old insert id to be erased
    // from it.
    EXPECT_TRUE (rig.state->groups[3].insertChain.slots[0].insertId.empty());
    EXPECT_EQ (rig.state->audioTrackCount, 0);
    EXPECT_EQ (rig.state->audioTracks[0].trackId, 0u);
    EXPECT_TRUE (rig.state->audioTracks[0].instrumentSlotKey.empty());
    EXPECT_EQ (rig.state->sendA.gain, 1.0f);
}

TEST (EngineMixStateBuilder, LanesHoldTheirEndsAndInterpolateOrStepBetweenPoints)
{
    using domain::AutomationCurve;
    const auto linear = lane ("mix.pan", {{0.0, 0.0}, {4.0, 1.0}});
    const auto step = lane ("mix.pan", {{0.0, 0.0}, {2.0, 1.0}, {4.0, 0.0}}, AutomationCurve::step);
    const auto single = lane ("mix.pan", {{4.0, 0.3}});
    // The next double after 1.0, which puts two points at distinct beats with almost no distance
    // between them.
    const auto justAfterOne = std::nextafter (1.0, 2.0);
    const auto coincident = lane ("mix.pan", {{0.0, 0.0}, {1.0, 0.2}, {justAfterOne, 0.8}, {2.0, 1.0}});

    struct LaneCase
    {
        const char* what;
        domain::AutomationLane lane;
        double beat;
        double value;
    };

    // Before the first point and from the last point on, the lane holds that end's value. Between
    // points, a step lane keeps the earlier value up to and including the next point's beat, so
    // beat 2.0 still gives 0. The last point is different: at beat 4.0 its own value 0 applies,
    // not the 1 before it. With two points an epsilon apart, the later one's beat still gives the
    // earlier value 0.2, and beat 1.5 lies halfway from 0.8 to 1.0.
    const LaneCase cases[] = {
        {"linear midway (tick 192)", linear, audio::automationBeatForTick (192), 0.5},
        {"linear before its first point (tick -96)", linear, audio::automationBeatForTick (-96), 0.0},
        {"linear after its last point (tick 480)", linear, audio::automationBeatForTick (480), 1.0},
        {"linear a quarter of the way", linear, 1.0, 0.25},
        {"step just before the middle point", step, 1.999, 0.0},
        {"step on the middle point's own beat", step, 2.0, 0.0},
        {"step just after the middle point", step, 2.001, 1.0},
        {"step on its last point", step, 4.0, 0.0},
        {"step after its last point", step, 9.0, 0.0},
        {"one point, before it", single, 0.0, 0.3},
        {"one point, after it", single, 100.0, 0.3},
        {"points an epsilon apart give the earlier value between them", coincident, justAfterOne, 0.2},
        {"and the line from the later one after it", coincident, 1.5, 0.9},
    };

    for (const auto& laneCase : cases)
    {
        const auto value = audio::evaluateAutomationLane ({laneCase.lane}, "mix.pan", laneCase.beat);
        ASSERT_TRUE (value.has_value()) << laneCase.what;
        EXPECT_NEAR (*value, laneCase.value, 1.0e-12) << laneCase.what;
    }
}

// No value is not the same as zero: it tells the caller to leave the stored setting alone. The
// cases are a disabled lane, a lane without points, a parameter without a lane, and two beats that
// are not finite. Infinity does not count as being past the last point.
TEST (EngineMixStateBuilder, LanesYieldNothingWhenMissingDisabledEmptyOrAtNoFiniteBeat)
{
    auto disabled = lane ("mix.pan", {{0.0, 0.5}});
    disabled.enabled = false;
    const domain::AutomationLaneList lanes = {disabled, lane ("mix.sendA", {}), lane ("mix.sendB", {{0.0, 0.5}})};

    struct SilentCase
    {
        const char* parameterId;
        double beat;
    };

    const SilentCase cases[] = {
        {"mix.pan", 1.0},
        {"mix.sendA", 1.0},
        {"mix.solo", 1.0},
        {"mix.sendB", std::numeric_limits<double>::quiet_NaN()},
        {"mix.sendB", std::numeric_limits<double>::infinity()},
    };

    for (const auto& silentCase : cases)
        EXPECT_FALSE (audio::evaluateAutomationLane (lanes, silentCase.parameterId, silentCase.beat).has_value())
            << silentCase.parameterId << " at " << silentCase.beat;

    // Ticks convert at 96 per beat, and negative ticks are held at beat 0.
    EXPECT_EQ (audio::automationBeatForTick (144), 1.5);
    EXPECT_EQ (audio::automationBeatForTick (-200), 0.0);
}

TEST (EngineMixStateBuilder, MixAutomationClampsRangesAndSwitchesFromHalf)
{
    struct MixCase
    {
        const char* parameterId;
        double value;
        domain::MixState expected;
    };

    // Starts from values that differ from the expected results, then applies one change, so
    // comparing the whole mix also reveals a lane that touches a field it should not.
    const auto with = [] (auto change)
    {
        domain::MixState mix;
        mix.levelDecibels = -3.0;
        mix.pan = 0.1;
        mix.sendALevel = 0.2;
        mix.sendBLevel = 0.3;
        change (mix);
        return mix;
    };

    // Levels are clamped to -96 to 12 dB, pan to -1 to 1 and sends to 0 to 1, while values inside
    // a range pass unchanged. Mute and solo switch on from 0.5. A parameter that is not part of
    // the mix, such as pad.pitch, changes nothing.
    const MixCase cases[] = {
        {"mix.levelDecibels", 20.0, with ([] (auto& m) { m.levelDecibels = 12.0; })},
        {"mix.levelDecibels", -200.0, with ([] (auto& m) { m.levelDecibels = -96.0; })},
        {"mix.levelDecibels", -6.5, with ([] (auto& m) { m.levelDecibels = -6.5; })},
        {"mix.pan", -3.0, with ([] (auto& m) { m.pan = -1.0; })},
        {"mix.sendA", 1.5, with ([] (auto& m) { m.sendALevel = 1.0; })},
        {"mix.sendB", -0.5, with ([] (auto& m) { m.sendBLevel = 0.0; })},
        {"mix.mute", 0.49, with ([] (auto&) {})},
        {"mix.mute", 0.5, with ([] (auto& m) { m.muted = true; })},
        {"mix.solo", 0.5, with ([] (auto& m) { m.soloed = true; })},
        {"pad.pitch", 1.0, with ([] (auto&) {})},
    };

    for (const auto& mixCase : cases)
    {
        auto mix = with ([] (auto&) {});
        // The single point lies at beat 0, so its value still holds at beat 3.
        audio::applyMixAutomation (mix, {lane (mixCase.parameterId, {{0.0, mixCase.value}})}, 3.0);
        EXPECT_EQ (mix, mixCase.expected) << mixCase.parameterId << " " << mixCase.value;
    }

    domain::MixState muted;
    muted.muted = true;
    audio::applyMixAutomation (muted, {lane ("mix.mute", {{0.0, 0.49}})}, 0.0);
    EXPECT_FALSE (muted.muted) << "a lane below 0.5 unmutes a stored mute";
}

TEST (EngineMixStateBuilder, InstanceKeysAreFnvHashesOfTheInsert)
{
    // The 64-bit FNV-1a hash of the single byte "a". Fixed numbers make a change of the hash or
    // its input visible, which comparing two calls with each other would not.
    EXPECT_EQ (audio::internalInsertIdentityKey ("a"), 0xaf63dc4c8601ec8cull);

    domain::ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "com.example.synth";
    plugin.fileOrIdentifier = "/plugins/synth.vst3";
    EXPECT_EQ (audio::pluginInsertIdentityKey ("p1", plugin), 0xdd6e16f7ba4dc7d9ull);

    BuilderRig rig;
    auto internal = domain::makeInternalInsertEffect (InsertEffectType::comp);
    // Replaces the factory's id, so the key of the built slot can be compared with the fixed value
    // above.
    internal.id = "a";
    auto hosted = domain::makeExternalPluginInsertEffect (plugin);
    hosted.id = "p1";
    ASSERT_TRUE (rig.group (1).setInsertChain ({internal, hosted}));

    rig.build();
    const auto& chain = rig.state->groups[0].insertChain;
    ASSERT_EQ (chain.count, 2);
    EXPECT_EQ (chain.slots[0].identityKey, 0xaf63dc4c8601ec8cull);
    EXPECT_EQ (chain.slots[1].identityKey, 0xdd6e16f7ba4dc7d9ull);

    auto renamed = internal;
    renamed.id = "b";
    ASSERT_TRUE (rig.group (1).setInsertChain ({renamed, hosted}));
    rig.build();
    EXPECT_NE (rig.state->groups[0].insertChain.slots[0].identityKey, 0xaf63dc4c8601ec8cull)
        << "an insert under a new id is a new processing instance";
}

// Two limits apply together: the caller's maximum for this chain and 32 for the whole state,
// counted by the running count. From 30 already placed, two of the three usable inserts fit; from
// 32, none does. An insert without an id is skipped and does not use up the maximum, so a maximum
// of 2 still places two.
TEST (EngineMixStateBuilder, ChainBuildStopsAtItsMaximumAndAtThirtyTwoOverall)
{
    auto chain = internalChain (3);
    domain::InsertEffectState nameless = domain::makeInternalInsertEffect (InsertEffectType::delay);
    nameless.id.clear();
    chain.insert (chain.begin(), nameless);
    auto target = std::make_unique<audio::EngineInsertChainState>();

    struct LimitCase
    {
        int maxSlots;
        std::int32_t runningCountBefore;
        std::int32_t placed;
    };

    const LimitCase cases[] = {{32, 0, 3}, {2, 0, 2}, {0, 0, 0}, {99, 0, 3}, {32, 30, 2}, {32, 32, 0}};

    for (const auto& limitCase : cases)
    {
        // A copy, because the build advances the count and the starting value is needed for the
        // checks below.
        auto runningCount = limitCase.runningCountBefore;
        audio::buildEngineInsertChain (chain, limitCase.maxSlots, runningCount, *target, nullptr, std::nullopt);
        SCOPED_TRACE (testing::Message() << "max " << limitCase.maxSlots << " from " << limitCase.runningCountBefore);
        EXPECT_EQ (target->count, limitCase.placed);
        EXPECT_EQ (runningCount, limitCase.runningCountBefore + limitCase.placed);

        if (limitCase.placed > 0)
        {
            EXPECT_EQ (target->slots[0].insertId, chain[1].id) << "the insert without an id takes no slot";
            EXPECT_EQ (target->slots[0].globalIndex, limitCase.runningCountBefore);
        }

        // The target is reused across cases, so this also shows that a shorter chain clears what a
        // longer one left: after three slots were filled, the case with a maximum of 2 must leave
        // the third unused.
        EXPECT_EQ (target->slots[static_cast<std::size_t> (limitCase.placed)].used, 0);
    }
}

// The evaluation context carries a beat directly in place of a tick. On a lane that rises from 0
// to 1 over one beat, beat 0.25 gives 0.25. With its flag off, the beat and the lanes are ignored
// and the stored parameters hold.
TEST (EngineMixStateBuilder, AnEvaluationContextReadsLanesAtItsBeatOnlyWhenOn)
{
    auto chain = internalChain (1, InsertEffectType::delay);
    const domain::AutomationLaneList lanes = {
        lane (domain::insertParameterParameterId (chain[0].id, 1), {{0.0, 0.0}, {1.0, 1.0}}),
    };
    auto target = std::make_unique<audio::EngineInsertChainState>();
    std::int32_t runningCount = 0;

    audio::buildEngineInsertChain (chain, 32, runningCount, *target, &lanes, audio::AutomationEvaluation{0.25, true});
    EXPECT_FLOAT_EQ (target->slots[0].parameters[1], 0.25f) << "a beat between two ticks";

    // The count is passed by reference and was advanced above, so it starts again from 0.
    runningCount = 0;
    audio::buildEngineInsertChain (chain, 32, runningCount, *target, &lanes, audio::AutomationEvaluation{0.25, false});
    EXPECT_EQ (target->slots[0].parameters, chain[0].params);
}

// The shared instance id takes precedence over the track id. Tracks 8 and 9 therefore get the same
// key for "abc", while a plugin without a shared id gets one that contains its track number.
TEST (EngineMixStateBuilder, InstrumentSlotKeysNameTheSharedInstanceOrTheTrack)
{
    EXPECT_EQ (audio::instrumentTrackPluginSlotKey (7, synth ("")), "pad-instrument:instrument-track:7");
    EXPECT_EQ (audio::instrumentTrackPluginSlotKey (7, synth ("abc")), "pad-instrument:abc");
    EXPECT_EQ (audio::instrumentTrackPluginSlotKey (8, synth ("abc")),
               audio::instrumentTrackPluginSlotKey (9, synth ("abc")))
        << "one shared instance, one key";
}
