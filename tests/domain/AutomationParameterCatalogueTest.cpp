/*
 * Checks the catalogue that says which parameters can be automated, with their ids, labels, units,
 * ranges and defaults. The channel list starts with the mix parameters and continues with the
 * inserts in chain order; the pad list is that same list followed by the pad parameters and the
 * chop cues. Lookup, clamping and pruning are tested against these lists: a lane whose id is
 * absent is refused or removed, and one that is present has its values pulled into range. Many
 * checks use fixed positions, so adding or moving an entry shifts the numbers expected here.
 */
#include "domain/AutomationParameterCatalogue.h"

#include <gtest/gtest.h>

using namespace qo::domain;

namespace
{
// Takes the default parameters of the type, which decide how many param entries the insert adds to
// the catalogue.
InsertEffectState automationParameterCatalogueInternalInsert (std::string id, InsertEffectType type)
{
    InsertEffectState insert;
    insert.id = std::move (id);
    insert.type = type;
    insert.params = defaultInsertEffectParameters (type);
    return insert;
}

// Describes an insert hosted as an external plug-in. The type and params keep their defaults,
// since the expected entry for such an insert is its bypass alone.
InsertEffectState pluginInsert (std::string id, std::string name, std::string descriptiveName)
{
    InsertEffectState insert;
    insert.id = std::move (id);
    insert.kind = InsertEffectKind::externalPlugin;
    insert.plugin.name = std::move (name);
    insert.plugin.descriptiveName = std::move (descriptiveName);
    insert.plugin.formatName = "VST3";
    insert.plugin.identifier = "VST3-1";
    return insert;
}

std::vector<std::string> automationParameterCatalogueIdsOf (const AutomationParameterList& list)
{
    std::vector<std::string> ids;
    for (const auto& descriptor : list)
        ids.push_back (descriptor.parameterId);
    return ids;
}

AutomationLane automationParameterCatalogueLaneOf (std::string parameterId,
                                                   std::vector<AutomationPoint> points = {{0.0, 0.5}})
{
    AutomationLane lane;
    lane.parameterId = std::move (parameterId);
    lane.points = std::move (points);
    return lane;
}
} // namespace

TEST (AutomationParameterCatalogue, ValueTypesHaveStableValuesAndTexts)
{
    EXPECT_EQ (static_cast<int> (AutomationValueType::continuous), 0);
    EXPECT_EQ (static_cast<int> (AutomationValueType::boolean), 1);
    EXPECT_EQ (automationValueTypeName (AutomationValueType::boolean), "boolean");
    EXPECT_EQ (parseAutomationValueType ("continuous"), AutomationValueType::continuous);
    // The text has to match in full, so the short form of boolean is not recognised.
    EXPECT_FALSE (parseAutomationValueType ("bool").has_value());
}

TEST (AutomationParameterCatalogue, EmptyChainOffersTheSixMixParameters)
{
    using V = AutomationValueType;
    // The fields run id, label, unit, value type, minimum, maximum and default. Switches use the
    // same numeric 0..1 range as other parameters and differ by their value type.
    const std::vector<AutomationParameterDescriptor> expected{
        {"mix.levelDecibels", "LEVEL", "dB", V::continuous, -96.0, 12.0, 0.0},
        {"mix.pan", "PAN", "", V::continuous, -1.0, 1.0, 0.0},
        {"mix.sendA", "SEND A", "", V::continuous, 0.0, 1.0, 0.0},
        {"mix.sendB", "SEND B", "", V::continuous, 0.0, 1.0, 0.0},
        {"mix.mute", "MUTE", "", V::boolean, 0.0, 1.0, 0.0},
        {"mix.solo", "SOLO", "", V::boolean, 0.0, 1.0, 0.0},
    };
    EXPECT_EQ (listChannelAutomationParameters ({}), expected);
}

TEST (AutomationParameterCatalogue, InsertsAddBypassAndNamedParametersInChainOrder)
{
    auto invalid = automationParameterCatalogueInternalInsert ("bad", InsertEffectType::stutter);
    // The insert named bad sits between two plug-ins to show that it is skipped whole, without
    // even a bypass entry, and that the inserts after it are still listed.
    const InsertChain chain{automationParameterCatalogueInternalInsert ("insert-3", InsertEffectType::delay),
                            pluginInsert ("p1", "Space", "Space Reverb"), invalid, pluginInsert ("p2", "Crush", "")};
    const auto list = listChannelAutomationParameters (chain);

    // Six mix entries, four for the delay (bypass and three parameters) and one bypass for each of
    // the two plug-ins make 12.
    EXPECT_EQ (list.size(), 6u + 4u + 1u + 1u);
    const auto ids = automationParameterCatalogueIdsOf (list);
    const std::vector<std::string> insertIds (ids.begin() + 6, ids.end());
    EXPECT_EQ (insertIds,
               (std::vector<std::string>{"insert:insert-3:bypass", "insert:insert-3:param:0", "insert:insert-3:param:1",
                                         "insert:insert-3:param:2", "insert:p1:bypass", "insert:p2:bypass"}));

    using V = AutomationValueType;
    using D = AutomationParameterDescriptor;
    EXPECT_EQ (list[6], (D{"insert:insert-3:bypass", "Delay BYPASS", "", V::boolean, 0, 1, 0}));
    EXPECT_EQ (list[7], (D{"insert:insert-3:param:0", "Delay Mix", "", V::continuous, 0, 1, 0}));
    EXPECT_EQ (list[8].displayName, "Delay Time");
    // The default is held as a double but originates from a float. Widening 0.4f does not give
    // exactly 0.4, so the expected value goes through the same conversion; comparing with the
    // literal 0.4 below would fail.
    EXPECT_EQ (list[8].defaultValue, static_cast<double> (0.5f));
    EXPECT_EQ (list[9].displayName, "Delay Feedback");
    EXPECT_EQ (list[9].defaultValue, static_cast<double> (0.4f));
    // The label uses the descriptive name if there is one. The second plug-in has none, so its
    // plain name, Crush, is used instead.
    EXPECT_EQ (list[10].displayName, "Space Reverb BYPASS");
    EXPECT_EQ (list[11].displayName, "Crush BYPASS");
}

TEST (AutomationParameterCatalogue, FiveParameterTypesOfferAllFive)
{
    const auto list = listChannelAutomationParameters (
        {automationParameterCatalogueInternalInsert ("t", InsertEffectType::tapeDelay)});
    // Six mix entries, one bypass and five parameters give 12, which makes param:4 the last id.
    ASSERT_EQ (list.size(), 12u);
    EXPECT_EQ (list.back().parameterId, "insert:t:param:4");
    EXPECT_EQ (list.back().displayName, "Tape Delay Flutter");
}

TEST (AutomationParameterCatalogue, PadCatalogueOfAnEmptyChainHasNinetySixEntries)
{
    const auto list = listPadAutomationParameters ({});
    // Six mix entries, 26 pad parameters and 64 chop cues add up to 96.
    ASSERT_EQ (list.size(), 96u);
    EXPECT_EQ (list[5].parameterId, "mix.solo");
    EXPECT_EQ (list[6].parameterId, "pad.type");

    using V = AutomationValueType;
    // Positions count from the start of the whole list, so the first pad parameter is at 6 and
    // pad.pitch, the third, at 8. This holds for an empty chain; inserts would push the pad
    // entries back.
    EXPECT_EQ (list[8], (AutomationParameterDescriptor{"pad.pitch", "PITCH", "", V::continuous, -24, 24, 0}));
    EXPECT_EQ (list[11], (AutomationParameterDescriptor{"pad.muteGroup", "MUTE", "", V::continuous, 0, 32, 0}));
    EXPECT_EQ (list[15], (AutomationParameterDescriptor{"pad.rate", "RATE", "", V::continuous, 0, 100, 100}));
    EXPECT_EQ (list[23],
               (AutomationParameterDescriptor{"pad.adsrDecaySustain", "DECAY SUSTAIN", "", V::continuous, 0, 1, 0.5}));
    EXPECT_EQ (list[29], (AutomationParameterDescriptor{"pad.loopActive", "LOOP ACTIVE", "", V::boolean, 0, 1, 0}));
    EXPECT_EQ (list[30], (AutomationParameterDescriptor{"pad.slices", "SLICES", "", V::continuous, 2, 64, 16}));
    EXPECT_EQ (list[31], (AutomationParameterDescriptor{"pad.sensitivity", "SENS", "", V::continuous, 0, 100, 50}));
    // The cues follow the 26 pad parameters, so cue n is found at 31 + n: cue 1 at 32 and cue 64
    // at 95.
    EXPECT_EQ (list[32], (AutomationParameterDescriptor{"pad.chopCue1", "CHOP CUE 1", "", V::continuous, 0, 1, 0}));
    EXPECT_EQ (list[95], (AutomationParameterDescriptor{"pad.chopCue64", "CHOP CUE 64", "", V::continuous, 0, 1, 0}));

    const auto ids = automationParameterCatalogueIdsOf (list);
    // Takes positions 6 to 31, the pad parameters without the mix entries before them and the cues
    // after them.
    const std::vector<std::string> padIds (ids.begin() + 6, ids.begin() + 32);
    EXPECT_EQ (padIds, (std::vector<std::string>{"pad.type",        "pad.poly",          "pad.pitch",
                                                 "pad.loop",        "pad.adsr",          "pad.muteGroup",
                                                 "pad.panMode",     "pad.reverse",       "pad.character",
                                                 "pad.rate",        "pad.filter",        "pad.aa",
                                                 "pad.gain",        "pad.output",        "pad.start",
                                                 "pad.end",         "pad.adsrAttack",    "pad.adsrDecaySustain",
                                                 "pad.adsrRelease", "pad.loopStart",     "pad.loopEnd",
                                                 "pad.loopRelease", "pad.loopCrossfade", "pad.loopActive",
                                                 "pad.slices",      "pad.sensitivity"}));
}

TEST (AutomationParameterCatalogue, ThePadTableStepsTheSwitchesAndNamesTheLongLoopLabels)
{
    std::vector<std::string> stepped;
    std::vector<std::pair<std::string, std::string>> longLabels;

    // Gathers the exceptions in table order, so the comparisons below catch a flag or a long label
    // that is missing as well as one that was added to another row.
    for (const auto& pad : padAutomationParameterTable())
    {
        if (pad.stepped)
            stepped.emplace_back (pad.parameterId);
        if (! pad.longLabel.empty())
            longLabels.emplace_back (pad.displayName, pad.longLabel);
    }

    // TYPE and POLY are continuous 0..1 values in the catalogue, yet switches: stepped.
    EXPECT_EQ (stepped, (std::vector<std::string>{"pad.type", "pad.poly", "pad.loop", "pad.adsr", "pad.reverse",
                                                  "pad.loopActive"}));
    EXPECT_EQ (findPadAutomationParameterEntry ("pad.type")->valueType, AutomationValueType::continuous);
    EXPECT_EQ (longLabels,
               (std::vector<std::pair<std::string, std::string>>{
                   {"LS", "LOOP START"}, {"LE", "LOOP END"}, {"LR", "LOOP RELEASE"}, {"XFADE", "LOOP CROSSFADE"}}));
    // The cues are part of the pad catalogue but not of this table, so looking one up here gives a
    // null pointer, as does a mix id.
    EXPECT_EQ (findPadAutomationParameterEntry ("pad.chopCue1"), nullptr);
    EXPECT_EQ (findPadAutomationParameterEntry ("mix.pan"), nullptr);
}

TEST (AutomationParameterCatalogue, PadCatalogueInsertsTheChannelEntriesBeforeThePadOnes)
{
    const auto list =
        listPadAutomationParameters ({automationParameterCatalogueInternalInsert ("e", InsertEffectType::eqMid)});
    // The mid EQ adds a bypass and three parameters to the 96 entries of an empty chain. They take
    // positions 6 to 9, after the mix entries, and move pad.type from 6 to 10.
    ASSERT_EQ (list.size(), 100u);
    EXPECT_EQ (list[6].parameterId, "insert:e:bypass");
    EXPECT_EQ (list[9].parameterId, "insert:e:param:2");
    EXPECT_EQ (list[9].defaultValue, static_cast<double> (0.29f));
    EXPECT_EQ (list[10].parameterId, "pad.type");
}

TEST (AutomationParameterCatalogue, FindLooksUpExactIdsInTheRightCatalogue)
{
    const InsertChain chain{automationParameterCatalogueInternalInsert ("a", InsertEffectType::comp)};
    // The compressor has five parameters, numbered 0 to 4, so param:4 is the last that exists and
    // param:5 is not found.
    ASSERT_TRUE (findChannelAutomationParameter (chain, "insert:a:param:4").has_value());
    EXPECT_EQ (findChannelAutomationParameter (chain, "insert:a:param:4")->displayName, "Comp Gain");
    EXPECT_FALSE (findChannelAutomationParameter (chain, "insert:a:param:5").has_value());
    // Pad parameters are unknown to the channel lookup even though the chain is the same; the pad
    // lookup below finds both kinds.
    EXPECT_FALSE (findChannelAutomationParameter (chain, "pad.pitch").has_value());
    EXPECT_FALSE (findChannelAutomationParameter (chain, "MIX.PAN").has_value());
    EXPECT_TRUE (findPadAutomationParameter (chain, "pad.pitch").has_value());
    EXPECT_TRUE (findPadAutomationParameter (chain, "insert:a:bypass").has_value());
    // Cues are numbered from 1 to 64, so the ids just outside that range, 65 and 0, must both
    // fail.
    EXPECT_FALSE (findPadAutomationParameter (chain, "pad.chopCue65").has_value());
    EXPECT_FALSE (findPadAutomationParameter (chain, "pad.chopCue0").has_value());
}

TEST (AutomationParameterCatalogue, ClampKeepsValuesInTheParameterRange)
{
    auto level = automationParameterCatalogueLaneOf ("mix.levelDecibels", {{0.0, -120.0}, {1.0, -6.0}, {2.0, 20.0}});
    // Values outside -96..12 move to the nearest limit, while -6 is within range and stays. Beats
    // are left as they were.
    ASSERT_TRUE (clampAutomationLaneToChannelParameters (level, {}));
    EXPECT_EQ (level.points, (std::vector<AutomationPoint>{{0.0, -96.0}, {1.0, -6.0}, {2.0, 12.0}}));

    auto pitch = automationParameterCatalogueLaneOf ("pad.pitch", {{0.0, 30.0}});
    // A channel does not know pad.pitch, so the call fails and must leave 30 alone. The same lane
    // is then accepted by the pad version, which limits it to 24.
    EXPECT_FALSE (clampAutomationLaneToChannelParameters (pitch, {}));
    EXPECT_EQ (pitch.points[0].value, 30.0);
    ASSERT_TRUE (clampAutomationLaneToPadParameters (pitch, {}));
    EXPECT_EQ (pitch.points[0].value, 24.0);
}

TEST (AutomationParameterCatalogue, PruneRemovesUnknownLanesAndClampsTheRest)
{
    const InsertChain chain{automationParameterCatalogueInternalInsert ("keep", InsertEffectType::reverb)};
    // Two lanes are unknown to both catalogues: one refers to an insert that is not in the chain,
    // the other to param:4 of a reverb whose parameters end at 3. pad.pitch is known to pads but
    // not to channels.
    AutomationLaneList lanes{automationParameterCatalogueLaneOf ("mix.sendB", {{0.0, 2.0}}),
                             automationParameterCatalogueLaneOf ("insert:gone:bypass"),
                             automationParameterCatalogueLaneOf ("insert:keep:param:3", {{0.0, -1.0}}),
                             automationParameterCatalogueLaneOf ("pad.pitch", {{0.0, 30.0}}),
                             automationParameterCatalogueLaneOf ("insert:keep:param:4")};

    // Pruning edits the list in place, so each variant works on its own copy of the same lanes.
    auto channelLanes = lanes;
    pruneChannelAutomationLanes (channelLanes, chain);
    // Two of five lanes remain, in their original order, with sendB cut from 2 to 1 and the reverb
    // parameter raised from -1 to 0.
    ASSERT_EQ (channelLanes.size(), 2u);
    EXPECT_EQ (channelLanes[0].parameterId, "mix.sendB");
    EXPECT_EQ (channelLanes[0].points[0].value, 1.0);
    EXPECT_EQ (channelLanes[1].parameterId, "insert:keep:param:3");
    EXPECT_EQ (channelLanes[1].points[0].value, 0.0);

    auto padLanes = lanes;
    prunePadAutomationLanes (padLanes, chain);
    // The pad version keeps pad.pitch as well and clamps it from 30 to 24.
    ASSERT_EQ (padLanes.size(), 3u);
    EXPECT_EQ (padLanes[2].parameterId, "pad.pitch");
    EXPECT_EQ (padLanes[2].points[0].value, 24.0);
}
