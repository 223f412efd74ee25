/*
 * Checks the automation lane itself, without any knowledge of which parameters exist: its
 * defaults, the texts of its curves, its validity rules and the list operations upsert, find and
 * remove. Upsert is the tolerant way in, as it sorts points and merges those at nearly the same
 * beat before storing, while the validity checks accept only points already in that form. Values
 * need to be finite but are not held to a range here. Lists may be out of id order, and the
 * operations have to cope with that.
 */
#include "domain/AutomationLane.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::domain;

namespace
{
// NaN compares false with every number, so a plain test such as beat < 0 lets it through. The
// cases using this constant show that it must be rejected explicitly.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

AutomationLane automationLaneLaneOf (std::string parameterId, std::vector<AutomationPoint> points = {{0.0, 0.5}})
{
    AutomationLane lane;
    lane.parameterId = std::move (parameterId);
    lane.points = std::move (points);
    return lane;
}

std::vector<std::string> automationLaneIdsOf (const AutomationLaneList& lanes)
{
    std::vector<std::string> ids;
    for (const auto& lane : lanes)
        ids.push_back (lane.parameterId);
    return ids;
}
} // namespace

TEST (AutomationLane, DefaultsAreLinearAndEnabled)
{
    const AutomationLane lane;
    EXPECT_EQ (lane.curve, AutomationCurve::linear);
    EXPECT_TRUE (lane.enabled);
    EXPECT_TRUE (lane.points.empty());
}

TEST (AutomationLane, CurvesHaveStableValuesAndTexts)
{
    EXPECT_EQ (static_cast<int> (AutomationCurve::linear), 0);
    EXPECT_EQ (static_cast<int> (AutomationCurve::step), 1);
    EXPECT_EQ (automationCurveName (AutomationCurve::linear), "linear");
    EXPECT_EQ (automationCurveName (AutomationCurve::step), "step");
    // A value outside the enumeration gives an empty text, and parsing an empty text gives no
    // curve, so the two do not round-trip into a valid one.
    EXPECT_EQ (automationCurveName (static_cast<AutomationCurve> (2)), "");
    EXPECT_EQ (parseAutomationCurve ("step"), AutomationCurve::step);
    EXPECT_EQ (parseAutomationCurve ("linear"), AutomationCurve::linear);
    // Matching is case-sensitive.
    EXPECT_FALSE (parseAutomationCurve ("Step").has_value());
    EXPECT_FALSE (parseAutomationCurve ("").has_value());
}

TEST (AutomationLane, ValidityRules)
{
    struct Case
    {
        const char* what;
        AutomationLane lane;
        bool valid;
    };
    // The last two rows bracket the smallest gap allowed between neighbouring points: 0.5e-9 beats
    // counts as the same position and is invalid, while 1e-8 is far enough apart. A lane without
    // points is valid, but one without an id is not.
    const Case cases[] = {
        {"no points", automationLaneLaneOf ("mix.pan", {}), true},
        {"ascending", automationLaneLaneOf ("mix.pan", {{0.0, -1.0}, {1.0, 1.0}, {4.5, 0.0}}), true},
        {"values are not range-checked", automationLaneLaneOf ("mix.pan", {{0.0, 1000.0}}), true},
        {"empty id", automationLaneLaneOf ("", {{0.0, 0.0}}), false},
        {"negative beat", automationLaneLaneOf ("mix.pan", {{-0.5, 0.0}}), false},
        {"NaN beat", automationLaneLaneOf ("mix.pan", {{notANumber, 0.0}}), false},
        {"infinite beat", automationLaneLaneOf ("mix.pan", {{infinity, 0.0}}), false},
        {"NaN value", automationLaneLaneOf ("mix.pan", {{1.0, notANumber}}), false},
        {"infinite value", automationLaneLaneOf ("mix.pan", {{1.0, -infinity}}), false},
        {"descending", automationLaneLaneOf ("mix.pan", {{2.0, 0.0}, {1.0, 0.0}}), false},
        {"equal beats", automationLaneLaneOf ("mix.pan", {{1.0, 0.0}, {1.0, 0.0}}), false},
        {"beats 1e-9 apart", automationLaneLaneOf ("mix.pan", {{1.0, 0.0}, {1.0 + 0.5e-9, 0.0}}), false},
        {"beats 1e-8 apart", automationLaneLaneOf ("mix.pan", {{1.0, 0.0}, {1.0 + 1e-8, 0.0}}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isValidAutomationLane (c.lane), c.valid) << c.what;
}

TEST (AutomationLane, ListValidityNeedsValidLanesWithDistinctIds)
{
    EXPECT_TRUE (isValidAutomationLaneList ({}));
    // The ids are out of alphabetical order on purpose, since ordering is not part of list
    // validity.
    EXPECT_TRUE (isValidAutomationLaneList ({automationLaneLaneOf ("mix.sendA"), automationLaneLaneOf ("mix.pan")}));
    // The two equal ids are not neighbours, so comparing adjacent lanes alone would miss the
    // duplicate.
    EXPECT_FALSE (isValidAutomationLaneList (
        {automationLaneLaneOf ("mix.pan"), automationLaneLaneOf ("mix.sendA"), automationLaneLaneOf ("mix.pan")}));
    EXPECT_FALSE (isValidAutomationLaneList (
        {automationLaneLaneOf ("mix.pan"), automationLaneLaneOf ("mix.sendA", {{-1.0, 0.0}})}));
}

TEST (AutomationLane, UpsertSortsPointsAndMergesNearDuplicates)
{
    AutomationLaneList lanes;
    // After sorting, the points at 1.0 and 1.0000000005 are closer than the tolerance and become
    // one. The later point wins with both its beat and its value, leaving 1.0000000005 with 0.15,
    // not a mix of the two.
    ASSERT_TRUE (
        upsertAutomationLane (lanes, automationLaneLaneOf ("mix.pan", {{2.0, 0.2}, {1.0, 0.1}, {1.0000000005, 0.15}})));
    ASSERT_EQ (lanes.size(), 1u);
    const std::vector<AutomationPoint> expected{{1.0000000005, 0.15}, {2.0, 0.2}};
    EXPECT_EQ (lanes[0].points, expected);
}

TEST (AutomationLane, UpsertKeepsTheLastOfARunOfEqualBeats)
{
    AutomationLaneList lanes;
    // Three points share beat 3.0 and the last one given, 0.3, must win. That requires sorting to
    // keep equal beats in their given order; an unstable sort could leave 0.1 or 0.2 last.
    ASSERT_TRUE (upsertAutomationLane (
        lanes, automationLaneLaneOf ("mix.pan", {{3.0, 0.1}, {0.0, 0.0}, {3.0, 0.2}, {3.0, 0.3}})));
    const std::vector<AutomationPoint> expected{{0.0, 0.0}, {3.0, 0.3}};
    EXPECT_EQ (lanes[0].points, expected);
    EXPECT_TRUE (isValidAutomationLane (lanes[0]));
}

TEST (AutomationLane, UpsertRefusalsLeaveTheListUnchanged)
{
    AutomationLaneList lanes;
    ASSERT_TRUE (upsertAutomationLane (lanes, automationLaneLaneOf ("mix.pan", {{1.0, 0.5}})));
    const auto before = lanes;

    // Sorting and merging do not repair these. The first two aim at the existing mix.pan lane and
    // the last two would add a new one, so neither replacing nor inserting may begin before the
    // lane is checked.
    const AutomationLane refused[] = {
        automationLaneLaneOf ("mix.pan", {{-0.5, 0.0}}),
        automationLaneLaneOf ("mix.pan", {{1.0, notANumber}}),
        automationLaneLaneOf ("mix.sendA", {{0.0, 0.0}, {infinity, 0.0}}),
        automationLaneLaneOf ("", {{0.0, 0.0}}),
    };
    for (const auto& lane : refused)
    {
        EXPECT_FALSE (upsertAutomationLane (lanes, lane)) << lane.parameterId;
        EXPECT_EQ (lanes, before);
    }
}

TEST (AutomationLane, UpsertOrdersNewLanesByIdAndReplacesInPlace)
{
    AutomationLaneList lanes;
    ASSERT_TRUE (upsertAutomationLane (lanes, automationLaneLaneOf ("mix.sendA")));
    ASSERT_TRUE (upsertAutomationLane (lanes, automationLaneLaneOf ("mix.levelDecibels")));
    ASSERT_TRUE (upsertAutomationLane (lanes, automationLaneLaneOf ("insert:insert-3:bypass")));
    // The lanes were added in the reverse of this order, so each new one had to be inserted ahead
    // of those already present.
    const std::vector<std::string> expectedOrder{"insert:insert-3:bypass", "mix.levelDecibels", "mix.sendA"};
    EXPECT_EQ (automationLaneIdsOf (lanes), expectedOrder);

    // Curve and enabled flag differ from the defaults to prove that the whole lane is replaced,
    // not just its points.
    auto replacement = automationLaneLaneOf ("mix.sendA", {{4.0, 1.0}});
    replacement.curve = AutomationCurve::step;
    replacement.enabled = false;
    ASSERT_TRUE (upsertAutomationLane (lanes, replacement));
    EXPECT_EQ (automationLaneIdsOf (lanes), expectedOrder);
    EXPECT_EQ (lanes[2], replacement);
}

TEST (AutomationLane, UpsertSortsIdsByteWiseWithPrefixesFirst)
{
    AutomationLaneList lanes;
    for (const char* id : {"pad.loopStart", "pad.loop", "mix.sendB", "pad.chopCue10", "pad.chopCue2", "Z"})
        ASSERT_TRUE (upsertAutomationLane (lanes, automationLaneLaneOf (id)));
    // Upper case sorts before lower case in byte order, so Z comes first. Digits compare as
    // characters, which puts chopCue10 before chopCue2, and pad.loop precedes the longer
    // pad.loopStart.
    EXPECT_EQ (automationLaneIdsOf (lanes), (std::vector<std::string>{"Z", "mix.sendB", "pad.chopCue10", "pad.chopCue2",
                                                                      "pad.loop", "pad.loopStart"}));
}

TEST (AutomationLane, ReplacingInPlaceKeepsAnUnsortedListInItsOrder)
{
    // Built directly, because upsert would have placed mix.pan first. Replacing mix.solo must find
    // it without relying on sorted ids and must not reorder the list.
    AutomationLaneList lanes{automationLaneLaneOf ("mix.solo"), automationLaneLaneOf ("mix.pan")};
    ASSERT_TRUE (upsertAutomationLane (lanes, automationLaneLaneOf ("mix.solo", {{1.0, 1.0}})));
    EXPECT_EQ (automationLaneIdsOf (lanes), (std::vector<std::string>{"mix.solo", "mix.pan"}));
}

TEST (AutomationLane, FindAndRemoveMatchWholeIds)
{
    // Holds mix.pan twice, which upsert would not produce, to show how duplicates are treated:
    // find returns the first, and remove takes out both.
    AutomationLaneList lanes{automationLaneLaneOf ("mix.pan", {{0.0, 0.1}}), automationLaneLaneOf ("mix.sendA"),
                             automationLaneLaneOf ("mix.pan", {{0.0, 0.2}})};

    const auto* found = findAutomationLane (lanes, "mix.pan");
    ASSERT_NE (found, nullptr);
    // The result points at the element inside the list, not at a copy.
    EXPECT_EQ (found, &lanes[0]);
    EXPECT_EQ (findAutomationLane (lanes, "mix.pa"), nullptr);
    // A trailing space makes a different id, since nothing is trimmed.
    EXPECT_EQ (findAutomationLane (lanes, "mix.pan "), nullptr);

    EXPECT_FALSE (removeAutomationLane (lanes, "mix.sendB"));
    EXPECT_EQ (lanes.size(), 3u);
    EXPECT_TRUE (removeAutomationLane (lanes, "mix.pan"));
    EXPECT_EQ (automationLaneIdsOf (lanes), (std::vector<std::string>{"mix.sendA"}));
}
