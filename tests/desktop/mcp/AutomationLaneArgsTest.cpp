/*
 * Feeds JSON argument texts and a parameter descriptor to parseAutomationLaneArgs and compares the
 * resulting lane or the refusal. The descriptor supplies the id, the default value, the allowed
 * range and, through its value type, the default curve. One table holds accepted arguments, the
 * other refused ones with their exact messages.
 */
#include "desktop/mcp/AutomationLaneArgs.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

// The lane the automation lane tool writes: its curve, enabled flag and points from the
// arguments, the flat line without points, and the first failing check.

namespace qo::desktop
{
namespace
{
    // The range from -60 to 6 appears word for word in the refusals, and the default of 0 is the
    // height of the flat line when no value is given.
    domain::AutomationParameterDescriptor levelDescriptor()
    {
        return {"mix.levelDecibels", "LEVEL", "dB", domain::AutomationValueType::continuous, -60.0, 6.0, 0.0};
    }

    // A boolean parameter, used to show that the default curve becomes step instead of linear.
    domain::AutomationParameterDescriptor muteDescriptor()
    {
        return {"mix.muted", "MUTE", "", domain::AutomationValueType::boolean, 0.0, 1.0, 0.0};
    }

    // Writes the points as one text such as "(0, -12) (16, -12)", so a single comparison covers
    // their number, order, beats and values.
    juce::String pointsOf (const domain::AutomationLane& lane)
    {
        juce::StringArray points;

        for (const auto& point : lane.points)
            points.add ("(" + juce::String (point.beat) + ", " + juce::String (point.value) + ")");

        return points.joinIntoString (" ");
    }

    TEST (AutomationLaneArgs, TheLaneTakesTheDescriptorsDefaultsAndTheGivenValues)
    {
        struct Case
        {
            const char* arguments;
            // True picks muteDescriptor, false levelDescriptor.
            bool boolean;
            const char* points;
            domain::AutomationCurve curve;
            bool enabled;
        };

        using Curve = domain::AutomationCurve;
        // Without points the lane is flat from beat 0 to endBeat, or to 384 if that is missing:
        // value -12 with endBeat 16 gives (0, -12) (16, -12). An endBeat of 0 leaves one point,
        // since two at the same beat would not be strictly increasing. A given curve beats the
        // default of the value type.
        const Case cases[] = {
            {"{}", false, "(0, 0) (384, 0)", Curve::linear, true},
            {"{}", true, "(0, 0) (384, 0)", Curve::step, true},
            {R"({"value": -12, "endBeat": 16})", false, "(0, -12) (16, -12)", Curve::linear, true},
            {R"({"value": -12, "endBeat": 0})", false, "(0, -12)", Curve::linear, true},
            {R"({"curve": "step", "enabled": false})", false, "(0, 0) (384, 0)", Curve::step, false},
            {R"({"curve": "linear"})", true, "(0, 0) (384, 0)", Curve::linear, true},
            // Points keep their order and win over a value beside them.
            {R"({"points": [{"beat": 0, "value": -6}, {"beat": 2.5, "value": 6}], "value": -60})", false,
             "(0, -6) (2.5, 6)", Curve::linear, true},
        };

        for (const auto& c : cases)
        {
            const auto lane = parseAutomationLaneArgs (qo::test::parseToolArguments (c.arguments),
                                                       c.boolean ? muteDescriptor() : levelDescriptor());
            EXPECT_EQ (lane.parameterId, c.boolean ? "mix.muted" : "mix.levelDecibels") << c.arguments;
            EXPECT_EQ (pointsOf (lane), c.points) << c.arguments;
            EXPECT_EQ (lane.curve, c.curve) << c.arguments;
            EXPECT_EQ (lane.enabled, c.enabled) << c.arguments;
        }
    }

    TEST (AutomationLaneArgs, TheFirstFailingCheckIsReported)
    {
        // The second row has two faults and reports enabled, so that check comes before the curve.
        // Curve names must match exactly: neither "Linear" nor " step" is accepted. Beats 4, 4 and
        // 4, 2 are each in range and fail only when the points are compared with one another.
        const std::pair<const char*, const char*> cases[] = {
            {R"({"enabled": 1})", "enabled must be a boolean"},
            {R"({"enabled": 1, "curve": "Linear"})", "enabled must be a boolean"},
            {R"({"curve": 1})", "curve must be a string"},
            {R"({"curve": "Linear"})", "curve must be linear or step"},
            {R"({"curve": " step"})", "curve must be linear or step"},
            {R"({"points": {}})", "points must be an array"},
            {R"({"points": []})", "points must contain at least one point"},
            {R"({"points": [3]})", "Each point must be an object"},
            {R"({"points": [{"value": 0}]})", "Missing required argument: beat"},
            {R"({"points": [{"beat": 1000001, "value": 0}]})", "beat must be between 0 and 1e+06"},
            {R"({"points": [{"beat": 0, "value": 6.5}]})", "value must be between -60 and 6"},
            {R"({"points": [{"beat": 0, "value": "0"}]})", "value must be a number"},
            {R"({"points": [{"beat": 4, "value": 0}, {"beat": 4, "value": 1}]})",
             "Automation lane is invalid: points must be finite and strictly increasing by beat"},
            {R"({"points": [{"beat": 4, "value": 0}, {"beat": 2, "value": 1}]})",
             "Automation lane is invalid: points must be finite and strictly increasing by beat"},
            {R"({"value": -61})", "value must be between -60 and 6"},
            {R"({"endBeat": -1})", "endBeat must be between 0 and 1e+06"},
        };

        // Prints the arguments on failure, as several rows share one message.
        for (const auto& [arguments, refusal] : cases)
            EXPECT_EQ (qo::test::toolRefusal (
                           [&]
                           { parseAutomationLaneArgs (qo::test::parseToolArguments (arguments), levelDescriptor()); }),
                       refusal)
                << arguments;
    }

} // namespace
} // namespace qo::desktop
