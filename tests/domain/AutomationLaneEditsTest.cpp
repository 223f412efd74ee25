/*
 * Checks the editing functions that change a list of automation lanes while holding it to the
 * parameters that exist for a given insert chain. There are two families, one for channels and one
 * for pads, and the pad family also knows the pad parameters. Setting a single lane clamps, sorts
 * and upserts it; setting a whole list validates it first, then prunes unknown lanes and clamps
 * the rest. A refused edit must leave the list as it was, which the tests check against a copy
 * taken beforehand.
 */
#include "domain/AutomationLaneEdits.h"

#include "domain/AutomationParameterCatalogue.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::domain;

namespace
{
InsertEffectState internalInsert (std::string id, InsertEffectType type)
{
    InsertEffectState insert;
    insert.id = std::move (id);
    insert.type = type;
    // The parameters come from the type's defaults, so the valid param indices in lane ids depend
    // on the type chosen.
    insert.params = defaultInsertEffectParameters (type);
    return insert;
}

AutomationLane laneOf (std::string parameterId, std::vector<AutomationPoint> points = {{0.0, 0.5}})
{
    AutomationLane lane;
    lane.parameterId = std::move (parameterId);
    lane.points = std::move (points);
    return lane;
}

std::vector<std::string> idsOf (const AutomationLaneList& lanes)
{
    std::vector<std::string> ids;
    for (const auto& lane : lanes)
        ids.push_back (lane.parameterId);
    return ids;
}
} // namespace

TEST (AutomationLaneEdits, ChannelRefusesPadParametersAndPadClampsThem)
{
    AutomationLaneList groupLanes{laneOf ("mix.pan")};
    const auto groupBefore = groupLanes;
    EXPECT_FALSE (setChannelAutomationLane (groupLanes, {}, laneOf ("pad.pitch", {{0.0, 30.0}})));
    EXPECT_EQ (groupLanes, groupBefore);

    AutomationLaneList padLanes;
    // Pitch is limited to -24..24 on a pad, so 30 and -30 are pulled to the nearest limit instead
    // of being refused.
    ASSERT_TRUE (setPadAutomationLane (padLanes, {}, laneOf ("pad.pitch", {{0.0, 30.0}, {1.0, -30.0}})));
    ASSERT_EQ (padLanes.size(), 1u);
    EXPECT_EQ (padLanes[0].points, (std::vector<AutomationPoint>{{0.0, 24.0}, {1.0, -24.0}}));
}

TEST (AutomationLaneEdits, SetLaneClampsThenUpserts)
{
    const InsertChain chain{internalInsert ("insert-3", InsertEffectType::comp)};
    AutomationLaneList lanes;
    // The points arrive out of order and out of range. 1.5 at beat 2 becomes 1.0, -0.5 at beat 1
    // becomes 0.0, and the stored points are ordered by beat.
    ASSERT_TRUE (
        setChannelAutomationLane (lanes, chain, laneOf ("insert:insert-3:param:1", {{2.0, 1.5}, {1.0, -0.5}})));
    ASSERT_TRUE (setChannelAutomationLane (lanes, chain, laneOf ("mix.levelDecibels", {{0.0, 40.0}})));
    EXPECT_EQ (idsOf (lanes), (std::vector<std::string>{"insert:insert-3:param:1", "mix.levelDecibels"}));
    EXPECT_EQ (lanes[0].points, (std::vector<AutomationPoint>{{1.0, 0.0}, {2.0, 1.0}}));
    EXPECT_EQ (lanes[1].points[0].value, 12.0);
}

TEST (AutomationLaneEdits, SetLaneRefusalsLeaveTheListUnchanged)
{
    const InsertChain chain{internalInsert ("a", InsertEffectType::delay)};
    AutomationLaneList lanes{laneOf ("mix.pan")};
    const auto before = lanes;

    // In turn: an insert that is not in the chain, an index past the delay's parameters 0 to 2, a
    // negative beat, a NaN value and an empty id. Clamping must not turn a NaN into a legal value.
    const AutomationLane refused[] = {
        laneOf ("insert:b:bypass"),
        laneOf ("insert:a:param:3"),
        laneOf ("mix.sendA", {{-0.5, 0.5}}),
        laneOf ("mix.sendA", {{0.5, std::numeric_limits<double>::quiet_NaN()}}),
        laneOf (""),
    };
    for (const auto& lane : refused)
    {
        EXPECT_FALSE (setChannelAutomationLane (lanes, chain, lane)) << lane.parameterId;
        EXPECT_FALSE (setPadAutomationLane (lanes, chain, lane)) << lane.parameterId;
        EXPECT_EQ (lanes, before);
    }
}

TEST (AutomationLaneEdits, SetLanesRefusesInvalidListsWholesale)
{
    AutomationLaneList lanes{laneOf ("mix.pan")};
    const auto before = lanes;

    EXPECT_FALSE (setChannelAutomationLanes (lanes, {}, {laneOf ("mix.sendA"), laneOf ("mix.sendA")}));
    EXPECT_EQ (lanes, before);
    // Descending beats are refused here, whereas the single-lane setter sorts them. The list
    // setter expects points that are already in order.
    EXPECT_FALSE (setPadAutomationLanes (lanes, {}, {laneOf ("pad.start", {{2.0, 0.0}, {1.0, 0.0}})}));
    EXPECT_EQ (lanes, before);
}

TEST (AutomationLaneEdits, SetLanesKeepsTheGivenOrderAndPrunesUnknownLanes)
{
    AutomationLaneList lanes{laneOf ("mix.pan")};
    // An unknown id is not an error for a whole list: that lane is dropped, the others keep the
    // order given rather than being sorted by id, and -200 dB is clamped to -96.
    ASSERT_TRUE (setChannelAutomationLanes (
        lanes, {}, {laneOf ("mix.solo"), laneOf ("not.a.parameter"), laneOf ("mix.levelDecibels", {{0.0, -200.0}})}));
    EXPECT_EQ (idsOf (lanes), (std::vector<std::string>{"mix.solo", "mix.levelDecibels"}));
    EXPECT_EQ (lanes[1].points[0].value, -96.0);

    ASSERT_TRUE (setPadAutomationLanes (lanes, {}, {laneOf ("pad.start"), laneOf ("mix.sendB")}));
    EXPECT_EQ (idsOf (lanes), (std::vector<std::string>{"pad.start", "mix.sendB"}));

    ASSERT_TRUE (setChannelAutomationLanes (lanes, {}, {}));
    EXPECT_TRUE (lanes.empty());
}

TEST (AutomationLaneEdits, ReplacingAChainPrunesTheLanesOfRemovedInserts)
{
    InsertChain chain{internalInsert ("insert-3", InsertEffectType::reverb),
                      internalInsert ("insert-4", InsertEffectType::delay)};
    AutomationLaneList lanes;
    // The lanes have to be added while both inserts are in the chain, otherwise the setter would
    // refuse them.
    for (const char* id :
         {"insert:insert-3:bypass", "insert:insert-3:param:0", "insert:insert-4:param:1", "mix.pan", "pad.pitch"})
        ASSERT_TRUE (setPadAutomationLane (lanes, chain, laneOf (id))) << id;

    // Removing the first insert moves insert-4 from position 0's neighbour to position 0. Its lane
    // survives because lanes are tied to insert ids, not to positions.
    chain.erase (chain.begin());
    prunePadAutomationLanes (lanes, chain);
    EXPECT_EQ (idsOf (lanes), (std::vector<std::string>{"insert:insert-4:param:1", "mix.pan", "pad.pitch"}));
}

TEST (AutomationLaneEdits, ReplacingAGroupChainKeepsTheMixLanes)
{
    InsertChain chain{internalInsert ("insert-3", InsertEffectType::filterLowPass)};
    AutomationLaneList lanes;
    for (const char* id : {"insert:insert-3:bypass", "insert:insert-3:param:2", "mix.levelDecibels", "mix.mute"})
        ASSERT_TRUE (setChannelAutomationLane (lanes, chain, laneOf (id))) << id;

    // The new insert has the same type but another id, so the old insert's lanes are dropped
    // rather than carried over.
    pruneChannelAutomationLanes (lanes, {internalInsert ("insert-4", InsertEffectType::filterLowPass)});
    EXPECT_EQ (idsOf (lanes), (std::vector<std::string>{"mix.levelDecibels", "mix.mute"}));
}
