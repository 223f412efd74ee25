/*
 * Checks, searches and edits lists of automation lanes. An edit goes through upsertAutomationLane,
 * which rejects unusable points, sorts the rest by beat, merges near duplicates and only then
 * touches the list. The validity checks never repair anything; they report whether a lane or list
 * already has the form that an upsert produces.
 */
#include "domain/AutomationLane.h"

#include <algorithm>
#include <cmath>

namespace qo::domain
{
namespace
{
    bool hasUsablePoints (const AutomationLane& lane) noexcept
    {
        // An empty point list passes, so a lane may exist without any points.
        return std::all_of (lane.points.begin(), lane.points.end(),
                            [] (const AutomationPoint& point)
                            { return std::isfinite (point.beat) && point.beat >= 0.0 && std::isfinite (point.value); });
    }

    // Sorted points in, one point per beat out: a point within the tolerance of the
    // last kept one replaces it, so the last of a run of equal beats wins.
    std::vector<AutomationPoint> mergeNearDuplicates (const std::vector<AutomationPoint>& sorted)
    {
        std::vector<AutomationPoint> merged;
        merged.reserve (sorted.size());
        for (const auto& point : sorted)
        {
            // The comparison is with the point kept last, so close points chain: beats 0, 0.8e-9
            // and 1.6e-9 collapse into the one at 1.6e-9. Replacing only moves the kept beat
            // later, so its gap to the point before it stays above the tolerance.
            if (! merged.empty() && std::abs (point.beat - merged.back().beat) <= automationBeatTolerance)
                merged.back() = point;
            else
                merged.push_back (point);
        }
        return merged;
    }
} // namespace

std::string_view automationCurveName (AutomationCurve curve) noexcept
{
    switch (curve)
    {
    case AutomationCurve::linear:
        return "linear";
    case AutomationCurve::step:
        return "step";
    }
    // Reached by a value cast from an integer outside the enum, since the switch has no default.
    return {};
}

std::optional<AutomationCurve> parseAutomationCurve (std::string_view text) noexcept
{
    // Parsing goes through automationCurveName so the two directions cannot disagree; a new curve
    // has to be added to this list as well as to the switch.
    for (auto curve : {AutomationCurve::linear, AutomationCurve::step})
        if (automationCurveName (curve) == text)
            return curve;
    return std::nullopt;
}

bool isValidAutomationLane (const AutomationLane& lane) noexcept
{
    if (lane.parameterId.empty() || ! hasUsablePoints (lane))
        return false;

    // The exact complement of the merge test: a gap of 1e-9 or less is merged there and refused
    // here. Unsorted points give a negative gap and fail too.
    for (std::size_t index = 1; index < lane.points.size(); ++index)
        if (! (lane.points[index].beat - lane.points[index - 1].beat > automationBeatTolerance))
            return false;
    return true;
}

bool isValidAutomationLaneList (const AutomationLaneList& lanes) noexcept
{
    // Lists hold a few dozen lanes at most; a quadratic check needs no allocation.
    for (std::size_t index = 0; index < lanes.size(); ++index)
    {
        if (! isValidAutomationLane (lanes[index]))
            return false;
        for (std::size_t earlier = 0; earlier < index; ++earlier)
            if (lanes[earlier].parameterId == lanes[index].parameterId)
                return false;
    }
    return true;
}

const AutomationLane* findAutomationLane (const AutomationLaneList& lanes, std::string_view parameterId) noexcept
{
    for (const auto& lane : lanes)
        if (lane.parameterId == parameterId)
            return &lane;
    return nullptr;
}

bool upsertAutomationLane (AutomationLaneList& lanes, AutomationLane lane)
{
    // Checked before sorting because a NaN beat would break the strict ordering std::stable_sort
    // relies on.
    if (lane.parameterId.empty() || ! hasUsablePoints (lane))
        return false;

    // Stability keeps points on equal beats in the order given, which is what lets the later one
    // win the merge.
    std::stable_sort (lane.points.begin(), lane.points.end(),
                      [] (const AutomationPoint& a, const AutomationPoint& b) { return a.beat < b.beat; });
    lane.points = mergeNearDuplicates (lane.points);

    if (! isValidAutomationLane (lane))
        return false;

    for (auto& existing : lanes)
    {
        if (existing.parameterId == lane.parameterId)
        {
            // The id stays the same, so the list's order does not change and no sort is needed.
            existing.curve = lane.curve;
            existing.enabled = lane.enabled;
            existing.points = std::move (lane.points);
            return true;
        }
    }

    lanes.push_back (std::move (lane));
    // Sorts the whole list, not just the new lane, since a list put in place as a whole may be in
    // another order.
    std::stable_sort (lanes.begin(), lanes.end(),
                      [] (const AutomationLane& a, const AutomationLane& b) { return a.parameterId < b.parameterId; });
    return true;
}

bool removeAutomationLane (AutomationLaneList& lanes, std::string_view parameterId)
{
    const auto removed =
        std::erase_if (lanes, [parameterId] (const AutomationLane& lane) { return lane.parameterId == parameterId; });
    return removed > 0;
}

} // namespace qo::domain
