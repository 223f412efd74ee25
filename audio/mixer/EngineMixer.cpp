/*
 * Carries mix states from the message thread to the rendering thread and keeps buffers, delay
 * lines and insert runtimes matched to the device. `publishMixState` copies a state into a free
 * slot of the exchange; at block start `acquireMixState` claims the newest one, brings
 * `activeRuntime` up to date when its publication number is new, and checks the latencies;
 * `endBlock` gives the claim back. `applied` records what `activeRuntime` currently reflects, so a
 * change of parameters alone avoids a full reconfiguration. `prepare` and `release` touch the
 * state of both threads and therefore need the callback to be stopped.
 */
#include "audio/mixer/EngineMixer.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "audio/mixer/MixLaws.h"

#include <algorithm>

namespace qo::audio
{

// Until the first publication `newest` points at the default state in `staging`, so `prepare` and
// `getStagingMixState` have a state to read. This relies on `staging` being declared before
// `newest`, since members are initialised in declaration order.
EngineMixer::EngineMixer (InsertUnits unitsToPrepare)
    : insertUnits (unitsToPrepare)
    , staging (std::make_unique<EngineMixState>())
    , newest (staging.get())
    , exchange (std::make_unique<ThreeSlotExchange<EngineMixState>>())
    , applied (std::make_unique<std::array<AppliedChain, chainCount>>())
{
    for (int index = 0; index < static_cast<int> (slotRuntimes.size()); ++index)
        slotRuntimes[static_cast<std::size_t> (index)].setRuntimeIndex (index);

    activeRuntime.setRuntimeIndex (0);
}

EngineMixer::~EngineMixer() = default;

void EngineMixer::setExternalPluginProcessor (ExternalPluginInsertProcessor* processor) noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // A plain pointer that the rendering thread also reads, so it must not change while a callback
    // runs.
    pluginProcessor = processor;
}

void EngineMixer::setStorageRelease (StorageRelease release)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    storageRelease = std::move (release);
}

//==============================================================================
void EngineMixer::prepare (double sampleRate, int maximumBlockSize, int channelCount)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    device.sampleRate = sampleRate;
    device.maximumBlockSize = std::max (maximumBlockSize, 0);
    device.channelCount = std::max (channelCount, 0);

    // Both sizes drop to zero together, so the buffers below never keep one leftover dimension of
    // an unusable device spec.
    if (! device.isPrepared())
        device.maximumBlockSize = device.channelCount = 0;

    smoothingCoefficient = static_cast<float> (gainSmoothingCoefficient (sampleRate));
    prepareBuffers (device.channelCount, device.maximumBlockSize);

    // The fourth argument of `prepareMix` is the one `publishMixState` fills with
    // `preparePlugins`: plug-ins are prepared through the slot runtimes here, while
    // `activeRuntime` passes false for it further down. Reading all three slots is possible only
    // because nothing is rendering.
    for (int index = 0; index < static_cast<int> (slotRuntimes.size()); ++index)
    {
        auto& runtime = slotRuntimes[static_cast<std::size_t> (index)];
        runtime.setRuntimeIndex (index);
        runtime.prepareMix (exchange->slot (index), device, false, true, pluginProcessor);
    }

    activeRuntime.setRuntimeIndex (0);

    // Units have to be ready before `prepareMix` runs on `activeRuntime`, since `adoptState` later
    // only reconfigures them on the rendering thread. With `ofPublishedState` the units come from
    // `*newest`, so the state must be published before this call.
    if (device.isPrepared())
        activeRuntime.prepareUnitSet (device, insertUnits == InsertUnits::all
                                                  ? InsertChainRuntime::allUnits
                                                  : InsertChainRuntime::unitsUsedBy (*newest));

    // Gives `getPluginCompensationSamples` a value before the first block has run.
    pluginCompensationSamples.store (activeRuntime.prepareMix (*newest, device, true, false, pluginProcessor),
                                     std::memory_order_relaxed);

    // The next block adopts the published state afresh against the prepared units.
    hasApplied = false;
    inUsePublication = 0;
    latencyFlushRequested = false;
    blockPeaks = {};
    publishedMeters.publishSilence();
}

void EngineMixer::release()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // A claim can still be open if the last block did not reach `endBlock`.
    if (claimed)
        exchange->release();

    claimed = false;
    currentState = nullptr;
    currentRuntime = nullptr;

    // Only the sizes are reset; `getSampleRate` keeps answering the last device rate.
    device.maximumBlockSize = device.channelCount = 0;

    if (storageRelease)
    {
        std::vector<juce::AudioBuffer<float>> storage;
        // One entry for each line at most, the 2 being the two send lines, so the vector does not
        // reallocate while it fills.
        storage.reserve (padDelays.size() + groupDelays.size() + trackPreDelays.size() + trackPostDelays.size() + 2);
        const auto take = [&storage] (LatencyDelayLine& line)
        {
            // Lines without storage are skipped, so releasing a mixer that was never prepared does
            // not call the storage release.
            if (line.getNumChannels() > 0)
                storage.push_back (line.releaseStorage());
        };

        forEachDelayLine (take);

        if (! storage.empty())
            storageRelease (std::move (storage));
    }

    // Has to follow the hand-over above: sizing the lines to zero first would free their memory on
    // this thread.
    prepareBuffers (0, 0);

    if (pluginProcessor != nullptr)
        pluginProcessor->releaseAll();

    for (auto& runtime : slotRuntimes)
        runtime.unprepare (false);

    activeRuntime.unprepare (true);
    hasApplied = false;
    inUsePublication = 0;
    latencyFlushRequested = false;
    pluginCompensationSamples.store (0, std::memory_order_relaxed);
    blockPeaks = {};
    publishedMeters.publishSilence();
}

// Brings every buffer and line to the given size and back to a silent start; zero for both gives
// the memory up. Also resets the flags and gains, so nothing of an earlier device run carries
// over.
void EngineMixer::prepareBuffers (int channels, int blockSize)
{
    const auto resize = [channels, blockSize] (juce::AudioBuffer<float>& buffer)
    {
        // An unchanged size keeps its allocation. `setSize` is told neither to keep nor to zero
        // the contents, hence the `clear` in both cases.
        if (buffer.getNumChannels() != channels || buffer.getNumSamples() != blockSize)
            buffer.setSize (channels, blockSize, false, false, false);

        buffer.clear();
    };

    for (auto& buffer : padBuffers)
        resize (buffer);

    for (auto& buffer : groupBuses)
        resize (buffer);

    for (auto& buffer : trackBuffers)
        resize (buffer);

    resize (sendABus);
    resize (sendBBus);
    resize (masterBus);
    resize (scratchBus);
    resize (previewBus);

    const auto prepareLine = [channels, blockSize] (LatencyDelayLine& line) { line.prepare (channels, blockSize); };
    forEachDelayLine (prepareLine);

    // The buffers were just cleared, so `beginBlock` has no written buffer left to clear.
    padWritten.fill (false);
    groupWritten.fill (false);
    trackWritten.fill (false);
    sendAWritten = sendBWritten = masterWritten = previewWritten = false;
    padReceived.fill (false);
    trackReceived.fill (false);

    // A default `GainState` is also marked as not initialised, so no old gain is taken as the
    // start of a ramp.
    padGains.fill ({});
    groupGains.fill ({});
    trackGains.fill ({});
    masterGains = {};
}

//==============================================================================
void EngineMixer::publishMixState (const EngineMixState& state, bool preparePlugins)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The copy and the runtime preparation go into a slot the rendering thread cannot claim yet.
    // Only `publish` makes it visible, so everything that changes the slot has to come before that
    // call.
    const auto index = exchange->beginWrite();
    auto& slot = exchange->slot (index);

    slot = state;
    setLiveInputFlag (slot);

    auto& runtime = slotRuntimes[static_cast<std::size_t> (index)];
    runtime.setRuntimeIndex (index);
    // A provisional figure: once the rendering thread adopts this state, `applyLatencyOutcome`
    // overwrites it with the total of `activeRuntime`.
    pluginCompensationSamples.store (runtime.prepareMix (slot, device, false, preparePlugins, pluginProcessor),
                                     std::memory_order_relaxed);

    exchange->publish (index);
    newest = &slot;
    ++mixStatePublications;
}

void EngineMixer::setLiveInputFlag (const EngineMixState& state) noexcept
{
    // A pad whose group index lies outside 0..`groupCount` - 1 is not mixed, so its input does not
    // count as live.
    auto live =
        std::any_of (state.pads.begin(), state.pads.end(),
                     [] (const EnginePadMix& pad)
                     { return pad.groupIndex >= 0 && pad.groupIndex < groupCount && pad.audioInputFirstChannel >= 0; });

    // The count comes from the state and is clamped so that it can never index past the track
    // array. The loop is skipped entirely when a pad already settled the answer.
    const auto tracks = std::clamp (state.audioTrackCount, 0, trackCount);

    for (int i = 0; i < tracks && ! live; ++i)
    {
        const auto& track = state.audioTracks[static_cast<std::size_t> (i)];
        live = track.trackId != 0 && track.inputEnabled != 0 && track.inputFirstChannel >= 0;
    }

    // Relaxed order is enough because the flag stands alone; readers do not use it to reach other
    // data.
    liveInput.store (live, std::memory_order_relaxed);
}

//==============================================================================
bool EngineMixer::sameLayoutAsApplied (const EngineMixState& state) const noexcept
{
    // True when every chain has the same count and each slot the same kind, engine slot and
    // identity as recorded. Parameters are left to `sameParametersAsApplied`. A chain growing from
    // 2 to 3 inserts fails on its count.
    auto same = true;

    forEachInsertChain (state,
                        [&] (int index, const audio::EngineInsertChainState& chain)
                        {
                            const auto& record = (*applied)[static_cast<std::size_t> (index)];

                            // The callback returns nothing and so cannot end the walk; after a
                            // first mismatch the remaining chains return here at once.
                            if (! same || record.count != chain.count)
                            {
                                same = false;
                                return;
                            }

                            // Counts are compared raw but looped over clamped, so a count above
                            // the capacity stays within the slots.
                            const auto limit = std::clamp (chain.count, 0, audio::engineInsertChainCapacity);

                            for (int i = 0; i < limit && same; ++i)
                            {
                                const auto& slot = chain.slots[static_cast<std::size_t> (i)];
                                const auto& kept = record.slots[static_cast<std::size_t> (i)];
                                same = slot.used == kept.used && slot.isPlugin == kept.isPlugin &&
                                       slot.effectType == kept.effectType && slot.globalIndex == kept.globalIndex &&
                                       slot.identityKey == kept.identityKey;
                            }
                        });

    return same;
}

bool EngineMixer::sameParametersAsApplied (const EngineMixState& state) const noexcept
{
    // Asked only after the layout matched, so the counts agree and the smaller one is just a
    // guard. Values are compared exactly: the slightest automation step counts as a change.
    auto same = true;

    forEachInsertChain (state,
                        [&] (int index, const audio::EngineInsertChainState& chain)
                        {
                            const auto& record = (*applied)[static_cast<std::size_t> (index)];
                            const auto limit =
                                std::clamp (std::min (chain.count, record.count), 0, audio::engineInsertChainCapacity);

                            for (int i = 0; i < limit && same; ++i)
                            {
                                const auto& next = chain.slots[static_cast<std::size_t> (i)].parameters;
                                const auto& kept = record.slots[static_cast<std::size_t> (i)].parameters;

                                for (std::size_t p = 0; p < next.size() && same; ++p)
                                    same = next[p] == kept[p];
                            }
                        });

    return same;
}

void EngineMixer::updateAppliedParameters (const EngineMixState& state) noexcept
{
    forEachInsertChain (state,
                        [&] (int index, const audio::EngineInsertChainState& chain)
                        {
                            auto& record = (*applied)[static_cast<std::size_t> (index)];
                            const auto limit =
                                std::clamp (std::min (chain.count, record.count), 0, audio::engineInsertChainCapacity);

                            for (int i = 0; i < limit; ++i)
                            {
                                const auto& slot = chain.slots[static_cast<std::size_t> (i)];
                                auto& kept = record.slots[static_cast<std::size_t> (i)];

                                // Inserts with unchanged values are left alone, so moving one knob
                                // touches one unit.
                                if (slot.parameters == kept.parameters)
                                    continue;

                                // Plug-in slots have no internal unit to set.
                                if (slot.used != 0 && slot.isPlugin == 0)
                                    activeRuntime.setUnitParameters (slot.globalIndex, slot.parameters);

                                // Recorded for plug-in slots as well; otherwise
                                // `sameParametersAsApplied` would report a difference at every
                                // later publication.
                                kept.parameters = slot.parameters;
                            }
                        });
}

void EngineMixer::recordApplied (const EngineMixState& state) noexcept
{
    forEachInsertChain (state,
                        [&] (int index, const audio::EngineInsertChainState& chain)
                        {
                            auto& record = (*applied)[static_cast<std::size_t> (index)];
                            // The raw count is kept for the comparison in `sameLayoutAsApplied`.
                            // Slots past it may hold old values, which is harmless because the
                            // comparisons stop at the count.
                            record.count = chain.count;
                            const auto limit = std::clamp (chain.count, 0, audio::engineInsertChainCapacity);

                            for (int i = 0; i < limit; ++i)
                            {
                                const auto& slot = chain.slots[static_cast<std::size_t> (i)];
                                // Filled by position, so this order must follow the member order
                                // of `AppliedSlot`.
                                record.slots[static_cast<std::size_t> (i)] = {slot.used,        slot.isPlugin,
                                                                              slot.effectType,  slot.globalIndex,
                                                                              slot.identityKey, slot.parameters};
                            }
                        });

    hasApplied = true;
}

const EngineMixState* EngineMixer::acquireMixState() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // Covers a previous block that returned without `endBlock`; its slot must be given back before
    // a new claim.
    if (claimed)
        exchange->release();

    const auto claim = exchange->claim();
    // Set even when the claim holds no value, so `endBlock` releases it all the same.
    claimed = true;

    // Forgetting the applied record makes the next state that arrives go through a full
    // reconfiguration.
    if (claim.value == nullptr)
    {
        currentState = nullptr;
        currentRuntime = nullptr;
        inUsePublication = 0;
        hasApplied = false;
        pluginCompensationSamples.store (0, std::memory_order_relaxed);
        return nullptr;
    }

    currentState = claim.value;
    currentRuntime = &activeRuntime;

    // Slots are reused, so the same address can hold a newer state; only the publication number
    // tells. An unchanged number skips the adoption, which is the usual case between two edits.
    if (claim.publication != inUsePublication)
    {
        adoptState (*claim.value);
        computePadTargets (*claim.value);
        inUsePublication = claim.publication;
    }

    // Runs every block, since a plug-in can change its latency without any new mix state.
    refreshLatencies();
    return currentState;
}

void EngineMixer::adoptState (const EngineMixState& state) noexcept
{
    // Read before anything below overwrites them; `applyLatencyOutcome` needs the old pair to
    // detect a change.
    const auto previousTotal = activeRuntime.getTotalLatency();
    const auto previousGeneration = activeRuntime.getLatencyGeneration();

    // The cheap path needs a valid record, prepared units and an identical layout. Then at most
    // some parameters are written, and the units are not reconfigured.
    if (hasApplied && activeRuntime.areUnitsPrepared() && sameLayoutAsApplied (state))
    {
        if (! sameParametersAsApplied (state))
            updateAppliedParameters (state);
    }
    else
    {
        // Units are prepared for the device at device start, so this only
        // reconfigures them: no allocation on the rendering thread.
        activeRuntime.prepareMix (state, device, true, false, pluginProcessor);
        recordApplied (state);
    }

    activeRuntime.computeLatencies (state, pluginProcessor);
    applyLatencyOutcome (previousTotal, previousGeneration);
}

void EngineMixer::computePadTargets (const EngineMixState& state) noexcept
{
    // Done once per adopted state, because pads may be processed in several segments of one block.
    for (std::size_t pad = 0; pad < padTargets.size(); ++pad)
        padTargets[pad] = targetsFor (state.pads[pad], padIsSilent (state.pads[pad]));
}

bool EngineMixer::refreshLatencies() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // Outside a block there is no state to compute from.
    if (currentState == nullptr || currentRuntime == nullptr || ! activeRuntime.areUnitsPrepared())
        return false;

    // Nothing to do while the result is valid and built from the processor's current generation.
    // If it was built at generation 5 and the processor now reports 6, the latencies are computed
    // again.
    if (activeRuntime.areLatenciesValid() && activeRuntime.getLatencyGeneration() == processorLatencyGeneration())
        return false;

    const auto previousTotal = activeRuntime.getTotalLatency();
    const auto previousGeneration = activeRuntime.getLatencyGeneration();
    activeRuntime.computeLatencies (*currentState, pluginProcessor);
    return applyLatencyOutcome (previousTotal, previousGeneration);
}

bool EngineMixer::applyLatencyOutcome (int previousTotal, std::uint64_t previousGeneration) noexcept
{
    pluginCompensationSamples.store (activeRuntime.getTotalLatency(), std::memory_order_relaxed);

    // The total alone is not enough: if it stays at 512 samples while the generation moves from 3
    // to 4, the delays of single channels may have shifted, so this still counts as a change.
    if (activeRuntime.getTotalLatency() == previousTotal && activeRuntime.getLatencyGeneration() == previousGeneration)
        return false;

    // Audio already in the lines was delayed for the old latencies.
    clearDelayLines();
    // Stays set until `takeLatencyFlushRequest` reads it, so several changes before that lead to
    // one flush.
    latencyFlushRequested = true;
    return true;
}

bool EngineMixer::takeLatencyFlushRequest() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // Returns the old value and resets it in one step, which makes the request answer true only
    // once.
    return std::exchange (latencyFlushRequested, false);
}

std::uint64_t EngineMixer::processorLatencyGeneration() const noexcept
{
    // Without a processor the number is a constant 0, so it never signals a latency change.
    return pluginProcessor != nullptr ? pluginProcessor->getLatencyGeneration() : 0;
}

void EngineMixer::endBlock() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // After the release the writer may refill the slot, so the block's pointers are dropped too.
    // `inUsePublication` is kept on purpose: the next block then recognises the same state and
    // skips the adoption.
    if (claimed)
        exchange->release();

    claimed = false;
    currentState = nullptr;
    currentRuntime = nullptr;
}

void EngineMixer::clearDelayLines() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    forEachDelayLine ([] (LatencyDelayLine& line) { line.clear(); });
}

bool EngineMixer::hasAnyInsert() const noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (currentState == nullptr)
        return false;

    const auto& state = *currentState;
    // Counts placed inserts, and the state builder gives a bypassed insert no slot, so a chain
    // with only bypassed inserts counts as empty.
    const auto has = [] (const EngineChannelMix& channel) { return channel.insertChain.count > 0; };

    if (has (state.master) || has (state.sendA) || has (state.sendB) ||
        std::any_of (state.groups.begin(), state.groups.end(), has))
        return true;

    // Pads outside the groups and entries without a track are never mixed, so
    // their chains do not keep the engine awake.
    if (std::any_of (state.pads.begin(), state.pads.end(),
                     [&has] (const EnginePadMix& pad)
                     { return pad.groupIndex >= 0 && pad.groupIndex < groupCount && has (pad); }))
        return true;

    // Keeps the end iterator below inside the array whatever count the state carries.
    const auto tracks = std::clamp (state.audioTrackCount, 0, trackCount);
    return std::any_of (state.audioTracks.begin(), state.audioTracks.begin() + tracks,
                        [&has] (const EngineTrackMix& track) { return track.trackId != 0 && has (track); });
}

//==============================================================================
void EngineMixer::publishBlockPeaks() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    publishedMeters.publish (blockPeaks);
}

void EngineMixer::publishSilentMeters() noexcept
{
    // Unlike `publishBlockPeaks` this does not check for the rendering thread, and it leaves
    // `blockPeaks` untouched.
    publishedMeters.publishSilence();
}

void EngineMixer::getMeterSnapshot (EngineMeterSnapshot& snapshot) const noexcept
{
    publishedMeters.read (snapshot);
}

} // namespace qo::audio
