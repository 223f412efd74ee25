/*
 * Checks how a project's mix settings, insert chains and automation lanes become the engine's mix
 * state. Most tests fill the project of a BuilderRig, call build and read the rig's state; one
 * calls buildEngineInsertChain directly so that it can choose the running insert count. A rig
 * keeps the same state object across builds, so later builds in a test also show whether earlier
 * values were replaced. Groups and pads are numbered from 1 in the rig's helpers but from 0 in the
 * state's arrays.
 */
#include "audio/EngineMixStateBuilder.h"
#include "domain/AudioTrack.h"
#include "domain/AutomationParameterCatalogue.h"
#include "domain/PadGroup.h"
#include "domain/ProjectFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace qo;
using domain::InsertEffectType;

namespace
{
// Each point is a position in quarter notes followed by a value, while build takes ticks, 96 to
// the quarter note. The curve decides whether values between two points are interpolated or held.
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

// The defaults give a plain audio track without a plugin; the instrument tracks in these tests
// pass both a kind and a plugin.
domain::AudioTrack makeTrack (std::uint64_t id, domain::AudioTrackKind kind = domain::AudioTrackKind::audio,
                              std::optional<domain::ExternalPluginInsertState> plugin = std::nullopt)
{
    return domain::AudioTrack (id, "TRACK", {}, {}, {}, domain::AudioTrackChannelMode::stereo, kind, std::move (plugin), {});
}

// Everything but the shared instance id is fixed, so two calls with the same id compare equal,
// which the instrument plugin check relies on.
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

// Each effect is made by its own call, and the bypass test needs the resulting ids to differ,
// because its lanes find their insert by id.
domain::InsertChain internalChain (int count, InsertEffectType type = InsertEffectType::reverb)
{
    domain::InsertChain chain;

    for (int i = 0; i < count; ++i)
        chain.push_back (domain::makeInternalInsertEffect (type));

    return chain;
}

struct BuilderRig
{
    domain::Project project = domain::makeNewProjectWithEightGroups();
    // One state serves all builds of a rig. References taken into it stay valid after another
    // build, but what they refer to is then the new result.
    std::unique_ptr<audio::EngineMixState> state = std::make_unique<audio::EngineMixState>();

    // Ids start at 1; an id of 0 would wrap to a huge index when cast to size_t.
    domain::PadGroup& group (int id) { return project.groups()[static_cast<std::size_t> (id - 1)]; }
    domain::PadTrack& pad (int groupId, int padNumber) { return group (groupId).padTracks()[static_cast<std::size_t> (padNumber - 1)]; }

    // Without a tick the stored values are used and lanes are ignored. The send mixes are
    // arguments because the builder takes them from its caller, not from the project.
    void build (std::optional<std::int64_t> tick = std::nullopt, const domain::MixState& sendA = {},
                const domain::MixState& sendB = {})
    {
        runtime::applyAutomationToEngine (project, *state, tick, sendA, sendB);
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

    // The gain is 10 to the power of dB / 20, so -6 dB gives about 0.501 and 12 dB about 3.981.
    // The lowest level, -96 dB, is the exception: the formula would give about 0.000016, but it
    // has to count as silence.
    const LevelCase cases[] = { { -96.0, 0.0f }, { 0.0, 1.0f }, { -6.0, 0.501187f }, { 12.0, 3.981072f } };

    for (const auto& levelCase : cases)
    {
        BuilderRig rig;
        auto mix = mixAtLevel (levelCase.levelDecibels);
        // The pan and send values differ from each other so that swapped fields would be noticed,
        // and they are exact in binary, so the conversion to float loses nothing.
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

    // The near comparison in the loop would accept a leftover gain of up to 0.00001, so silence is
    // checked again with an exact comparison.
    BuilderRig silent;
    ASSERT_TRUE (silent.group (1).setMix (mixAtLevel (-96.0)));
    silent.build();
    EXPECT_EQ (silent.state->groups[0].gain, 0.0f) << "exactly zero";
}

TEST (EngineMixStateBuilder, PadsSitAtTheirGlobalIndexWithGroupAndAudioReturn)
{
    BuilderRig rig;
    domain::MidiInstrumentSource midi;
    midi.midiOutputIdentifier = "out-1";
    midi.audioInputFirstChannel = 4;
    // Group 3, pad 5 is global index 2 x 16 + 4 = 36. Its neighbour at 37 has no MIDI source and
    // must report -1, meaning no audio input.
    rig.pad (3, 5).setMidiInstrumentSource (midi);
    domain::PadTrackMixState padMix;
    padMix.levelDecibels = -6.0;
    padMix.soloed = true;
    // The last pad of the last group, 7 x 16 + 15 = 127, covers the upper end of the pad array.
    ASSERT_TRUE (rig.pad (8, 16).setMix (padMix));

    rig.build();

    const auto& midiPad = rig.state->pads[2 * 16 + 4];
    EXPECT_EQ (midiPad.groupIndex, 2);
    EXPECT_EQ (midiPad.audioInputFirstChannel, 4);
    EXPECT_EQ (rig.state->pads[2 * 16 + 5].audioInputFirstChannel, -1);

    const auto& last = rig.state->pads[127];
    EXPECT_EQ (last.groupIndex, 7);
    EXPECT_NEAR (last.gain, 0.501187f, 1.0e-5f);
    EXPECT_EQ (last.soloed, 1);
    // The solo flags are kept apart by kind: a soloed pad raises the pad flag and leaves those for
    // groups and audio tracks at 0.
    EXPECT_EQ (rig.state->anyPadSoloed, 1);
    EXPECT_EQ (rig.state->anyGroupSoloed, 0);
    EXPECT_EQ (rig.state->anyAudioTrackSoloed, 0);
}

TEST (EngineMixStateBuilder, AutomationAppliesOnlyWithATick)
{
    BuilderRig rig;
    auto& group = rig.group (1);
    ASSERT_TRUE (group.setAutomationLane (lane ("mix.levelDecibels", { { 0.0, -6.0 }, { 4.0, 12.0 } })));
    ASSERT_TRUE (group.setAutomationLane (lane ("mix.pan", { { 1.0, -1.0 }, { 2.0, 1.0 } }, domain::AutomationCurve::step)));
    // The two values sit on either side of the mute threshold: 0.49 is still off and 0.5 is on.
    ASSERT_TRUE (group.setAutomationLane (lane ("mix.mute", { { 0.0, 0.49 }, { 2.0, 0.5 } }, domain::AutomationCurve::step)));

    struct TickCase
    {
        std::optional<std::int64_t> tick;
        double levelDecibels;
        float pan;
        std::uint8_t muted;
    };

    // Tick 144 is 1.5 quarter notes. The level rises 18 dB over 4 quarters, or 4.5 dB each, so it
    // has reached 1.5 x 4.5 - 6 = 0.75 dB; the step lanes still hold their first values. Tick 192
    // is quarter 2, where pan and mute switch. Ticks before the first point take its value, and
    // ticks after the last point keep the last one.
    const TickCase cases[] = {
        { std::nullopt, 0.0, 0.0f, 0 },
        { -200, -6.0, -1.0f, 0 },
        { 144, 1.5 * 4.5 - 6.0, -1.0f, 0 },
        { 192, 3.0, 1.0f, 1 },
        { 96 * 10, 12.0, 1.0f, 1 },
    };

    for (const auto& tickCase : cases)
    {
        rig.build (tickCase.tick);
        const auto& mix = rig.state->groups[0];
        SCOPED_TRACE (tickCase.tick.has_value() ? std::to_string (*tickCase.tick) : "no tick");
        // The level is interpolated in decibels and converted to a gain afterwards; interpolating
        // the gains would give other numbers at ticks 144 and 192.
        EXPECT_NEAR (mix.gain, std::pow (10.0f, static_cast<float> (tickCase.levelDecibels) / 20.0f), 1.0e-5f);
        EXPECT_FLOAT_EQ (mix.pan, tickCase.pan);
        EXPECT_EQ (mix.muted, tickCase.muted);
    }
}

TEST (EngineMixStateBuilder, BypassLanesOverrideTheStoredFlagBothWays)
{
    BuilderRig rig;
    auto chain = internalChain (2);
    chain[0].bypassed = true;
    const auto storedBypassed = chain[0].id;
    const auto storedActive = chain[1].id;
    ASSERT_TRUE (rig.group (1).setInsertChain (chain));
    // Both lanes contradict the stored flags: 0.0 switches the bypassed insert on, and 0.7
    // bypasses the active one.
    ASSERT_TRUE (rig.group (1).setAutomationLane (lane (domain::insertBypassParameterId (storedBypassed), { { 0.0, 0.0 } })));
    ASSERT_TRUE (rig.group (1).setAutomationLane (lane (domain::insertBypassParameterId (storedActive), { { 0.0, 0.7 } })));

    rig.build();
    const auto& stored = rig.state->groups[0].insertChain;
    // A bypassed insert takes no slot, so the second insert of the chain moves up to slot 0.
    ASSERT_EQ (stored.count, 1);
    EXPECT_EQ (stored.slots[0].insertId, storedActive) << "without a tick the stored flags hold";

    rig.build (0);
    const auto& automated = rig.state->groups[0].insertChain;
    ASSERT_EQ (automated.count, 1);
    EXPECT_EQ (automated.slots[0].insertId, storedBypassed);
    // The insert that is now bypassed uses up no global index either.
    EXPECT_EQ (automated.slots[0].globalIndex, 0);
}

TEST (EngineMixStateBuilder, ParameterLanesReplaceAndClampInternalParameters)
{
    auto chain = internalChain (1, InsertEffectType::delay);
    // This is a reference into the chain, so the chain must not be resized while the id is in use.
    const auto& id = chain[0].id;
    // Parameter 1 has no lane and must keep its stored value; the values for parameters 0 and 2
    // lie outside 0..1 and must be clamped.
    const domain::AutomationLaneList lanes = { lane (domain::insertParameterParameterId (id, 0), { { 0.0, 1.3 } }),
                                               lane (domain::insertParameterParameterId (id, 2), { { 0.0, -0.2 } }),
                                               lane (domain::insertParameterParameterId (id, 3), { { 0.0, 0.25 } }) };

    auto target = std::make_unique<runtime::EngineInsertChainState>();
    // The count is both input and output: the insert takes the incoming 5 as its global index, and
    // the count leaves as 6 for the next chain.
    std::int32_t runningCount = 5;
    runtime::buildEngineInsertChain (chain, 32, runningCount, *target, &lanes, 0);

    ASSERT_EQ (target->count, 1);
    const auto& slot = target->slots[0];
    EXPECT_EQ (slot.used, 1);
    EXPECT_EQ (slot.isPlugin, 0);
    EXPECT_EQ (slot.effectType, InsertEffectType::delay);
    EXPECT_EQ (slot.globalIndex, 5);
    EXPECT_EQ (runningCount, 6);
    EXPECT_EQ (slot.identityKey, runtime::internalInsertIdentityKey (id));
    EXPECT_EQ (slot.parameters[0], 1.0f);
    EXPECT_EQ (slot.parameters[1], chain[0].params[1]);
    EXPECT_EQ (slot.parameters[2], 0.0f);
    EXPECT_EQ (slot.parameters[3], 0.25f);

    runningCount = 0;
    // The lanes are still passed here, so it is the missing tick alone that switches them off.
    runtime::buildEngineInsertChain (chain, 32, runningCount, *target, &lanes, std::nullopt);
    EXPECT_EQ (target->slots[0].parameters, chain[0].params) << "no tick, no lanes";
}

TEST (EngineMixStateBuilder, FortyActiveInsertsFillThirtyTwoSlotsInVisitingOrder)
{
    BuilderRig rig;
    // Global indices follow the visiting order: send A takes 0 and 1, send B 2, the master 3,
    // group 1 takes 4 to 13, its pad 14 to 23, and group 2 starts at 24. The pads of a group
    // therefore come before the next group.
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
    EXPECT_EQ (state.pads[0].insertChain.slots[9].globalIndex, 23);
    // With 24 slots taken, 8 of this group's 10 inserts fit, and the last one gets index 31.
    EXPECT_EQ (state.groups[1].insertChain.count, 8);
    EXPECT_EQ (state.groups[1].insertChain.slots[7].globalIndex, 31);
    // Nothing remains for the track's six inserts, yet the track itself is still listed.
    EXPECT_EQ (state.audioTracks[0].insertChain.count, 0);
    EXPECT_EQ (state.audioTrackCount, 1);
}

TEST (EngineMixStateBuilder, PluginInsertsCarryTheirDescriptionAndIdentity)
{
    BuilderRig rig;
    domain::InsertChain chain { domain::makeExternalPluginInsertEffect (synth ("")) };
    ASSERT_TRUE (rig.project.setMasterInsertChain (chain));

    rig.build();
    const auto& slot = rig.state->master.insertChain.slots[0];
    ASSERT_EQ (rig.state->master.insertChain.count, 1);
    EXPECT_EQ (slot.isPlugin, 1);
    EXPECT_EQ (slot.plugin, chain[0].plugin);
    EXPECT_EQ (slot.identityKey, runtime::pluginInsertIdentityKey (chain[0].id, chain[0].plugin));

    // This has to be a copy: slot refers into the state, which the next build rewrites, so
    // comparing through it would compare the new key with itself.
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
    // The solo is set on the track just added, id 9, before the loop below adds more.
    ASSERT_TRUE (tracks.back().setMix ([] { domain::MixState m; m.soloed = true; return m; }()));

    // Ids 10 to 71 bring the total to 3 + 62 = 65, one more than the state holds. The last one
    // kept, at index 63, has id 70.
    for (std::uint64_t id = 10; id < 10 + 62; ++id)
        tracks.push_back (makeTrack (id));

    rig.build();
    const auto& state = *rig.state;

    EXPECT_EQ (state.audioTrackCount, 64);
    EXPECT_EQ (state.audioTracks[0].trackId, 7u);
    // Track 7's key is formed from its track id and track 8's from the shared instance id of its
    // plugin. An audio track has no key.
    EXPECT_EQ (state.audioTracks[0].instrumentSlotKey, "pad-instrument:instrument-track:7");
    EXPECT_EQ (state.audioTracks[0].instrumentPlugin, synth (""));
    EXPECT_EQ (state.audioTracks[1].instrumentSlotKey, "pad-instrument:abc");
    EXPECT_TRUE (state.audioTracks[2].instrumentSlotKey.empty());
    EXPECT_EQ (state.audioTracks[2].inputFirstChannel, -1);
    EXPECT_EQ (state.audioTracks[2].inputChannelCount, 2);
    EXPECT_EQ (state.audioTracks[2].inputEnabled, 0);
    EXPECT_EQ (state.audioTracks[63].trackId, 10u + 60u) << "the 65th track is left out";
    EXPECT_EQ (state.anyAudioTrackSoloed, 1);
}

TEST (EngineMixStateBuilder, SendReturnsComeFromTheCallerAndRebuildsLeaveNothingBehind)
{
    BuilderRig rig;
    ASSERT_TRUE (rig.group (4).setInsertChain (internalChain (3)));
    rig.project.audioTracks().push_back (makeTrack (5, domain::AudioTrackKind::instrument, synth ("x")));
    domain::MixState sendA;
    sendA.levelDecibels = -6.0;
    sendA.muted = true;
    // Send B is left to its default mix, which comes out as a gain of 1.
    rig.build (std::nullopt, sendA);

    EXPECT_NEAR (rig.state->sendA.gain, 0.501187f, 1.0e-5f);
    EXPECT_EQ (rig.state->sendA.muted, 1);
    EXPECT_EQ (rig.state->sendB.gain, 1.0f);
    ASSERT_EQ (rig.state->groups[3].insertChain.count, 3);

    // The second build writes into the same state with the inserts and the track removed, so
    // anything the builder fails to reset would still be visible.
    ASSERT_TRUE (rig.group (4).setInsertChain ({}));
    rig.project.audioTracks().clear();
    rig.build();

    EXPECT_EQ (rig.state->groups[3].insertChain.count, 0);
    // Lowering the count is not enough: the slots and track entries beyond it must be cleared as
    // well.
    EXPECT_TRUE (rig.state->groups[3].insertChain.slots[0].insertId.empty());
    EXPECT_EQ (rig.state->audioTrackCount, 0);
    EXPECT_EQ (rig.state->audioTracks[0].trackId, 0u);
    EXPECT_TRUE (rig.state->audioTracks[0].instrumentSlotKey.empty());
    EXPECT_EQ (rig.state->sendA.gain, 1.0f);
}
