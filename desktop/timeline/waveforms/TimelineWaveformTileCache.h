#pragma once

#include "desktop/timeline/waveforms/TimelineWaveformTiles.h"

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

namespace qo::desktop
{

/**
    The finished waveform tiles of the song timeline, within a byte budget and
    an entry budget (0: no limit), the least recently used going first. A
    lookup says how the stored tile compares with the version wanted, so a
    coarse tile can stand in until a finer one arrives, and an insert never
    replaces a finer tile by a coarser one.

    Message thread only (no lock): the track area owns it and fills it from
    the render service's tile-ready callback.
*/
class TimelineWaveformTileCache
{
public:
    enum class LookupStatus : int
    {
        miss = 0,
        exact = 1,
        /** At least as many peaks and a step no coarser than wanted: drawn as it is. */
        better = 2,
        /** Fewer peaks or a coarser step: drawn as a placeholder and rendered again. */
        stale = 3
    };

    struct LookupResult
    {
        LookupStatus status = LookupStatus::miss;
        /** Valid until the cache next changes. */
        const juce::Image* image = nullptr;
    };

    struct Stats
    {
        std::uint64_t entries = 0;
        std::uint64_t bytes = 0;
        std::uint64_t peakEntries = 0;
        std::uint64_t peakBytes = 0;
    };

    TimelineWaveformTileCache (std::uint64_t maxBytes, std::uint64_t maxEntries);

    /** A hit becomes the most recently used. */
    LookupResult lookup (const TimelineWaveformTileKey& key, const TimelineWaveformTileVersion& wanted);
    /** Stores a tile and trims; a tile alone over the byte budget is never stored. */
    void insert (const TimelineWaveformCompletedTile& tile);
    /** Every tile of one source; an empty key does nothing. */
    void removeSource (const std::string& sourceKey);
    /** Every tile; the peak counters stay. */
    void clear();

    Stats getStats() const noexcept { return stats; }
    std::uint64_t getLastEvictionCount() const noexcept { return lastEvictions; }

private:
    struct Entry
    {
        juce::Image image;
        TimelineWaveformTileVersion version;
        std::uint64_t byteSize = 0;
        std::list<TimelineWaveformTileKey>::iterator position;
    };

    void erase (std::unordered_map<TimelineWaveformTileKey, Entry, TimelineWaveformTileKeyHash>::iterator entry);
    void trim();

    std::uint64_t maxBytes;
    std::uint64_t maxEntries;
    std::unordered_map<TimelineWaveformTileKey, Entry, TimelineWaveformTileKeyHash> entries;
    /** Most recently used first. */
    std::list<TimelineWaveformTileKey> recency;
    Stats stats;
    std::uint64_t lastEvictions = 0;
};

} // namespace qo::desktop
