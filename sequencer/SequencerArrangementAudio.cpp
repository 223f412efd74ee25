/*
 * Keeps three lists, of assets, lanes and clips, tied together by ids: a clip names its lane and
 * its asset, and the lane holds the ids of its clips. An asset and a lane must exist before a clip
 * can be added on them. Larger clip edits are made on a copy, which gets its fades fitted and is
 * then checked against lane, asset and value ranges before it replaces the stored clip. A
 * successful change raises the revision, while a refused one leaves the lists and the revision as
 * they were and reports false or 0. Steps that add, drop or rehome a clip update the clip list and
 * the lane's id list together.
 */
#include "sequencer/CheckedTicks.h"
#include "sequencer/FindById.h"
#include "sequencer/SequencerArrangement.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The audio assets, lanes and clips of the arrangement. Message thread only,
// like the rest of the class.
namespace qo::sequencer
{

namespace
{
    // Both ends are allowed. setAudioClipGainDb and validateAudioClip share these limits, so a
    // gain accepted by the setter cannot make a later edit of the same clip fail.
    constexpr float minAudioClipGainDb = -96.0f;
    constexpr float maxAudioClipGainDb = 24.0f;
    constexpr int maxAudioAssetChannels = 8;

    /** start + length fits in 64 bits; ticks and frames past that would wrap. */
    bool endFits (std::int64_t start, std::int64_t length) noexcept
    {
        // Only the success of the addition matters, and the sum is dropped. With start at
        // 9223372036854775807 a length of 0 fits and a length of 1 does not.
        std::int64_t end = 0;
        return checkedAdd (start, length, end);
    }

    /** A double rounded half away from zero, or false when it lies outside 64 bits. */
    bool roundToInt64 (double value, std::int64_t& result) noexcept
    {
        // Rounding comes before the range test so that the value tested is the value cast; casting
        // a double outside the 64-bit range is undefined. 2.5 gives 3 and -2.5 gives -3.
        const double rounded = std::round (value);

        // 2^63 itself is not representable, so the upper test is exclusive.
        if (! std::isfinite (rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
            return false;

        result = static_cast<std::int64_t> (rounded);
        return true;
    }
} // namespace

//==============================================================================
bool SequencerArrangement::addAudioAsset (const ArrangementAudioAsset& asset)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The caller chooses the asset id, unlike lane and clip ids, so 0 and ids already in the list
    // are refused here. The finite test is needed beside the <= 0 test because a NaN rate compares
    // false with everything and would pass.
    if (asset.audioAssetId == 0 || asset.sourceLengthSamples <= 0 || ! std::isfinite (asset.sourceSampleRate) ||
        asset.sourceSampleRate <= 0.0 || asset.numChannels < 1 || asset.numChannels > maxAudioAssetChannels ||
        audioAssetById (asset.audioAssetId) != nullptr)
        return false;

    AudioAssets.push_back (asset);
    incrementRevision();
    return true;
}

bool SequencerArrangement::getAudioAsset (std::uint64_t audioAssetId, ArrangementAudioAsset& asset) const
{
    const auto* found = findById (AudioAssets, audioAssetId, &ArrangementAudioAsset::audioAssetId);

    // On an unknown id the caller's asset is left untouched, so its content means something only
    // when the result is true.
    if (found == nullptr)
        return false;

    asset = *found;
    return true;
}

int SequencerArrangement::audioAssetCount() const noexcept
{
    return static_cast<int> (AudioAssets.size());
}

const ArrangementAudioAsset* SequencerArrangement::audioAssetAt (int index) const noexcept
{
    if (index < 0 || index >= audioAssetCount())
        return nullptr;

    // Points into the list itself, so the pointer should not be kept across a call that adds or
    // removes assets.
    return &AudioAssets[static_cast<std::size_t> (index)];
}

bool SequencerArrangement::removeAudioAssetIfUnused (std::uint64_t audioAssetId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (audioAssetId == 0)
        return false;

    // Clips refer to assets by id alone, so an asset that a clip still names has to stay:
    // validateAudioClip would refuse later edits of a clip whose asset is gone.
    const auto playsAsset = [audioAssetId] (const AudioClip& clip) { return clip.audioAssetId == audioAssetId; };

    if (std::any_of (AudioClips.begin(), AudioClips.end(), playsAsset))
        return false;

    const auto removed = std::erase_if (AudioAssets, [audioAssetId] (const ArrangementAudioAsset& asset)
                                        { return asset.audioAssetId == audioAssetId; });

    if (removed == 0)
        return false;

    incrementRevision();
    return true;
}

//==============================================================================
std::uint64_t SequencerArrangement::addAudioLane (std::uint64_t outputRouteId, bool autoRemoveWhenEmpty)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    AudioLane lane;
    // Ids are handed out by counting up. A lane created with autoRemoveWhenEmpty starts out empty,
    // so it should get its clip before the next removeAudioClip or moveAudioClipToLane, whose
    // sweep drops such lanes while they hold nothing.
    lane.audioLaneId = nextAudioLaneId++;
    lane.outputRouteId = outputRouteId;
    lane.autoRemoveWhenEmpty = autoRemoveWhenEmpty;

    // The new id is the largest, so the lane list stays in order without a sort.
    AudioLanes.push_back (lane);
    incrementRevision();
    return lane.audioLaneId;
}

bool SequencerArrangement::removeAudioLane (std::uint64_t audioLaneId, bool force)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* lane = audioLaneById (audioLaneId);

    // A lane that still holds clips goes only with force, and its clips go with it.
    if (lane == nullptr || (! lane->audioClipIds.empty() && ! force))
        return false;

    // A copy is needed because eraseAudioClip takes each id out of the lane's own list, which
    // would upset a loop running over that list.
    const auto clipIds = lane->audioClipIds;

    for (const auto clipId : clipIds)
        eraseAudioClip (clipId);

    // The lane goes after its clips, since eraseAudioClip still looks it up by id. However many
    // clips went, the whole removal counts as one revision.
    std::erase_if (AudioLanes,
                   [audioLaneId] (const AudioLane& candidate) { return candidate.audioLaneId == audioLaneId; });
    sortItems();
    incrementRevision();
    return true;
}

const AudioLane* SequencerArrangement::findAudioLane (std::uint64_t audioLaneId) const noexcept
{
    return findById (AudioLanes, audioLaneId, &AudioLane::audioLaneId);
}

int SequencerArrangement::audioLaneCount() const noexcept
{
    return static_cast<int> (AudioLanes.size());
}

const AudioLane* SequencerArrangement::audioLaneAt (int index) const noexcept
{
    if (index < 0 || index >= audioLaneCount())
        return nullptr;

    return &AudioLanes[static_cast<std::size_t> (index)];
}

int SequencerArrangement::audioLaneClipCount (std::uint64_t audioLaneId) const noexcept
{
    const auto* lane = findAudioLane (audioLaneId);
    // An unknown lane and an empty lane both give 0; use findAudioLane to tell them apart.
    return lane != nullptr ? static_cast<int> (lane->audioClipIds.size()) : 0;
}

const AudioClip* SequencerArrangement::audioLaneClipAt (std::uint64_t audioLaneId, int index) const noexcept
{
    const auto* lane = findAudioLane (audioLaneId);

    if (lane == nullptr || index < 0 || index >= static_cast<int> (lane->audioClipIds.size()))
        return nullptr;

    // The index counts within the lane's id list, not within the arrangement's clip list that
    // audioClipAt uses. The id found there is then resolved to the clip.
    return findAudioClip (lane->audioClipIds[static_cast<std::size_t> (index)]);
}

//==============================================================================
std::uint64_t SequencerArrangement::addAudioClip (std::uint64_t audioLaneId, std::uint64_t audioAssetId, Tick startTick,
                                                  Tick lengthTicks, std::int64_t sourceStartSample,
                                                  std::int64_t sourceLengthSamples)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    AudioClip clip;
    // The id is taken before validation, so a refused clip uses one up. Ids may therefore have
    // gaps, and nothing should count clips by them.
    clip.audioClipId = nextAudioClipId++;
    clip.audioLaneId = audioLaneId;
    clip.audioAssetId = audioAssetId;
    clip.timelineStartTick = startTick;
    clip.timelineLengthTicks = lengthTicks;
    clip.sourceStartSample = sourceStartSample;
    clip.sourceLengthSamples = sourceLengthSamples;

    return validateAudioClip (clip) ? appendAudioClip (clip) : 0;
}

std::uint64_t SequencerArrangement::duplicateAudioClip (std::uint64_t audioClipId, std::uint64_t audioLaneId,
                                                        Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* source = findAudioClip (audioClipId);

    if (source == nullptr || findAudioLane (audioLaneId) == nullptr || startTick < 0)
        return 0;

    // Taken by value because source points into the clip list that appendAudioClip is about to
    // grow. Fades, gain, pan, flags and source range carry over; only the id, lane and start
    // differ.
    auto copy = *source;
    copy.audioClipId = nextAudioClipId++;
    copy.audioLaneId = audioLaneId;
    copy.timelineStartTick = startTick;

    return validateAudioClip (copy) ? appendAudioClip (copy) : 0;
}

const AudioClip* SequencerArrangement::findAudioClip (std::uint64_t audioClipId) const noexcept
{
    return findById (AudioClips, audioClipId, &AudioClip::audioClipId);
}

int SequencerArrangement::audioClipCount() const noexcept
{
    return static_cast<int> (AudioClips.size());
}

const AudioClip* SequencerArrangement::audioClipAt (int index) const noexcept
{
    if (index < 0 || index >= audioClipCount())
        return nullptr;

    return &AudioClips[static_cast<std::size_t> (index)];
}

bool SequencerArrangement::removeAudioClip (std::uint64_t audioClipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // eraseAudioClip silently ignores an unknown id, so the lookup is done here to give the caller
    // a false and to leave the revision alone.
    if (findAudioClip (audioClipId) == nullptr)
        return false;

    eraseAudioClip (audioClipId);
    // Must follow the erase, because only then has the lane lost the clip's id and can count as
    // empty. The clip's former lane may thus be gone when this returns, and a lane pointer held by
    // the caller may be stale.
    removeEmptyAutoRemoveAudioLanes();
    sortItems();
    incrementRevision();
    return true;
}

bool SequencerArrangement::moveAudioClip (std::uint64_t audioClipId, Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = audioClipById (audioClipId);

    // Only the start changes, so only the start and the new end need checking; length, fades and
    // source range stay as they were accepted. Moving to the current tick still succeeds and
    // raises the revision.
    if (clip == nullptr || startTick < 0 || ! endFits (startTick, clip->timelineLengthTicks))
        return false;

    clip->timelineStartTick = startTick;
    sortItems();
    incrementRevision();
    return true;
}

bool SequencerArrangement::moveAudioClipToLane (std::uint64_t audioClipId, std::uint64_t audioLaneId, Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = audioClipById (audioClipId);

    if (clip == nullptr || findAudioLane (audioLaneId) == nullptr || startTick < 0 ||
        ! endFits (startTick, clip->timelineLengthTicks))
        return false;

    // The old lane's id is read before it is overwritten. The id joins the target lane before the
    // sweep for empty lanes, so a move within one lane that holds only this clip does not delete
    // that lane under it.
    removeClipIdFromAudioLane (clip->audioLaneId, audioClipId);
    clip->audioLaneId = audioLaneId;
    clip->timelineStartTick = startTick;
    addClipIdToAudioLane (audioLaneId, audioClipId);
    removeEmptyAutoRemoveAudioLanes();
    sortItems();
    incrementRevision();
    return true;
}

bool SequencerArrangement::setAudioClipLength (std::uint64_t audioClipId, Tick lengthTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = audioClipById (audioClipId);

    // Setting the length the clip already has returns false and leaves the revision alone, so
    // false does not always mean bad input.
    if (clip == nullptr || lengthTicks <= 0 || lengthTicks == clip->timelineLengthTicks)
        return false;

    // The source range stays, so the same samples are now spread over a different number of ticks.
    // Fades that no longer fit are shortened by commitAudioClipEdit.
    auto changed = *clip;
    changed.timelineLengthTicks = lengthTicks;
    return commitAudioClipEdit (*clip, changed);
}

bool SequencerArrangement::setAudioClipBounds (std::uint64_t audioClipId, Tick startTick, Tick endTick,
                                               Tick referenceStartTick, Tick referenceEndTick,
                                               std::int64_t referenceStartSample, std::int64_t referenceEndSample)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = audioClipById (audioClipId);

    // The reference pairs say which samples belong to which ticks. Requiring start < end in both
    // makes the spans positive, which also keeps the division below from dividing by zero.
    if (clip == nullptr || startTick < 0 || startTick >= endTick || referenceStartTick >= referenceEndTick ||
        referenceStartSample >= referenceEndSample)
        return false;

    // Differences of far-apart values would wrap; such a mapping means nothing.
    std::int64_t startOffset = 0, endOffset = 0, tickSpan = 0, sampleSpan = 0;

    if (! checkedSubtract (startTick, referenceStartTick, startOffset) ||
        ! checkedSubtract (endTick, referenceStartTick, endOffset) ||
        ! checkedSubtract (referenceEndTick, referenceStartTick, tickSpan) ||
        ! checkedSubtract (referenceEndSample, referenceStartSample, sampleSpan))
        return false;

    // Always in this order (offset in double, divided by the tick span, times
    // the sample span): a reordered expression rounds some edges onto a
    // neighbouring frame, and the same drag must always give the same frames.
    const auto framesForTickOffset = [tickSpan, sampleSpan] (std::int64_t tickOffset, std::int64_t& frames)
    {
        // With reference ticks 0 to 960 and samples 1000 to 49000, new bounds of 240 and 720 give
        // 240 / 960 * 48000 = 12000 and 720 / 960 * 48000 = 36000. The clip then starts at sample
        // 13000 and is 24000 samples long.
        return roundToInt64 (static_cast<double> (tickOffset) / static_cast<double> (tickSpan) *
                                 static_cast<double> (sampleSpan),
                             frames);
    };

    std::int64_t g = 0, h = 0;

    if (! framesForTickOffset (startOffset, g) || ! framesForTickOffset (endOffset, h))
        return false;

    // g >= 0 and h <= sampleSpan keep e + g and e + h inside the reference range.
    if (g < 0 || h > sampleSpan || h <= g)
        return false;

    // The length is at least 1 here. Bounds so close together that both round to the same frame
    // were refused above, for example offsets 0 and 100 of 48000 ticks mapped onto 10 samples,
    // where both give 0.
    const std::int64_t newSourceStart = referenceStartSample + g;
    const std::int64_t newSourceLength = h - g;

    // A drag that ends up on the same ticks and frames returns false, so it does not raise the
    // revision.
    if (startTick == clip->timelineStartTick && endTick - startTick == clip->timelineLengthTicks &&
        newSourceStart == clip->sourceStartSample && newSourceLength == clip->sourceLengthSamples)
        return false;

    auto changed = *clip;
    changed.timelineStartTick = startTick;
    changed.timelineLengthTicks = endTick - startTick;
    changed.sourceStartSample = newSourceStart;
    changed.sourceLengthSamples = newSourceLength;
    return commitAudioClipEdit (*clip, changed);
}

bool SequencerArrangement::replaceAudioClipSource (std::uint64_t audioClipId, std::uint64_t audioAssetId,
                                                   Tick startTick, Tick lengthTicks, std::int64_t sourceStartSample,
                                                   std::int64_t sourceLengthSamples)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = audioClipById (audioClipId);

    if (clip == nullptr || startTick < 0 || lengthTicks < 1)
        return false;

    // The clip keeps its id, lane, gain, pan, flags and fades. Whether the new asset exists and
    // holds the requested samples is decided by validateAudioClip inside commitAudioClipEdit,
    // before the stored clip is touched.
    auto changed = *clip;
    changed.audioAssetId = audioAssetId;
    changed.timelineStartTick = startTick;
    changed.timelineLengthTicks = lengthTicks;
    changed.sourceStartSample = sourceStartSample;
    changed.sourceLengthSamples = sourceLengthSamples;
    return commitAudioClipEdit (*clip, changed);
}

bool SequencerArrangement::setAudioClipFades (std::uint64_t audioClipId, Tick fadeInTicks, Tick fadeOutTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = audioClipById (audioClipId);

    // Both fades are >= 0 once the first tests pass, so the subtraction cannot wrap.
    if (clip == nullptr || fadeInTicks < 0 || fadeOutTicks < 0 || fadeInTicks > clip->timelineLengthTicks ||
        fadeOutTicks > clip->timelineLengthTicks - fadeInTicks)
        return false;

    // Fades that overlap are refused here instead of being shortened as in
    // normalizeAudioClipFades. On a clip of 960 ticks, 480 and 480 are accepted and 480 and 481
    // are not.
    clip->fadeInTicks = fadeInTicks;
    clip->fadeOutTicks = fadeOutTicks;
    incrementRevision();
    return true;
}

bool SequencerArrangement::setAudioClipGainDb (std::uint64_t audioClipId, float gainDb)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = audioClipById (audioClipId);

    // NaN compares false with both limits, so without the finite test it would be stored as a
    // gain.
    if (clip == nullptr || ! std::isfinite (gainDb) || gainDb < minAudioClipGainDb || gainDb > maxAudioClipGainDb)
        return false;

    clip->gainDb = gainDb;
    incrementRevision();
    return true;
}

// Shared body of the reverse, hold-tempo and mute setters, which pass the field to change as a
// member pointer and check the owner thread before calling. A value that is already set returns
// false and leaves the revision alone.
bool SequencerArrangement::setAudioClipFlag (std::uint64_t audioClipId, bool AudioClip::*flag, bool value)
{
    auto* clip = audioClipById (audioClipId);

    if (clip == nullptr || clip->*flag == value)
        return false;

    clip->*flag = value;
    incrementRevision();
    return true;
}

bool SequencerArrangement::setAudioClipReverse (std::uint64_t audioClipId, bool reverse)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return setAudioClipFlag (audioClipId, &AudioClip::reverse, reverse);
}

bool SequencerArrangement::setAudioClipHoldTempo (std::uint64_t audioClipId, bool holdTempo)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return setAudioClipFlag (audioClipId, &AudioClip::holdTempo, holdTempo);
}

bool SequencerArrangement::setAudioClipMuted (std::uint64_t audioClipId, bool muted)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return setAudioClipFlag (audioClipId, &AudioClip::muted, muted);
}

bool SequencerArrangement::splitAudioClip (std::uint64_t audioClipId, Tick splitTick, std::int64_t splitSample,
                                           std::uint64_t& newAudioClipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Cleared first, so a refused split leaves 0 and not an id from an earlier call.
    newAudioClipId = 0;
    auto* clip = audioClipById (audioClipId);

    if (clip == nullptr || ! endFits (clip->timelineStartTick, clip->timelineLengthTicks) ||
        ! endFits (clip->sourceStartSample, clip->sourceLengthSamples))
        return false;

    const Tick start = clip->timelineStartTick;
    const Tick end = start + clip->timelineLengthTicks;
    const std::int64_t sourceStart = clip->sourceStartSample;
    const std::int64_t sourceEnd = sourceStart + clip->sourceLengthSamples;

    // The split point must lie strictly inside the clip in ticks and in samples, so each part
    // keeps at least one of both.
    if (splitTick <= start || splitTick >= end || splitSample <= sourceStart || splitSample >= sourceEnd)
        return false;

    // Copied before the left part is trimmed, so the right part still has the original fade-out.
    // Splitting ticks 0 to 960 with samples 0 to 48000 at tick 240 and sample 12000 gives a right
    // part of 720 ticks and 36000 samples and a left part of 240 ticks and 12000 samples.
    auto right = *clip;
    right.audioClipId = nextAudioClipId++;
    right.timelineStartTick = splitTick;
    right.timelineLengthTicks = end - splitTick;
    right.sourceStartSample = splitSample;
    right.sourceLengthSamples = sourceEnd - splitSample;
    right.fadeInTicks = 0;
    normalizeAudioClipFades (right);

    clip->timelineLengthTicks = splitTick - start;
    clip->sourceLengthSamples = splitSample - sourceStart;
    // The cut edge gets no fade on either side. A fade-in longer than the left part is shortened
    // to fit: 300 ticks become 240 when the left part is 240 long.
    clip->fadeOutTicks = 0;
    normalizeAudioClipFades (*clip);

    // The append may move the list, so the clip pointer is not used after it.
    newAudioClipId = appendAudioClip (right);
    return true;
}

bool SequencerArrangement::removeAudioClipRegion (std::uint64_t audioClipId, Tick startTick, Tick endTick,
                                                  std::int64_t startSample, std::int64_t endSample,
                                                  std::uint64_t& newAudioClipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Only a cut in the middle makes a second clip. After a cut at an edge or a removal of the
    // whole clip this stays 0 although the call succeeds.
    newAudioClipId = 0;
    auto* clip = audioClipById (audioClipId);

    if (clip == nullptr || startTick >= endTick || startSample >= endSample ||
        ! endFits (clip->timelineStartTick, clip->timelineLengthTicks) ||
        ! endFits (clip->sourceStartSample, clip->sourceLengthSamples))
        return false;

    const Tick start = clip->timelineStartTick;
    const Tick end = start + clip->timelineLengthTicks;
    const std::int64_t sourceStart = clip->sourceStartSample;
    const std::int64_t sourceEnd = sourceStart + clip->sourceLengthSamples;

    // The region covers the clip in ticks and in samples, so the clip goes as a whole. Going
    // through removeAudioClip also drops its lane when that is left empty and set to remove
    // itself.
    if (startTick <= start && endTick >= end && startSample <= sourceStart && endSample >= sourceEnd)
        return removeAudioClip (audioClipId);

    // A reversed clip plays its source backwards: its first ticks play the source's last
    // samples, so a cut at its head takes the source's tail and the other way round.
    const bool reverse = clip->reverse;
    const bool headOfSource = reverse ? endSample >= sourceEnd : startSample <= sourceStart;
    const bool tailOfSource = reverse ? startSample <= sourceStart : endSample >= sourceEnd;

    if (startTick <= start && headOfSource)
    {
        // The inner edge of the cut must fall strictly inside the clip, or nothing would remain.
        // In samples that edge is endSample for a forward clip and startSample for a reversed one.
        if (endTick <= start || endTick >= end || (reverse ? startSample : endSample) <= sourceStart ||
            (reverse ? startSample : endSample) >= sourceEnd)
            return false;

        // Take ticks 0 to 960 playing samples 0 to 48000. Cutting ticks 0 to 240 forwards removes
        // samples 0 to 12000 and leaves 12000 to 48000. Reversed, the same ticks play samples
        // 36000 to 48000, so 0 to 36000 remain.
        clip->timelineStartTick = endTick;
        clip->timelineLengthTicks = end - endTick;
        clip->sourceStartSample = reverse ? sourceStart : endSample;
        clip->sourceLengthSamples = reverse ? startSample - sourceStart : sourceEnd - endSample;
        normalizeAudioClipFades (*clip);
        sortItems();
        incrementRevision();
        return true;
    }

    if (endTick >= end && tailOfSource)
    {
        if (startTick <= start || startTick >= end || (reverse ? endSample : startSample) <= sourceStart ||
            (reverse ? endSample : startSample) >= sourceEnd)
            return false;

        // The start tick stays, as only the end is cut. With the same clip reversed, cutting ticks
        // 720 to 960 removes samples 0 to 12000, so the source now starts at 12000 and is 36000
        // long.
        clip->timelineLengthTicks = startTick - start;
        clip->sourceStartSample = reverse ? endSample : sourceStart;
        clip->sourceLengthSamples = reverse ? sourceEnd - endSample : startSample - sourceStart;
        normalizeAudioClipFades (*clip);
        sortItems();
        incrementRevision();
        return true;
    }

    // Also catches regions that reach an edge in ticks but not the matching edge in samples, or
    // the reverse. Such a cut is neither at an edge nor in the middle, and is refused before
    // anything has changed.
    if (startTick <= start || endTick >= end || startSample <= sourceStart || endSample >= sourceEnd)
        return false;

    // The right part is a copy of the clip as it was, so it keeps the fade-out.
    auto right = *clip;
    right.audioClipId = nextAudioClipId++;

    // For a cut of ticks 240 to 720 and samples 12000 to 36000 out of the same clip, the left part
    // keeps ticks 0 to 240. It plays samples 0 to 12000 forwards, or 36000 to 48000 when reversed.
    clip->timelineLengthTicks = startTick - start;
    clip->sourceStartSample = reverse ? endSample : sourceStart;
    clip->sourceLengthSamples = reverse ? sourceEnd - endSample : startSample - sourceStart;
    clip->fadeOutTicks = 0;
    normalizeAudioClipFades (*clip);

    newAudioClipId = appendAudioClip (right);

    // Placing the right part counts as a change of its own, so a middle cut
    // moves the revision by two.
    auto* placed = audioClipById (right.audioClipId);
    // Looked up again by id because appending and sorting may have moved clips. The right part
    // still has the uncut clip's bounds at this point; every value it takes now comes from locals
    // read before the cut, not from the trimmed left part.
    placed->timelineStartTick = endTick;
    placed->timelineLengthTicks = end - endTick;
    placed->sourceStartSample = reverse ? sourceStart : endSample;
    placed->sourceLengthSamples = reverse ? startSample - sourceStart : sourceEnd - endSample;
    placed->fadeInTicks = 0;
    normalizeAudioClipFades (*placed);
    sortItems();
    incrementRevision();
    return true;
}

//==============================================================================
bool SequencerArrangement::validateAudioClip (const AudioClip& clip) const noexcept
{
    if (findAudioLane (clip.audioLaneId) == nullptr)
        return false;

    // The asset limits the source range. With 48000 samples and a start at 12000, at most 36000
    // may follow. A start at 48000 passes its own test but leaves room for 0 samples, which the
    // test for a positive length refuses.
    const auto* asset = findById (AudioAssets, clip.audioAssetId, &ArrangementAudioAsset::audioAssetId);

    if (asset == nullptr)
        return false;

    // Written as subtractions of non-negative values so that no sum can wrap;
    // a clip whose end does not fit in 64 bits is refused for the same reason.
    return clip.timelineStartTick >= 0 && clip.timelineLengthTicks > 0 &&
           endFits (clip.timelineStartTick, clip.timelineLengthTicks) && clip.sourceStartSample >= 0 &&
           clip.sourceLengthSamples > 0 && clip.sourceStartSample <= asset->sourceLengthSamples &&
           clip.sourceLengthSamples <= asset->sourceLengthSamples - clip.sourceStartSample &&
           std::isfinite (clip.gainDb) && clip.gainDb >= minAudioClipGainDb && clip.gainDb <= maxAudioClipGainDb &&
           clip.panPercent >= -100 && clip.panPercent <= 100 && clip.fadeInTicks >= 0 && clip.fadeOutTicks >= 0 &&
           clip.fadeInTicks <= clip.timelineLengthTicks &&
           clip.fadeOutTicks <= clip.timelineLengthTicks - clip.fadeInTicks;
}

// Does no checking, so callers must bring a valid clip with a fresh id. addAudioClip and
// duplicateAudioClip validate first, while split and middle cut pass parts of a clip already in
// the list. The id is returned so that callers can hand it straight on.
std::uint64_t SequencerArrangement::appendAudioClip (const AudioClip& clip)
{
    AudioClips.push_back (clip);
    addClipIdToAudioLane (clip.audioLaneId, clip.audioClipId);
    sortItems();
    incrementRevision();
    return clip.audioClipId;
}

bool SequencerArrangement::commitAudioClipEdit (AudioClip& clip, AudioClip changed)
{
    // Fades are fitted before validation; otherwise shortening a clip below the sum of its fades
    // would be refused instead of trimming them.
    normalizeAudioClipFades (changed);

    if (! validateAudioClip (changed))
        return false;

    // The stored clip is written only after validation, so a refused edit leaves no partial
    // change. The reference is not used after the sort, which may put another clip in its place.
    clip = changed;
    sortItems();
    incrementRevision();
    return true;
}

void SequencerArrangement::normalizeAudioClipFades (AudioClip& clip) noexcept
{
    // Keeps the upper limit from falling below 0, which std::clamp does not allow. A bad length is
    // not repaired here; validateAudioClip refuses it afterwards.
    const Tick length = std::max<Tick> (clip.timelineLengthTicks, 0);
    clip.fadeInTicks = std::clamp<Tick> (clip.fadeInTicks, 0, length);
    // Clamping each fade alone is not enough, as together they may still overlap. A length of 300
    // with fades of 200 and 250 ends as 50 and 250.
    clip.fadeOutTicks = std::clamp<Tick> (clip.fadeOutTicks, 0, length);

    // The fade-out keeps its length; only the fade-in gives way.
    if (clip.fadeInTicks > length - clip.fadeOutTicks)
        clip.fadeInTicks = length - clip.fadeOutTicks;
}

// Takes the clip out of its lane and the list but does not sort, sweep empty lanes or raise the
// revision. Callers do that once at the end, which lets removeAudioLane erase many clips as one
// change.
void SequencerArrangement::eraseAudioClip (std::uint64_t audioClipId)
{
    const auto* clip = findAudioClip (audioClipId);

    if (clip == nullptr)
        return;

    // Comes before the erase because it reads the lane id through clip, which no longer points at
    // this clip afterwards.
    removeClipIdFromAudioLane (clip->audioLaneId, audioClipId);
    std::erase_if (AudioClips,
                   [audioClipId] (const AudioClip& candidate) { return candidate.audioClipId == audioClipId; });
}

void SequencerArrangement::addClipIdToAudioLane (std::uint64_t audioLaneId, std::uint64_t audioClipId)
{
    auto* lane = audioLaneById (audioLaneId);

    if (lane == nullptr)
        return;

    // An id is listed at most once per lane, so audioLaneClipCount does not count a clip twice.
    if (std::find (lane->audioClipIds.begin(), lane->audioClipIds.end(), audioClipId) == lane->audioClipIds.end())
        lane->audioClipIds.push_back (audioClipId);
}

void SequencerArrangement::removeClipIdFromAudioLane (std::uint64_t audioLaneId, std::uint64_t audioClipId)
{
    if (auto* lane = audioLaneById (audioLaneId))
        std::erase (lane->audioClipIds, audioClipId);
}

// Call this only once a moved clip's id is in its new lane, or that lane may look empty and be
// dropped. It can move or delete lanes, so lane pointers from before the call must not be used
// after it.
void SequencerArrangement::removeEmptyAutoRemoveAudioLanes()
{
    std::erase_if (AudioLanes,
                   [] (const AudioLane& lane) { return lane.autoRemoveWhenEmpty && lane.audioClipIds.empty(); });
}

ArrangementAudioAsset* SequencerArrangement::audioAssetById (std::uint64_t audioAssetId) noexcept
{
    return findById (AudioAssets, audioAssetId, &ArrangementAudioAsset::audioAssetId);
}

AudioLane* SequencerArrangement::audioLaneById (std::uint64_t audioLaneId) noexcept
{
    return findById (AudioLanes, audioLaneId, &AudioLane::audioLaneId);
}

// Writing through this pointer changes the stored clip directly. The caller has to check the
// values, call sortItems after changing a position and raise the revision.
AudioClip* SequencerArrangement::audioClipById (std::uint64_t audioClipId) noexcept
{
    return findById (AudioClips, audioClipId, &AudioClip::audioClipId);
}

} // namespace qo::sequencer
