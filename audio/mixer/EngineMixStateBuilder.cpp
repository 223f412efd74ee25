/*
 * Turns a domain project into the flat record the engine plays. Each group, pad and audio track
 * passes through the same steps: its stored mix is copied, lane values at the given tick are laid
 * over the copy, the result is converted to engine units, and its active inserts are packed into
 * slots. The sends and the master take the same path without lanes. One running insert count is
 * threaded through all the chains, so the order in which channels are visited decides who still
 * gets slots once the shared limit is reached. The record is emptied first, because later steps
 * only add to it.
 */
#include "audio/mixer/EngineMixStateBuilder.h"

#include "domain/AutomationParameterCatalogue.h"
#include "domain/PadGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace qo::audio
{
namespace
{
    // Serves twice: as the upper bound for one chain, and as the bound on the running count shared
    // by several chains.
    constexpr int maxEngineSlots = engineInsertChainCapacity;

    // Tick 0 is a real position and is evaluated; only an absent tick yields the default
    // evaluation.
    AutomationEvaluation evaluationAt (std::optional<std::int64_t> tick) noexcept
    {
        if (! tick.has_value())
            return {};

        return {automationBeatForTick (*tick), true};
    }

    // Takes the mix by value, so automation changes a copy and the project's stored settings stay
    // as they are.
    domain::MixState automatedMix (domain::MixState mix, const domain::AutomationLaneList& lanes,
                                   AutomationEvaluation evaluation)
    {
        if (evaluation.evaluate)
            applyMixAutomation (mix, lanes, evaluation.beat);

        return mix;
    }

    // Converts decibels to a linear factor: 0 dB gives 1, and -20 dB gives 10^(-20/20) = 0.1. The
    // floor is cast to float as well, so a level stored exactly at the minimum compares equal and
    // becomes true silence. Infinities and NaN also end as 0, which keeps them out of the gain.
    float gainOf (double levelDecibels) noexcept
    {
        const auto level = static_cast<float> (levelDecibels);

        if (! std::isfinite (level) || level <= static_cast<float> (domain::minMixLevelDecibels))
            return 0.0f;

        return std::pow (10.0f, level / 20.0f);
    }

    // Only the level is converted here. Pan and sends are narrowed to float without a range check,
    // since the engine clamps them.
    void writeMix (audio::EngineChannelMix& channel, const domain::MixState& mix) noexcept
    {
        channel.gain = gainOf (mix.levelDecibels);
        channel.pan = static_cast<float> (mix.pan);
        channel.sendALevel = static_cast<float> (mix.sendALevel);
        channel.sendBLevel = static_cast<float> (mix.sendBLevel);
        channel.muted = mix.muted ? 1 : 0;
        channel.soloed = mix.soloed ? 1 : 0;
    }

    /** An empty description with the default pad note, keeping the texts' storage. */
    void resetPlugin (domain::ExternalPluginInsertState& plugin)
    {
        for (auto* text :
             {&plugin.name, &plugin.descriptiveName, &plugin.formatName, &plugin.identifier, &plugin.fileOrIdentifier,
              &plugin.manufacturerName, &plugin.category, &plugin.version, &plugin.sharedInstanceId})
            text->clear();

        plugin.stateBase64.clear();

        plugin.padNoteMidi = 60;
        plugin.uniqueId = 0;
        plugin.deprecatedUid = 0;
    }

    /** Empties a slot in place, keeping its texts' storage for the next build. */
    void resetSlot (EngineInsertSlot& slot)
    {
        slot.used = 0;
        slot.isPlugin = 0;
        slot.insertId.clear();
        slot.effectType = domain::InsertEffectType::filterLowPass;
        slot.parameters = {};
        resetPlugin (slot.plugin);
        slot.globalIndex = -1;
        slot.identityKey = 0;
    }

    void resetChannel (audio::EngineChannelMix& channel)
    {
        channel.gain = 1.0f;
        channel.pan = 0.0f;
        channel.sendALevel = 0.0f;
        channel.sendBLevel = 0.0f;
        channel.muted = 0;
        channel.soloed = 0;

        // Goes over all slots and not just the first `count`, so no text or key of an earlier
        // build stays behind the new end of the chain.
        for (auto& slot : channel.insertChain.slots)
            resetSlot (slot);

        channel.insertChain.count = 0;
    }

    // Clears the record field by field instead of assigning a fresh one, which lets the strings
    // reuse their storage. Unused track entries are cleared too, because forEachInsertChain visits
    // them whether used or not.
    void resetState (audio::EngineMixState& state)
    {
        for (auto& pad : state.pads)
        {
            resetChannel (pad);
            pad.groupIndex = 0;
            pad.audioInputFirstChannel = -1;
        }

        for (auto& group : state.groups)
            resetChannel (group);

        for (auto& track : state.audioTracks)
        {
            resetChannel (track);
            track.trackId = 0;
            track.inputFirstChannel = -1;
            track.inputChannelCount = 2;
            track.inputEnabled = 0;
            track.instrumentSlotKey.clear();
            resetPlugin (track.instrumentPlugin);
        }

        resetChannel (state.sendA);
        resetChannel (state.sendB);
        resetChannel (state.master);
        state.audioTrackCount = 0;
        state.anyPadSoloed = 0;
        state.anyGroupSoloed = 0;
        state.anyAudioTrackSoloed = 0;
    }

} // namespace

// Negative ticks count as beat 0. The conversion to double comes before the division, so fractions
// survive: one and a half times automationTicksPerBeat gives 1.5.
double automationBeatForTick (std::int64_t tick) noexcept
{
    return static_cast<double> (std::max<std::int64_t> (tick, 0)) / automationTicksPerBeat;
}

// An empty result means the lane has no say and the caller keeps its stored value, which differs
// from a lane that yields 0. The points must be in ascending beat order. Values come back as
// stored, so callers apply their own range.
std::optional<double> evaluateAutomationLane (const domain::AutomationLaneList& lanes, std::string_view parameterId,
                                              double beat)
{
    const auto* lane = domain::findAutomationLane (lanes, parameterId);

    if (lane == nullptr || ! lane->enabled || lane->points.empty() || ! std::isfinite (beat))
        return std::nullopt;

    const auto& points = lane->points;

    if (beat <= points.front().beat)
        return points.front().value;

    // Together with the check above this holds the end values outside the lane, and it settles a
    // lane with a single point. It runs before the step rule, so at the last point's own beat a
    // step lane already gives the last value.
    if (beat >= points.back().beat)
        return points.back().value;

    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const auto& after = points[i];

        if (after.beat < beat)
            continue;

        // A step lane holds the earlier value up to and including the next point's own beat.
        const auto& before = points[i - 1];

        if (lane->curve == domain::AutomationCurve::step)
            return before.value;

        // Points sharing a beat form a jump. With 0.2 and then 0.8 at beat 2, beat 2 itself ends
        // the ramp into 0.2, and anything later starts from 0.8.
        const auto span = after.beat - before.beat;

        if (std::abs (span) <= std::numeric_limits<double>::epsilon())
            return before.value;

        // For points (4, -12) and (8, 0), beat 5 gives t = 0.25 and the value -12 + 12 x 0.25 =
        // -9.
        const auto t = std::clamp ((beat - before.beat) / span, 0.0, 1.0);
        return before.value + (after.value - before.value) * t;
    }

    return points.back().value;
}

// Overlays the mix parameter by parameter; one without a lane value keeps what `mix` already
// holds. The level stays in decibels here, so ramps are linear in decibels and gainOf converts
// afterwards.
void applyMixAutomation (domain::MixState& mix, const domain::AutomationLaneList& lanes, double beat)
{
    if (const auto value = evaluateAutomationLane (lanes, "mix.levelDecibels", beat))
        mix.levelDecibels = std::clamp (*value, domain::minMixLevelDecibels, domain::maxMixLevelDecibels);

    if (const auto value = evaluateAutomationLane (lanes, "mix.pan", beat))
        mix.pan = std::clamp (*value, -1.0, 1.0);

    if (const auto value = evaluateAutomationLane (lanes, "mix.sendA", beat))
        mix.sendALevel = std::clamp (*value, 0.0, 1.0);

    if (const auto value = evaluateAutomationLane (lanes, "mix.sendB", beat))
        mix.sendBLevel = std::clamp (*value, 0.0, 1.0);

    // Switches are read from a continuous value with 0.5 counting as on, so a linear ramp from 0
    // to 1 over beats 0 to 4 mutes from beat 2.
    if (const auto value = evaluateAutomationLane (lanes, "mix.mute", beat))
        mix.muted = *value >= 0.5;

    if (const auto value = evaluateAutomationLane (lanes, "mix.solo", beat))
        mix.soloed = *value >= 0.5;
}

// Plug-ins with the same sharedInstanceId get the same key whatever track they are on. Without one
// the key depends on the track alone: track 7 gives "pad-instrument:instrument-track:7".
std::string instrumentTrackPluginSlotKey (std::uint64_t audioTrackId, const domain::ExternalPluginInsertState& plugin)
{
    if (! plugin.sharedInstanceId.empty())
        return "pad-instrument:" + plugin.sharedInstanceId;

    return "pad-instrument:instrument-track:" + std::to_string (audioTrackId);
}

// Packs the valid, non-bypassed inserts from slot 0 on, in chain order. `runningCount` belongs to
// the caller, who must carry it from chain to chain for `globalIndex` to stay unique across them.
void buildEngineInsertChain (const domain::InsertChain& chain, int maxSlots, std::int32_t& runningCount,
                             EngineInsertChainState& target, const domain::AutomationLaneList* lanes,
                             AutomationEvaluation evaluation)
{
    for (auto& slot : target.slots)
        resetSlot (slot);

    target.count = 0;

    const auto limit = std::clamp (maxSlots, 0, maxEngineSlots);
    const auto evaluate = lanes != nullptr && evaluation.evaluate;

    for (const auto& insert : chain)
    {
        if (! insert.isValid())
            continue;

        auto bypassed = insert.bypassed;

        // A lane value replaces the stored flag in both directions, so it can also switch on an
        // insert that is stored as bypassed.
        if (evaluate)
            if (const auto value =
                    evaluateAutomationLane (*lanes, domain::insertBypassParameterId (insert.id), evaluation.beat))
                bypassed = *value >= 0.5;

        // A bypassed insert takes neither slot nor index, and those after it move forward. An
        // insert's position can therefore change between builds, while its id stays with it.
        if (bypassed)
            continue;

        // Tested only once an insert really needs a slot. Slots filled so far remain valid; the
        // rest of the chain is dropped.
        if (target.count >= limit || runningCount >= maxEngineSlots)
            return;

        auto& slot = target.slots[static_cast<std::size_t> (target.count)];
        slot.used = 1;
        slot.insertId = insert.id;
        // The slot takes the count before it rises: if earlier chains used two slots, this one
        // starts at 2.
        slot.globalIndex = runningCount++;

        if (insert.isExternalPlugin())
        {
            // For a plug-in, lanes affect only the bypass decision above; its description is
            // copied as stored.
            slot.isPlugin = 1;
            slot.plugin = insert.plugin;
            slot.identityKey = pluginInsertIdentityKey (insert.id, insert.plugin);
        }
        else
        {
            slot.effectType = insert.type;
            slot.parameters = insert.params;

            if (evaluate)
            {
                for (int n = 0; n < domain::insertEffectParameterSlots; ++n)
                {
                    const auto parameterId = domain::insertParameterParameterId (insert.id, n);

                    if (const auto value = evaluateAutomationLane (*lanes, parameterId, evaluation.beat))
                    {
                        // The argument order of std::min matters for NaN: both comparisons fail
                        // and the result is 1, so NaN never reaches the slot.
                        const auto parameter = static_cast<float> (*value);
                        slot.parameters[static_cast<std::size_t> (n)] =
                            parameter < 0.0f ? 0.0f : std::min (1.0f, parameter);
                    }
                }
            }

            slot.identityKey = internalInsertIdentityKey (insert.id);
        }

        ++target.count;
    }
}

void buildEngineInsertChain (const domain::InsertChain& chain, int maxSlots, std::int32_t& runningCount,
                             EngineInsertChainState& target, const domain::AutomationLaneList* lanes,
                             std::optional<std::int64_t> tick)
{
    buildEngineInsertChain (chain, maxSlots, runningCount, target, lanes, evaluationAt (tick));
}

void applyAutomationToEngine (const domain::Project& project, audio::EngineMixState& state,
                              std::optional<std::int64_t> tick, const domain::MixState& sendAReturn,
                              const domain::MixState& sendBReturn)
{
    // Must come first: the solo flags below are only ever raised, and audio tracks are appended at
    // audioTrackCount.
    resetState (state);

    const auto evaluation = evaluationAt (tick);
    // The buses pass this with a null lane list, so their stored bypass flags and parameters are
    // used at any tick.
    const AutomationEvaluation busEvaluation;
    std::int32_t runningCount = 0;

    writeMix (state.sendA, sendAReturn);
    writeMix (state.sendB, sendBReturn);
    buildEngineInsertChain (project.sendAInsertChain(), maxEngineSlots, runningCount, state.sendA.insertChain, nullptr,
                            busEvaluation);
    buildEngineInsertChain (project.sendBInsertChain(), maxEngineSlots, runningCount, state.sendB.insertChain, nullptr,
                            busEvaluation);

    writeMix (state.master, project.masterMix());
    buildEngineInsertChain (project.masterInsertChain(), maxEngineSlots, runningCount, state.master.insertChain,
                            nullptr, busEvaluation);

    for (const auto& group : project.groups())
    {
        // Group ids start at 1, so id 1 becomes index 0. A group outside the range is skipped
        // together with its pads.
        const auto groupIndex = static_cast<int> (group.id()) - 1;

        if (groupIndex < 0 || groupIndex >= sequencer::groupCount)
            continue;

        auto& groupMix = state.groups[static_cast<std::size_t> (groupIndex)];
        const auto mix = automatedMix (group.mix(), group.automationLanes(), evaluation);
        writeMix (groupMix, mix);
        buildEngineInsertChain (group.insertChain(), maxEngineSlots, runningCount, groupMix.insertChain,
                                &group.automationLanes(), evaluation);

        // Uses the automated mix, so a solo lane counts towards the flag just like a stored solo.
        if (mix.soloed)
            state.anyGroupSoloed = 1;

        for (const auto& pad : group.padTracks())
        {
            // A pad sits where its own id says, even in a group whose id differs (as an
            // imported project may have it); ids outside 8 x 16 have no engine channel.
            const auto padIndex = pad.id().toGlobalPadIndex();

            if (padIndex < 0 || padIndex >= sequencer::padCount)
                continue;

            auto& padMix = state.pads[static_cast<std::size_t> (padIndex)];
            const auto padValues = automatedMix (pad.mix().mixState(), pad.automationLanes(), evaluation);
            writeMix (padMix, padValues);
            buildEngineInsertChain (pad.insertChain(), maxEngineSlots, runningCount, padMix.insertChain,
                                    &pad.automationLanes(), evaluation);
            // The parent is the group that holds the pad, not the one its id implies: a pad with
            // global index 20 inside group 1 sits in entry 20 but feeds group index 0.
            padMix.groupIndex = groupIndex;

            const auto midi = pad.sourceKind() == domain::PadTrackSourceKind::midiInstrument
                                  ? pad.midiInstrumentSource()
                                  : std::nullopt;
            padMix.audioInputFirstChannel = midi.has_value() ? midi->audioInputFirstChannel : -1;

            if (padValues.soloed)
                state.anyPadSoloed = 1;
        }
    }

    for (const auto& track : project.audioTracks())
    {
        // Tracks beyond the capacity are left out in project order, which keeps the index below
        // within the array.
        if (state.audioTrackCount >= audio::engineAudioTrackCapacity)
            break;

        auto& trackMix = state.audioTracks[static_cast<std::size_t> (state.audioTrackCount)];
        trackMix.trackId = track.id();
        const auto mix = automatedMix (track.mix(), track.automationLanes(), evaluation);
        writeMix (trackMix, mix);
        buildEngineInsertChain (track.insertChain(), maxEngineSlots, runningCount, trackMix.insertChain,
                                &track.automationLanes(), evaluation);

        if (const auto plugin = track.instrumentPlugin())
        {
            trackMix.instrumentSlotKey = instrumentTrackPluginSlotKey (track.id(), *plugin);
            trackMix.instrumentPlugin = *plugin;
        }

        if (mix.soloed)
            state.anyAudioTrackSoloed = 1;

        ++state.audioTrackCount;
    }
}

} // namespace qo::audio
