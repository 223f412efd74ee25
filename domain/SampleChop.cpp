/*
 * Checks, edits and builds lists of cue positions given as fractions of a sample. Appending,
 * moving and normalizing all take their smallest gap from the sample length, so callers must pass
 * the length of the sample the cues belong to. The edits work on a copy and do not run the
 * validity check first, so they guard counts and indexes themselves.
 */
#include "domain/SampleChop.h"

#include <algorithm>
#include <cmath>

namespace qo::domain
{
namespace
{
    /** The number of cues that may be read: an out-of-range count in a damaged
        chop must never index past the 64 slots. */
    int readableCueCount (const SampleChop& chop) noexcept
    {
        // A count of 200 reads as 64 and a count of -3 as 0.
        return std::clamp<int> (chop.cueCount, 0, maxChopCues);
    }
} // namespace

bool SampleChop::isValid() const noexcept
{
    // The enum can hold any 32-bit number, for instance one cast from stored data, so the range is
    // checked on the number.
    const auto mode = static_cast<std::int32_t> (creationMode);
    if (mode < 0 || mode > 2 || cueCount < 0 || cueCount > maxChopCues)
        return false;
    if (cueCount == 0)
        return true;
    if (cuePositionsNormalized[0] != 0.0)
        return false;

    for (int i = 0; i < cueCount; ++i)
    {
        const auto cue = cuePositionsNormalized[static_cast<std::size_t> (i)];
        // The negated form also refuses NaN, which fails every comparison.
        if (! (cue >= 0.0 && cue < 1.0))
            return false;
        // Equal cues are refused too: 0, 0.25, 0.25 fails at the third. The one-sample gap is not
        // tested, as the length is unknown here.
        if (i > 0 && ! (cue > cuePositionsNormalized[static_cast<std::size_t> (i - 1)]))
            return false;
    }
    return true;
}

std::optional<SampleChop> SampleChop::withAppendedCue (const SampleChop& chop, double position,
                                                       std::int64_t lengthInSamples) noexcept
{
    // Keeps both slot accesses below in range: one cue must exist to be read as the last, and one
    // slot must be free.
    if (chop.cueCount < 1 || chop.cueCount >= maxChopCues)
        return std::nullopt;

    const auto spacing = chopMinimumCueSpacing (lengthInSamples);
    const auto last = chop.cuePositionsNormalized[static_cast<std::size_t> (chop.cueCount - 1)];
    // With 1000 samples and the last cue at 0.5, positions from 0.501 to 0.999 are accepted.
    if (! (position >= last + spacing && position <= 1.0 - spacing))
        return std::nullopt;

    auto appended = chop;
    appended.cuePositionsNormalized[static_cast<std::size_t> (chop.cueCount)] = position;
    ++appended.cueCount;
    return appended;
}

SampleChop SampleChop::withMovedCue (const SampleChop& chop, std::int32_t index, double position,
                                     std::int64_t lengthInSamples) noexcept
{
    const auto count = readableCueCount (chop);
    // NaN has to stop here because std::clamp would pass it through into the chop.
    if (index <= 0 || index >= count || std::isnan (position))
        return chop;

    const auto spacing = chopMinimumCueSpacing (lengthInSamples);
    const auto at = [&] (int i) { return chop.cuePositionsNormalized[static_cast<std::size_t> (i)]; };
    const auto lower = at (index - 1) + spacing;
    // With 100 samples and neighbours at 0.2 and 0.5, the cue may lie in 0.21..0.49, so a request
    // for 0.9 gives 0.49.
    const auto upper = (index + 1 < count ? at (index + 1) : 1.0) - spacing;

    auto moved = chop;
    // std::clamp needs ordered bounds, and neighbours less than two spacings apart reverse them;
    // the lower bound is used then.
    moved.cuePositionsNormalized[static_cast<std::size_t> (index)] =
        lower <= upper ? std::clamp (position, lower, upper) : lower;
    return moved;
}

double chopMinimumCueSpacing (std::int64_t lengthInSamples) noexcept
{
    // Dividing by 0 would give infinity, and a length of 1 a spacing as long as the whole sample.
    if (lengthInSamples < 2)
        return 0.0001;
    return 1.0 / static_cast<double> (lengthInSamples);
}

SampleChop normalizeChopCuePositions (const std::vector<double>& positions, std::int64_t lengthInSamples)
{
    std::vector<double> sorted;
    sorted.reserve (positions.size());
    // The range test also drops NaN, which would break the ordering std::sort relies on.
    for (const auto position : positions)
        if (position >= 0.0 && position < 1.0)
            sorted.push_back (position);
    std::sort (sorted.begin(), sorted.end());

    const auto spacing = chopMinimumCueSpacing (lengthInSamples);
    std::vector<double> kept;
    kept.reserve (sorted.size() + 1);
    // Measured from the last kept cue, not the last one seen: at 10 samples, 0.2, 0.25, 0.32 keeps
    // 0.2 and 0.32.
    for (const auto position : sorted)
        if (kept.empty() || position >= kept.back() + spacing)
            kept.push_back (position);

    if (! kept.empty() && kept.front() != 0.0)
    {
        kept.insert (kept.begin(), 0.0);
        // The added 0 may crowd the old first cue, which then gives way: at 10 samples, 0.05 and
        // 0.3 become 0 and 0.3.
        while (kept.size() >= 2 && kept[1] < kept[0] + spacing)
            kept.erase (kept.begin() + 1);
    }

    SampleChop chop;
    const auto count = std::min<std::size_t> (kept.size(), maxChopCues);
    std::copy_n (kept.begin(), count, chop.cuePositionsNormalized.begin());
    chop.cueCount = static_cast<std::int32_t> (count);
    chop.creationMode = ChopCreationMode::manual;
    return chop;
}

} // namespace qo::domain
