/*
 * Builds real project sessions, writes lanes into them and compares the JSON that the automation
 * serializers return. Ids, parameter counts and the model generation are read back from the same
 * session, so the expected texts follow the project instead of fixed numbers. Objects are compared
 * as one line of text, which also pins the order of their properties. Refusals are caught with
 * toolRefusal and compared by message.
 */
#include "desktop/mcp/AutomationJson.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

// How automation reads in tool results: the channels that can carry lanes, their parameters
// and their lanes with the descriptor each lane still has.

namespace qo::desktop
{
namespace
{
    using Kind = runtime::MixerInsertTarget::Kind;

    // Fills in the kind alone and leaves the other fields at their defaults. That is enough for
    // the sends and the master, which are told apart by kind; a group also needs its index and is
    // built with forGroup.
    runtime::MixerInsertTarget ofKind (Kind kind)
    {
        runtime::MixerInsertTarget target;
        target.kind = kind;
        return target;
    }

    // Two points of equal value at beats 0 and 8, on a disabled step lane. A disabled lane still
    // counts: the first test finds both group lanes in laneCount.
    domain::AutomationLane flatLane (const char* parameterId, double value)
    {
        return {parameterId, domain::AutomationCurve::step, false, {{0.0, value}, {8.0, value}}};
    }

    TEST (AutomationJson, TargetsAreEachGroupThenItsPadsThenTheAudioTracks)
    {
        // The project has one group, which fixes the row positions used below.
        runtime::ProjectSession session{domain::makeNewProject (1)};
        audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
        std::uint64_t firstTrack = 0;
        std::uint64_t secondTrack = 0;
        // Each call writes the new track's id into its second argument. The expected texts are
        // built from those ids, so nothing depends on how ids are handed out.
        ASSERT_TRUE (session.appendAudioTrack (engine, firstTrack, domain::AudioTrackChannelMode::stereo));
        ASSERT_TRUE (session.appendAudioTrack (engine, secondTrack, domain::AudioTrackChannelMode::mono));
        // Two lanes on the group, one on pad 16 and none on pad 1 give the counts 2, 1 and 0, so a
        // lane counted on the wrong channel shows up.
        ASSERT_TRUE (session.setGroupAutomationLane (1, flatLane ("mix.levelDecibels", -6.0)));
        ASSERT_TRUE (session.setGroupAutomationLane (1, flatLane ("mix.pan", 0.5)));
        ASSERT_TRUE (
            session.setPadTrackAutomationLane (domain::PadTrackId::fromGroupAndPad (1, 16), flatLane ("mix.pan", 0.5)));

        const auto answer = automationTargetsToJson (session);
        // The pointer leads into the array held by answer, which therefore has to stay in scope
        // for all checks below.
        const auto* targets = answer["targets"].getArray();
        ASSERT_NE (targets, nullptr);
        // 1 group + 16 pads + 2 audio tracks = 19. Index 0 is the group, 1 to 16 are its pads, 17
        // and 18 the tracks. The assertion stops the test before fixed positions are read from a
        // shorter array.
        ASSERT_EQ (targets->size(), 19);

        EXPECT_EQ (qo::test::oneLineJson ((*targets)[0]["target"]),
                   R"({"kind": "group", "groupIndex": 1, "label": "GROUP A"})");
        EXPECT_EQ (static_cast<int> ((*targets)[0]["laneCount"]), 2);
        // Compared with the session's own list, so a new group parameter does not break this test.
        EXPECT_EQ (static_cast<int> ((*targets)[0]["parameterCount"]),
                   static_cast<int> (session.getGroupAutomationParameters (1).size()));
        EXPECT_EQ ((*targets)[1]["target"]["label"].toString(), "GROUP A PAD 1");
        EXPECT_EQ ((*targets)[16]["target"]["label"].toString(), "GROUP A PAD 16");
        EXPECT_EQ (static_cast<int> ((*targets)[16]["laneCount"]), 1);
        EXPECT_EQ (static_cast<int> ((*targets)[1]["laneCount"]), 0);
        EXPECT_EQ (static_cast<int> ((*targets)[1]["parameterCount"]),
                   static_cast<int> (
                       session.getPadTrackAutomationParameters (domain::PadTrackId::fromGroupAndPad (1, 1)).size()));
        // The id is a bare number in the JSON and appears again inside the label.
        EXPECT_EQ (qo::test::oneLineJson ((*targets)[17]["target"]),
                   R"({"kind": "audio_track", "audioTrackId": )" + juce::String (firstTrack) +
                       R"(, "label": "AUDIO TRACK )" + juce::String (firstTrack) + "\"}");
        EXPECT_EQ ((*targets)[18]["target"]["audioTrackId"].toString(), juce::String (secondTrack));
        // Cuts the answer just before the targets key, leaving the head with its trailing comma
        // and space.
        EXPECT_EQ (qo::test::oneLineJson (answer).upToFirstOccurrenceOf ("\"targets\"", false, false),
                   R"({"ok": true, "modelGeneration": )" + juce::String (session.getModelGeneration()) + ", ");
    }

    TEST (AutomationJson, LanesCarryTheirDescriptorOrNullAndTheSendsAndMasterHaveNoState)
    {
        runtime::ProjectSession session{domain::makeNewProject (1)};
        ASSERT_TRUE (session.setGroupAutomationLane (1, flatLane ("mix.levelDecibels", -6.0)));
        const auto group = runtime::MixerInsertTarget::forGroup (1);
        // Has to outlive level, which points at an element of this list.
        const auto parameters = listAutomationParameters (session, group);
        const auto* level = [&]
        {
            for (const auto& parameter : parameters)
                if (parameter.parameterId == "mix.levelDecibels")
                    return &parameter;
            // Both returns must deduce the same pointer type, so the null pointer is cast to that
            // of &parameter.
            return static_cast<const domain::AutomationParameterDescriptor*> (nullptr);
        }();
        ASSERT_NE (level, nullptr);

        // Copied into a value, because the answer it is taken from is a temporary that ends with
        // this statement.
        const auto lanes = automationLanesToJson (session, group)["lanes"];
        ASSERT_EQ (lanes.size(), 1);
        EXPECT_EQ (qo::test::oneLineJson (lanes[0]["descriptor"]),
                   qo::test::oneLineJson (automationParameterToJson (*level)));
        // Compared only up to minimumValue, with name and unit taken from the descriptor, so the
        // range is not pinned here.
        EXPECT_EQ (qo::test::oneLineJson (automationParameterToJson (*level))
                       .upToFirstOccurrenceOf ("\"minimumValue\"", false, false),
                   R"({"parameterId": "mix.levelDecibels", "displayName": ")" + juce::String (level->displayName) +
                       R"(", "unit": ")" + juce::String (level->unit) + R"(", "valueType": "continuous", )");

        // A lane whose insert was removed keeps its id but no longer has a parameter.
        EXPECT_EQ (qo::test::oneLineJson (automationLaneToJson (flatLane ("insert:77:param:0", 0.25), parameters)),
                   R"({"parameterId": "insert:77:param:0", "curve": "step", "enabled": false, )"
                   R"("points": [{"beat": 0.0, "value": 0.25}, {"beat": 8.0, "value": 0.25}], "descriptor": null})");

        // The two calls differ for these kinds: asking for lanes is refused, while asking for
        // parameters succeeds with an empty list.
        for (const auto kind : {Kind::sendA, Kind::sendB, Kind::master})
        {
            EXPECT_EQ (qo::test::toolRefusal ([&] { automationLanesToJson (session, ofKind (kind)); }),
                       "Target has no automation state");
            EXPECT_EQ (automationParametersToJson (session, ofKind (kind))["parameters"].size(), 0);
        }

        // The project has only group 1, so a group that does not exist gets the same refusal as a
        // kind without lanes.
        EXPECT_EQ (
            qo::test::toolRefusal ([&] { automationLanesToJson (session, runtime::MixerInsertTarget::forGroup (2)); }),
            "Target has no automation state");
        EXPECT_EQ (qo::test::oneLineJson (automationParametersToJson (session, ofKind (Kind::sendA))),
                   R"({"ok": true, "modelGeneration": )" + juce::String (session.getModelGeneration()) +
                       R"(, "target": {"kind": "send_a", "label": "SEND A"}, "parameters": []})");
    }

} // namespace
} // namespace qo::desktop
