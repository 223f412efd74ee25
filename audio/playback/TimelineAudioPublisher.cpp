/*
 * Builds each new playback state in the private staging copy, then copies it into a free exchange
 * slot and publishes that slot. A full publication filters the arrangement's clips, finds or loads
 * their files through the cache and trims each source range to the decoded length. The small edits
 * start from the published state instead, so they add up until the next full publication rebuilds
 * everything from the arrangement. Both routes end by emptying staging and the spare slots, which
 * is what lets go of old buffers.
 */
#include "audio/playback/TimelineAudioPublisher.h"

#include "audio/files/AudioFileLoading.h"
#include "sequencer/SequencerArrangement.h"

#include <algorithm>
#include <cmath>

namespace qo::audio
{
namespace
{
    constexpr float silentGainDb = -96.0f;
    constexpr float loudestGainDb = 24.0f;

    // Turns a level into an amplitude factor: -6 dB gives 10 to the power of -0.3, about 0.5, and
    // 0 dB gives 1. At -96 dB or below the result is exactly 0, so the lowest level is true
    // silence.
    float gainFromDecibels (float gainDb) noexcept
    {
        return gainDb <= silentGainDb ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
    }

    int usedEntries (const TimelineAudioState& state) noexcept
    {
        return std::clamp<int> (state.clipCount, 0, timelineAudioClipCapacity);
    }

    /** Every entry empty again, so the buffers it referred to can go. Message thread. */
    void resetState (TimelineAudioState& state) noexcept
    {
        for (auto& entry : state.entries)
            entry = TimelineAudioClipEntry{};

        state.loopStartTick = 0;
        state.loopLengthTicks = 0;
        state.clipCount = 0;
        state.loopEnabled = false;
    }
} // namespace

TimelineAudioPublisher::TimelineAudioPublisher()
    : staging (std::make_unique<TimelineAudioState>())
    , exchange (std::make_unique<ThreeSlotExchange<TimelineAudioState>>())
{
}

TimelineAudioPublisher::~TimelineAudioPublisher() = default;

//==============================================================================
void TimelineAudioPublisher::publish (const sequencer::SequencerArrangement& arrangement, const Resolver& resolver,
                                      const TimelineLoopValues& loop)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! resolver)
    {
        withdrawAndClear();
        return;
    }

    // Entries past the final count are never written below, so they have to be empty before
    // staging is copied into a slot.
    resetState (*staging);
    applyLoop (*staging, loop);

    // Which cache entries this publication uses; the others are dropped afterwards.
    std::vector<bool> used (cache.size(), false);
    int count = 0;

    for (const auto& clip : arrangement.audioClips())
    {
        // `count` grows only for accepted clips, so muted or unresolvable ones do not use up the
        // capacity.
        if (count >= timelineAudioClipCapacity)
            break;

        if (clip.audioClipId == 0 || clip.muted || clip.timelineLengthTicks <= 0 || clip.sourceLengthSamples <= 0)
            continue;

        const auto* lane = arrangement.findAudioLane (clip.audioLaneId);

        if (lane == nullptr || lane->outputRouteId == 0)
            continue;

        sequencer::ArrangementAudioAsset asset;

        if (! arrangement.getAudioAsset (clip.audioAssetId, asset))
            continue;

        const auto file = resolver (asset.asset);

        if (! file.existsAsFile() || asset.sourceLengthSamples < 1 || ! (asset.sourceSampleRate > 0.0) ||
            asset.numChannels < 1)
            continue;

        // Size and modification time are part of the key, so a file rewritten at the same path is
        // loaded anew and the outdated entry is pruned as unused.
        const CacheKey key{file.getFullPathName(), file.getSize(), file.getLastModificationTime().toMilliseconds(),
                           asset.sourceLengthSamples};
        const auto cacheIndex = findOrLoad (key, asset.sourceSampleRate);

        if (cacheIndex < 0)
            continue;

        // The reference is taken only after `findOrLoad`, whose `push_back` can move the whole
        // cache, and it must not outlive this turn of the loop.
        const auto& cached = cache[static_cast<std::size_t> (cacheIndex)];
        const auto available = cached.lengthSamples;
        // The decoded length is at least 1, since `findOrLoad` refuses empty buffers, so the clamp
        // bounds are in order. With 1000 samples available, a clip starting at 900 with length 300
        // is cut to 100.
        const auto start = std::clamp<std::int64_t> (clip.sourceStartSample, 0, available - 1);
        const auto length = std::min<std::int64_t> (clip.sourceLengthSamples, available - start);

        if (length <= 0)
            continue;

        auto& entry = staging->entries[static_cast<std::size_t> (count)];
        entry.audioClipId = clip.audioClipId;
        entry.audioLaneId = clip.audioLaneId;
        entry.outputRouteId = lane->outputRouteId;
        entry.timelineStartTick = clip.timelineStartTick;
        entry.timelineLengthTicks = clip.timelineLengthTicks;
        entry.sourceStartSample = start;
        entry.sourceLengthSamples = length;
        entry.fadeInTicks = clip.fadeInTicks;
        entry.fadeOutTicks = clip.fadeOutTicks;
        entry.gain = gainFromDecibels (clip.gainDb);
        entry.pan = std::clamp (static_cast<float> (clip.panPercent) / 100.0f, -1.0f, 1.0f);
        entry.reverse = clip.reverse;
        entry.filePath = cached.filePath;
        entry.buffer = cached.buffer;
        entry.fileSampleRate = cached.sampleRate;

        used.resize (cache.size(), false);
        used[static_cast<std::size_t> (cacheIndex)] = true;
        ++count;
    }

    staging->clipCount = count;

    // The slot being replaced is passed on as the one to keep, so it holds its buffers until a
    // later clearing or overwrite. If nothing was published before, the index is negative and
    // protects no slot.
    const auto previous = publishStaging();
    used.resize (cache.size(), false);
    pruneCache (used);
    clearSpareSlots (previous);
}

void TimelineAudioPublisher::publishLoopState (const TimelineLoopValues& loop)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* published = getPublishedState();

    if (published == nullptr)
        return;

    *staging = *published;
    // The entries come from the published copy, so earlier fade and gain edits, or a soloed clip,
    // survive a loop change.
    applyLoop (*staging, loop);
    publishEdit();
}

bool TimelineAudioPublisher::setClipFades (std::uint64_t audioClipId, std::int64_t fadeInTicks,
                                           std::int64_t fadeOutTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (audioClipId == 0 || fadeInTicks < 0 || fadeOutTicks < 0)
        return false;

    // With a length of 960 ticks and a fade-in of 600, a fade-out of 360 is taken and 361 is
    // refused. The check comes before either field is written, so a refused entry keeps both old
    // fades.
    return editPublishedEntries (audioClipId,
                                 [fadeInTicks, fadeOutTicks] (TimelineAudioClipEntry& entry)
                                 {
                                     // Written as a difference so that huge fades cannot overflow the sum.
                                     if (fadeInTicks > entry.timelineLengthTicks ||
                                         fadeOutTicks > entry.timelineLengthTicks - fadeInTicks)
                                         return false;

                                     entry.fadeInTicks = fadeInTicks;
                                     entry.fadeOutTicks = fadeOutTicks;
                                     return true;
                                 });
}

bool TimelineAudioPublisher::setClipGain (std::uint64_t audioClipId, float gainDb)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // NaN makes both range comparisons false, so finiteness has to be tested separately.
    if (audioClipId == 0 || ! std::isfinite (gainDb) || gainDb < silentGainDb || gainDb > loudestGainDb)
        return false;

    return editPublishedEntries (audioClipId,
                                 [gain = gainFromDecibels (gainDb)] (TimelineAudioClipEntry& entry)
                                 {
                                     entry.gain = gain;
                                     return true;
                                 });
}

bool TimelineAudioPublisher::editPublishedEntries (std::uint64_t audioClipId,
                                                   const std::function<bool (TimelineAudioClipEntry&)>& edit)
{
    const auto* published = getPublishedState();

    if (published == nullptr)
        return false;

    *staging = *published;
    auto matched = false;

    // `edit` stands first in the expression so that it runs for every entry with this id; with
    // `matched` first, the short circuit would skip the entries after the first success.
    for (int index = 0; index < usedEntries (*staging); ++index)
        if (auto& entry = staging->entries[static_cast<std::size_t> (index)]; entry.audioClipId == audioClipId)
            matched = edit (entry) || matched;

    // Nothing will be published, so the copy is emptied to drop the buffer references it took.
    if (! matched)
    {
        resetState (*staging);
        return false;
    }

    publishEdit();
    return true;
}

bool TimelineAudioPublisher::soloClip (std::uint64_t audioClipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* published = getPublishedState();

    if (published == nullptr || audioClipId == 0)
        return false;

    const auto count = usedEntries (*published);
    const auto* first = published->entries.data();
    const auto* last = first + count;
    const auto* found = std::find_if (
        first, last, [audioClipId] (const TimelineAudioClipEntry& entry) { return entry.audioClipId == audioClipId; });

    if (found == last)
        return false;

    // `found` points into the published slot, not into staging, so it stays valid through this
    // reset.
    resetState (*staging);
    staging->entries[0] = *found;
    staging->clipCount = 1;
    staging->loopStartTick = 0;
    // With the loop off this field carries the song's end, as in `applyLoop`: a clip at tick 480
    // lasting 960 ticks gives 1440.
    staging->loopLengthTicks = found->timelineStartTick + found->timelineLengthTicks;
    staging->loopEnabled = false;
    publishEdit();
    return true;
}

void TimelineAudioPublisher::discardPending() noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The slots keep their contents and buffer references until a later call clears them.
    exchange->withdraw();
}

void TimelineAudioPublisher::clearSpareSlots (int keepIndex)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    resetState (*staging);

    // The rendering thread can only claim what is published, and only this thread
    // publishes: a slot neither published nor claimed now stays unclaimed while it
    // is reset.
    const auto published = exchange->getPublishedIndex();
    const auto claimed = exchange->getClaimedIndex();

    for (int index = 0; index < ThreeSlotExchange<TimelineAudioState>::slotCount; ++index)
        if (index != published && index != claimed && index != keepIndex)
            resetState (exchange->slot (index));
}

void TimelineAudioPublisher::withdrawAndClear()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The index is read before the withdrawal, because afterwards nothing is published. The
    // withdrawn slot and a claimed one keep their own buffer references even though the cache is
    // emptied.
    const auto previous = exchange->getPublishedIndex();
    exchange->withdraw();
    clearSpareSlots (previous);
    cache.clear();
}

//==============================================================================
const TimelineAudioState* TimelineAudioPublisher::getPublishedState() const noexcept
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto index = exchange->getPublishedIndex();
    return index < 0 ? nullptr : &exchange->slot (index);
}

// A failed load is not remembered, so an unreadable file is tried again for each clip and each
// publication that refers to it.
int TimelineAudioPublisher::findOrLoad (const CacheKey& key, double assetSampleRate)
{
    for (std::size_t index = 0; index < cache.size(); ++index)
    {
        const auto& entry = cache[index];

        if (entry.fileSize == key.fileSize && entry.modificationTimeMs == key.modificationTimeMs &&
            entry.assetLengthSamples == key.assetLengthSamples && entry.filePath == key.filePath)
            return static_cast<int> (index);
    }

    double fileSampleRate = 0.0;
    ++fileLoadCount;
    auto buffer = loadAudioFileIntoBuffer (juce::File (key.filePath), fileSampleRate);

    if (buffer == nullptr || buffer->getNumSamples() < 1)
        return -1;

    AudioFileCacheEntry entry;
    entry.filePath = key.filePath;
    entry.fileSize = key.fileSize;
    entry.modificationTimeMs = key.modificationTimeMs;
    entry.assetLengthSamples = key.assetLengthSamples;
    // A rate from the file that is not positive and finite is replaced by the asset's rate, which
    // `publish` has already checked to be above 0.
    entry.sampleRate = fileSampleRate > 0.0 && std::isfinite (fileSampleRate) ? fileSampleRate : assetSampleRate;
    entry.lengthSamples = buffer->getNumSamples();
    entry.numChannels = buffer->getNumChannels();
    entry.buffer = std::move (buffer);
    cache.push_back (std::move (entry));
    return static_cast<int> (cache.size()) - 1;
}

void TimelineAudioPublisher::applyLoop (TimelineAudioState& state, const TimelineLoopValues& loop) const noexcept
{
    state.loopStartTick = loop.loopStartTick;
    // An active loop of 2 ticks is lengthened to 6. An inactive one stores the song's end here and
    // leaves `loopEnabled` false, so the flag decides how the length is to be read.
    state.loopLengthTicks =
        loop.loopActive ? std::max (loop.loopLengthTicks, minimumLoopLengthTicks) : loop.songEndTickExclusive;
    state.loopEnabled = loop.loopActive && state.loopLengthTicks > 0;
}

int TimelineAudioPublisher::publishStaging() noexcept
{
    const auto index = exchange->beginWrite();
    exchange->slot (index) = *staging;
    const auto previous = exchange->getPublishedIndex();
    exchange->publish (index);
    return previous;
}

void TimelineAudioPublisher::publishEdit()
{
    clearSpareSlots (publishStaging());
}

// `used` needs one flag per cache entry. Survivors slide forward in order: with flags true, false,
// true, entry 2 moves to place 1 and the tail from place 2 is erased.
void TimelineAudioPublisher::pruneCache (const std::vector<bool>& used)
{
    std::size_t kept = 0;

    for (std::size_t index = 0; index < cache.size(); ++index)
    {
        if (! used[index])
            continue;

        if (kept != index)
            cache[kept] = std::move (cache[index]);

        ++kept;
    }

    cache.erase (cache.begin() + static_cast<std::ptrdiff_t> (kept), cache.end());
}

} // namespace qo::audio
