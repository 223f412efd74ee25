#pragma once

#include "audio/waveform/PeakPyramid.h"
#include "audio/waveform/WaveformPeak.h"
#include "domain/ThreadContract.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/*
    The min/max peaks of one audio file for a waveform view. A view owns one
    model, asks it to load a file, registers a state callback and reads the
    status, message and peaks whenever the callback fires or it repaints:

        WaveformPreviewModel model (2048);
        model.setOnStateChanged ([this] { repaint(); });
        model.loadFromFileAsync (file);
        ... model.getStatus() == WaveformPreviewModel::Status::Ready ... model.getPeaks() ...

    A load runs as a "Waveform preview" job on a process-wide pool of two
    threads: it reads a valid peak cache file (PeakCache.h) or decodes the file
    into a peak pyramid and queues a cache write. Only the newest load of a
    model is ever published; `reset`, `markAssetMissing`, a newer load or the
    model's destruction cancel the running job, which then publishes nothing.
    The first three also drop a cache write not yet done; a model destroyed
    after its decode ended leaves the write to go ahead.

    Threads: construction, destruction, loads, `reset`, `markAssetMissing` and
    `setOnStateChanged` on the message thread only; every publish, and so every
    state callback, happens there too (outside the lock). The getters may be
    called from any thread; they hand out shared read-only levels, which stay
    valid however the model changes afterwards.
*/
namespace qo::audio
{

class WaveformJobPool;

class WaveformPreviewModel
{
public:
    enum class Status : int
    {
        Empty = 0,
        Loading = 1,
        Ready = 2,
        Failed = 3,
        Missing = 4
    };

    struct LoadOptions
    {
        bool useCache = true;                  // read a cache file first, write one after a decode
        juce::String cacheDirectory;           // empty selects the default cache folder
        juce::int64 maxCacheBytes = 536870912; // budget of the cache folder; 0 turns pruning off
        std::string sourceKey;                 // identity of the source in the cache; empty means its full path
        std::string contentHash;               // when not empty, a cache file must carry the same text
    };

    /** 2048 for pad and browser views, 512000 for the song timeline. Message thread.
        Loads run on the pool that every model shares (two files at once).
    */
    explicit WaveformPreviewModel (int targetPeakCount);

    /** The same, loading on `pool`, which must outlive every job the model gives it
        (tests wait for their own pool to finish).
    */
    WaveformPreviewModel (int targetPeakCount, WaveformJobPool& pool);

    /** Cancels the running load and drops its result; does not wait for the job. The cache write
        of a decode that has ended is left to finish. Message thread. */
    ~WaveformPreviewModel();

    WaveformPreviewModel (const WaveformPreviewModel&) = delete;
    WaveformPreviewModel& operator= (const WaveformPreviewModel&) = delete;

    /** Loads with default options. Message thread. */
    void loadFromFileAsync (const juce::File& file);

    /**
        `Missing` ("file missing") at once when the path is not an existing
        file; otherwise `Loading` at once and `Ready` or `Failed` later.
        Message thread.
    */
    void loadFromFileAsync (const juce::File& file, LoadOptions options);

    /** Cancels the running load and publishes `Empty`. Message thread. */
    void reset();

    /** Cancels the running load and publishes `Missing` ("asset file missing"). Message thread. */
    void markAssetMissing();

    /** Replaces the state callback; it is called on the message thread after each publish. */
    void setOnStateChanged (std::function<void()> callback);

    Status getStatus() const;
    juce::String getStatusMessage() const;

    /** The base level; never null (an empty level when there are no peaks). */
    SharedWaveformPeakLevel getPeaks() const;

    /** A copy of the base level. */
    WaveformPeakLevel copyPeaks() const;

    /**
        The coarsest level whose frames per peak do not exceed framesPerPixel,
        so a view never draws fewer peaks than it has pixels; the base level
        when framesPerPixel is 0 or less or nothing is loaded.
    */
    SharedWaveformPeakLevel getPeaksForFramesPerPixel (double framesPerPixel) const;

    /** Number of published levels (0 without peaks). */
    int getLevelCount() const;

    /** Frame count of the source of the published peaks; 0 when there are none. */
    juce::int64 getTotalFrames() const;

    int getTargetPeakCount() const noexcept { return targetPeakCount; }

    /** `generatePeakPyramid`: the scan, then the FFmpeg fallback, on the calling thread. */
    static PeakPyramidGenerationResult createPeakPyramid (const juce::File& file, int targetPeakCount,
                                                          const PeakCancelTest& cancelTest)
    {
        return generatePeakPyramid (file, targetPeakCount, cancelTest);
    }

    /** "Empty", "Loading", "Ready", "Failed", "Missing"; "Unknown" for any other value. */
    static juce::String getStatusText (Status status);

private:
    class PreviewJob;

    void cancelCurrentLoad();
    void publish (Status newStatus, std::vector<SharedWaveformPeakLevel> newLevels, juce::int64 newTotalFrames,
                  const juce::String& newMessage);
    void publishState (Status newStatus, WaveformPeakLevel newPeaks, const juce::String& newMessage);

    domain::OwnerThread ownerThread;
    const int targetPeakCount;
    WaveformJobPool& jobPool;

    mutable std::mutex lock;
    Status status = Status::Empty;
    juce::String message;
    SharedWaveformPeakLevel peaks;
    std::vector<SharedWaveformPeakLevel> levels;
    juce::int64 totalFrames = 0;
    std::function<void()> onStateChanged;

    std::atomic<int> generation{0};
    std::shared_ptr<std::atomic<bool>> alive;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
};

} // namespace qo::audio
