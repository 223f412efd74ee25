/*
 * Resolves clips to files and waveform keys, and makes the preview models those keys need a few at
 * a time. A clip passes through `resolve`, `refreshIfFileChanged` and `findModel`; when no model
 * exists, `queueRequest` notes it and a later `serveQueuedRequests` creates it and starts its
 * load. Resolutions are cached by asset id and revision, models by waveform key, so assets with
 * equal keys share one model. `queue` and `queuedKeys` must change together: a key left behind in
 * the set would block further requests for it.
 */
#include "desktop/timeline/waveforms/TimelineWaveformModels.h"

#include "audio/waveform/WaveformPeakLog.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "desktop/timeline/index/TimelineArrangementIndex.h"
#include "desktop/timeline/waveforms/TimelineWaveformSourceKey.h"
#include "project/ProjectAssetRoots.h"

#include <algorithm>
#include <iterator>

namespace qo::desktop
{

TimelineWaveformModels::TimelineWaveformModels (std::function<void()> onModelChangedToUse)
    : onModelChanged (std::move (onModelChangedToUse))
{
}

// Defined here because the header only forward-declares `WaveformPreviewModel`, and destroying the
// slots' unique_ptrs needs the complete type.
TimelineWaveformModels::~TimelineWaveformModels() = default;

const ResolvedTimelineAudioAssetEntry* TimelineWaveformModels::resolve (const sequencer::AudioClip& clip,
                                                                        const TimelineArrangementIndex& index,
                                                                        std::uint64_t revision,
                                                                        const project::ProjectAssetRoots& roots)
{
    if (clip.audioAssetId == 0)
        return nullptr;

    // An asset without a key stays cached too (and unusable) for this revision: it is resolved
    // and logged once, not on every paint.
    if (const auto cached = resolved.find (clip.audioAssetId);
        cached != resolved.end() && cached->second.revision == revision)
        return cached->second.waveformKey.empty() ? nullptr : &cached->second;

    const auto* asset = index.findAudioAsset (clip.audioAssetId);

    // An entry from an earlier revision may still be cached, so it is dropped along with the
    // missing asset.
    if (asset == nullptr)
    {
        resolved.erase (clip.audioAssetId);
        return nullptr;
    }

    ResolvedTimelineAudioAssetEntry entry;
    entry.revision = revision;
    entry.audioAssetId = asset->audioAssetId;
    entry.sourceLengthSamples = asset->sourceLengthSamples;
    entry.sourceSampleRate = asset->sourceSampleRate;
    entry.numChannels = asset->numChannels;
    entry.asset = asset->asset;
    entry.file = roots.resolveAssetFile (asset->asset);
    entry.waveformKey = makeWaveformSourceKey (entry.asset, entry.file);

    audio::writeWaveformLogLine (
        "timeline resolved audioAssetId=" + juce::String (static_cast<juce::uint64> (clip.audioAssetId)) +
        " assetId=\"" + juce::String (entry.asset.assetId) + "\" path=\"" + entry.file.getFullPathName() +
        "\" exists=" + audio::waveformLogFlag (entry.file.existsAsFile()) + " metadataSamples=" +
        juce::String (entry.sourceLengthSamples) + " clipStartSamples=" + juce::String (clip.sourceStartSample) +
        " clipLengthSamples=" + juce::String (clip.sourceLengthSamples) +
        " waveformKeyEmpty=" + audio::waveformLogFlag (entry.waveformKey.empty()) +
        " revision=" + juce::String (static_cast<juce::uint64> (revision)));

    // An older entry is overwritten in place. The returned pointer survives later insertions into
    // the map, but not `clearResolved`, `reset` or the erase above, and its contents change when
    // the asset is resolved for another revision.
    auto& stored = resolved[clip.audioAssetId];
    stored = std::move (entry);
    return stored.waveformKey.empty() ? nullptr : &stored;
}

void TimelineWaveformModels::clearResolved()
{
    resolved.clear();
}

audio::WaveformPreviewModel* TimelineWaveformModels::findModel (const ResolvedTimelineAudioAssetEntry& entry) const
{
    if (entry.waveformKey.empty())
        return nullptr;

    const auto slot = slots.find (entry.waveformKey);
    return slot != slots.end() ? slot->second.model.get() : nullptr;
}

void TimelineWaveformModels::refreshIfFileChanged (const ResolvedTimelineAudioAssetEntry& entry)
{
    const auto slot = slots.find (entry.waveformKey);

    if (entry.waveformKey.empty() || slot == slots.end())
        return;

    // A default `juce::File` means that no file was recorded yet and does not count as a change.
    // On a real change the slot stays and only its model goes, so `findModel` returns null and the
    // clip can be queued again with the new file.
    if (slot->second.file != juce::File() && slot->second.file != entry.file)
    {
        slot->second.model.reset();
        queue.erase (std::remove_if (queue.begin(), queue.end(),
                                     [&entry] (const auto& request)
                                     { return request.first.waveformKey == entry.waveformKey; }),
                     queue.end());
        queuedKeys.erase (entry.waveformKey);
    }

    slot->second.file = entry.file;
}

void TimelineWaveformModels::queueRequest (const ResolvedTimelineAudioAssetEntry& entry, int detailLevel)
{
    if (entry.waveformKey.empty() || findModel (entry) != nullptr)
        return;

    if (queuedKeys.count (entry.waveformKey) == 0)
    {
        queuedKeys.insert (entry.waveformKey);
        queue.emplace_back (entry, detailLevel);
        return;
    }

    // Any other level leaves the waiting request as it is: one queued at 2 stays at 2 when 1 is
    // asked for, and drops to 0 when 0 is.
    if (detailLevel != 0)
        return;

    for (auto& request : queue)
        if (request.first.waveformKey == entry.waveformKey)
            request.second = 0;
}

bool TimelineWaveformModels::serveQueuedRequests()
{
    auto madeOne = false;
    // Takes the oldest requests first: of five queued, two are served and three keep their order.
    const auto served = std::min<std::size_t> (queue.size(), requestsPerTick);
    std::vector<std::pair<ResolvedTimelineAudioAssetEntry, int>> requests (
        std::make_move_iterator (queue.begin()),
        std::make_move_iterator (queue.begin() + static_cast<std::ptrdiff_t> (served)));
    queue.erase (queue.begin(), queue.begin() + static_cast<std::ptrdiff_t> (served));

    // The requests have left both the queue and the key set before any model is made, so a change
    // callback that queues again cannot disturb the list being walked.
    for (const auto& request : requests)
        queuedKeys.erase (request.first.waveformKey);

    // `ensureModel` stands left of the `||`, so success with the first request does not skip the
    // second.
    for (const auto& request : requests)
        madeOne = ensureModel (request.first) != nullptr || madeOne;

    return madeOne;
}

std::optional<int> TimelineWaveformModels::queuedRequestLevel (const std::string& waveformKey) const
{
    for (const auto& request : queue)
        if (request.first.waveformKey == waveformKey)
            return request.second;

    return std::nullopt;
}

std::size_t TimelineWaveformModels::modelCount() const noexcept
{
    // Slots that lost their model to a file change remain in the map and are not counted.
    return static_cast<std::size_t> (
        std::count_if (slots.begin(), slots.end(), [] (const auto& slot) { return slot.second.model != nullptr; }));
}

void TimelineWaveformModels::reset()
{
    queue.clear();
    queuedKeys.clear();
    slots.clear();
    resolved.clear();
}

audio::WaveformPreviewModel* TimelineWaveformModels::ensureModel (const ResolvedTimelineAudioAssetEntry& entry)
{
    if (entry.waveformKey.empty())
        return nullptr;

    auto& slot = slots[entry.waveformKey];

    // The same file rule as in `refreshIfFileChanged`, so the model returned belongs to the
    // entry's own file even if that check did not run first.
    if (slot.file != juce::File() && slot.file != entry.file)
        slot.model.reset();

    slot.file = entry.file;

    if (slot.model != nullptr)
        return slot.model.get();

    // The model is in its slot before the callback is set and loading begins, so `findModel`
    // already finds it when `onModelChanged` runs.
    slot.model = std::make_unique<audio::WaveformPreviewModel> (peakResolution);
    // The callback captures this object, which owns the model through its slot. `slots` is
    // declared after `onModelChanged`, so the models are destroyed while the function still
    // exists.
    slot.model->setOnStateChanged (
        [this]
        {
            if (onModelChanged != nullptr)
                onModelChanged();
        });

    if (entry.file.existsAsFile())
    {
        audio::WaveformPreviewModel::LoadOptions options;
        options.sourceKey = entry.waveformKey;
        options.contentHash = entry.asset.contentHash;
        slot.model->loadFromFileAsync (entry.file, options);
    }
    else
    {
        // A missing file still leaves a model in the slot. `queueRequest` then sees one and stops
        // asking, instead of queuing the same key on every paint.
        slot.model->markAssetMissing();
    }

    return slot.model.get();
}

} // namespace qo::desktop
