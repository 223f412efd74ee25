/*
 * Exercises PadGroup's constructor and setters, looking both at what they return and at what the
 * group holds afterwards. The constructor stores its arguments unchecked, while the setters
 * validate, clamp or refuse. Insert chain and automation are tied together: insert lanes name
 * their insert by id, so a new chain also removes lanes whose insert is gone. The helpers
 * therefore build inserts with chosen ids and lanes that can point at them.
 */
#include "domain/PadGroup.h"

#include "domain/ProjectFactory.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::domain;

namespace
{
PadGroup makeGroup()
{
    std::vector<PadTrack> pads;
    pads.push_back (makeEmptyPadTrack (PadTrackId::fromGroupAndPad (3, 1), 1, "EMPTY"));
    // Id and index are both 3 here, so this group would not reveal the two being swapped; the
    // constructor test uses 2 and 5 for that.
    return {3, 3, "GROUP C", std::move (pads), MixState{}, InsertChain{}, TrackColour{}};
}

InsertEffectState makeInsert (std::string id)
{
    auto insert = makeInternalInsertEffect (InsertEffectType::delay);
    // Replaces the factory's id with a known one, so a lane such as "insert:insert-3:bypass" can
    // refer to it.
    insert.id = std::move (id);
    return insert;
}

AutomationLane makeGroupLane (std::string parameterId, double value)
{
    AutomationLane lane;
    lane.parameterId = std::move (parameterId);
    lane.points = {{0.0, value}, {4.0, value}};
    return lane;
}

// Keeps the stored order, so comparing the result checks the order of the lanes as well as their
// ids.
std::vector<std::string> laneIds (const PadGroup& group)
{
    std::vector<std::string> ids;
    for (const auto& lane : group.automationLanes())
        ids.push_back (lane.parameterId);
    return ids;
}
} // namespace

TEST (PadGroup, ConstructorKeepsValuesAndStartsWithoutAutomation)
{
    MixState mix;
    mix.levelDecibels = -200.0; // not checked by the constructor
    std::vector<PadTrack> pads;
    pads.push_back (makeEmptyPadTrack (PadTrackId::fromGroupAndPad (2, 1), 1, "EMPTY"));
    const PadGroup group (2, 5, "DRUMS", std::move (pads), mix, {makeInsert ("insert-1")}, {true, 1, 2, 3});

    EXPECT_EQ (group.id(), 2);
    EXPECT_EQ (group.groupIndex(), 5);
    EXPECT_EQ (group.name(), "DRUMS");
    EXPECT_EQ (group.mix(), mix);
    ASSERT_EQ (group.insertChain().size(), 1u);
    EXPECT_EQ (group.trackColour(), (TrackColour{true, 1, 2, 3}));
    ASSERT_EQ (group.padTracks().size(), 1u);
    EXPECT_EQ (group.padTracks()[0].id().text(), "pad-track-2-1");
    EXPECT_TRUE (group.automationLanes().empty());
}

TEST (PadGroup, PadsCanBeEditedInPlace)
{
    auto group = makeGroup();
    // Works only because padTracks() gives access to the stored pads; on a copy the rename would
    // be lost.
    group.padTracks()[0].setCustomName ("KICK");
    EXPECT_EQ (group.padTracks()[0].name(), "KICK");
}

TEST (PadGroup, SetMixStoresOnlyValidStates)
{
    auto group = makeGroup();
    struct Case
    {
        MixState mix;
        bool accepted;
    };
    const Case cases[] = {
        {{-96.0, -1.0, 0.0, 1.0, true, true}, true},
        {{12.0, 1.0, 1.0, 0.0, false, false}, true},
        {{-96.5, 0.0, 0.0, 0.0, false, false}, false},
        {{0.0, 1.01, 0.0, 0.0, false, false}, false},
        {{0.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 0.0, false, false}, false},
    };
    for (const auto& c : cases)
    {
        // A copy, since group.mix() may change in the next call. The refused rows must leave the
        // 12.0 mix of the second row in place.
        const auto before = group.mix();
        EXPECT_EQ (group.setMix (c.mix), c.accepted);
        EXPECT_EQ (group.mix(), c.accepted ? c.mix : before);
    }
}

TEST (PadGroup, ReplacingTheChainPrunesLanesOfRemovedInserts)
{
    auto group = makeGroup();
    ASSERT_TRUE (group.setInsertChain ({makeInsert ("insert-3")}));
    ASSERT_TRUE (group.setAutomationLane (makeGroupLane ("mix.sendA", 0.5)));
    ASSERT_TRUE (group.setAutomationLane (makeGroupLane ("mix.levelDecibels", -6.0)));
    ASSERT_TRUE (group.setAutomationLane (makeGroupLane ("insert:insert-3:bypass", 1.0)));
    ASSERT_TRUE (group.setAutomationLane (makeGroupLane ("insert:insert-3:param:1", 0.2)));
    // The lanes were added as sendA, level, bypass, param, yet read back sorted by parameter id.
    EXPECT_EQ (laneIds (group), (std::vector<std::string>{"insert:insert-3:bypass", "insert:insert-3:param:1",
                                                          "mix.levelDecibels", "mix.sendA"}));

    // One invalid insert refuses the whole chain, and then no lane may be pruned either.
    auto invalid = makeInsert ("");
    EXPECT_FALSE (group.setInsertChain ({invalid}));
    EXPECT_EQ (group.insertChain().size(), 1u);
    EXPECT_EQ (group.automationLanes().size(), 4u);

    // An empty chain is allowed. It takes both insert-3 lanes with it, while the mix lanes depend
    // on no insert and stay.
    ASSERT_TRUE (group.setInsertChain ({}));
    EXPECT_EQ (laneIds (group), (std::vector<std::string>{"mix.levelDecibels", "mix.sendA"}));
}

TEST (PadGroup, AutomationUsesTheChannelCatalogue)
{
    auto group = makeGroup();
    EXPECT_FALSE (group.setAutomationLane (makeGroupLane ("pad.pitch", 1.0)));
    EXPECT_TRUE (group.automationLanes().empty());

    // Out-of-range points are clamped, not refused: 40 is stored as 12, the upper level limit.
    EXPECT_TRUE (group.setAutomationLane (makeGroupLane ("mix.levelDecibels", 40.0)));
    EXPECT_DOUBLE_EQ (group.automationLanes()[0].points[0].value, 12.0);

    // A repeated id refuses the whole list, whereas the unknown "pad.pitch" further down is merely
    // dropped and the remaining lanes replace all earlier ones.
    EXPECT_FALSE (group.setAutomationLanes ({makeGroupLane ("mix.pan", 0.0), makeGroupLane ("mix.pan", 0.5)}));
    EXPECT_EQ (laneIds (group), (std::vector<std::string>{"mix.levelDecibels"}));

    EXPECT_TRUE (group.setAutomationLanes ({makeGroupLane ("mix.solo", 1.0), makeGroupLane ("pad.pitch", 2.0)}));
    EXPECT_EQ (laneIds (group), (std::vector<std::string>{"mix.solo"}));

    EXPECT_TRUE (group.removeAutomationLane ("mix.solo"));
    EXPECT_FALSE (group.removeAutomationLane ("mix.solo"));
}

TEST (PadGroup, InsertParameterAndColour)
{
    auto group = makeGroup();
    ASSERT_TRUE (group.setInsertChain ({makeInsert ("insert-1")}));
    EXPECT_TRUE (group.setInsertParameter ("insert-1", 0, 0.8f));
    EXPECT_FLOAT_EQ (group.insertChain()[0].params[0], 0.8f);
    // Insert and index are the same as in the accepted call, but the value is only 0.00005 away
    // from the stored one, and the setter answers false.
    EXPECT_FALSE (group.setInsertParameter ("insert-1", 0, 0.80005f));
    EXPECT_FALSE (group.setInsertParameter ("insert-1", -1, 0.5f));

    EXPECT_TRUE (group.setTrackColour ({true, 200, 100, 0}));
    EXPECT_EQ (group.trackColour(), (TrackColour{true, 200, 100, 0}));
}
