/*
 * Runs the insert chains of a mix: internal effects in a pool of units addressed by each slot's
 * global index, plug-ins through the processor passed in. `prepareMix` comes first: it prepares
 * the units, configures them from the slots, has the plug-ins loaded and then caches the
 * latencies; `process` does nothing until units are prepared. `unitKeys` and `unitTypes` record
 * which insert last configured each unit and so decide whether its state carries over. Changes of
 * parameters alone go through `updateParametersInPlace`, which leaves those records and the units'
 * state alone.
 */
#include "audio/effects/InsertChainRuntime.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    // Channels beyond the eighth pass through a chain unprocessed.
    constexpr int maxWrappedChannels = 8;

    bool isValidGlobalIndex (std::int32_t index) noexcept
    {
        return index >= 0 && index < InsertChainRuntime::unitCount;
    }

    int slotLimit (const audio::EngineInsertChainState& chain) noexcept
    {
        // Every loop over a chain is bounded by this, so a count outside 0..32 cannot index past
        // the slot array.
        return std::clamp (chain.count, 0, audio::engineInsertChainCapacity);
    }

    int clampLatency (int samples) noexcept
    {
        return std::clamp (samples, 0, InsertChainRuntime::maxLatencySamples);
    }

    bool sameSlotLayout (const audio::EngineInsertSlot& a, const audio::EngineInsertSlot& b) noexcept
    {
        // Parameters are left out on purpose: they can change without a unit being reconfigured.
        // The plug-in record is not compared either; its identifying texts are part of the
        // identity key.
        return a.used == b.used && a.isPlugin == b.isPlugin && a.insertId == b.insertId &&
               a.effectType == b.effectType && a.globalIndex == b.globalIndex && a.identityKey == b.identityKey;
    }

    bool sameParameters (const std::array<float, domain::insertEffectParameterSlots>& a,
                         const std::array<float, domain::insertEffectParameterSlots>& b) noexcept
    {
        // A NaN is unequal to itself, so a slot holding one counts as changed even against its own
        // copy.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (! (a[i] == b[i]))
                return false;

        return true;
    }

    float clampParameter (float value) noexcept
    {
        // Comparisons with NaN are false, so std::clamp alone would let it through to the effect.
        return std::isnan (value) ? 0.0f : std::clamp (value, 0.0f, 1.0f);
    }

    std::uint32_t unitBit (std::int32_t index) noexcept
    {
        return std::uint32_t{1} << static_cast<std::uint32_t> (index);
    }

    /** Units 0..count-1. */
    std::uint32_t firstUnits (int count) noexcept
    {
        const auto wanted = std::clamp (count, 0, InsertChainRuntime::unitCount);
        // Three units give bit 3, which is 8, minus 1 = 7, that is units 0, 1 and 2. The full set
        // comes from the constant because shifting a 32-bit value by 32 is undefined.
        return wanted == InsertChainRuntime::unitCount ? InsertChainRuntime::allUnits : unitBit (wanted) - 1;
    }
} // namespace

bool insertChainsHaveSameLayout (const audio::EngineInsertChainState& a,
                                 const audio::EngineInsertChainState& b) noexcept
{
    // Once the counts agree, the slot limit of `a` holds for `b` as well.
    if (a.count != b.count)
        return false;

    for (int i = 0; i < slotLimit (a); ++i)
        if (! sameSlotLayout (a.slots[static_cast<std::size_t> (i)], b.slots[static_cast<std::size_t> (i)]))
            return false;

    return true;
}

bool insertChainsAreEqual (const audio::EngineInsertChainState& a, const audio::EngineInsertChainState& b) noexcept
{
    if (! insertChainsHaveSameLayout (a, b))
        return false;

    for (int i = 0; i < slotLimit (a); ++i)
        if (! sameParameters (a.slots[static_cast<std::size_t> (i)].parameters,
                              b.slots[static_cast<std::size_t> (i)].parameters))
            return false;

    return true;
}

//==============================================================================
InsertChainRuntime::InsertChainRuntime()
{
    unitTypes.fill (unitTypeResetValue);
}

InsertChainRuntime::~InsertChainRuntime() = default;

InternalEffectUnit* InsertChainRuntime::builtUnit (std::int32_t index) const noexcept
{
    // The index is not checked here: `prepareChain` and `process` test it before they get this
    // far. Null means that the pool has not been built.
    return units != nullptr ? &(*units)[static_cast<std::size_t> (index)] : nullptr;
}

// Collects the units the mix needs as a bit mask, leaving out plug-in slots because they run in
// the host. Internal effects at indices 0 and 5 give 1 | 32 = 33.
std::uint32_t InsertChainRuntime::unitsUsedBy (const EngineMixState& state) noexcept
{
    std::uint32_t used = 0;
    forEachInsertChain (state,
                        [&used] (int, const audio::EngineInsertChainState& chain)
                        {
                            for (int i = 0; i < slotLimit (chain); ++i)
                                if (const auto& slot = chain.slots[static_cast<std::size_t> (i)];
                                    slot.used != 0 && slot.isPlugin == 0 && isValidGlobalIndex (slot.globalIndex))
                                    used |= unitBit (slot.globalIndex);
                        });

    return used;
}

bool InsertChainRuntime::areUnitsPreparedFor (const InsertDeviceSpec& device) const noexcept
{
    // The rate is compared with a tolerance, the two integers exactly. This looks at the device
    // only; which units are prepared is a separate question, answered by `preparedUnits`.
    return unitsPrepared && std::abs (preparedDevice.sampleRate - device.sampleRate) < 1.0e-6 &&
           preparedDevice.maximumBlockSize == device.maximumBlockSize &&
           preparedDevice.channelCount == device.channelCount;
}

void InsertChainRuntime::prepareUnits (const InsertDeviceSpec& device, int unitsUsed)
{
    prepareUnitSet (device, firstUnits (unitsUsed));
}

void InsertChainRuntime::prepareUnitSet (const InsertDeviceSpec& device, std::uint32_t unitSet)
{
    // Nothing to do when every wanted unit is already prepared: with units 0..2 ready (0b0111), a
    // request for 0b0011 returns and keeps their state. A request for 0b1011 leaves 0b1000 over,
    // so all three units it names are prepared again, not just the new one.
    if (areUnitsPreparedFor (device) && (unitSet & ~preparedUnits) == 0)
        return;

    // An empty set builds no pool and still ends up as prepared, so a mix of plug-ins alone can
    // run without one. That is why code using `units` must test for null even when `unitsPrepared`
    // is true.
    if (units == nullptr && unitSet != 0)
        units = std::make_unique<Units>();

    // Allocates the units' delay lines and filter state; afterwards the rendering
    // thread only reconfigures them.
    for (int i = 0; i < unitCount; ++i)
    {
        if ((unitSet & unitBit (i)) == 0)
            continue;

        (*units)[static_cast<std::size_t> (i)].prepare (device.sampleRate, device.maximumBlockSize,
                                                        device.channelCount);
        ++unitResets[static_cast<std::size_t> (i)];
    }

    preparedUnits = unitSet;
    // No filled slot has the key 0, so the next `configureUnit` on any unit finds no match and
    // starts it from a reset.
    unitKeys.fill (0);
    unitTypes.fill (unitTypeResetValue);
    preparedDevice = device;
    unitsPrepared = true;
}

void InsertChainRuntime::unprepare (bool forgetDevice) noexcept
{
    // Enough to make the next `prepareUnitSet` run in full, even for the same device. The pool
    // itself is kept, so its memory is reused.
    unitsPrepared = false;
    invalidateLatencies();

    if (forgetDevice)
    {
        preparedDevice = {};
        unitKeys.fill (0);
        unitTypes.fill (unitTypeResetValue);
        runtimeIndex = -1;
    }
}

// The order matters. Units are prepared before the chains are walked, because preparing clears the
// keys and `configureUnit` runs only on prepared units. Latencies come last, because a plug-in has
// to be loaded before it can report one. The result is the total latency in samples, or 0 for a
// device that is not prepared.
int InsertChainRuntime::prepareMix (const EngineMixState& state, const InsertDeviceSpec& device, bool prepareUnitsToo,
                                    bool preparePlugins, ExternalPluginInsertProcessor* processor)
{
    if (! device.isPrepared())
    {
        if (prepareUnitsToo)
            unitsPrepared = false;

        invalidateLatencies();
        return 0;
    }

    if (prepareUnitsToo && ! areUnitsPreparedFor (device))
        prepareUnits (device);

    const auto prepare = [&] (const audio::EngineInsertChainState& chain)
    { prepareChain (chain, device, prepareUnitsToo, preparePlugins, processor); };

    prepare (state.sendA.insertChain);
    prepare (state.sendB.insertChain);
    prepare (state.master.insertChain);

    for (const auto& group : state.groups)
        prepare (group.insertChain);

    for (const auto& pad : state.pads)
        prepare (pad.insertChain);

    const auto tracks = std::clamp (state.audioTrackCount, 0, engineAudioTrackCapacity);

    for (int i = 0; i < tracks; ++i)
    {
        const auto& track = state.audioTracks[static_cast<std::size_t> (i)];
        prepare (track.insertChain);

        // An instrument is prepared under its own key rather than an insert index, and its latency
        // does not enter the figures `computeLatencies` returns.
        if (preparePlugins && processor != nullptr && ! track.instrumentSlotKey.empty() &&
            track.instrumentPlugin.isValid())
            processor->prepareInstrument (track.instrumentSlotKey, track.instrumentPlugin, device.sampleRate,
                                          std::max (device.maximumBlockSize, 1), std::max (device.channelCount, 1));
    }

    return computeLatencies (state, processor);
}

void InsertChainRuntime::prepareChain (const audio::EngineInsertChainState& chain, const InsertDeviceSpec& device,
                                       bool configureUnits, bool preparePlugins,
                                       ExternalPluginInsertProcessor* processor)
{
    for (int i = 0; i < slotLimit (chain); ++i)
    {
        const auto& slot = chain.slots[static_cast<std::size_t> (i)];

        // Skips the slot rather than ending the loop, so the slots after it are still prepared.
        if (slot.used == 0 || ! isValidGlobalIndex (slot.globalIndex))
            continue;

        if (slot.isPlugin != 0)
        {
            if (preparePlugins && processor != nullptr)
                processor->prepareInsert (runtimeIndex, slot.globalIndex, slot.insertId, slot.plugin, slot.identityKey,
                                          device.sampleRate, device.maximumBlockSize, device.channelCount);
        }
        else if (configureUnits && unitsPrepared)
        {
            configureUnit (slot);
        }
    }
}

void InsertChainRuntime::configureUnit (const audio::EngineInsertSlot& slot) noexcept
{
    auto* built = builtUnit (slot.globalIndex);

    if (built == nullptr)
        return;

    const auto index = static_cast<std::size_t> (slot.globalIndex);
    const auto type = static_cast<std::uint8_t> (slot.effectType);
    auto& unit = *built;

    // The same insert of the same type at the same index keeps its state
    // (setting the same type again changes nothing); anything else starts from
    // a reset unit.
    const auto sameInsert = unitKeys[index] == slot.identityKey && unitTypes[index] == type;
    unit.setType (slot.effectType);

    if (! sameInsert)
    {
        unit.reset();
        ++unitResets[index];
    }

    // Stored only after `sameInsert` has been worked out. Stored any earlier, every insert would
    // look unchanged and would inherit the sound left in the unit by the one before it.
    unitKeys[index] = slot.identityKey;
    unitTypes[index] = type;
    setUnitParameters (slot.globalIndex, slot.parameters);

    // Prepared units already hold 2.5 s lines, so this allocates nothing here.
    if (slot.effectType == domain::InsertEffectType::delay || slot.effectType == domain::InsertEffectType::tapeDelay)
        if (unit.isPrepared())
            unit.ensureDelayBuffers();
}

void InsertChainRuntime::setUnitParameters (
    int unit, const std::array<float, domain::insertEffectParameterSlots>& values) noexcept
{
    if (! unitsPrepared || ! isValidGlobalIndex (unit) || units == nullptr)
        return;

    auto& target = (*units)[static_cast<std::size_t> (unit)];

    // Values are clamped here, on the one path by which parameters reach a unit: 1.7 becomes 1 and
    // NaN becomes 0.
    for (std::size_t i = 0; i < values.size(); ++i)
        target.setParameter (static_cast<int> (i), clampParameter (values[i]));
}

// Slots are matched by position and the unit's key is not checked, so both chains must have the
// same layout; otherwise values would reach a unit still set up for another insert. Only slots
// whose values differ are touched, and plug-in slots are skipped.
void InsertChainRuntime::updateParametersInPlace (const audio::EngineInsertChainState& previous,
                                                  const audio::EngineInsertChainState& next) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    const auto limit = std::min (slotLimit (previous), slotLimit (next));

    for (int i = 0; i < limit; ++i)
    {
        const auto& before = previous.slots[static_cast<std::size_t> (i)];
        const auto& after = next.slots[static_cast<std::size_t> (i)];

        if (sameParameters (before.parameters, after.parameters))
            continue;

        if (after.used != 0 && after.isPlugin == 0 && isValidGlobalIndex (after.globalIndex) && unitsPrepared)
            setUnitParameters (after.globalIndex, after.parameters);
    }
}

void InsertChainRuntime::process (const audio::EngineInsertChainState& chain, juce::AudioBuffer<float>& buffer,
                                  int startSample, int numSamples, ExternalPluginInsertProcessor* processor) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // The range is processed whole or not at all: start 400 with 200 samples in a buffer of 512
    // ends at 600 and leaves the audio unchanged. The test of `unitsPrepared` also holds back
    // plug-ins, even in a chain without internal effects.
    if (! unitsPrepared || slotLimit (chain) == 0 || numSamples <= 0 || startSample < 0 ||
        startSample + numSamples > buffer.getNumSamples())
        return;

    const auto channels = std::min (buffer.getNumChannels(), maxWrappedChannels);

    if (channels <= 0)
        return;

    std::array<float*, maxWrappedChannels> pointers{};

    // Offset by `startSample`, so that sample 0 of the wrapper is the first sample of the range
    // and the effects cannot reach audio before it.
    for (int channel = 0; channel < channels; ++channel)
        pointers[static_cast<std::size_t> (channel)] = buffer.getWritePointer (channel, startSample);

    // Refers to the channel data; juce::AudioBuffer allocates nothing for up to 32 channels.
    juce::AudioBuffer<float> wrapped (pointers.data(), channels, numSamples);

    // Every insert works in place on what the one before it left, so the slot order is the
    // processing order.
    for (int i = 0; i < slotLimit (chain); ++i)
    {
        const auto& slot = chain.slots[static_cast<std::size_t> (i)];

        if (slot.used == 0 || ! isValidGlobalIndex (slot.globalIndex))
            continue;

        if (slot.isPlugin != 0)
        {
            // Without a processor the plug-in's slot passes the signal on unchanged and the rest
            // of the chain still runs.
            if (processor != nullptr)
                processor->processInsert (runtimeIndex, slot.globalIndex, slot.insertId, wrapped);

            continue;
        }

        // At its neutral setting an effect costs nothing, but only once its glide
        // toward that setting has been heard to the end.
        auto* unit = builtUnit (slot.globalIndex);

        if (unit != nullptr &&
            (! domain::isInsertEffectAtNeutral (slot.effectType, slot.parameters[0]) || unit->isSmoothingActive()))
            unit->process (wrapped);
    }
}

//==============================================================================
int InsertChainRuntime::getChainLatencySamples (const audio::EngineInsertChainState& chain,
                                                ExternalPluginInsertProcessor* processor) const noexcept
{
    // Only plug-ins add latency; internal effects count as 0, so without a host the whole chain
    // does.
    if (processor == nullptr)
        return 0;

    int sum = 0;

    for (int i = 0; i < slotLimit (chain); ++i)
    {
        const auto& slot = chain.slots[static_cast<std::size_t> (i)];

        if (slot.used == 0 || slot.isPlugin == 0 || slot.globalIndex < 0)
            continue;

        // The inner clamp keeps a negative report from shortening the sum, the outer one holds the
        // running sum at `maxLatencySamples`.
        sum = clampLatency (
            sum + clampLatency (processor->getInsertLatencySamples (runtimeIndex, slot.globalIndex, slot.insertId)));
    }

    return sum;
}

int InsertChainRuntime::computeLatencies (const EngineMixState& state,
                                          ExternalPluginInsertProcessor* processor) noexcept
{
    // The maxima below only ever grow, so they must start from 0 or a larger figure from the
    // previous mix would survive. It also leaves 0 for tracks beyond the current count.
    invalidateLatencies();

    for (std::size_t pad = 0; pad < padLatencies.size(); ++pad)
    {
        padLatencies[pad] = getChainLatencySamples (state.pads[pad].insertChain, processor);

        const auto group = state.pads[pad].groupIndex;

        // A pad outside every group keeps its own figure but does not raise the maximum. Tracks
        // with id 0 are treated the same way below.
        if (group >= 0 && group < sequencer::groupCount)
            maxPadTrackLatency = std::max (maxPadTrackLatency, padLatencies[pad]);
    }

    const auto tracks = std::clamp (state.audioTrackCount, 0, engineAudioTrackCapacity);

    for (int track = 0; track < tracks; ++track)
    {
        const auto index = static_cast<std::size_t> (track);
        trackLatencies[index] = getChainLatencySamples (state.audioTracks[index].insertChain, processor);

        if (state.audioTracks[index].trackId != 0)
            maxPadTrackLatency = std::max (maxPadTrackLatency, trackLatencies[index]);
    }

    for (std::size_t group = 0; group < groupLatencies.size(); ++group)
    {
        groupLatencies[group] = getChainLatencySamples (state.groups[group].insertChain, processor);
        maxGroupSendLatency = std::max (maxGroupSendLatency, groupLatencies[group]);
    }

    sendALatency = getChainLatencySamples (state.sendA.insertChain, processor);
    sendBLatency = getChainLatencySamples (state.sendB.insertChain, processor);
    // Groups and sends count as one parallel stage, so the slowest of them decides, not their sum.
    maxGroupSendLatency = std::max ({maxGroupSendLatency, sendALatency, sendBLatency});
    masterLatency = getChainLatencySamples (state.master.insertChain, processor);

    // The stages follow one another, so their figures add up. With pads at 100 and 40, a group at
    // 200, a send at 64 and the master at 50, the total is 200 + 100 + 50 = 350, as long as that
    // is within the limit.
    totalLatency = clampLatency (maxGroupSendLatency + maxPadTrackLatency + masterLatency);
    latencyGeneration = processor != nullptr ? processor->getLatencyGeneration() : 0;
    latenciesValid = true;
    return totalLatency;
}

void InsertChainRuntime::invalidateLatencies() noexcept
{
    padLatencies.fill (0);
    groupLatencies.fill (0);
    trackLatencies.fill (0);
    sendALatency = 0;
    sendBLatency = 0;
    masterLatency = 0;
    maxPadTrackLatency = 0;
    maxGroupSendLatency = 0;
    totalLatency = 0;
    // Tells these zeros apart from a computed latency of 0.
    latenciesValid = false;
}

int InsertChainRuntime::getPadLatency (int pad) const noexcept
{
    // An index out of range gives 0, which a caller cannot tell from a pad without latency; the
    // group and track getters do the same.
    return pad >= 0 && pad < sequencer::padCount ? padLatencies[static_cast<std::size_t> (pad)] : 0;
}

int InsertChainRuntime::getGroupLatency (int group) const noexcept
{
    return group >= 0 && group < sequencer::groupCount ? groupLatencies[static_cast<std::size_t> (group)] : 0;
}

int InsertChainRuntime::getTrackLatency (int track) const noexcept
{
    return track >= 0 && track < engineAudioTrackCapacity ? trackLatencies[static_cast<std::size_t> (track)] : 0;
}

//==============================================================================
std::uint64_t InsertChainRuntime::getUnitKey (int unit) const noexcept
{
    return unit >= 0 && unit < unitCount ? unitKeys[static_cast<std::size_t> (unit)] : 0;
}

std::uint8_t InsertChainRuntime::getUnitType (int unit) const noexcept
{
    return unit >= 0 && unit < unitCount ? unitTypes[static_cast<std::size_t> (unit)] : unitTypeResetValue;
}

std::array<float, domain::insertEffectParameterSlots> InsertChainRuntime::getUnitParameters (int unit) const noexcept
{
    return unit >= 0 && unit < unitCount && units != nullptr
               ? (*units)[static_cast<std::size_t> (unit)].getTargetParameters()
               : std::array<float, domain::insertEffectParameterSlots>{};
}

std::uint32_t InsertChainRuntime::getUnitResetCount (int unit) const noexcept
{
    // Counts both full preparations and the resets `configureUnit` makes when another insert takes
    // over, so an unchanged count means the unit was not reset by either.
    return unit >= 0 && unit < unitCount ? unitResets[static_cast<std::size_t> (unit)] : 0;
}

const InternalEffectUnit* InsertChainRuntime::getUnit (int unit) const noexcept
{
    // Null is returned only for an index out of range; a valid index gets a unit to inspect even
    // before the pool exists.
    if (unit < 0 || unit >= unitCount)
        return nullptr;

    if (units != nullptr)
        return &(*units)[static_cast<std::size_t> (unit)];

    // Built once, on the first inspection of a runtime without units.
    static const InternalEffectUnit unprepared;
    // Shared by every index and every runtime without a pool, so the address does not identify a
    // unit.
    return &unprepared;
}

} // namespace qo::audio
