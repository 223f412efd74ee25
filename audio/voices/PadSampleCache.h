#pragma once

#include "audio/sample/SampleRegionSnap.h"
#include "audio/voices/PadPlaybackSource.h"
#include "domain/SamplePlaybackSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/*
    The engine's cache of decoded pad samples and of their regions moved to
    zero crossings, so that storing a pad again, or auditioning it again,
    costs a lookup when neither the file nor the region changed.

    A file version (path, size, modification time) is decoded once into one
    shared read-only buffer, whatever number of pads and regions play it;
    each distinct region adds a small entry with its snapped frames and
    fades that shares that buffer.

    Message thread only (or the thread that drives an offline engine), but
    for the static `prepare`, which any thread may run. The
    cache is also what keeps decoded buffers from being freed on the audio
    thread: it holds a reference to every buffer it handed out, and lets go
    of one only in `releaseUnused`, on its own thread, once nothing else (no
    stored or published record, no queued note-on, no voice) refers to it.
*/
namespace qo::audio
{

/** What identifies one cached region of one file version. */
struct PadSampleCacheKey
{
    juce::File sampleFile;
    /** Bytes; 0 when unreadable. */
    std::int64_t fileSize = 0;
    /** Milliseconds since 1970; 0 when unreadable. */
    std::int64_t modificationTime = 0;
    /** From the source's metadata. */
    std::int64_t lengthInSamples = 0;
    /** The source's region before snapping. */
    double regionStart = 0.0;
    double regionEnd = 1.0;
};

/** One cached region: the shared decoded file and where the region lies in it. */
struct PadSampleCacheEntry
{
    PadSampleCacheKey key;
    std::shared_ptr<const juce::AudioBuffer<float>> sample;
    double sourceSampleRate = 0.0;
    std::int32_t regionLengthFrames = 0;
    std::int32_t regionStartFrame = 0;
    std::int32_t fadeInFrames = 0;
    std::int32_t fadeOutFrames = 0;
    /** The snapped region as fractions of the buffer length. */
    domain::SampleRegion region;
};

/**
    A decoded file version: its samples in one shared read-only buffer and
    the rate they were recorded at.
*/
struct DecodedPadSampleFile
{
    juce::String path;
    std::int64_t fileSize = 0;
    std::int64_t modificationTime = 0;
    std::shared_ptr<const juce::AudioBuffer<float>> sample;
    double sampleRate = 0.0;

    bool isVersionOf (const PadSampleCacheKey& key) const;
};

/**
    A sample region read, decoded and snapped away from the cache, so the
    slow part of loading a pad (reading and decoding the file) can run on a
    worker thread; `PadSampleCache::adopt` then stores it on the cache's
    thread, after which loading the same source is a lookup.
*/
struct PreparedPadSample
{
    PadSampleCacheKey key;
    DecodedPadSampleFile file;
    std::int64_t snappedStartSample = 0;
    std::int64_t snappedEndSample = 0;
    bool fadeStart = false;
    bool fadeEnd = false;
};

/**
    Fade length of a region edge: 2 ms (rounded up) when the edge still needs
    a fade, the rate is known and the region has more than 2 frames, but at
    most half the region; otherwise 0.
*/
std::int32_t edgeFadeFrames (bool needsFade, double sampleRate, std::int32_t regionLengthFrames) noexcept;

class PadSampleCache
{
public:
    /** Most channels a decoded sample keeps; further channels of a file are dropped. */
    static constexpr int maxChannels = 8;
    /** Most frames a decoded sample keeps. */
    static constexpr std::int64_t maxFrames = 2147483647;
    /** Most samples (frames x kept channels) one decoded file may take: 1 GiB of floats. A file
        claiming more plays nothing instead of exhausting memory. */
    static constexpr std::int64_t maxDecodedSamples = std::int64_t{1} << 28;

    PadSampleCache();
    ~PadSampleCache();

    PadSampleCache (const PadSampleCache&) = delete;
    PadSampleCache& operator= (const PadSampleCache&) = delete;

    /** The key of the source's sample as the file system reports the file now. */
    static PadSampleCacheKey makeKey (const PadPlaybackSource& source);

    /**
        The cached region of the source's sample, decoding the file and snapping
        the region only when no entry matches. Nothing for a missing file, an
        invalid region, a failed snap or a failed decode. The answer is a copy
        sharing the buffer.
    */
    std::optional<PadSampleCacheEntry> load (const PadPlaybackSource& source);

    /**
        Any thread: what `load` would read and decode for the source, without
        the cache. A file version found in `alreadyDecoded` is not decoded
        again (its buffer is shared). Nothing where `load` would give nothing.
    */
    static std::optional<PreparedPadSample> prepare (const PadPlaybackSource& source,
                                                     const std::vector<DecodedPadSampleFile>& alreadyDecoded = {});

    /** True when `load` of the source would find its region without reading the file. */
    bool holds (const PadPlaybackSource& source) const;

    /**
        Stores a prepared region (and its decoded file, unless the same file
        version is held already) and answers its entry, as `load` would have.
        The file must not have changed since the preparation: a prepared
        sample whose key no longer matches the file is dropped (nothing).
    */
    std::optional<PadSampleCacheEntry> adopt (const PreparedPadSample& prepared);

    /**
        Frees the decoded files that nothing outside the cache refers to any
        more, with their region entries. Every other buffer stays, so a voice
        or a published record dropping its reference on the audio thread never
        frees one there.
    */
    void releaseUnused();

    /** Decodes attempted since construction (a test and diagnostics figure). */
    std::uint64_t getDecodeCount() const noexcept { return decodeCount; }
    /** Decoded file versions held now. */
    int getDecodedFileCount() const noexcept { return static_cast<int> (decodedFiles.size()); }
    /** Region entries held now. */
    int getEntryCount() const noexcept { return static_cast<int> (entries.size()); }

private:
    const PadSampleCacheEntry* findEntry (const PadSampleCacheKey& key) const;
    const DecodedPadSampleFile* findDecoded (const PadSampleCacheKey& key) const;
    PadSampleCacheEntry addEntry (const PreparedPadSample& prepared, const DecodedPadSampleFile& file);
    static std::optional<DecodedPadSampleFile> decode (const PadSampleCacheKey& key);
    static std::optional<SampleRegionSnapResult> snap (const PadSampleCacheKey& key);

    std::vector<DecodedPadSampleFile> decodedFiles;
    std::vector<PadSampleCacheEntry> entries;
    std::uint64_t decodeCount = 0;
};

} // namespace qo::audio
