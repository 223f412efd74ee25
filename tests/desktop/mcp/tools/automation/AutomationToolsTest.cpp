/*
 * Drives the automation tools with JSON requests and checks the JSON answer, the project steps
 * recorded in steps.calls and the session's model generation against each other. Requests are
 * assembled as text from a target fragment plus the fields under test, and answers are compared as
 * one-line JSON or field by field. Recorded steps pile up during a test, so comparing the whole
 * log works at its start, while a later check looks at the last entry. Lanes written early in a
 * test are the state that later refusals, removals and reads depend on.
 */
#include "desktop/mcp/tools/automation/AutomationTools.h"

#include "tests/desktop/mcp/tools/timeline/TimelineToolTestHost.h"

#include <gtest/gtest.h>

// The automation tools: the channels that carry lanes, a lane written or removed as one
// project step named after the parameter and the channel, and a lane's value at a tick.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    // Both target fragments leave off the outer braces, so they must be wrapped, with or without
    // further fields, before they parse as a request.
    constexpr const char* padTarget = R"("target": {"kind": "pad", "groupIndex": 1, "padIndex": 1})";
    constexpr const char* groupTarget = R"("target": {"kind": "group", "groupIndex": 1})";

    class AutomationToolsTest : public qo::test::TimelineToolTestHost
    {
    protected:
        // Joins a target fragment and further fields with a comma, so more must hold at least one
        // field or the JSON ends in a stray comma.
        static juce::String with (const char* target, const char* more)
        {
            return juce::String ("{") + target + ", " + more + "}";
        }

        // Flattens a lane to text such as "(0.0, -12.0)", so one comparison covers the number,
        // order and values of its points. The lane must carry a points array, because getArray
        // gives null for anything else and the result is dereferenced.
        static juce::String pointsOf (const juce::var& lane)
        {
            juce::StringArray points;

            for (const auto& point : *lane["points"].getArray())
                points.add ("(" + point["beat"].toString() + ", " + point["value"].toString() + ")");

            return points.joinIntoString (" ");
        }
    };

    TEST_F (AutomationToolsTest, AFlatLaneAtTheDefaultIsOneStepNamedAfterTheParameterAndThePad)
    {
        const auto answer =
            call ("qo_set_automation_lane", with (padTarget, R"("parameterId": "mix.levelDecibels")").toRawUTF8());

        EXPECT_EQ (steps.calls, (Calls{"begin Set automation LEVEL for GROUP A PAD 1", "commit"}));
        EXPECT_EQ (qo::test::oneLineJson (answer["target"]),
                   R"({"kind": "pad", "groupIndex": 1, "padIndex": 1, "label": "GROUP A PAD 1"})");
        ASSERT_EQ (answer["lanes"].size(), 1);
        // With neither value nor endBeat given, the lane holds the parameter's default, 0.0, from
        // beat 0 to beat 384. The next write passes endBeat 0, and start and end then collapse
        // into a single point.
        EXPECT_EQ (pointsOf (answer["lanes"][0]), "(0.0, 0.0) (384.0, 0.0)");
        EXPECT_EQ (answer["lanes"][0]["curve"].toString(), "linear");
        EXPECT_EQ (answer["lanes"][0]["descriptor"]["displayName"].toString(), "LEVEL");
        EXPECT_EQ (static_cast<int> (answer["modelGeneration"]), session.getModelGeneration());

        // A second lane of the same parameter replaces the first; a boolean one steps.
        call ("qo_set_automation_lane", with (padTarget, R"("parameterId": "mix.levelDecibels", "value": -12, )"
                                                         R"("endBeat": 0)")
                                            .toRawUTF8());
        // This is the third write but the second lane: the -12 level lane took the place of the
        // flat one, and mute is a different parameter on the same pad.
        const auto muted =
            call ("qo_set_automation_lane", with (padTarget, R"("parameterId": "mix.mute", "value": 1)").toRawUTF8());
        ASSERT_EQ (muted["lanes"].size(), 2);
        EXPECT_EQ (pointsOf (muted["lanes"][0]), "(0.0, -12.0)");
        EXPECT_EQ (muted["lanes"][1]["curve"].toString(), "step");
    }

    // The pan lane written first gives the refused calls something they could damage, and it is
    // what the last removal takes away. The generation is read after that write, so the stale case
    // really differs from the current one.
    TEST_F (AutomationToolsTest, RefusalsComeBeforeAnyChangeAndARemovedNothingRecordsNothing)
    {
        call ("qo_set_automation_lane", with (groupTarget, R"("parameterId": "mix.pan", "value": 0.5)").toRawUTF8());
        const auto generation = session.getModelGeneration();

        // A target kind can fail in two ways. "master" and "send_a" are known kinds that cannot
        // carry automation, while "Pad" is not a kind at all because matching is case-sensitive.
        // The two points at beat 4 show that equal beats are refused as well as falling ones.
        const std::pair<juce::String, std::string> setCases[] = {
            {R"({"target": {"kind": "master"}, "parameterId": "mix.pan"})",
             "Automation target.kind must be pad, group, or audio_track"},
            {R"({"target": {"kind": "send_a"}, "parameterId": "mix.pan"})",
             "Automation target.kind must be pad, group, or audio_track"},
            {R"({"target": {"kind": "Pad"}, "parameterId": "mix.pan"})",
             "target.kind must be pad, group, audio_track, send_a, send_b, or master"},
            {R"({"parameterId": "mix.pan"})", "Missing required argument: target"},
            {with (groupTarget, R"("parameterId": "pad.pitch")"), "Unknown automation parameterId for target"},
            {with (groupTarget, R"("parameterId": 4)"), "parameterId must be a string"},
            {with (groupTarget, R"("parameterId": "mix.pan", "curve": "Linear")"), "curve must be linear or step"},
            {with (groupTarget, R"("parameterId": "mix.pan", "value": 2)"), "value must be between -1 and 1"},
            {with (groupTarget, R"("parameterId": "mix.pan", "points": [{"beat": 4, "value": 0.5}, )"
                                R"({"beat": 4, "value": 0.7}])"),
             "Automation lane is invalid: points must be finite and strictly increasing by beat"},
            {with (groupTarget,
                   ("\"parameterId\": \"mix.pan\", \"expectedGeneration\": " + juce::String (generation + 5))
                       .toRawUTF8()),
             qo::test::staleGenerationRefusal (generation)},
        };

        for (const auto& [arguments, text] : setCases)
            expectRefusedWithoutChange ("qo_set_automation_lane", arguments.toRawUTF8(), text);

        // Removal opens its step before it finds out that there is no such lane, so the log shows
        // a begin followed by a revert. The step name uses the display name where the parameter
        // has one, SEND A here, and the raw id for the insert parameter below.
        expectRefusedWithoutChange (
            "qo_remove_automation_lane", with (groupTarget, R"("parameterId": "mix.sendA")").toRawUTF8(),
            "Automation lane remove was rejected", {"begin Remove automation SEND A for GROUP A", "revert"});
        expectRefusedWithoutChange (
            "qo_remove_automation_lane", with (groupTarget, R"("parameterId": "insert:5:param:0")").toRawUTF8(),
            "Automation lane remove was rejected", {"begin Remove automation insert:5:param:0 for GROUP A", "revert"});

        const auto removed =
            call ("qo_remove_automation_lane", with (groupTarget, R"("parameterId": "mix.pan")").toRawUTF8());
        EXPECT_EQ (removed["lanes"].size(), 0);
        // Earlier calls in this test have already filled the log, so the last entry alone tells
        // that this removal was kept.
        EXPECT_EQ (steps.calls.back(), "commit");
    }

    TEST_F (AutomationToolsTest, AValueIsReadAtTheTickInBeatsAndAbsentWithoutAnEnabledLane)
    {
        const auto trackId = addAudioTrack();
        const auto track = R"("target": {"kind": "audio_track", "audioTrackId": )" + juce::String (trackId) + "}";
        // Cuts the answer down to the part from parameterId onwards, which drops the leading
        // fields such as the generation and the target, so the expected text does not depend on
        // them.
        const auto valueAt = [&] (const char* parameterId, int tick)
        {
            return qo::test::oneLineJson (
                       call ("qo_get_automation_value", ("{" + track + ", \"parameterId\": \"" + parameterId +
                                                         "\", \"timelineTick\": " + juce::String (tick) + "}")
                                                            .toRawUTF8()))
                .fromFirstOccurrenceOf ("\"parameterId\"", true, false);
        };

        // Without a lane the value still reads 0.0, which is also a valid level, so a caller has
        // to look at hasValue to tell the two apart.
        EXPECT_EQ (valueAt ("mix.levelDecibels", 0),
                   R"("parameterId": "mix.levelDecibels", "timelineTick": 0, "hasValue": false, "value": 0.0})");

        call (
            "qo_set_automation_lane",
            ("{" + track +
             R"(, "parameterId": "mix.levelDecibels", "points": [{"beat": 1, "value": -12}, {"beat": 3, "value": 0}]})")
                .toRawUTF8());

        // Beat = tick / 96: before the first point its value, halfway the middle, after the last its value.
        EXPECT_EQ (valueAt ("mix.levelDecibels", 0),
                   R"("parameterId": "mix.levelDecibels", "timelineTick": 0, "hasValue": true, "value": -12.0})");
        // Tick 192 is beat 2, midway between the points at beats 1 and 3, so the level is -12 +
        // 0.5 * 12 = -6. Tick 2000 is about beat 20.8, well past the last point, and holds 0.
        EXPECT_EQ (valueAt ("mix.levelDecibels", 192).fromLastOccurrenceOf ("\"value\"", true, false),
                   R"("value": -6.0})");
        EXPECT_EQ (valueAt ("mix.levelDecibels", 2000).fromLastOccurrenceOf ("\"value\"", true, false),
                   R"("value": 0.0})");

        // Writing the same parameter again replaces the lane with a disabled one, which then reads
        // as if there were no lane.
        call ("qo_set_automation_lane",
              ("{" + track + R"(, "parameterId": "mix.levelDecibels", "enabled": false})").toRawUTF8());
        EXPECT_TRUE (valueAt ("mix.levelDecibels", 0).contains (R"("hasValue": false)"));
    }

    TEST_F (AutomationToolsTest, TheReadersListTargetsParametersAndLanesOfOneChannel)
    {
        addAudioTrack();
        const auto targets = call ("qo_list_automation_targets", "{}")["targets"];
        // Eight groups with sixteen pads each make 8 * 17 = 136 targets, and the audio track added
        // above is the last one. A group comes before its pads, so GROUP A fills indexes 0 to 16
        // and GROUP B starts at 17.
        EXPECT_EQ (targets.size(), 8 * 17 + 1);
        EXPECT_EQ (targets[17]["target"]["label"].toString(), "GROUP B");

        const auto parameters =
            call ("qo_list_automation_parameters", ("{" + juce::String (groupTarget) + "}").toRawUTF8());
        EXPECT_EQ (parameters["parameters"][0]["parameterId"].toString(), "mix.levelDecibels");
        // The count is taken from the session rather than written out, so adding a group parameter
        // does not break this check.
        EXPECT_EQ (parameters["parameters"].size(), static_cast<int> (session.getGroupAutomationParameters (1).size()));

        EXPECT_EQ (qo::test::oneLineJson (
                       call ("qo_get_automation_lanes", ("{" + juce::String (groupTarget) + "}").toRawUTF8())),
                   R"({"ok": true, "modelGeneration": )" + juce::String (session.getModelGeneration()) +
                       R"(, "target": {"kind": "group", "groupIndex": 1, "label": "GROUP A"}, "lanes": []})");
        EXPECT_EQ (refusal ("qo_get_automation_lanes", R"({"target": {"kind": "group", "groupIndex": 9}})"),
                   "groupIndex must be between 1 and 8");
        // Neither the reads nor the refused one opened a project step.
        EXPECT_TRUE (steps.calls.empty());
    }

} // namespace
} // namespace qo::desktop
