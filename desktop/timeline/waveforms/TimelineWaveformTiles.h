#pragma once

#include "audio/waveform/WaveformPeak.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>

namespace qo::desktop
{

/**
    The records that name and carry one waveform tile of the song timeline:
    the key (which image), the version (how good a rendering of it is), the
    request the worker renders from and the finished tile it hands back.

    A tile is a white image with the waveform's coverage in its alpha channel,
    so the colour a clip is drawn in is not part of the key: a colour change
    re-renders nothing. Plain values; any thread.
*/

/** One tile: equal keys are the same image. */
struct TimelineWaveformTileKey
{
    /** The waveform source key of the clip's file (a changed file gets another). */
    std::string sourceKey;
    std::int64_t sourceStartSample = 0;
    std::int64_t sourceLengthSamples = 0;
    /** The asset's length in samples; start + length when the asset has none. */
    std::int64_t sourceEndSample = 0;
    /** The zoom bucket: eighths of an octave around 88 px per bar. */
    std::int32_t zoomStep = 0;
    /** Columns of the clip's whole strip at that bucket. */
    std::int32_t stripWidth = 0;
    std::int32_t tileIndex = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    bool reverse = false;
    std::int32_t gainCentiDb = 0;
    std::int64_t fadeInTicks = 0;
    std::int64_t fadeOutTicks = 0;
    std::int64_t clipLengthTicks = 0;

    bool operator== (const TimelineWaveformTileKey&) const = default;
};

/** FNV-1a over the source key's bytes, then each further field's little-endian bytes hashed
    alone and folded in (boost-style combine), in the order of the fields. */
std::uint64_t hashTileKey (const TimelineWaveformTileKey& key) noexcept;

struct TimelineWaveformTileKeyHash
{
    std::size_t operator() (const TimelineWaveformTileKey& key) const noexcept
    {
        return static_cast<std::size_t> (hashTileKey (key));
    }
};

/** How good a rendering is: drawn from this many peaks, one column per this many pixels. */
struct TimelineWaveformTileVersion
{
    std::uint64_t peakCount = 0;
    std::int32_t columnStep = 1;

    bool operator== (const TimelineWaveformTileVersion&) const = default;

    /** No coarser and from no fewer peaks. */
    bool dominates (const TimelineWaveformTileVersion& other) const noexcept
    {
        return columnStep <= other.columnStep && peakCount >= other.peakCount;
    }

    /** Dominates and is better in at least one of the two. */
    bool strictlyDominates (const TimelineWaveformTileVersion& other) const noexcept
    {
        return dominates (other) && (columnStep < other.columnStep || peakCount > other.peakCount);
    }
};

/** What one render needs. The peaks are shared with the model and the draw calls, never
    copied: a level the model replaces lives until the last render using it ends. */
struct TimelineWaveformTileRequest
{
    TimelineWaveformTileKey key;
    TimelineWaveformTileVersion version;
    audio::SharedWaveformPeakLevel peaks;
    /** The clip's source range as fractions of the peak vector. */
    double sourceStartFraction = 0.0;
    double sourceEndFraction = 1.0;
    std::int32_t stripWidth = 0;
    /** The clip body in strip pixels (fades are measured on it). */
    float clipX = 0.0f;
    float clipWidth = 0.0f;
    /** The tile's left edge in strip pixels (tile index x 512). */
    std::int32_t tileX = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    bool reverse = false;
    float gainDb = 0.0f;
    std::int64_t fadeInTicks = 0;
    std::int64_t fadeOutTicks = 0;
    std::int64_t clipLengthTicks = 0;
    /** Stamped by the service when it accepts the request. */
    std::uint64_t epoch = 0;
};

/** A finished tile on its way to the message thread. */
struct TimelineWaveformCompletedTile
{
    TimelineWaveformTileKey key;
    TimelineWaveformTileVersion version;
    juce::Image image;
    std::uint64_t byteSize = 0;
    std::uint64_t epoch = 0;
    std::int32_t priority = 0;
    std::uint64_t ticket = 0;
};

} // namespace qo::desktop
