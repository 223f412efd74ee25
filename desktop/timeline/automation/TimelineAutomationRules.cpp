/*
 * Turns timeline rows into automation targets with keys and labels, and converts between a lane's
 * pixels and the values and ticks of its points. Nothing is kept between calls. The painter places
 * points through automationYForValue, and automationValueForY reads the same scale backwards, so a
 * change to the margin or the level curve has to be made in both. The parameter's descriptor
 * chooses the scale; a boolean one is read from the lane as 0 or 1, drawn in steps and shown as ON
 * or OFF.
 */
#include "desktop/timeline/automation/TimelineAutomationRules.h"

#include "desktop/timeline/view/TimelineGeometry.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    // The one parameter id with a two-part scale instead of a linear one; both conversions test
    // for it.
    constexpr std::string_view levelParameter = "mix.levelDecibels";

    bool isSwitch (const domain::AutomationParameterDescriptor& parameter) noexcept
    {
        return parameter.valueType == domain::AutomationValueType::boolean;
    }
} // namespace

AutomationTarget automationTargetOfRow (const TimelineRow& row)
{
    AutomationTarget target;

    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
        target.kind = 1;
        target.groupId = row.groupId;
        break;
    case TimelineRowKind::padTrack:
        target.kind = 2;
        target.padTrackId = row.padTrackId;
        break;
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
        // Track id 0 gives kind 0, for which automationTargetKey returns an empty key.
        target.kind = row.trackId != 0 ? 3 : 0;
        target.trackId = row.trackId;
        break;
    default:
        break;
    }

    return target;
}

// The prefix keeps equal ids of different kinds apart. Audio and instrument tracks share kind 3
// and so the "audio:" prefix; only the label tells them apart.
juce::String automationTargetKey (const AutomationTarget& target)
{
    switch (target.kind)
    {
    case 1:
        return "group:" + juce::String (static_cast<int> (target.groupId));
    case 2:
        return "pad:" + juce::String (target.padTrackId.text());
    case 3:
        return "audio:" + juce::String (target.trackId);
    default:
        return {};
    }
}

juce::String automationTargetLabel (const TimelineRow& row)
{
    const auto title = row.title.toUpperCase();

    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
        return "GROUP " + title;
    case TimelineRowKind::padTrack:
        return "PAD " + title;
    case TimelineRowKind::audioTrack:
        return "AUDIO TRACK " + title;
    case TimelineRowKind::instrumentTrack:
        return "MIDI TRACK " + title;
    default:
        return "TIMELINE ROW";
    }
}

// The result points into `parameters`, so it must not be used after that list changes or goes
// away. With duplicate ids the first wins; null means no match.
const domain::AutomationParameterDescriptor* findAutomationParameter (const domain::AutomationParameterList& parameters,
                                                                      std::string_view parameterId) noexcept
{
    const auto found = std::find_if (parameters.begin(), parameters.end(),
                                     [&] (const auto& entry) { return entry.parameterId == parameterId; });
    return found != parameters.end() ? &*found : nullptr;
}

juce::String automationParameterLabel (const domain::AutomationParameterList& parameters, std::string_view parameterId)
{
    if (const auto* parameter = findAutomationParameter (parameters, parameterId))
        return juce::String (parameter->displayName).toUpperCase();

    // An unknown id is its own label.
    return juce::String (std::string (parameterId)).toUpperCase();
}

int automationLaneMargin (int laneHeight) noexcept
{
    // A fifth of the height, held to 4..10: a 19 px lane gets 4, a 60 px lane 10.
    const auto margin = laneHeight / 5;
    return margin <= 3 ? 4 : std::min (margin, 10);
}

int automationYForValue (juce::Rectangle<int> lane, const domain::AutomationParameterDescriptor& parameter,
                         double value) noexcept
{
    const auto margin = automationLaneMargin (lane.getHeight());
    const auto usable = std::max (lane.getHeight() - 2 * margin, 1);
    auto position = 0.0;

    if (parameter.parameterId == levelParameter)
    {
        // A value that is not finite sits at the bottom, as -96 dB.
        const auto decibels = std::clamp (std::isfinite (value) ? value : -96.0, -96.0, 12.0);
        // The top 80% of the lane covers 12 to -50 dB, the last 20% -50 to -96 dB. In a 60 px lane
        // (40 usable), 0 dB lies 0.155 from the top, 6 px below the margin.
        position =
            decibels >= -50.0 ? 1.0 - 0.8 * (12.0 - decibels) / 62.0 : 1.0 - (0.8 + 0.2 * (-50.0 - decibels) / 46.0);
    }
    else if (parameter.maximumValue > parameter.minimumValue && std::isfinite (value))
    {
        // An empty or reversed range skips this and keeps position 0, the lane's bottom.
        position =
            std::clamp ((value - parameter.minimumValue) / (parameter.maximumValue - parameter.minimumValue), 0.0, 1.0);
    }

    return lane.getY() + margin + static_cast<int> (std::lround ((1.0 - position) * usable));
}

double automationValueForY (juce::Rectangle<int> lane, const domain::AutomationParameterDescriptor& parameter,
                            int y) noexcept
{
    const auto height = lane.getHeight();
    const auto margin = automationLaneMargin (height);
    const auto usable = std::max (height - 2 * margin, 1);
    const auto top = lane.getY();
    // In a lane under 8 px the margins cross, so min and max keep the clamp's bounds in order.
    y = std::clamp (y, top + std::min (margin, height - margin), top + std::max (margin, height - margin));
    const auto position = std::clamp (1.0 - static_cast<double> (y - top - margin) / usable, 0.0, 1.0);

    if (parameter.parameterId == levelParameter)
    {
        const auto fromTop = 1.0 - position;
        // Inverse of the level curve, to whole-pixel accuracy: 0 dB drawn 6 px down of 40 reads
        // back as 0.375 dB.
        return fromTop <= 0.8 ? 12.0 - 62.0 * fromTop / 0.8 : -50.0 - 46.0 * (fromTop - 0.8) / 0.2;
    }

    const auto value = parameter.minimumValue + position * (parameter.maximumValue - parameter.minimumValue);

    if (isSwitch (parameter))
        return value >= 0.5 ? 1.0 : 0.0;

    return value;
}

sequencer::Tick automationTickAtX (const TimelineViewState& view, sequencer::Tick barTicks, int lanesX, int x,
                                   sequencer::Tick gridStep, bool noSnap) noexcept
{
    if (barTicks <= 0)
        barTicks = sequencer::ticksPerFourFourBar;

    // Widened to 64 bits before the multiplication by barTicks, which could overflow an int;
    // positions left of the song's start count as 0.
    const auto pixels = std::max<std::int64_t> (static_cast<std::int64_t> (x) + view.scrollX - lanesX, 0);
    auto tick = static_cast<sequencer::Tick> (pixels * barTicks / std::max (view.pixelsPerBar, 1));

    if (! noSnap)
        tick = snapTickToGrid (tick, gridStep);

    // Clamped after snapping, so a snapped tick cannot pass the end of the last bar.
    return std::clamp<sequencer::Tick> (tick, 0, barTicks * std::max (view.barCount, 0));
}

bool automationLaneDrawsSteps (const domain::AutomationLane& lane,
                               const domain::AutomationParameterDescriptor& parameter) noexcept
{
    return lane.curve == domain::AutomationCurve::step || isSwitch (parameter);
}

juce::String automationValueText (const domain::AutomationParameterDescriptor& parameter, double value)
{
    if (isSwitch (parameter))
        return value >= 0.5 ? "ON" : "OFF";

    // A range of 2 or less needs the second decimal to show small changes.
    const auto decimals = std::abs (parameter.maximumValue - parameter.minimumValue) <= 2.0 ? 2 : 1;
    auto text = juce::String (value, decimals);

    // Zeros go before the point: "10.0" becomes "10." and then "10". Without a point, trimming
    // would turn "10" into "1".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    // A small negative such as -0.04 at one decimal is trimmed to "-0"; this has to come before
    // the unit is added.
    if (text == "-0")
        text = "0";

    if (! parameter.unit.empty())
        text << " " << juce::String (parameter.unit);

    return text;
}

double automationDefaultValue (const domain::AutomationParameterDescriptor& parameter) noexcept
{
    // Ordered first, because std::clamp needs low <= high even when the descriptor's range is
    // reversed.
    const auto low = std::min (parameter.minimumValue, parameter.maximumValue);
    const auto high = std::max (parameter.minimumValue, parameter.maximumValue);
    const auto value = std::clamp (parameter.defaultValue, low, high);

    if (isSwitch (parameter))
        return value >= 0.5 ? 1.0 : 0.0;

    return value;
}

} // namespace qo::desktop
