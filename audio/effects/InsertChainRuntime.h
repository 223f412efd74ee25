#pragma once

#include "audio/effects/EngineInsertChainState.h"
#include "audio/effects/InternalEffectUnit.h"
#include "audio/mixer/EngineMixState.h"
#include "domain/ThreadContract.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <memory>

/*
    What the engine needs to run the insert chains of one mix state: the 32
    internal effect units (addressed by global insert index and matched to the
    insert they last served by identity key and type, so an effect keeps its
    state across publications), the chain latencies of every channel and the
    three maxima that delay compensation uses.

    The engine owns four: one per slot of the mix-state exchange, touched only
    by the message thread (plug-in preparation, latencies at publication), and
    the active one, touched only by the rendering thread (or by device start
    while no callback runs). The units are built the first time some of them
    are prepared, so the slot runtimes, which never run a chain, have none.
    `prepareUnits` allocates (2.5 s delay lines per unit); everything else that
    the rendering thread calls never allocates, locks or throws. An internal
    insert whose first parameter sits at its neutral value is skipped once its
    parameter glide has settled; an insert whose unit is not prepared passes
    audio unchanged.
*/
namespace qo::audio
{

class ExternalPluginInsertProcessor;

/** The device a runtime prepares for; not prepared while channels or block size are 0. */
struct InsertDeviceSpec
{
    double sampleRate = 0.0;
    int maximumBlockSize = 0;
    int channelCount = 0;

    bool isPrepared() const noexcept { return channelCount > 0 && maximumBlockSize > 0; }
};

/** Same count and, slot by slot, the same inserts at the same global indexes. */
bool insertChainsHaveSameLayout (const audio::EngineInsertChainState& a,
                                 const audio::EngineInsertChainState& b) noexcept;

/** Same layout and the same five parameters in every slot (NaN never compares equal). */
bool insertChainsAreEqual (const audio::EngineInsertChainState& a, const audio::EngineInsertChainState& b) noexcept;

class InsertChainRuntime
{
public:
    static constexpr int unitCount = audio::engineInsertChainCapacity;
    static constexpr int maxLatencySamples = 32768;
    static constexpr std::uint8_t unitTypeResetValue = 2;
    /** Unit sets: bit u stands for the unit at global insert index u. */
    static constexpr std::uint32_t allUnits = 0xffffffffu;

    /** Message thread: a runtime without units yet. */
    InsertChainRuntime();
    ~InsertChainRuntime();

    InsertChainRuntime (const InsertChainRuntime&) = delete;
    InsertChainRuntime& operator= (const InsertChainRuntime&) = delete;

    //==============================================================================
    /** 0, 1 or 2 for a slot runtime, 0 for the active one; -1 after a device stop. */
    void setRuntimeIndex (int index) noexcept { runtimeIndex = index; }
    int getRuntimeIndex() const noexcept { return runtimeIndex; }

    /** Message thread or device start: the 32 units for this device, unit keys and
        types forgotten. Does nothing when they are already prepared for it. A runtime
        that serves one chain whose inserts sit at global indexes 0..n-1 (a pad print)
        prepares only the first `unitsUsed` units; the others pass audio unchanged.
    */
    void prepareUnits (const InsertDeviceSpec& device, int unitsUsed = unitCount);

    /** As above for the units of the set (bit u: unit u); the others pass audio unchanged.
        Does nothing when every unit of the set is already prepared for the device. An empty
        set builds no unit, yet the runtime counts as prepared (plug-in inserts run).
    */
    void prepareUnitSet (const InsertDeviceSpec& device, std::uint32_t unitSet);

    /** The units the internal inserts of the state's chains sit at (send A, send B, master,
        groups, pads and every track entry). */
    static std::uint32_t unitsUsedBy (const EngineMixState& state) noexcept;

    /** Device stop: units unprepared, latencies invalid. `forgetDevice` also drops
        the prepared values, unit keys and types and sets the runtime index to -1.
    */
    void unprepare (bool forgetDevice) noexcept;

    bool areUnitsPrepared() const noexcept { return unitsPrepared; }
    bool areUnitsPreparedFor (const InsertDeviceSpec& device) const noexcept;

    /**
        Prepares the runtime for a whole mix state: units (when asked and not yet
        prepared for the device), every chain (send A, send B, master, groups, pads,
        tracks), instrument-track plug-ins, then the latencies. With the device not
        prepared it only invalidates the latencies. Returns the total compensation.
        With `prepareUnits` false, or units already prepared for the device, it never
        allocates (rendering thread).
    */
    int prepareMix (const EngineMixState& state, const InsertDeviceSpec& device, bool prepareUnits, bool preparePlugins,
                    ExternalPluginInsertProcessor* processor);

    /** One chain: plug-ins (when asked, with a processor) and the internal units
        (when asked and prepared). Never allocates when `preparePlugins` is false.
    */
    void prepareChain (const audio::EngineInsertChainState& chain, const InsertDeviceSpec& device, bool configureUnits,
                       bool preparePlugins, ExternalPluginInsertProcessor* processor);

    /** Rendering thread: copies changed parameters of internal inserts into their units, resetting nothing. */
    void updateParametersInPlace (const audio::EngineInsertChainState& previous,
                                  const audio::EngineInsertChainState& next) noexcept;

    /** Rendering thread, or while a chain is prepared: sets a prepared unit's five parameters
        (each clamped to 0..1), resetting nothing.
    */
    void setUnitParameters (int unit, const std::array<float, domain::insertEffectParameterSlots>& values) noexcept;

    /** Rendering thread: runs the chain over `numSamples` samples of the first (at most 8)
        channels of `buffer` from `startSample` on, in place.
    */
    void process (const audio::EngineInsertChainState& chain, juce::AudioBuffer<float>& buffer, int startSample,
                  int numSamples, ExternalPluginInsertProcessor* processor) noexcept;

    //==============================================================================
    /** Any thread that owns the runtime: the sum of the chain's plug-in latencies, 0..32768. */
    int getChainLatencySamples (const audio::EngineInsertChainState& chain,
                                ExternalPluginInsertProcessor* processor) const noexcept;

    /** Rebuilds the latency table and maxima from the state; returns the total. */
    int computeLatencies (const EngineMixState& state, ExternalPluginInsertProcessor* processor) noexcept;

    void invalidateLatencies() noexcept;

    bool areLatenciesValid() const noexcept { return latenciesValid; }
    int getPadLatency (int pad) const noexcept;
    int getGroupLatency (int group) const noexcept;
    int getTrackLatency (int track) const noexcept;
    int getSendALatency() const noexcept { return sendALatency; }
    int getSendBLatency() const noexcept { return sendBLatency; }
    int getMasterLatency() const noexcept { return masterLatency; }
    int getMaxPadTrackLatency() const noexcept { return maxPadTrackLatency; }
    int getMaxGroupSendLatency() const noexcept { return maxGroupSendLatency; }
    int getTotalLatency() const noexcept { return totalLatency; }
    std::uint64_t getLatencyGeneration() const noexcept { return latencyGeneration; }

    //==============================================================================
    /** What a unit last served: its insert's identity key (0 = none) and type. */
    std::uint64_t getUnitKey (int unit) const noexcept;
    std::uint8_t getUnitType (int unit) const noexcept;
    /** The parameters a unit was last given. */
    std::array<float, domain::insertEffectParameterSlots> getUnitParameters (int unit) const noexcept;
    /** How often the unit has been reset so far: each time it lost its effect state. */
    std::uint32_t getUnitResetCount (int unit) const noexcept;
    /** The unit at a global insert index (null outside 0..31; an unprepared one while the
        runtime has built none), for inspection. */
    const InternalEffectUnit* getUnit (int unit) const noexcept;

private:
    using Units = std::array<InternalEffectUnit, unitCount>;

    void configureUnit (const audio::EngineInsertSlot& slot) noexcept;
    /** The unit at a valid global index, or null while none is built. */
    InternalEffectUnit* builtUnit (std::int32_t index) const noexcept;

    std::unique_ptr<Units> units;
    std::array<std::uint32_t, unitCount> unitResets{};
    std::array<std::uint64_t, unitCount> unitKeys{};
    std::array<std::uint8_t, unitCount> unitTypes{};

    std::array<std::int32_t, sequencer::padCount> padLatencies{};
    std::array<std::int32_t, sequencer::groupCount> groupLatencies{};
    std::array<std::int32_t, engineAudioTrackCapacity> trackLatencies{};
    std::int32_t sendALatency = 0;
    std::int32_t sendBLatency = 0;
    std::int32_t masterLatency = 0;
    std::int32_t maxPadTrackLatency = 0;
    std::int32_t maxGroupSendLatency = 0;
    std::int32_t totalLatency = 0;

    InsertDeviceSpec preparedDevice;
    std::uint32_t preparedUnits = 0;
    int runtimeIndex = 0;
    std::uint64_t latencyGeneration = 0;
    bool latenciesValid = false;
    bool unitsPrepared = false;
};

} // namespace qo::audio
