#pragma once

#include "audio/effects/InsertChainRuntime.h"
#include "audio/engine/ThreeSlotExchange.h"
#include "audio/mixer/EngineMeterSnapshot.h"
#include "audio/mixer/EngineMixState.h"
#include "audio/mixer/LatencyDelayLine.h"
#include "domain/ThreadContract.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/*
    The engine's mixer: every pad has a channel buffer mixed into its group
    bus; groups, audio tracks and the two send returns are mixed into the
    master bus; the master goes into the output buffer. Each channel runs its
    insert chain, a delay-compensation line, a smoothed balance-panned gain,
    two post-fader sends and a peak meter.

    Message thread (the thread that built the mixer; checked in debug builds):
    `prepare` (device start, no callback running), `release` (device stop),
    `publishMixState`. Rendering thread (checked likewise), once per block:

        const auto* mix = mixer.acquireMixState();   // newest published state, or null
        mixer.beginBlock();                           // clears last block's buffers and peaks
        // per segment: voices add into getPadBuffer (pad) and call markPadReceivedAudio
        mixer.processPadChannels (start, count, mixer.getBlockPeaks());
        // clips, instruments, inputs add into getTrackBuffer (track), markTrackReceivedAudio
        mixer.processAudioTrackChannels (numSamples, mixer.getBlockPeaks());
        mixer.processBusesAndMaster (output, numSamples, mixer.getBlockPeaks());
        // output stage, then replace the master pair with the finished output's peaks
        mixer.publishBlockPeaks();
        mixer.endBlock();

    Any thread: `getMeterSnapshot`, `getPluginCompensationSamples`, `hasLiveInput`.
    The rendering side never allocates, locks or throws.

    The object is large (four mix-state records): create it on the heap.
*/
namespace qo::audio
{

class ExternalPluginInsertProcessor;

class EngineMixer
{
public:
    static constexpr int padCount = sequencer::padCount;
    static constexpr int groupCount = sequencer::groupCount;
    static constexpr int trackCount = engineAudioTrackCapacity;
    static constexpr int maxCompensationSamples = 32768;

    /** The insert units `prepare` readies for the rendering thread. */
    enum class InsertUnits
    {
        /** All 32: a live mixer's chains change while it plays, and the rendering thread
            never allocates. */
        all,
        /** Those of the internal inserts in the state published last before `prepare`: a
            mixer whose state is published once before its device starts and then stays (an
            offline render's). An insert of a later state without a prepared unit passes
            audio unchanged. */
        ofPublishedState
    };

    explicit EngineMixer (InsertUnits unitsToPrepare = InsertUnits::all);
    ~EngineMixer();

    EngineMixer (const EngineMixer&) = delete;
    EngineMixer& operator= (const EngineMixer&) = delete;

    //==============================================================================
    /** Message thread, before anything else. Not owned; may be null. */
    void setExternalPluginProcessor (ExternalPluginInsertProcessor* processor) noexcept;
    ExternalPluginInsertProcessor* getExternalPluginProcessor() const noexcept { return pluginProcessor; }

    /** Message thread (device start, no callback running). Sizes every buffer and delay line for
        `channelCount` channels and `maximumBlockSize` samples, resets the gain smoothing, prepares
        the three slot runtimes (with their plug-ins) and the active runtime (with its units) and
        makes the next block re-acquire the mix state. 0 channels or samples release everything.
        The active runtime's units: as the mixer was built to prepare them (`InsertUnits`).
    */
    void prepare (double sampleRate, int maximumBlockSize, int channelCount);

    /** Message thread (device stop, no callback running). Frees the buffers, tells the plug-in
        processor to release everything, unprepares all four runtimes and forgets the block's state.
        The delay lines' memory goes to the storage release when one is set.
    */
    void release();

    /** Takes the delay lines' memory when the mixer is released (a few hundred blocks of a
        quarter megabyte, whose frees would hold the releasing thread), to be freed elsewhere.
        Without one they are freed in `release`. Message thread. */
    using StorageRelease = std::function<void (std::vector<juce::AudioBuffer<float>>&&)>;
    void setStorageRelease (StorageRelease release);

    /** Message thread. */
    bool isPrepared() const noexcept { return device.isPrepared(); }
    int getPreparedChannels() const noexcept { return device.channelCount; }
    int getPreparedBlockSize() const noexcept { return device.maximumBlockSize; }
    double getSampleRate() const noexcept { return device.sampleRate; }

    //==============================================================================
    /** Message thread. Hands a complete mix state to the rendering thread; with
        `preparePlugins` its plug-in inserts and instrument-track plug-ins are prepared.
    */
    void publishMixState (const EngineMixState& state, bool preparePlugins);

    /** Message thread: the newest state given to `publishMixState` (the default one before). */
    const EngineMixState& getStagingMixState() const noexcept { return *newest; }

    /** Message thread: how many states `publishMixState` handed over so far. */
    std::uint64_t getMixStatePublicationCount() const noexcept { return mixStatePublications; }

    /** Any thread: some pad or enabled track takes a device input in the published state. */
    bool hasLiveInput() const noexcept { return liveInput.load (std::memory_order_relaxed); }

    //==============================================================================
    /**
        Rendering thread, at block start before any channel processing: claims the
        newest published state and brings the active insert runtime up to date with it
        (parameters in place when only parameters changed, else re-preparing its units).
        Recomputes latencies when needed; when the compensation or the host's latency
        generation changed, every delay line is cleared and `takeLatencyFlushRequest`
        answers true once. Null when nothing is published: the block mixes nothing.
    */
    const EngineMixState* acquireMixState() noexcept;

    /** Rendering thread: the state and runtime in use for this block (null outside a block). */
    const EngineMixState* getCurrentMixState() const noexcept { return currentState; }
    const InsertChainRuntime* getCurrentRuntime() const noexcept { return currentRuntime; }

    /** Rendering thread: recomputes the latencies when they are invalid or the host's latency
        generation moved; clears every delay line when the outcome changed. True on a change.
    */
    bool refreshLatencies() noexcept;

    /** Rendering thread: true once after the latencies changed (the engine flushes render-ahead). */
    bool takeLatencyFlushRequest() noexcept;

    /** Rendering thread: clears the buffers written in the previous block (whole prepared
        length), resets the written and received flags, zeroes the block peaks and clears the
        master bus. Call after `acquireMixState`, before anything writes into the buffers.
    */
    void beginBlock() noexcept;

    /** Rendering thread: ends the claim of the mix state; the per-block pointers become null. */
    void endBlock() noexcept;

    /** Rendering thread: each pad, group, track (within the track count) and the master takes its
        target gains at once (a jump, an idle stretch). Does nothing without a state in use.
    */
    void snapChannelGains() noexcept;

    /** Rendering thread: forgets every delay line's contents (a jump, a latency change). */
    void clearDelayLines() noexcept;

    /** Rendering thread: some channel of the state in use that is mixed (pads within the groups,
        tracks with an id within the count, groups, sends, master) has an insert in its chain. */
    bool hasAnyInsert() const noexcept;

    //==============================================================================
    /** Rendering thread: the work buffers. Writers add into them and mark them. Index out of
        range gives the scratch bus, which the mixer overwrites.
    */
    juce::AudioBuffer<float>& getPadBuffer (int pad) noexcept;
    juce::AudioBuffer<float>& getTrackBuffer (int track) noexcept;
    void markPadReceivedAudio (int pad) noexcept;
    void markTrackReceivedAudio (int track) noexcept;
    bool padReceivedAudio (int pad) const noexcept;
    bool trackReceivedAudio (int track) const noexcept;

    /** Rendering thread: the bus of voices that belong to no pad (the sample browser's
        preview). It bypasses the pad and group strips and joins the master bus.
    */
    juce::AudioBuffer<float>& getPreviewBus() noexcept { return previewBus; }
    void markPreviewReceivedAudio() noexcept { previewWritten = previewBus.getNumChannels() > 0; }

    /** Rendering thread: once per scheduling segment, after the voices of the segment. */
    void processPadChannels (int startSample, int numSamples, EngineMeterSnapshot& peaks) noexcept;

    /** Rendering thread: once per block, after everything that writes into the track buffers. */
    void processAudioTrackChannels (int numSamples, EngineMeterSnapshot& peaks) noexcept;

    /** Rendering thread: once per block, after the two calls above; adds the master into `output`. */
    void processBusesAndMaster (juce::AudioBuffer<float>& output, int numSamples, EngineMeterSnapshot& peaks) noexcept;

    //==============================================================================
    /** Rendering thread: the block's peak record (zeroed by `beginBlock`). */
    EngineMeterSnapshot& getBlockPeaks() noexcept { return blockPeaks; }

    /** Rendering thread: publishes the block peak record (tracks beyond its count as zero). */
    void publishBlockPeaks() noexcept;

    /** Rendering thread: publishes all-zero meters (silent, skipped or idle blocks, device stop). */
    void publishSilentMeters() noexcept;

    /** Any thread: the published meters, track entries with non-zero ids compacted in order. */
    void getMeterSnapshot (EngineMeterSnapshot& snapshot) const noexcept;

    /** Any thread: the total plug-in delay compensation in samples, 0..32768. */
    int getPluginCompensationSamples() const noexcept
    {
        return pluginCompensationSamples.load (std::memory_order_relaxed);
    }

private:
    struct GainState
    {
        float left = 0.0f;
        float right = 0.0f;
        bool initialised = false;
    };

    struct ChannelTargets
    {
        float left = 0.0f;
        float right = 0.0f;
        float centre = 0.0f;
    };

    /** What the active runtime's units reflect: a fixed-size copy of one chain's layout and
        parameters, owned by the rendering thread, so the comparison with the next state never
        reads a slot the writer may be refilling. */
    struct AppliedSlot
    {
        std::uint8_t used = 0;
        std::uint8_t isPlugin = 0;
        domain::InsertEffectType effectType = domain::InsertEffectType::filterLowPass;
        std::int32_t globalIndex = -1;
        std::uint64_t identityKey = 0;
        std::array<float, domain::insertEffectParameterSlots> parameters{};
    };

    struct AppliedChain
    {
        std::int32_t count = 0;
        std::array<AppliedSlot, audio::engineInsertChainCapacity> slots{};
    };

    static constexpr int chainCount = 3 + groupCount + padCount + trackCount;

    void prepareBuffers (int channels, int blockSize);
    void adoptState (const EngineMixState& state) noexcept;
    void computePadTargets (const EngineMixState& state) noexcept;
    bool sameLayoutAsApplied (const EngineMixState& state) const noexcept;
    bool sameParametersAsApplied (const EngineMixState& state) const noexcept;
    void updateAppliedParameters (const EngineMixState& state) noexcept;
    void recordApplied (const EngineMixState& state) noexcept;
    bool applyLatencyOutcome (int previousTotal, std::uint64_t previousGeneration) noexcept;
    std::uint64_t processorLatencyGeneration() const noexcept;
    void setLiveInputFlag (const EngineMixState& state) noexcept;

    ChannelTargets targetsFor (const EngineChannelMix& channel, bool silent) const noexcept;
    bool padIsSilent (const EnginePadMix& pad) const noexcept;
    bool groupIsSilent (const EngineChannelMix& group) const noexcept;
    bool trackIsSilent (const EngineChannelMix& track) const noexcept;
    static void snap (GainState& state, const ChannelTargets& targets) noexcept;
    static bool hasConverged (const GainState& state, const ChannelTargets& targets) noexcept;

    /** Adds `source` (segment) with the smoothed gains into `destination`, and the sends into
        the send buses; advances `gains` and raises `peak`. Returns whether any gain was above 0. */
    bool mixChannel (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int startSample,
                     int numSamples, GainState& gains, const ChannelTargets& targets, float sendA, float sendB,
                     EngineMeterPair& peak, bool meterPreFader) noexcept;

    int compensationFor (int requested) const noexcept;
    void addInto (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source,
                  int numSamples) noexcept;

    domain::OwnerThread ownerThread;
    const InsertUnits insertUnits;
    ExternalPluginInsertProcessor* pluginProcessor = nullptr;
    StorageRelease storageRelease;
    InsertDeviceSpec device;
    float smoothingCoefficient = 1.0f;

    std::unique_ptr<EngineMixState> staging;
    // The slot published last. The writer never fills the newest published slot, so the
    // message thread may read it until it publishes again; one copy per publication.
    const EngineMixState* newest = nullptr;

    std::uint64_t mixStatePublications = 0;
    std::unique_ptr<ThreeSlotExchange<EngineMixState>> exchange;
    std::array<InsertChainRuntime, ThreeSlotExchange<EngineMixState>::slotCount> slotRuntimes;
    InsertChainRuntime activeRuntime;

    std::unique_ptr<std::array<AppliedChain, chainCount>> applied;
    bool hasApplied = false;
    std::uint64_t inUsePublication = 0;
    bool claimed = false;
    const EngineMixState* currentState = nullptr;
    InsertChainRuntime* currentRuntime = nullptr;
    bool latencyFlushRequested = false;

    std::array<juce::AudioBuffer<float>, padCount> padBuffers;
    std::array<juce::AudioBuffer<float>, groupCount> groupBuses;
    std::array<juce::AudioBuffer<float>, trackCount> trackBuffers;
    juce::AudioBuffer<float> sendABus;
    juce::AudioBuffer<float> sendBBus;
    juce::AudioBuffer<float> masterBus;
    juce::AudioBuffer<float> scratchBus;
    juce::AudioBuffer<float> previewBus;

    std::array<bool, padCount> padWritten{};
    std::array<bool, groupCount> groupWritten{};
    std::array<bool, trackCount> trackWritten{};
    bool sendAWritten = false;
    bool sendBWritten = false;
    bool masterWritten = false;
    bool previewWritten = false;
    std::array<bool, padCount> padReceived{};
    std::array<bool, trackCount> trackReceived{};

    std::array<GainState, padCount> padGains{};
    /** The pads' target gains in the state in use, worked out when it is adopted (they depend
        on that state and the prepared channels only). */
    std::array<ChannelTargets, padCount> padTargets{};
    std::array<GainState, groupCount> groupGains{};
    std::array<GainState, trackCount> trackGains{};
    GainState masterGains{};

    /** Calls `visit` with every delay line of the mix: pads, groups, tracks before and after
        their inserts, and the two sends. */
    template <typename Visit> void forEachDelayLine (Visit&& visit)
    {
        std::for_each (padDelays.begin(), padDelays.end(), visit);
        std::for_each (groupDelays.begin(), groupDelays.end(), visit);
        std::for_each (trackPreDelays.begin(), trackPreDelays.end(), visit);
        std::for_each (trackPostDelays.begin(), trackPostDelays.end(), visit);
        visit (sendADelay);
        visit (sendBDelay);
    }

    std::array<LatencyDelayLine, padCount> padDelays;
    std::array<LatencyDelayLine, groupCount> groupDelays;
    std::array<LatencyDelayLine, trackCount> trackPreDelays;
    std::array<LatencyDelayLine, trackCount> trackPostDelays;
    LatencyDelayLine sendADelay;
    LatencyDelayLine sendBDelay;

    EngineMeterSnapshot blockPeaks{};
    PublishedEngineMeters publishedMeters;

    std::atomic<bool> liveInput{false};
    std::atomic<int> pluginCompensationSamples{0};
};

} // namespace qo::audio
