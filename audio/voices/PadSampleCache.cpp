/*
 * Turns a pad's file and region into a shared decoded buffer plus the frames and fades to play
 * from it. A key built from the file's present state is looked up first; on a miss the region is
 * snapped, the file decoded unless that version is held, and an entry added. This runs in one go
 * through load, or is split so that prepare does the slow work without touching the cache and
 * adopt stores the result. Entries and decoded files share ownership of the buffers, and
 * releaseUnused compares reference counts to find those that only the cache still holds.
 */
#include "audio/voices/PadSampleCache.h"

#include "audio/files/AudioFileOpening.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <new>

namespace qo::audio
{
namespace
{
    constexpr double edgeFadeSeconds = 0.002;
    constexpr std::size_t reservedEntries = 128;

    /**
        A decoded file: the samples in one block of storage allocated without
        throwing (a file of up to 8 x 2^31 frames may not fit in memory, and a
        failed allocation must mean "no audio", not a crash), and the buffer
        that refers to them. Handed out through an aliasing shared pointer, so
        the buffer keeps its storage alive.
    */
    struct DecodedSampleStorage
    {
        std::unique_ptr<float[]> data;
        std::array<float*, PadSampleCache::maxChannels> channels{};
        juce::AudioBuffer<float> buffer;
    };

    std::shared_ptr<DecodedSampleStorage> allocateStorage (int numChannels, int numFrames)
    {
        const auto total = static_cast<std::size_t> (numChannels) * static_cast<std::size_t> (numFrames);
        auto storage = std::make_shared<DecodedSampleStorage>();
        // The floats are left uninitialised, so the caller has to fill them before the buffer is
        // handed out.
        storage->data.reset (new (std::nothrow) float[total]);

        if (storage->data == nullptr)
            return {};

        // Channels lie one after another: with 2 channels of 1000 frames, channel 1 starts at
        // float 1000.
        for (int channel = 0; channel < numChannels; ++channel)
            storage->channels[static_cast<std::size_t> (channel)] =
                storage->data.get() + static_cast<std::size_t> (channel) * static_cast<std::size_t> (numFrames);

        storage->buffer.setDataToReferTo (storage->channels.data(), numChannels, numFrames);
        return storage;
    }

    // The region bounds are compared exactly, so even a tiny change of either makes a separate
    // entry, though it still shares the decoded file.
    bool sameRegion (const PadSampleCacheKey& a, const PadSampleCacheKey& b) noexcept
    {
        return a.sampleFile.getFullPathName() == b.sampleFile.getFullPathName() && a.fileSize == b.fileSize &&
               a.modificationTime == b.modificationTime && a.lengthInSamples == b.lengthInSamples &&
               a.regionStart == b.regionStart && a.regionEnd == b.regionEnd;
    }

    /** The key's region as snapped, without its file. */
    PreparedPadSample snappedRegion (const PadSampleCacheKey& key, const SampleRegionSnapResult& snapped)
    {
        PreparedPadSample prepared;
        prepared.key = key;
        prepared.snappedStartSample = snapped.resolvedStartSample;
        prepared.snappedEndSample = snapped.resolvedEndSample;
        prepared.fadeStart = snapped.fadeStart;
        prepared.fadeEnd = snapped.fadeEnd;
        return prepared;
    }
} // namespace

std::int32_t edgeFadeFrames (bool needsFade, double sampleRate, std::int32_t regionLengthFrames) noexcept
{
    if (! needsFade || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || regionLengthFrames <= 2)
        return 0;

    // At 44100 Hz this is 88.2 rounded up to 89 frames, while a region of 100 frames is limited to
    // 50 so that its two fades cannot overlap. The comparison is made in double, before the cast,
    // so a huge rate cannot overflow the integer.
    const auto fade = std::ceil (sampleRate * edgeFadeSeconds);
    const auto limit = regionLengthFrames / 2;
    return fade >= static_cast<double> (limit) ? limit : static_cast<std::int32_t> (fade);
}

//==============================================================================
PadSampleCache::PadSampleCache()
{
    entries.reserve (reservedEntries);
    decodedFiles.reserve (reservedEntries);
}

PadSampleCache::~PadSampleCache() = default;

PadSampleCacheKey PadSampleCache::makeKey (const PadPlaybackSource& source)
{
    PadSampleCacheKey key;
    key.sampleFile = source.sampleFile;

    // Size and time stay 0 for a missing file, so its key no longer equals one taken while a
    // non-empty file was there.
    if (source.sampleFile.existsAsFile())
    {
        key.fileSize = std::max<std::int64_t> (source.sampleFile.getSize(), 0);
        key.modificationTime = source.sampleFile.getLastModificationTime().toMilliseconds();
    }

    key.lengthInSamples = source.metadata.lengthInSamples;
    key.regionStart = source.region.startNormalized;
    key.regionEnd = source.region.endNormalized;
    return key;
}

bool DecodedPadSampleFile::isVersionOf (const PadSampleCacheKey& key) const
{
    return path == key.sampleFile.getFullPathName() && fileSize == key.fileSize &&
           modificationTime == key.modificationTime;
}

std::optional<PadSampleCacheEntry> PadSampleCache::load (const PadPlaybackSource& source)
{
    if (! source.sampleFile.existsAsFile() || ! source.region.isValid())
        return std::nullopt;

    const auto key = makeKey (source);

    // The lookup comes before snapping and decoding, so a repeated load costs only the file
    // queries and a search.
    if (const auto* entry = findEntry (key))
        return *entry;

    const auto snapped = snap (key);

    if (! snapped.has_value())
        return std::nullopt;

    const auto* decoded = findDecoded (key);

    if (decoded == nullptr)
    {
        auto file = decode (key);
        // Counted before the result is checked, so failures count too. A failure is not
        // remembered, and the next load of the same source tries again.
        ++decodeCount;

        if (! file.has_value())
            return std::nullopt;

        decodedFiles.push_back (std::move (*file));
        // Taken after the push, which may move the vector's elements. It stays good through
        // addEntry, which grows only the entries.
        decoded = &decodedFiles.back();
    }

    return addEntry (snappedRegion (key, *snapped), *decoded);
}

// Being static, this reads and changes no cache state, which is what lets it run on another
// thread. The caller's list must not change during the call.
std::optional<PreparedPadSample> PadSampleCache::prepare (const PadPlaybackSource& source,
                                                          const std::vector<DecodedPadSampleFile>& alreadyDecoded)
{
    if (! source.sampleFile.existsAsFile() || ! source.region.isValid())
        return std::nullopt;

    const auto key = makeKey (source);
    const auto snapped = snap (key);

    if (! snapped.has_value())
        return std::nullopt;

    auto prepared = snappedRegion (key, *snapped);

    const auto known =
        std::find_if (alreadyDecoded.begin(), alreadyDecoded.end(),
                      [&] (const DecodedPadSampleFile& file) { return file.isVersionOf (prepared.key); });

    if (known != alreadyDecoded.end())
    {
        // Copies the shared pointer, not the samples, so the prepared region keeps that buffer
        // alive until it is adopted or dropped.
        prepared.file = *known;
        return prepared;
    }

    auto file = decode (prepared.key);

    if (! file.has_value())
        return std::nullopt;

    prepared.file = std::move (*file);
    return prepared;
}

bool PadSampleCache::holds (const PadPlaybackSource& source) const
{
    // Makes the same checks as load before the lookup, so a file that has since been deleted is
    // not reported as held even if its entry remains.
    return source.sampleFile.existsAsFile() && source.region.isValid() && findEntry (makeKey (source)) != nullptr;
}

std::optional<PadSampleCacheEntry> PadSampleCache::adopt (const PreparedPadSample& prepared)
{
    if (prepared.file.sample == nullptr || ! prepared.file.isVersionOf (prepared.key))
        return std::nullopt;

    // The file may have been replaced while it was decoded: its version now must be the one read.
    PadPlaybackSource now;
    // Path, length and region are copied from the prepared key, so a mismatch below comes from the
    // file's size or modification time.
    now.sampleFile = prepared.key.sampleFile;
    now.metadata.lengthInSamples = prepared.key.lengthInSamples;
    now.region.startNormalized = prepared.key.regionStart;
    now.region.endNormalized = prepared.key.regionEnd;

    if (! sameRegion (makeKey (now), prepared.key))
        return std::nullopt;

    // Two preparations of one region may both arrive here; the later one gets the first one's
    // entry and its own buffer is not stored.
    if (const auto* entry = findEntry (prepared.key))
        return *entry;

    const auto* decoded = findDecoded (prepared.key);

    if (decoded == nullptr)
    {
        // The static prepare cannot count its decode, so it is counted here, when its buffer joins
        // the cache.
        ++decodeCount;
        decodedFiles.push_back (prepared.file);
        decoded = &decodedFiles.back();
    }

    // Uses the buffer the cache holds, not the prepared one, so that all regions of a file version
    // share one buffer.
    return addEntry (prepared, *decoded);
}

const PadSampleCacheEntry* PadSampleCache::findEntry (const PadSampleCacheKey& key) const
{
    for (const auto& entry : entries)
        if (sameRegion (entry.key, key))
            return &entry;

    return nullptr;
}

const DecodedPadSampleFile* PadSampleCache::findDecoded (const PadSampleCacheKey& key) const
{
    for (const auto& file : decodedFiles)
        if (file.isVersionOf (key))
            return &file;

    return nullptr;
}

// Needs a buffer of at least one frame, which decode ensures by refusing empty files; with n at 0
// the clamp bounds would be reversed.
PadSampleCacheEntry PadSampleCache::addEntry (const PreparedPadSample& prepared, const DecodedPadSampleFile& decoded)
{
    const auto n = static_cast<std::int64_t> (decoded.sample->getNumSamples());
    // Snapped positions may lie past a buffer that was cut at the frame limit. The clamps leave at
    // least one frame: with n = 1000, a start of 1200 becomes 999 and the end 1000.
    const auto start = std::clamp<std::int64_t> (prepared.snappedStartSample, 0, n - 1);
    const auto end = std::clamp<std::int64_t> (prepared.snappedEndSample, start + 1, n);

    PadSampleCacheEntry entry;
    entry.key = prepared.key;
    entry.sample = decoded.sample;
    entry.sourceSampleRate = decoded.sampleRate;
    entry.regionStartFrame = static_cast<std::int32_t> (start);
    entry.regionLengthFrames = static_cast<std::int32_t> (end - start);
    entry.region.startNormalized = static_cast<double> (start) / static_cast<double> (n);
    entry.region.endNormalized = static_cast<double> (end) / static_cast<double> (n);
    entry.fadeInFrames = edgeFadeFrames (prepared.fadeStart, entry.sourceSampleRate, entry.regionLengthFrames);
    entry.fadeOutFrames = edgeFadeFrames (prepared.fadeEnd, entry.sourceSampleRate, entry.regionLengthFrames);

    // Grows by half when full: 128, then 192, then 288. The minimum of 1 keeps a tiny capacity
    // growing.
    if (entries.size() == entries.capacity())
        entries.reserve (entries.capacity() + std::max<std::size_t> (entries.capacity() / 2, 1));

    entries.push_back (entry);
    return entry;
}

std::optional<SampleRegionSnapResult> PadSampleCache::snap (const PadSampleCacheKey& key)
{
    SampleRegionSnapRequest request;
    request.file = key.sampleFile;
    request.start = key.regionStart;
    request.end = key.regionEnd;
    // One frame as a fraction of the file: a length of 48000 gives 1/48000. With a length below 2
    // a fixed small fraction is used, which also avoids dividing by zero.
    request.minimumLength = key.lengthInSamples < 2 ? 0.0001 : 1.0 / static_cast<double> (key.lengthInSamples);

    auto snapped = snapRegionToZeroCrossings (request);

    if (snapped.status != SampleRegionSnapStatus::ok)
        return std::nullopt;

    return snapped;
}

std::optional<DecodedPadSampleFile> PadSampleCache::decode (const PadSampleCacheKey& key)
{
    const auto reader = openAudioFile (key.sampleFile).reader;

    if (reader == nullptr || reader->numChannels <= 0 || reader->lengthInSamples <= 0)
        return std::nullopt;

    const auto channels = static_cast<int> (std::min<unsigned int> (reader->numChannels, maxChannels));
    const auto frames = static_cast<int> (std::min<std::int64_t> (reader->lengthInSamples, maxFrames));

    // Checked in 64 bits before anything is allocated. With 8 channels the limit is reached at
    // 33,554,432 frames; a longer file is refused, not shortened.
    if (static_cast<std::int64_t> (frames) * channels > maxDecodedSamples)
        return std::nullopt;

    auto storage = allocateStorage (channels, frames);

    if (storage == nullptr || ! reader->read (storage->channels.data(), channels, 0, frames))
        return std::nullopt;

    DecodedPadSampleFile file;
    file.path = key.sampleFile.getFullPathName();
    // Size and time come from the key, which was taken before the file was opened. If the file is
    // replaced later, a fresh key differs from this one and leads to a new decode.
    file.fileSize = key.fileSize;
    file.modificationTime = key.modificationTime;
    file.sampleRate = reader->sampleRate;
    // Points at the buffer but shares the count of the whole storage, so the samples are freed
    // with the last reference to the buffer.
    file.sample = std::shared_ptr<const juce::AudioBuffer<float>> (storage, &storage->buffer);
    return file;
}

void PadSampleCache::releaseUnused()
{
    for (auto file = decodedFiles.begin(); file != decodedFiles.end();)
    {
        const auto& sample = file->sample;
        // The cache's own references: one in decodedFiles and one for each entry. With 3 regions
        // that makes 4, so a count of 5 means something outside still holds the buffer. When the
        // counts are equal, no outside reference is left from which another thread could make a
        // new one.
        const auto heldHere =
            1 + std::count_if (entries.begin(), entries.end(),
                               [&sample] (const PadSampleCacheEntry& entry) { return entry.sample == sample; });

        if (sample.use_count() > heldHere)
        {
            ++file;
            continue;
        }

        // The count was read relaxed; the fence orders the audio thread's last
        // reads of the buffer (before it dropped its reference) before the free.
        std::atomic_thread_fence (std::memory_order_acquire);

        // The entries go first because the lambda refers to the sample inside the decoded file.
        // Erasing that file then drops the last reference, and the buffer is freed here on the
        // calling thread.
        entries.erase (std::remove_if (entries.begin(), entries.end(),
                                       [&sample] (const PadSampleCacheEntry& entry) { return entry.sample == sample; }),
                       entries.end());
        file = decodedFiles.erase (file);
    }
}

} // namespace qo::audio
