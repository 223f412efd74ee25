/*
 * Builds a lane from tool arguments, starting with defaults taken from the parameter's descriptor
 * and overriding them with the arguments present. Points come either from an explicit array or
 * from a flat line. Each failed check throws, so the caller gets a complete lane or none.
 */
#include "desktop/mcp/AutomationLaneArgs.h"

#include "desktop/mcp/McpToolArguments.h"

namespace qo::desktop
{
namespace
{
    // Upper limit for both a point's "beat" and "endBeat".
    constexpr double largestBeat = 1000000.0;
    constexpr double flatLaneEndBeat = 384.0;

    // Never returns, which is why the code after a failed check, such as the use of `points` after
    // its null test, needs no else branch.
    [[noreturn]] void refuseLane (const char* message)
    {
        throw mcp::ToolError (message);
    }
} // namespace

domain::AutomationLane parseAutomationLaneArgs (const juce::var& arguments,
                                                const domain::AutomationParameterDescriptor& descriptor)
{
    domain::AutomationLane lane;
    lane.parameterId = descriptor.parameterId;
    lane.curve = descriptor.valueType == domain::AutomationValueType::boolean ? domain::AutomationCurve::step
                                                                              : domain::AutomationCurve::linear;
    lane.enabled = true;

    if (hasJsonProperty (arguments, "enabled"))
        lane.enabled = requireBool (arguments, "enabled");

    if (hasJsonProperty (arguments, "curve"))
    {
        // Compared exactly: "Linear" is refused.
        const auto curve = requireString (arguments, "curve");

        if (curve == "linear")
            lane.curve = domain::AutomationCurve::linear;
        else if (curve == "step")
            lane.curve = domain::AutomationCurve::step;
        else
            refuseLane ("curve must be linear or step");
    }

    // When "points" is present, "value" and "endBeat" are not read at all, not even to check them.
    if (hasJsonProperty (arguments, "points"))
    {
        const auto* points = getProperty (arguments, "points").getArray();

        if (points == nullptr)
            refuseLane ("points must be an array");

        if (points->isEmpty())
            refuseLane ("points must contain at least one point");

        for (const auto& point : *points)
        {
            if (point.getDynamicObject() == nullptr)
                refuseLane ("Each point must be an object");

            // Checks each point alone; the order between points is left to the final check, so
            // beats 0, 8, 4 get through this loop.
            const auto beat = requireNumberInRange (point, "beat", 0.0, largestBeat);
            const auto value = requireNumberInRange (point, "value", descriptor.minimumValue, descriptor.maximumValue);
            lane.points.push_back ({beat, value});
        }
    }
    else
    {
        const auto value =
            hasJsonProperty (arguments, "value")
                ? requireNumberInRange (arguments, "value", descriptor.minimumValue, descriptor.maximumValue)
                : descriptor.defaultValue;
        const auto endBeat = hasJsonProperty (arguments, "endBeat")
                                 ? requireNumberInRange (arguments, "endBeat", 0.0, largestBeat)
                                 : flatLaneEndBeat;

        lane.points.push_back ({0.0, value});

        // With "endBeat" 0 a second point would repeat beat 0 and break the strictly increasing
        // order, so the lane keeps one point.
        if (endBeat > 0.0)
            lane.points.push_back ({endBeat, value});
    }

    // Runs for both branches, after all fields are set.
    if (! domain::isValidAutomationLane (lane))
        refuseLane ("Automation lane is invalid: points must be finite and strictly increasing by beat");

    return lane;
}

} // namespace qo::desktop
