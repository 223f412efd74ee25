/*
 * Stores rendered tiles in a hash map beside a list of their keys in order of use. Each map entry
 * holds an iterator to its own list node, so a hit can move to the front without searching the
 * list. Single removals go through erase, which keeps map, list and byte count in step, while
 * clear resets all of them together. An insert that stores a tile ends in trim, which evicts from
 * the back of the list.
 */
#include "desktop/timeline/waveforms/TimelineWaveformTileCache.h"

#include <algorithm>

namespace qo::desktop
{

TimelineWaveformTileCache::TimelineWaveformTileCache (std::uint64_t maxBytesToUse, std::uint64_t maxEntriesToUse)
    : maxBytes (maxBytesToUse)
    , maxEntries (maxEntriesToUse)
{
}

TimelineWaveformTileCache::LookupResult TimelineWaveformTileCache::lookup (const TimelineWaveformTileKey& key,
                                                                           const TimelineWaveformTileVersion& wanted)
{
    const auto found = entries.find (key);

    if (found == entries.end())
        return {};

    if (! found->second.image.isValid())
    {
        erase (found);
        return {};
    }

    // splice relinks the node without invalidating its iterator, so the entry's stored position
    // stays right.
    recency.splice (recency.begin(), recency, found->second.position);
    const auto& version = found->second.version;
    // The step is compared before the peaks: a stored step of 8 against a wanted 4 is stale
    // however many peaks it has.
    const auto status = version == wanted                        ? LookupStatus::exact
                        : version.columnStep > wanted.columnStep ? LookupStatus::stale
                        : version.peakCount < wanted.peakCount   ? LookupStatus::stale
                                                                 : LookupStatus::better;
    return {status, &found->second.image};
}

void TimelineWaveformTileCache::insert (const TimelineWaveformCompletedTile& tile)
{
    lastEvictions = 0;

    // A refused tile leaves a stored one for the same key untouched.
    if (! tile.image.isValid() || tile.byteSize == 0 || (maxBytes > 0 && tile.byteSize > maxBytes))
        return;

    if (const auto existing = entries.find (tile.key); existing != entries.end())
    {
        if (existing->second.version.dominates (tile.version))
            return;

        // The old entry goes first so that its bytes are not counted twice.
        erase (existing);
    }

    // The list node must exist before the entry, which keeps the iterator to it.
    recency.push_front (tile.key);
    entries.emplace (tile.key, Entry{tile.image, tile.version, tile.byteSize, recency.begin()});
    stats.entries = entries.size();
    stats.bytes += tile.byteSize;
    // Peaks are taken before trimming and can exceed the budget: 90 bytes stored plus 20 inserted
    // under a limit of 100 records 110.
    stats.peakEntries = std::max (stats.peakEntries, stats.entries);
    stats.peakBytes = std::max (stats.peakBytes, stats.bytes);
    trim();
}

void TimelineWaveformTileCache::removeSource (const std::string& sourceKey)
{
    if (sourceKey.empty())
        return;

    for (auto entry = entries.begin(); entry != entries.end();)
    {
        // Erasing invalidates only the erased entry's iterator, so the next one is fetched
        // beforehand.
        const auto next = std::next (entry);

        if (entry->first.sourceKey == sourceKey)
            erase (entry);

        entry = next;
    }
}

void TimelineWaveformTileCache::clear()
{
    entries.clear();
    recency.clear();
    stats.entries = 0;
    stats.bytes = 0;
}

void TimelineWaveformTileCache::erase (
    std::unordered_map<TimelineWaveformTileKey, Entry, TimelineWaveformTileKeyHash>::iterator entry)
{
    // The min keeps the unsigned count from wrapping below zero.
    stats.bytes -= std::min (stats.bytes, entry->second.byteSize);
    recency.erase (entry->second.position);
    entries.erase (entry);
    stats.entries = entries.size();
}

void TimelineWaveformTileCache::trim()
{
    while ((maxBytes > 0 && stats.bytes > maxBytes) || (maxEntries > 0 && stats.entries > maxEntries))
    {
        if (recency.empty())
        {
            clear();
            return;
        }

        const auto leastRecent = entries.find (recency.back());

        // A key without an entry leaves the list but is not counted as an eviction.
        if (leastRecent == entries.end())
        {
            recency.pop_back();
            continue;
        }

        erase (leastRecent);
        ++lastEvictions;
    }
}

} // namespace qo::desktop
