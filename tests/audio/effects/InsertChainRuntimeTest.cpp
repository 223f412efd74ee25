/*
 * Runs an InsertChainRuntime against a fake plug-in host and checks what insert slots do to audio,
 * unit state and latency. A test appends slots to an EngineInsertChainState, alone or inside an
 * EngineMixState, prepares the units and then the chain or mix, and processes part of a buffer. A
 * slot's position in the chain sets the processing order, while its global index picks the unit
 * that holds its state. The fake host records what it is called with, and the expectations read
 * those records after the call returns.
 */
#include "audio/effects/InsertChainRuntime.h"
#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "tests/audio/support/RenderingSideTest.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace qo::audio;
using qo::audio::EngineInsertChainState;
using qo::audio::EngineInsertSlot;
using qo::domain::InsertEffectType;

namespace
{
/** A host that scales processed audio by its gain and reports latencies per insert id. */
class FakePluginHost final : public ExternalPluginInsertProcessor
{
public:
    // Holds the arguments of one prepareInsert call. The id is an owned string because the call
    // delivers a string_view, whose characters need not outlive the call.
    struct PrepareCall
    {
        int runtimeIndex = 0;
        int globalIndex = 0;
        std::string insertId;
        int channels = 0;
    };

    bool prepareInsert (int runtimeIndex, int globalInsertIndex, std::string_view insertId,
                        const qo::domain::ExternalPluginInsertState&, std::uint64_t, double, int,
                        int channelCount) override
    {
        prepares.push_back ({runtimeIndex, globalInsertIndex, std::string (insertId), channelCount});
        return true;
    }

    void releaseUnusedInserts (const std::vector<std::string>&) override {}

    // Keeps the last call's arguments and scales the buffer in place. The recorded sizes are those
    // of the buffer handed over, so they show how the runtime cut its segment out of a larger one.
    void processInsert (int runtimeIndex, int globalInsertIndex, std::string_view,
                        juce::AudioBuffer<float>& buffer) override
    {
        ++processCalls;
        lastRuntimeIndex = runtimeIndex;
        lastGlobalIndex = globalInsertIndex;
        lastChannels = buffer.getNumChannels();
        lastSamples = buffer.getNumSamples();
        buffer.applyGain (gain);
    }

    // Looks up the latency by insert id alone and reports 0 for unknown ids. Negative and
    // oversized values are returned as they are, which leaves the clamping to the runtime.
    int getInsertLatencySamples (int, int, std::string_view insertId) override
    {
        const auto found = latencies.find (std::string (insertId));
        return found != latencies.end() ? found->second : 0;
    }

    // The value 7 can be told apart from the 0 that the runtime is expected to report when it
    // computes latencies without a host.
    std::uint64_t getLatencyGeneration() const noexcept override { return generation; }
    ExternalPluginProcessStats getProcessStats() override { return {}; }
    void resetProcessStats() override {}
    qo::domain::ExternalPluginInsertState captureInsertState (std::string_view) override { return {}; }

    void prepareInstrument (std::string_view key, const qo::domain::ExternalPluginInsertState&, double, int,
                            int) override
    {
        instrumentKeys.emplace_back (key);
    }

    void instrumentNoteOn (std::string_view, int, int, int) override {}
    void instrumentNoteOff (std::string_view, int, int) override {}
    void processInstrument (std::string_view, juce::AudioBuffer<float>&, int, int) override {}
    void releaseAll() override { ++releaseAllCalls; }

    // Halving is exact in binary floating point, so tests can compare processed samples for
    // equality without a tolerance.
    float gain = 0.5f;
    std::map<std::string, int> latencies;
    std::uint64_t generation = 7;
    std::vector<PrepareCall> prepares;
    std::vector<std::string> instrumentKeys;
    int processCalls = 0;
    // Starts at a value that no test uses as an index, so a missing call cannot be mistaken for
    // one with index 0 or -1.
    int lastRuntimeIndex = -99;
    int lastGlobalIndex = -99;
    int lastChannels = 0;
    int lastSamples = 0;
    int releaseAllCalls = 0;
};

// At 48000 Hz with blocks of 64 samples, a delay of 96 samples reaches into the second block,
// which the delay tail test depends on.
const InsertDeviceSpec device{48000.0, 64, 2};

// Builds a used slot whose key comes from the id alone. Two slots with the same id but different
// types therefore share a key, and the reset test relies on that.
EngineInsertSlot internalSlot (const std::string& id, InsertEffectType type, int globalIndex, float parameter0 = 0.7f)
{
    EngineInsertSlot slot;
    slot.used = 1;
    slot.insertId = id;
    slot.effectType = type;
    slot.parameters = {parameter0, 0.2f, 0.3f, 0.4f, 0.5f};
    slot.globalIndex = globalIndex;
    slot.identityKey = qo::audio::internalInsertIdentityKey (id);
    return slot;
}

// Fills the plug-in fields before computing the key, because the key depends on them. Deriving the
// identifier from the id gives each test slot its own plug-in.
EngineInsertSlot pluginSlot (const std::string& id, int globalIndex)
{
    EngineInsertSlot slot;
    slot.used = 1;
    slot.isPlugin = 1;
    slot.insertId = id;
    slot.plugin.name = "Plug";
    slot.plugin.formatName = "VST3";
    slot.plugin.identifier = "plug-" + id;
    slot.globalIndex = globalIndex;
    slot.identityKey = qo::audio::pluginInsertIdentityKey (id, slot.plugin);
    return slot;
}

// Writes at the current count and then raises it, so the first slot lands at index 0. The count
// must still be below the capacity of the slot array.
void append (EngineInsertChainState& chain, const EngineInsertSlot& slot)
{
    chain.slots[static_cast<std::size_t> (chain.count++)] = slot;
}
} // namespace

//==============================================================================

/** Plays the rendering side (see RenderingSideTest). */
class EngineInsertChainStateTest : public qo::test::RenderingSideTest
{
};

/** Plays the rendering side (see RenderingSideTest). */
class InsertChainRuntimeTest : public qo::test::RenderingSideTest
{
};

TEST_F (EngineInsertChainStateTest, IdentityKeysFollowFnv1a)
{
    EXPECT_EQ (qo::audio::fnv1aHash64 (""), 0xcbf29ce484222325ull);
    EXPECT_EQ (qo::audio::fnv1aHash64 ("a"), 0xaf63dc4c8601ec8cull);
    // The internal key is the plain hash of the id. It carries no effect type, so a change of type
    // has to be noticed separately.
    EXPECT_EQ (qo::audio::internalInsertIdentityKey ("a"), 0xaf63dc4c8601ec8cull);

    qo::domain::ExternalPluginInsertState plugin;
    plugin.identifier = "one";
    plugin.formatName = "VST3";
    plugin.fileOrIdentifier = "/plugins/one.vst3";

    const auto key = qo::audio::pluginInsertIdentityKey ("a", plugin);
    // Zero has to stay free, because getUnitKey returns it for a unit that holds no insert.
    EXPECT_NE (key, 0u);
    EXPECT_NE (key, qo::audio::internalInsertIdentityKey ("a"));
    EXPECT_EQ (key, qo::audio::pluginInsertIdentityKey ("a", plugin));

    // Starts from a copy so that the file is the one field that differs. The id, name and format
    // stay equal, and the key must still change.
    auto other = plugin;
    other.fileOrIdentifier = "/plugins/two.vst3";
    EXPECT_NE (key, qo::audio::pluginInsertIdentityKey ("a", other));

    // Fields outside the identity do not change it.
    other = plugin;
    // The stored plug-in state may change while the plug-in is in use. If it were part of the key,
    // such a change would look like a different insert.
    other.stateBase64 = "AAAA";
    EXPECT_EQ (key, qo::audio::pluginInsertIdentityKey ("a", other));
}

TEST_F (InsertChainRuntimeTest, LayoutAndEqualityCompareSlotByslot)
{
    EngineInsertChainState a;
    append (a, internalSlot ("x", InsertEffectType::reverb, 0));
    append (a, pluginSlot ("p", 1));
    auto b = a;

    EXPECT_TRUE (insertChainsHaveSameLayout (a, b));
    EXPECT_TRUE (insertChainsAreEqual (a, b));

    // A parameter is the one difference here. The layout comparison ignores it and the equality
    // comparison sees it, so callers can tell a parameter change from a structural one.
    b.slots[0].parameters[3] = 0.9f;
    EXPECT_TRUE (insertChainsHaveSameLayout (a, b));
    EXPECT_FALSE (insertChainsAreEqual (a, b));

    struct Change
    {
        const char* what;
        void (*apply) (EngineInsertChainState&);
    };

    // Each entry breaks one part of the layout. The key case leaves the id alone and the id case
    // leaves the key alone, so neither comparison can stand in for the other.
    const Change changes[] = {
        {"count", [] (EngineInsertChainState& c) { c.count = 1; }},
        {"type", [] (EngineInsertChainState& c) { c.slots[0].effectType = InsertEffectType::delay; }},
        {"global index", [] (EngineInsertChainState& c) { c.slots[1].globalIndex = 5; }},
        {"id", [] (EngineInsertChainState& c) { c.slots[0].insertId = "y"; }},
        {"key", [] (EngineInsertChainState& c) { c.slots[0].identityKey = 99; }},
        {"kind", [] (EngineInsertChainState& c) { c.slots[1].isPlugin = 0; }},
    };

    for (const auto& change : changes)
    {
        // A fresh copy for each entry keeps earlier changes from adding up and hiding a field that
        // the comparison ignores.
        auto changed = a;
        change.apply (changed);
        EXPECT_FALSE (insertChainsHaveSameLayout (a, changed)) << change.what;
    }

    auto withNan = a;
    // NaN is unequal to itself, so a chain holding one is not equal even to the same object. A
    // comparison of raw bytes, or a shortcut on equal addresses, would return true here.
    withNan.slots[0].parameters[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (insertChainsAreEqual (withNan, withNan));
}

TEST_F (InsertChainRuntimeTest, EmptyChainLeavesTheBufferUntouched)
{
    InsertChainRuntime runtime;
    runtime.prepareUnits (device);
    FakePluginHost host;
    EngineInsertChainState chain;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    buffer.setSample (0, 3, 0.75f);

    // The runtime, host and buffer are built before this point, so their allocations happen
    // outside the part that plays the rendering thread.
    qo::test::ScopedRealtimeThread renderingThread;
    runtime.process (chain, buffer, 0, 16, &host);

    EXPECT_EQ (host.processCalls, 0);
    EXPECT_EQ (buffer.getSample (0, 3), 0.75f);
}

TEST_F (InsertChainRuntimeTest, PluginSlotsProcessTheSegmentInPlace)
{
    auto runtime = std::make_unique<InsertChainRuntime>();
    // The index is passed through to the host with each processed block. A value other than 0
    // shows that it is really forwarded.
    runtime->setRuntimeIndex (2);
    runtime->prepareUnits (device);
    FakePluginHost host;
    EngineInsertChainState chain;
    append (chain, pluginSlot ("p", 4));
    append (chain, internalSlot ("i", InsertEffectType::reverb, 5));

    // Ten channels are more than the host receives. The last two show that the surplus channels
    // stay out of the processing.
    juce::AudioBuffer<float> buffer (10, 16);

    for (int channel = 0; channel < 10; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 16);

    {
        // Processes 8 samples starting at sample 4, which covers samples 4 to 11. The inner scope
        // ends the rendering role before the expectations run.
        qo::test::ScopedRealtimeThread renderingThread;
        runtime->process (chain, buffer, 4, 8, &host);
    }

    // The reverb slot must not reach the host. The exact 0.5 below also shows that it leaves the
    // audio alone here, where prepareChain has not been called for its unit.
    EXPECT_EQ (host.processCalls, 1);
    EXPECT_EQ (host.lastRuntimeIndex, 2);
    EXPECT_EQ (host.lastGlobalIndex, 4);
    EXPECT_EQ (host.lastChannels, 8);
    EXPECT_EQ (host.lastSamples, 8);
    // The samples sit on both sides of each edge: 3 and 12 lie just outside the segment, 4 and 11
    // are its first and last, and channel 8 is the first one beyond those processed.
    EXPECT_EQ (buffer.getSample (0, 3), 1.0f);
    EXPECT_EQ (buffer.getSample (0, 4), 0.5f);
    EXPECT_EQ (buffer.getSample (7, 11), 0.5f);
    EXPECT_EQ (buffer.getSample (7, 12), 1.0f);
    EXPECT_EQ (buffer.getSample (8, 4), 1.0f);
}

TEST_F (InsertChainRuntimeTest, SkipsUnusedAndOutOfRangeSlotsAndNeedsPreparedUnits)
{
    auto runtime = std::make_unique<InsertChainRuntime>();
    FakePluginHost host;
    EngineInsertChainState chain;
    // Valid global indexes run from 0 to 31, so 32 and -1 are the nearest values outside on either
    // side. The third slot has a valid index but is not in use, which leaves "s" as the one slot
    // to process.
    append (chain, pluginSlot ("p", 32));
    append (chain, pluginSlot ("q", -1));
    auto unused = pluginSlot ("r", 3);
    unused.used = 0;
    append (chain, unused);
    append (chain, pluginSlot ("s", 6));

    juce::AudioBuffer<float> buffer (2, 8);
    buffer.clear();

    // Slot "s" is valid and a host is given, yet nothing runs. Prepared units are a precondition
    // for plug-in slots too, although those slots keep no state in a unit.
    runtime->process (chain, buffer, 0, 8, &host);
    EXPECT_EQ (host.processCalls, 0) << "units not prepared";

    runtime->prepareUnits (device);
    runtime->process (chain, buffer, 0, 8, &host);
    EXPECT_EQ (host.processCalls, 1);
    EXPECT_EQ (host.lastGlobalIndex, 6);

    // Without a host, plug-in slots pass audio unchanged.
    buffer.setSample (1, 1, 0.25f);
    runtime->process (chain, buffer, 0, 8, nullptr);
    EXPECT_EQ (buffer.getSample (1, 1), 0.25f);
}

TEST_F (InsertChainRuntimeTest, AChainAtTheFirstIndexesNeedsOnlyTheirUnitsPrepared)
{
    // How many units are asked for, and which are prepared afterwards.
    const std::pair<int, int> cases[] = {{0, 0}, {3, 3}, {32, 32}, {40, 32}, {-1, 0}};

    for (const auto& [asked, prepared] : cases)
    {
        auto runtime = std::make_unique<InsertChainRuntime>();
        // The requested number is clamped to 0 to 32: asking for 40 prepares 32 units and asking
        // for -1 prepares none. A new runtime per case keeps units prepared earlier from counting.
        runtime->prepareUnits (device, asked);

        for (int unit = 0; unit < InsertChainRuntime::unitCount; ++unit)
            ASSERT_EQ (runtime->getUnit (unit)->isPrepared(), unit < prepared) << asked << ", unit " << unit;

        // Asking again for all of them prepares the rest.
        runtime->prepareUnits (device);
        // The last unit was left out in the smaller cases, so it shows that a later call extends
        // what an earlier one prepared.
        EXPECT_TRUE (runtime->getUnit (InsertChainRuntime::unitCount - 1)->isPrepared()) << asked;
    }
}

TEST_F (InsertChainRuntimeTest, ChainLatencyIsClampedPerInsertAndInTotal)
{
    InsertChainRuntime runtime;
    FakePluginHost host;

    struct LatencyCase
    {
        std::vector<int> reports;
        int expected;
    };

    // The third case shows that negatives are clamped per insert: 100 + 0 + 28 gives 128, where a
    // plain sum would give 123. In the last case each value is within the limit, but the total of
    // 60000 is cut to 32768.
    const LatencyCase cases[] = {
        {{40000}, 32768},
        {{-5}, 0},
        {{100, -5, 28}, 128},
        {{30000, 30000}, 32768},
    };

    for (const auto& latencyCase : cases)
    {
        EngineInsertChainState chain;

        for (std::size_t i = 0; i < latencyCase.reports.size(); ++i)
        {
            const auto id = "p" + std::to_string (i);
            // The host is shared by the cases, so ids from an earlier case may remain in the map.
            // They do no harm, since the new chain names just the ids written here.
            host.latencies[id] = latencyCase.reports[i];
            append (chain, pluginSlot (id, static_cast<int> (i)));
        }

        // Internal effects add no latency.
        append (chain, internalSlot ("p0", InsertEffectType::delay, 20));

        EXPECT_EQ (runtime.getChainLatencySamples (chain, &host), latencyCase.expected);
        EXPECT_EQ (runtime.getChainLatencySamples (chain, nullptr), 0);
    }
}

TEST_F (InsertChainRuntimeTest, LatencyMaximaCountOnlyChannelsInTheMix)
{
    auto state = std::make_unique<EngineMixState>();
    auto runtime = std::make_unique<InsertChainRuntime>();
    FakePluginHost host;
    // The excluded channels carry far larger values than the included ones, so counting one of
    // them by mistake would change a maximum.
    host.latencies = {{"pad", 10},     {"outside", 500}, {"track", 20}, {"nullTrack", 600},
                      {"beyond", 700}, {"group", 30},    {"sendB", 40}, {"master", 5}};

    append (state->pads[3].insertChain, pluginSlot ("pad", 0));
    // This group index takes the pad out of the mix. Its latency is still stored for the pad but
    // must not raise the maximum.
    state->pads[4].groupIndex = 9;
    append (state->pads[4].insertChain, pluginSlot ("outside", 1));
    // The count of 2 excludes the third track although it has an id. The second track lies within
    // the count but is given no id, so it does not count towards the maximum either.
    state->audioTrackCount = 2;
    state->audioTracks[0].trackId = 11;
    append (state->audioTracks[0].insertChain, pluginSlot ("track", 2));
    append (state->audioTracks[1].insertChain, pluginSlot ("nullTrack", 3));
    state->audioTracks[2].trackId = 12;
    append (state->audioTracks[2].insertChain, pluginSlot ("beyond", 4));
    append (state->groups[7].insertChain, pluginSlot ("group", 5));
    append (state->sendB.insertChain, pluginSlot ("sendB", 6));
    append (state->master.insertChain, pluginSlot ("master", 7));

    // The stages follow one another, so their maxima add up: max(10, 20) for pads and tracks,
    // max(30, 40) for groups and sends, and 5 for the master give 65.
    EXPECT_EQ (runtime->computeLatencies (*state, &host), 20 + 40 + 5);
    EXPECT_TRUE (runtime->areLatenciesValid());
    EXPECT_EQ (runtime->getMaxPadTrackLatency(), 20);
    EXPECT_EQ (runtime->getMaxGroupSendLatency(), 40);
    EXPECT_EQ (runtime->getMasterLatency(), 5);
    // Values per channel are kept even for channels left out of the maxima, as with 500 and 600.
    // The track beyond the count is not queried into the result and reads 0.
    EXPECT_EQ (runtime->getPadLatency (4), 500);
    EXPECT_EQ (runtime->getTrackLatency (1), 600);
    EXPECT_EQ (runtime->getTrackLatency (2), 0);
    EXPECT_EQ (runtime->getGroupLatency (7), 30);
    EXPECT_EQ (runtime->getLatencyGeneration(), 7u);

    // Computing again without a host replaces the earlier results, including the generation, so no
    // stale latency remains.
    EXPECT_EQ (runtime->computeLatencies (*state, nullptr), 0);
    EXPECT_EQ (runtime->getLatencyGeneration(), 0u);
}

TEST_F (InsertChainRuntimeTest, UnitsKeepStateForTheSameInsertAndResetOtherwise)
{
    auto state = std::make_unique<EngineMixState>();
    auto runtime = std::make_unique<InsertChainRuntime>();
    append (state->master.insertChain, internalSlot ("echo", InsertEffectType::delay, 0, 0.6f));

    // prepareMix prepares the units itself, so no prepareUnits call comes first. The last flag
    // asks for plug-in preparation and stays off, which lets the host be null.
    runtime->prepareMix (*state, device, true, false, nullptr);
    ASSERT_TRUE (runtime->areUnitsPrepared());
    EXPECT_EQ (runtime->getUnitKey (0), qo::audio::internalInsertIdentityKey ("echo"));
    EXPECT_EQ (runtime->getUnitType (0), static_cast<std::uint8_t> (InsertEffectType::delay));
    EXPECT_FLOAT_EQ (runtime->getUnitParameters (0)[0], 0.6f);
    // Later counts are compared with this baseline, because assigning an insert to a fresh unit
    // may itself count as a reset.
    const auto resetsAfterFirst = runtime->getUnitResetCount (0);

    // Same insert, new parameters: the unit keeps its state.
    state->master.insertChain.slots[0].parameters[0] = 0.9f;
    runtime->prepareMix (*state, device, true, false, nullptr);
    EXPECT_EQ (runtime->getUnitResetCount (0), resetsAfterFirst);
    EXPECT_FLOAT_EQ (runtime->getUnitParameters (0)[0], 0.9f);

    // Another type under the same id resets it.
    state->master.insertChain.slots[0].effectType = InsertEffectType::reverb;
    runtime->prepareMix (*state, device, true, false, nullptr);
    EXPECT_EQ (runtime->getUnitResetCount (0), resetsAfterFirst + 1);

    // Another insert at the same index resets it too.
    state->master.insertChain.slots[0] = internalSlot ("other", InsertEffectType::reverb, 0);
    runtime->prepareMix (*state, device, true, false, nullptr);
    EXPECT_EQ (runtime->getUnitResetCount (0), resetsAfterFirst + 2);
}

TEST_F (InsertChainRuntimeTest, ParametersUpdateInPlaceWithoutReset)
{
    auto runtime = std::make_unique<InsertChainRuntime>();
    runtime->prepareUnits (device);
    EngineInsertChainState before;
    // The global index is 3 although the slot is first in the chain, so the update must find its
    // unit by global index and not by position.
    append (before, internalSlot ("f", InsertEffectType::filterLowPass, 3, 0.2f));
    append (before, pluginSlot ("p", 4));
    runtime->prepareChain (before, device, true, false, nullptr);
    const auto resets = runtime->getUnitResetCount (3);

    auto after = before;
    after.slots[0].parameters[0] = 0.8f;
    // A value above the range is clamped on its way into the unit, so 2.0 is read back as 1.0
    // below.
    after.slots[0].parameters[4] = 2.0f;

    {
        qo::test::ScopedRealtimeThread renderingThread;
        // Both chains have the same layout, and one parameter set differs. The update runs in the
        // rendering role and must leave the reset count alone, or a moving control would cut off
        // tails.
        runtime->updateParametersInPlace (before, after);
    }

    EXPECT_FLOAT_EQ (runtime->getUnitParameters (3)[0], 0.8f);
    EXPECT_FLOAT_EQ (runtime->getUnitParameters (3)[4], 1.0f);
    EXPECT_EQ (runtime->getUnitResetCount (3), resets);
    EXPECT_EQ (runtime->getUnitKey (4), 0u) << "plug-in slots have no unit";
}

TEST_F (InsertChainRuntimeTest, PreparingAMixPreparesPluginsAndInstrumentsOnlyWhenAsked)
{
    auto state = std::make_unique<EngineMixState>();
    auto runtime = std::make_unique<InsertChainRuntime>();
    runtime->setRuntimeIndex (1);
    FakePluginHost host;
    append (state->sendA.insertChain, pluginSlot ("a", 0));
    append (state->pads[0].insertChain, pluginSlot ("b", 1));
    state->audioTrackCount = 2;
    // The three tracks differ in one respect each: the first has a key and a plug-in within the
    // count, the second has a key but no plug-in, and the third is complete but beyond the count
    // of 2. The first alone is prepared.
    state->audioTracks[0].instrumentSlotKey = "instrument-track:1";
    state->audioTracks[0].instrumentPlugin.name = "Synth";
    state->audioTracks[0].instrumentPlugin.formatName = "VST3";
    state->audioTracks[0].instrumentPlugin.identifier = "synth";
    state->audioTracks[1].instrumentSlotKey = "instrument-track:2";
    state->audioTracks[2].instrumentSlotKey = "instrument-track:3";
    state->audioTracks[2].instrumentPlugin = state->audioTracks[0].instrumentPlugin;

    // With both flags off the host prepares nothing, yet latencies are still computed and become
    // valid.
    runtime->prepareMix (*state, device, false, false, &host);
    EXPECT_TRUE (host.prepares.empty());
    EXPECT_TRUE (host.instrumentKeys.empty());
    EXPECT_TRUE (runtime->areLatenciesValid());

    runtime->prepareMix (*state, device, false, true, &host);
    // The insert of the send comes before the insert of the pad, and both carry the device's
    // channel count.
    ASSERT_EQ (host.prepares.size(), 2u);
    EXPECT_EQ (host.prepares[0].insertId, "a");
    EXPECT_EQ (host.prepares[0].runtimeIndex, 1);
    EXPECT_EQ (host.prepares[1].insertId, "b");
    EXPECT_EQ (host.prepares[1].globalIndex, 1);
    EXPECT_EQ (host.prepares[1].channels, 2);
    EXPECT_EQ (host.instrumentKeys, std::vector<std::string>{"instrument-track:1"});
}

TEST_F (InsertChainRuntimeTest, UnpreparedDeviceInvalidatesLatencies)
{
    auto state = std::make_unique<EngineMixState>();
    auto runtime = std::make_unique<InsertChainRuntime>();
    FakePluginHost host;
    host.latencies["a"] = 64;
    append (state->master.insertChain, pluginSlot ("a", 0));

    EXPECT_EQ (runtime->prepareMix (*state, device, true, true, &host), 64);
    EXPECT_TRUE (runtime->areUnitsPrepared());

    // A default device spec counts as no device. Preparing with it undoes the earlier preparation,
    // so the 64 samples from the first call must not survive as a valid latency.
    EXPECT_EQ (runtime->prepareMix (*state, InsertDeviceSpec{}, true, true, &host), 0);
    EXPECT_FALSE (runtime->areLatenciesValid());
    EXPECT_FALSE (runtime->areUnitsPrepared());
    EXPECT_EQ (runtime->getTotalLatency(), 0);
}

TEST_F (InsertChainRuntimeTest, UnprepareForgetsTheDeviceOnlyWhenAsked)
{
    auto runtime = std::make_unique<InsertChainRuntime>();
    EngineInsertChainState chain;
    append (chain, internalSlot ("f", InsertEffectType::comp, 2));
    runtime->prepareUnits (device);
    runtime->prepareChain (chain, device, true, false, nullptr);

    // Without the flag the units stop being prepared but remember which insert they served. With
    // it, the key returns to 0 and the type to its reset value.
    runtime->unprepare (false);
    EXPECT_FALSE (runtime->areUnitsPrepared());
    EXPECT_NE (runtime->getUnitKey (2), 0u);

    runtime->unprepare (true);
    EXPECT_EQ (runtime->getUnitKey (2), 0u);
    EXPECT_EQ (runtime->getUnitType (2), InsertChainRuntime::unitTypeResetValue);
    EXPECT_EQ (runtime->getRuntimeIndex(), -1);
}

TEST_F (InsertChainRuntimeTest, BypassShiftsLaterInsertsToOtherUnits)
{
    auto state = std::make_unique<EngineMixState>();
    auto runtime = std::make_unique<InsertChainRuntime>();
    const auto first = internalSlot ("first", InsertEffectType::delay, 0);
    const auto second = internalSlot ("second", InsertEffectType::reverb, 1);
    // A reference into the mix state, so the assignments below change what prepareMix reads.
    auto& chain = state->groups[0].insertChain;

    append (chain, first);
    append (chain, second);
    runtime->prepareMix (*state, device, true, false, nullptr);
    const auto unit0 = runtime->getUnitResetCount (0);
    const auto unit1 = runtime->getUnitResetCount (1);

    // Bypassing the first insert moves the second to unit 0, which served another insert.
    chain = {};
    auto shifted = second;
    // Just the index moves. The key is a hash of the id, so unit 0 sees a key other than the one
    // it held and resets.
    shifted.globalIndex = 0;
    append (chain, shifted);
    runtime->prepareMix (*state, device, true, false, nullptr);
    EXPECT_EQ (runtime->getUnitResetCount (0), unit0 + 1);
    EXPECT_EQ (runtime->getUnitKey (0), second.identityKey);

    // Back in place: the first insert finds unit 0 used meanwhile and starts afresh;
    // the second finds unit 1 still holding its own state.
    chain = {};
    append (chain, first);
    append (chain, second);
    runtime->prepareMix (*state, device, true, false, nullptr);
    // Unit 0 went from first to second and back, which makes two resets. No insert used unit 1 in
    // between, so its key still matches and its count has not moved.
    EXPECT_EQ (runtime->getUnitResetCount (0), unit0 + 2);
    EXPECT_EQ (runtime->getUnitResetCount (1), unit1);
}

//==============================================================================
namespace
{
EngineInsertSlot effectSlot (const std::string& id, InsertEffectType type, int globalIndex,
                             std::array<float, qo::domain::insertEffectParameterSlots> parameters)
{
    auto slot = internalSlot (id, type, globalIndex);
    slot.parameters = parameters;
    return slot;
}

void fillStaircase (juce::AudioBuffer<float>& buffer)
{
    // A ramp from -0.5 to 0.48 that jumps back every 50 samples. The jump is rich in high
    // frequencies, so even a mild low-pass changes some samples.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, static_cast<float> (i % 50) / 50.0f - 0.5f);
}

bool isStaircase (const juce::AudioBuffer<float>& buffer)
{
    // Rebuilds the signal with the same arithmetic, so untouched samples match exactly and no
    // tolerance can hide light filtering.
    juce::AudioBuffer<float> expected (buffer.getNumChannels(), buffer.getNumSamples());
    fillStaircase (expected);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (channel, i) != expected.getSample (channel, i))
                return false;

    return true;
}

/** Runs one block of `chain` over a staircase; true when the audio came out unchanged. */
bool blockPassesUnchanged (InsertChainRuntime& runtime, const EngineInsertChainState& chain)
{
    juce::AudioBuffer<float> buffer (2, device.maximumBlockSize);
    fillStaircase (buffer);
    qo::test::ScopedRealtimeThread renderingThread;
    runtime.process (chain, buffer, 0, buffer.getNumSamples(), nullptr);
    return isStaircase (buffer);
}
} // namespace

TEST_F (InsertChainRuntimeTest, InternalInsertsProcessInChainOrderBetweenPlugins)
{
    // A one-sample echo at 0.7, a ring modulator at half mix (18 Hz) and a plug-in at
    // half gain: the order decides what the impulse's second sample becomes.
    const auto echo = effectSlot ("echo", InsertEffectType::delay, 0, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    const auto ring = effectSlot ("ring", InsertEffectType::ringMod, 1, {0.0f, 0.5f, 0.0f, 0.0f, 0.0f});
    const auto plug = pluginSlot ("plug", 2);
    // The carrier starts at sin(0) = 0, so the impulse at sample 0 keeps just its dry half. At
    // sample 1 the carrier is about 0.00236.
    const auto carrier1 = static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 18.0 / device.sampleRate));

    struct OrderCase
    {
        std::vector<EngineInsertSlot> slots;
        float first;
        float second;
    };

    // With the echo first, its repeat at sample 1 meets the moving carrier and gives about
    // 0.17541. With the ring modulator first, the repeat copies the 0.5 from sample 0 and gives
    // 0.175. The second case also lists global index 1 before 0, so slots must run in chain order
    // and not by index.
    const OrderCase cases[] = {
        {{echo, ring, plug}, 0.5f * 0.5f, 0.7f * (0.5f * carrier1 + 0.5f) * 0.5f},
        {{ring, echo, plug}, 0.5f * 0.5f, 0.7f * 0.5f * 0.5f},
        {{plug, ring, echo}, 0.5f * 0.5f, 0.7f * 0.5f * 0.5f},
    };

    for (const auto& orderCase : cases)
    {
        // A new runtime per case starts the carrier and the delay line from the beginning.
        auto runtime = std::make_unique<InsertChainRuntime>();
        runtime->prepareUnits (device);
        FakePluginHost host;
        EngineInsertChainState chain;

        for (const auto& slot : orderCase.slots)
            append (chain, slot);

        runtime->prepareChain (chain, device, true, false, nullptr);

        juce::AudioBuffer<float> buffer (2, 8);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);

        {
            qo::test::ScopedRealtimeThread renderingThread;
            runtime->process (chain, buffer, 0, 8, &host);
        }

        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), orderCase.first);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 1), orderCase.second);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 1), orderCase.second);
        // There is no second repeat, so the sample after the echo is silent in each order.
        EXPECT_EQ (buffer.getSample (0, 2), 0.0f);
    }
}

TEST_F (InsertChainRuntimeTest, NeutralInsertIsSkippedOnceItsGlideHasSettled)
{
    auto runtime = std::make_unique<InsertChainRuntime>();
    runtime->prepareUnits (device);
    EngineInsertChainState chain;
    append (chain, effectSlot ("lp", InsertEffectType::filterLowPass, 4, {1.0f, 0.5f, 0.5f, 0.0f, 0.0f}));
    runtime->prepareChain (chain, device, true, false, nullptr);

    // A fresh unit has not started smoothing: its first block is heard, then it is skipped.
    EXPECT_FALSE (blockPassesUnchanged (*runtime, chain));
    EXPECT_TRUE (blockPassesUnchanged (*runtime, chain));

    // Closed, then opened back to neutral: it keeps filtering until the glide has ended.
    auto closed = chain;
    closed.slots[0].parameters[0] = 0.1f;
    // The update sets the unit's new target, and the next call passes the matching chain, so the
    // unit and the slot agree on the parameters.
    runtime->updateParametersInPlace (chain, closed);
    EXPECT_FALSE (blockPassesUnchanged (*runtime, closed));
    runtime->updateParametersInPlace (closed, chain);

    int processedBlocks = 0;

    // The call processes a block each time it is tested, so the counter holds the blocks still
    // altered by the glide. The limit of 1000 ends the loop if the effect never settles.
    while (! blockPassesUnchanged (*runtime, chain) && processedBlocks < 1000)
        ++processedBlocks;

    // More than 5 blocks of 64 samples means over 320 samples of glide. A unit skipped as soon as
    // its target is neutral would stop at once and jump audibly.
    EXPECT_GT (processedBlocks, 5);
    EXPECT_LT (processedBlocks, 1000);
    EXPECT_FALSE (runtime->getUnit (4)->isSmoothingActive());
    EXPECT_TRUE (blockPassesUnchanged (*runtime, chain));
}

TEST_F (InsertChainRuntimeTest, ParameterChangeKeepsADelayTailATypeChangeCutsIt)
{
    auto state = std::make_unique<EngineMixState>();
    auto runtime = std::make_unique<InsertChainRuntime>();
    auto& chain = state->master.insertChain;
    // Time 0.002: a 96-sample echo, heard at 0.7 x Mix.
    append (chain, effectSlot ("echo", InsertEffectType::delay, 0, {1.0f, 0.002f, 0.0f, 0.0f, 0.0f}));
    runtime->prepareMix (*state, device, true, false, nullptr);

    // Sends an impulse through one block, applies the change and reads the next block at the point
    // where the echo is due. Both calls use the same runtime, so the second starts with the state
    // the first left behind.
    const auto echoAfterChange = [&] (void (*change) (EngineInsertChainState&))
    {
        juce::AudioBuffer<float> buffer (2, device.maximumBlockSize);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);

        qo::test::ScopedRealtimeThread renderingThread;
        runtime->process (chain, buffer, 0, device.maximumBlockSize, nullptr);

        // The engine re-prepares the active runtime on the rendering thread: no allocation.
        change (chain);
        runtime->prepareMix (*state, device, true, false, nullptr);

        // The input of the second block is silent, so anything heard in it comes from the unit's
        // memory.
        buffer.clear();
        runtime->process (chain, buffer, 0, device.maximumBlockSize, nullptr);
        return buffer.getSample (0, 32);
    };

    // The second block starts 64 samples after the impulse: the echo lands at its sample 32.
    EXPECT_FLOAT_EQ (echoAfterChange ([] (EngineInsertChainState& c) { c.slots[0].parameters[2] = 0.5f; }), 0.7f);
    EXPECT_EQ (
        echoAfterChange ([] (EngineInsertChainState& c) { c.slots[0].effectType = InsertEffectType::tapeDelay; }),
        0.0f);
}
