/*
 * Keeps a short list of chops with the sensitivity that made them, looked up by pad and cue
 * positions. New entries join at the back and the oldest leave from the front, so searching from
 * the back finds the newest match first.
 */
#include "ui/pads/details/PadDetectSensitivityMemory.h"

#include <algorithm>

namespace qo::ui
{
namespace
{
    // Only the cues in use count: slots past the count carry no meaning.
    bool sameCues (const domain::SampleChop& a, const domain::SampleChop& b)
    {
        // The count is limited before it serves as an iterator offset. Positions must be exactly
        // equal, with no tolerance.
        const auto count = static_cast<size_t> (std::clamp (a.cueCount, 0, domain::maxChopCues));
        return a.cueCount == b.cueCount &&
               std::equal (a.cuePositionsNormalized.begin(), a.cuePositionsNormalized.begin() + count,
                           b.cuePositionsNormalized.begin());
    }
} // namespace

void PadDetectSensitivityMemory::remember (const domain::PadTrackId& padTrackId, const domain::SampleChop& chop,
                                           int sensitivity)
{
    sensitivity = std::clamp (sensitivity, 0, 100);

    for (auto& entry : entries)
    {
        if (entry.padTrackId == padTrackId && entry.chop.creationMode == chop.creationMode &&
            sameCues (entry.chop, chop))
        {
            // An updated entry keeps its place in the queue, so it is dropped no later than
            // before.
            entry.sensitivity = sensitivity;
            return;
        }
    }

    entries.push_back ({padTrackId, chop, sensitivity});

    // Each call adds at most one entry, so removing one is enough: 129 goes back to 128.
    if (entries.size() > capacity)
        entries.pop_front();
}

std::optional<int> PadDetectSensitivityMemory::find (const domain::PadTrackId& padTrackId,
                                                     const domain::SampleChop& chop) const
{
    // The creation mode is not compared, so of two entries that differ only in it, the one added
    // later wins.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->padTrackId == padTrackId && sameCues (entry->chop, chop))
            return entry->sensitivity;

    return std::nullopt;
}

} // namespace qo::ui
