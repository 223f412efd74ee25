#pragma once

#include "audio/waveform/WaveformPeak.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/*
    The on-disk cache of waveform base peaks: one ".qopk" file per source file
    and target peak count, valid only while the source's size and modification
    time are those recorded in it. Preview jobs read it on the preview pool;
    `PeakCacheWriteJob` writes it on the single cache-write thread and keeps the
    folder within its byte budget by deleting the least recently accessed files.

    File name: hex(FNV-1a 64 of sourceKey + "|" + path + "|" + peakCount) + ".qopk".
    Layout (little-endian): magic 0x5143504B, version 1, reserved 1, the
    length-prefixed source key and content hash, source size and modification
    time, total frames, sample rate (double), channels, peak count N, sample
    format 1, data byte count 4N, FNV-1a 64 of the data, then N pairs of int16
    (min, max) scaled by 32767.

    A read never trusts the file: counts are checked against the bytes that
    are really there before anything is allocated, and anything truncated,
    damaged or describing another source state is reported, never a hit.
    All functions run on the calling thread and keep no state.
*/
namespace qo::audio
{

inline constexpr std::int32_t peakCacheMagic = 0x5143504B;
inline constexpr std::int32_t peakCacheVersion = 1;
inline constexpr std::int32_t peakCacheSampleFormatInt16Pairs = 1;
inline constexpr std::int32_t peakCacheMaxStringBytes = 1048576;
inline constexpr juce::int64 defaultPeakCacheBudgetBytes = 536870912;

struct PeakCacheLocation
{
    juce::File directory;
    juce::int64 maxBytes = defaultPeakCacheBudgetBytes; // 0 (or less) turns pruning off
};

struct PeakCacheKey
{
    juce::String filePath;            // full path of the source file
    std::string sourceKey;            // the load's source key; its full path (UTF-8) when that is empty
    std::string contentHash;          // may be empty
    juce::int64 fileSize = 0;         // source size in bytes when the key was made; 0 when unreadable
    juce::int64 modificationTime = 0; // source last-write time in ms since 1970 UTC; 0 when unreadable
    juce::int64 totalFrames = 0;      // frames of the decoded source; 0 in a key made for reading
    double sampleRate = 0.0;          // 0 when the decoder does not report it
    int numChannels = 0;              // 0 when the decoder does not report it
    int peakCount = 0;                // the requested target; 0 when the target is negative
};

enum class PeakCacheReadStatus : int
{
    hit = 0,
    miss = 1,
    versionMismatch = 2,
    stale = 3,
    invalid = 4,
    cancelled = 5
};

struct PeakCacheReadResult
{
    PeakCacheReadStatus status = PeakCacheReadStatus::miss;
    WaveformPeakLevel peaks; // empty unless hit
    juce::int64 totalFrames = 0;
    double sampleRate = 0.0;
    int numChannels = 0;
};

struct PeakCacheWriteResult
{
    bool written = false;
    juce::int64 bytes = 0;
};

using PeakCacheCancelTest = std::function<bool()>;

/** $XDG_CACHE_HOME (an absolute path), else ~/.cache, then "QO Studio/WaveformPeakCache". */
juce::File getDefaultPeakCacheDirectory();

/** The folder (empty selects the default) and the budget. */
PeakCacheLocation resolvePeakCacheLocation (const juce::String& folder, juce::int64 maxBytes);

/** Fills a key, reading the source's size and modification time from the file system now. */
PeakCacheKey makePeakCacheKey (const juce::File& file, int peakCount, std::string sourceKey, std::string contentHash,
                               juce::int64 totalFrames, double sampleRate, int numChannels);

/** 64-bit FNV-1a, one byte at a time; pass a previous result as `hash` to continue it. */
std::uint64_t fnv1a64 (const void* data, size_t numBytes, std::uint64_t hash = 0xcbf29ce484222325ull) noexcept;

/** directory / (lower-case hex of the name hash, no leading zeros) + ".qopk". */
juce::File peakCacheFileFor (const PeakCacheLocation& location, const PeakCacheKey& key);

/** Each value clamped to -1..1, times 32767, rounded to nearest (ties to even): min, max, min, max, ... */
std::vector<std::int16_t> quantizePeaksToInt16 (const WaveformPeakLevel& peaks);

/** Each value / 32767 (kept within -1..1); a pair whose min exceeds its max is swapped. */
WaveformPeakLevel dequantizePeaksFromInt16 (const std::vector<std::int16_t>& values);

/** An int32 byte length, then the bytes; false when the text is too long or the stream fails. */
bool writeLengthPrefixedString (juce::OutputStream& stream, const std::string& text);

/** Reads what `writeLengthPrefixedString` wrote; false on a length above 1048576, a negative one or missing bytes. */
bool readLengthPrefixedString (juce::InputStream& stream, std::string& text);

/** Looks up the key's file; `hit` only for an intact file that matches the key. */
PeakCacheReadResult readPeakCache (const PeakCacheLocation& location, const PeakCacheKey& key,
                                   const PeakCacheCancelTest& cancelTest);

/**
    Writes the key's file through a temporary file that replaces the old one
    in one step, then prunes the folder to its budget. Call from one thread
    only (the cache-write pool): pruning assumes a single writer.
*/
PeakCacheWriteResult writePeakCache (const PeakCacheLocation& location, const PeakCacheKey& key,
                                     const WaveformPeakLevel& peaks, const PeakCacheCancelTest& cancelTest);

} // namespace qo::audio
