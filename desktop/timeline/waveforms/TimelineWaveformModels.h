#pragma once

#include "domain/AudioAssetReference.h"
#include "sequencer/ArrangementAudioRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qo::audio
{
class WaveformPreviewModel;
}

namespace qo::project
{
struct ProjectAssetRoots;
}

namespace qo::desktop
{

class TimelineArrangementIndex;

/** An audio asset of the arrangement resolved to its file and waveform key, once per
    arrangement revision. */
struct ResolvedTimelineAudioAssetEntry
{
    std::uint64_t revision = 0;
    std::uint64_t audioAssetId = 0;
    std::int64_t sourceLengthSamples = 0;
    double sourceSampleRate = 0.0;
    std::int32_t numChannels = 0;
    domain::AudioAssetReference asset;
    juce::File file;
    std::string waveformKey;
};

/**
    The song timeline's waveform models: the audio clips' assets resolved to
    files, one `audio::WaveformPreviewModel` (512000 peaks) per waveform key,
    and the queue of models still to make. A clip drawn without a model only
    queues a request; the track area's timer serves two requests a tick and
    never while the song plays or the view moves, so opening a large song
    does not start every load inside one paint.

    Models load in the background and publish on the message thread, where
    `onModelChanged` then runs (the track area repaints). Message thread.
*/
class TimelineWaveformModels
{
public:
    static constexpr int peakResolution = 512000;
    static constexpr int requestsPerTick = 2;

    explicit TimelineWaveformModels (std::function<void()> onModelChanged);
    ~TimelineWaveformModels();

    /** The clip's asset as a file and key, cached for this revision (also when it has no key);
        none for asset 0, an asset the index does not hold or no key. Each new resolution writes
        one "waveform" log line. */
    const ResolvedTimelineAudioAssetEntry* resolve (const sequencer::AudioClip& clip,
                                                    const TimelineArrangementIndex& index, std::uint64_t revision,
                                                    const project::ProjectAssetRoots& roots);
    /** Forgets the resolutions (the arrangement or the project changed). */
    void clearResolved();

    /** The entry's model; creates nothing. */
    audio::WaveformPreviewModel* findModel (const ResolvedTimelineAudioAssetEntry& entry) const;
    /** Before a clip's content is drawn: a key whose file changed loses its model and queued
        requests, and remembers the new file. */
    void refreshIfFileChanged (const ResolvedTimelineAudioAssetEntry& entry);
    /** A clip was drawn without a model: one request per key, a level of 0 wins. */
    void queueRequest (const ResolvedTimelineAudioAssetEntry& entry, int detailLevel);
    /** Makes the models of the first two requests; true when one yielded a model. */
    bool serveQueuedRequests();

    std::size_t queuedRequestCount() const noexcept { return queue.size(); }
    /** The detail level the key's queued request carries; none when the key is not queued. */
    std::optional<int> queuedRequestLevel (const std::string& waveformKey) const;
    std::size_t modelCount() const noexcept;

    /** Every model, request and resolution gone (a new engine or project). */
    void reset();

private:
    struct Slot
    {
        std::unique_ptr<audio::WaveformPreviewModel> model;
        juce::File file;
    };

    audio::WaveformPreviewModel* ensureModel (const ResolvedTimelineAudioAssetEntry& entry);

    std::function<void()> onModelChanged;
    std::unordered_map<std::uint64_t, ResolvedTimelineAudioAssetEntry> resolved;
    std::map<std::string, Slot> slots;
    std::vector<std::pair<ResolvedTimelineAudioAssetEntry, int>> queue;
    /** The keys in the queue, so that a paint of many clips asks in constant time. */
    std::set<std::string> queuedKeys;
};

} // namespace qo::desktop
