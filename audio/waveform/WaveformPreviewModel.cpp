/*
 * Loads the peaks of one file on a pool thread and publishes them on the message thread. A load
 * cancels the one before, takes a new generation number and queues a job, which tries the cache,
 * decodes when that gives no peaks and posts its result back. Three guards decide whether work
 * still counts: the cancel flag stops a replaced load, the alive flag tells that the model is
 * gone, and the generation rejects results posted before a newer state was set. State changes go
 * through one publish step, which swaps the fields under the lock and then calls the view back.
 */
#include "audio/waveform/WaveformPreviewModel.h"

#include "audio/files/SharedAudioFormatManager.h"
#include "audio/waveform/PeakCache.h"
#include "audio/waveform/PeakCacheWriteJob.h"
#include "audio/waveform/WaveformJobPool.h"
#include "audio/waveform/WaveformPeakLog.h"

#include <juce_events/juce_events.h>

namespace qo::audio
{
//==============================================================================
class WaveformPreviewModel::PreviewJob final : public juce::ThreadPoolJob
{
public:
    PreviewJob (WaveformPreviewModel* ownerModel, juce::File fileToLoad, int loadGeneration, int peakCount,
                std::weak_ptr<std::atomic<bool>> ownerAlive, std::shared_ptr<std::atomic<bool>> loadCancelFlag,
                LoadOptions loadOptions)
        : juce::ThreadPoolJob ("Waveform preview")
        , model (ownerModel)
        , file (std::move (fileToLoad))
        , jobGeneration (loadGeneration)
        , targetPeakCount (peakCount)
        , alive (std::move (ownerAlive))
        , cancelFlag (std::move (loadCancelFlag))
        , options (std::move (loadOptions))
    {
    }

    // Preview pool thread. Never touches the model: only the posted result
    // does, on the message thread, after checking that the model still lives.
    JobStatus runJob() override
    {
        // The job may have waited behind others while its load was replaced or its model
        // destroyed, so this is checked before the disk is touched.
        if (model == nullptr || cancelFlag == nullptr || cancelFlag->load() || ownerGone())
            return jobHasFinished;

        // The pool asks its jobs to stop only when it shuts down at exit;
        // honouring that in every check lets the process end promptly. A model
        // that went stops the decode too, but not the cache write of one that
        // is done: the peaks are as good for the next view of the file.
        const auto flag = cancelFlag;
        const PeakCancelTest cancelTest = [this, flag] { return flag->load() || shouldExit() || ownerGone(); };

        PeakCacheLocation location;

        if (options.useCache)
        {
            location = resolvePeakCacheLocation (options.cacheDirectory, options.maxCacheBytes);
            // Frame count, sample rate and channels are passed as zero because they are unknown
            // before a decode; the key for the write below carries the real ones.
            const auto key =
                makePeakCacheKey (file, targetPeakCount, options.sourceKey, options.contentHash, 0, 0.0, 0);
            auto cached = readPeakCache (location, key, cancelTest);

            if (cached.status == PeakCacheReadStatus::hit && ! cached.peaks.empty())
            {
                // Only the finest level is handed to the cache write, so a hit rebuilds the
                // coarser ones from it.
                PeakPyramidGenerationResult result;
                result.levels = buildPeakPyramid (std::move (cached.peaks));
                result.totalFrames = cached.totalFrames;
                result.sampleRate = cached.sampleRate;
                result.numChannels = cached.numChannels;
                publishAsync (std::move (result));
                return jobHasFinished;
            }

            if (cached.status == PeakCacheReadStatus::cancelled || cancelTest())
                return jobHasFinished;
        }

        auto result = createPeakPyramid (file, targetPeakCount, cancelTest);

        // ownerGone is not asked here: a decode that ended before the model went still reaches the
        // cache write, and the posted result is then dropped by its own alive check.
        if (result.cancelled || shouldExit() || cancelFlag->load())
            return jobHasFinished;

        if (options.useCache && ! result.levels.empty() && ! result.levels.front().empty())
        {
            auto key = makePeakCacheKey (file, targetPeakCount, options.sourceKey, options.contentHash,
                                         result.totalFrames, result.sampleRate, result.numChannels);
            // This must come before publishAsync, which moves the levels out of the result. The
            // write job gets the load's cancel flag, so a newer load can still call it off.
            getPeakCacheWritePool().addJob (
                new PeakCacheWriteJob (std::move (key), result.levels.front(), location, cancelFlag), true);
        }

        publishAsync (std::move (result));
        return jobHasFinished;
    }

private:
    bool ownerGone() const
    {
        const auto isAlive = alive.lock();
        return isAlive == nullptr || ! isAlive->load();
    }

    void publishAsync (PeakPyramidGenerationResult result)
    {
        // Shared so the posted function stays cheap to copy with 512000 peaks inside.
        auto shared = std::make_shared<PeakPyramidGenerationResult> (std::move (result));

        juce::MessageManager::callAsync (
            [owner = model, gen = jobGeneration, shared, weakAlive = alive]
            {
                // The model is destroyed on this same thread, so once the flag reads true it
                // cannot go between this check and the publish.
                const auto isAlive = weakAlive.lock();

                if (isAlive == nullptr || ! isAlive->load())
                    return;

                // Example: load 1 has posted its result when load 2 raises the generation to 2.
                // The cancel flag is no longer read at this point, but 1 differs from 2 and the
                // result is dropped.
                if (owner->generation.load() != gen)
                    return;

                const bool hasLevels = ! shared->levels.empty();
                owner->publish (hasLevels ? Status::Ready : Status::Failed,
                                toSharedPeakLevels (std::move (shared->levels)), shared->totalFrames,
                                hasLevels ? juce::String() : shared->error);
            });
    }

    WaveformPreviewModel* const model;
    const juce::File file;
    const int jobGeneration;
    const int targetPeakCount;
    const std::weak_ptr<std::atomic<bool>> alive;
    const std::shared_ptr<std::atomic<bool>> cancelFlag;
    const LoadOptions options;
};

//==============================================================================
WaveformPreviewModel::WaveformPreviewModel (int peakCount)
    : WaveformPreviewModel (peakCount, getWaveformLoadPool())
{
}

WaveformPreviewModel::WaveformPreviewModel (int peakCount, WaveformJobPool& pool)
    : targetPeakCount (peakCount)
    , jobPool (pool)
    , peaks (std::make_shared<const WaveformPeakLevel>())
    , alive (std::make_shared<std::atomic<bool>> (true))
    , cancelFlag (std::make_shared<std::atomic<bool>> (false))
{
}

WaveformPreviewModel::~WaveformPreviewModel()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // The running decode sees the alive flag and stops; the cancel flag stays as it is, so a
    // cache write already queued for a finished decode goes ahead whenever the model goes.
    alive->store (false);
    ++generation;
}

void WaveformPreviewModel::cancelCurrentLoad()
{
    if (cancelFlag != nullptr)
        cancelFlag->store (true);
}

void WaveformPreviewModel::loadFromFileAsync (const juce::File& file)
{
    loadFromFileAsync (file, LoadOptions{});
}

void WaveformPreviewModel::loadFromFileAsync (const juce::File& file, LoadOptions options)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    cancelCurrentLoad();
    const int gen = ++generation;
    // A fresh flag, because clearing the old one would revive the load just cancelled, whose job
    // still holds it.
    cancelFlag = std::make_shared<std::atomic<bool>> (false);

    const bool exists = file.existsAsFile();
    writeWaveformLogLine ("loadFromFileAsync path=\"" + file.getFullPathName() +
                          "\" exists=" + waveformLogFlag (exists) + " generation=" + juce::String (gen));

    if (! exists)
    {
        writeWaveformLogLine ("file missing path=\"" + file.getFullPathName() + "\"");
        publishState (Status::Missing, {}, "file missing");
        return;
    }

    // This also clears the previous file's peaks, so a view has none to draw until the result
    // arrives.
    publishState (Status::Loading, {}, {});
    jobPool.addJob (new PreviewJob (this, file, gen, targetPeakCount, alive, cancelFlag, std::move (options)), true);
}

void WaveformPreviewModel::reset()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // The flag stops a job that is still working; the new generation drops a result already
    // posted.
    cancelCurrentLoad();
    ++generation;
    publishState (Status::Empty, {}, {});
}

void WaveformPreviewModel::markAssetMissing()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    cancelCurrentLoad();
    ++generation;
    publishState (Status::Missing, {}, "asset file missing");
}

void WaveformPreviewModel::setOnStateChanged (std::function<void()> callback)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    const std::lock_guard<std::mutex> guard (lock);
    onStateChanged = std::move (callback);
}

WaveformPreviewModel::Status WaveformPreviewModel::getStatus() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return status;
}

juce::String WaveformPreviewModel::getStatusMessage() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return message;
}

SharedWaveformPeakLevel WaveformPreviewModel::getPeaks() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return peaks;
}

WaveformPeakLevel WaveformPreviewModel::copyPeaks() const
{
    // Copies the peaks themselves under the lock, about 4 MB for 512000 peaks of two floats;
    // getPeaks copies just a pointer.
    const std::lock_guard<std::mutex> guard (lock);
    return *peaks;
}

SharedWaveformPeakLevel WaveformPreviewModel::getPeaksForFramesPerPixel (double framesPerPixel) const
{
    const std::lock_guard<std::mutex> guard (lock);

    // Without a frame count the frames per peak cannot be worked out, so the base level is the
    // answer.
    if (levels.empty() || totalFrames < 1 || framesPerPixel <= 0.0)
        return peaks;

    size_t chosen = 0;

    for (size_t i = 1; i < levels.size(); ++i)
    {
        if (levels[i] == nullptr || levels[i]->empty())
            break;

        // Levels run from fine to coarse, so the first one too coarse ends the search. With
        // 1024000 frames and levels of 2048, 1024 and 512 peaks, a peak covers 500, 1000 and 2000
        // frames: 1200 frames per pixel picks the 1024 peaks, and 300 keeps the base level
        // although its peaks are wider than a pixel.
        if (framesPerPixel < static_cast<double> (totalFrames) / static_cast<double> (levels[i]->size()))
            break;

        chosen = i;
    }

    return levels[chosen] != nullptr ? levels[chosen] : peaks;
}

int WaveformPreviewModel::getLevelCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (levels.size());
}

juce::int64 WaveformPreviewModel::getTotalFrames() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return totalFrames;
}

juce::String WaveformPreviewModel::getStatusText (Status value)
{
    switch (value)
    {
    case Status::Empty:
        return "Empty";
    case Status::Loading:
        return "Loading";
    case Status::Ready:
        return "Ready";
    case Status::Failed:
        return "Failed";
    case Status::Missing:
        return "Missing";
    }

    return "Unknown";
}

void WaveformPreviewModel::publishState (Status newStatus, WaveformPeakLevel newPeaks, const juce::String& newMessage)
{
    std::vector<SharedWaveformPeakLevel> newLevels;

    if (! newPeaks.empty())
        newLevels.push_back (std::make_shared<const WaveformPeakLevel> (std::move (newPeaks)));

    publish (newStatus, std::move (newLevels), 0, newMessage);
}

void WaveformPreviewModel::publish (Status newStatus, std::vector<SharedWaveformPeakLevel> newLevels,
                                    juce::int64 newTotalFrames, const juce::String& newMessage)
{
    const int basePeakCount = newLevels.empty() ? 0 : static_cast<int> (newLevels.front()->size());
    writeWaveformLogLine ("publish state=" + getStatusText (newStatus) + " peaks=" + juce::String (basePeakCount) +
                          " levels=" + juce::String (static_cast<int> (newLevels.size())) + " error=\"" + newMessage +
                          "\" generation=" + juce::String (generation.load()));

    // Shares the front level rather than copying it, and must be taken before newLevels is moved;
    // an empty level stands in so that the stored pointer is never null.
    auto newPeaks = newLevels.empty() ? std::make_shared<const WaveformPeakLevel>() : newLevels.front();
    std::function<void()> callback;

    {
        // One lock covers all the fields, so no getter sees half a publish; two getter calls from
        // another thread may still fall on either side of one.
        const std::lock_guard<std::mutex> guard (lock);
        status = newStatus;
        message = newMessage;
        peaks = std::move (newPeaks);
        levels = std::move (newLevels);
        totalFrames = newTotalFrames;
        callback = onStateChanged;
    }

    // Called from a copy with the lock released: a callback that reads the getters takes the same
    // non-recursive mutex and would deadlock under it.
    if (callback)
        callback();
}

} // namespace qo::audio
