#pragma once

#include "audio/engine/ThreeSlotExchange.h"
#include "audio/playback/TimelineAudioState.h"
#include "domain/AudioAssetReference.h"
#include "domain/ThreadContract.h"
#include "sequencer/TickRules.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qo::sequencer
{
class SequencerArrangement;
}

/*
    Turns the song's audio clips into the `TimelineAudioState` the rendering
    thread plays, and hands it over through a three-slot exchange.

    Message thread: `publish` resolves every playable clip to a file, loads
    each file version once into memory (kept in a cache by path, size,
    modification time and the asset's length) and publishes up to 512 clips
    with the song loop region. The small edits (`publishLoopState`,
    `setClipFades`, `setClipGain`, `soloClip`) republish a changed copy of the
    published state and never touch a file.

    Rendering thread, once per block:

        const auto* state = publisher.take();   // null when nothing is published
        renderer.render (state, ...);
        publisher.release();

    The message thread never writes the slot that is published or claimed, and
    buffers are only ever released by the message thread (when it resets a
    spare slot or prunes the cache), so the rendering thread neither waits nor
    frees anything.
*/
namespace qo::audio
{

/** The song loop as the engine computes it for the timeline. */
struct TimelineLoopValues
{
    /** The song loop is on and the playhead is not past its end. */
    bool loopActive = false;
    /** The custom loop start, or 0. */
    sequencer::Tick loopStartTick = 0;
    /** The song loop's length as the engine computes it. */
    sequencer::Tick loopLengthTicks = 0;
    /** The arrangement extent's end: the length played when the loop is not active. */
    sequencer::Tick songEndTickExclusive = 0;
};

class TimelineAudioPublisher
{
public:
    /** Maps an arrangement asset to its file; an empty or missing file leaves the clip out. */
    using Resolver = std::function<juce::File (const domain::AudioAssetReference&)>;

    /** The shortest loop the timeline audio repeats. */
    static constexpr sequencer::Tick minimumLoopLengthTicks = 6;

    TimelineAudioPublisher();
    ~TimelineAudioPublisher();

    TimelineAudioPublisher (const TimelineAudioPublisher&) = delete;
    TimelineAudioPublisher& operator= (const TimelineAudioPublisher&) = delete;

    //==============================================================================
    /** Message thread. Publishes every playable clip of the arrangement (the first 512)
        with the loop region, loading files that are not cached and dropping cached files
        no clip uses any more. An empty resolver withdraws the state and empties the cache.
    */
    void publish (const sequencer::SequencerArrangement& arrangement, const Resolver& resolver,
                  const TimelineLoopValues& loop);

    /** Message thread. Republishes the published clips with new loop values; nothing when
        nothing is published.
    */
    void publishLoopState (const TimelineLoopValues& loop);

    /** Message thread. New fades for every published entry of the clip they fit. False for
        id 0, a negative value, nothing published or no entry changed.
    */
    bool setClipFades (std::uint64_t audioClipId, std::int64_t fadeInTicks, std::int64_t fadeOutTicks);

    /** Message thread. New gain (-96..24 dB; -96 is silence) for every published entry of the
        clip. False for id 0, a level out of range or not finite, nothing published or no entry.
    */
    bool setClipGain (std::uint64_t audioClipId, float gainDb);

    /** Message thread. Publishes only the clip's first entry, without a loop and with the song
        ending at the clip's end (auditioning one clip). False for id 0, nothing published or
        no such entry.
    */
    bool soloClip (std::uint64_t audioClipId);

    /** Message thread. The next blocks find nothing published; the cache stays. */
    void discardPending() noexcept;

    /** Message thread. Empties the staging state and every slot that is neither published,
        claimed nor `keepIndex`, releasing their buffer references.
    */
    void clearSpareSlots (int keepIndex);

    /** Message thread. Withdraws the published state and empties the cache (sequencer reset). */
    void withdrawAndClear();

    //==============================================================================
    /** Rendering thread, at block start: the published state, claimed until `release`. */
    const TimelineAudioState* take() noexcept
    {
        QO_ASSERT_RENDERING_THREAD();
        return exchange->claim().value;
    }

    /** Rendering thread, at block end. */
    void release() noexcept
    {
        QO_ASSERT_RENDERING_THREAD();
        exchange->release();
    }

    //==============================================================================
    /** Message thread: the published state, or null. */
    const TimelineAudioState* getPublishedState() const noexcept;
    int getPublishedIndex() const noexcept { return exchange->getPublishedIndex(); }
    /** Message thread: a slot's contents, for checks of the spare-slot reset. */
    const TimelineAudioState& getSlot (int index) const noexcept { return exchange->slot (index); }
    const std::vector<AudioFileCacheEntry>& getCache() const noexcept { return cache; }
    int getCacheSize() const noexcept { return static_cast<int> (cache.size()); }
    /** Files read since construction, successful or not. */
    std::uint64_t getFileLoadCount() const noexcept { return fileLoadCount; }

private:
    struct CacheKey
    {
        juce::String filePath;
        std::int64_t fileSize = 0;
        std::int64_t modificationTimeMs = 0;
        std::int64_t assetLengthSamples = 0;
    };

    /** The cache entry of the key, loading the file on a miss; -1 when it cannot be loaded. */
    int findOrLoad (const CacheKey& key, double assetSampleRate);
    void applyLoop (TimelineAudioState& state, const TimelineLoopValues& loop) const noexcept;
    /** Copies the staging state into a free slot, publishes it and answers the previously published index. */
    int publishStaging() noexcept;
    /** Publishes the staging state as an edit of the published one and clears the spare slots. */
    void publishEdit();
    /** Copies the published state, edits the entries of the clip, and publishes the copy
        when the edit took on at least one of them.
    */
    bool editPublishedEntries (std::uint64_t audioClipId, const std::function<bool (TimelineAudioClipEntry&)>& edit);
    void pruneCache (const std::vector<bool>& used);

    domain::OwnerThread ownerThread;
    std::unique_ptr<TimelineAudioState> staging;
    std::unique_ptr<ThreeSlotExchange<TimelineAudioState>> exchange;
    std::vector<AudioFileCacheEntry> cache;
    std::uint64_t fileLoadCount = 0;
};

} // namespace qo::audio
