/*
 * Covers mappings from a MIDI control to a parameter: what makes a source and a target valid, when
 * two parameters are the same, and how a list of mappings is merged, extended and pruned. The list
 * operations rest on the first two: invalid mappings are kept out, and a later mapping displaces
 * an earlier one that shares its control or its parameter. Small builders create the values, and
 * each test works on its own list.
 */
#include "domain/MidiMapping.h"

#include <gtest/gtest.h>

using namespace qo::domain;

namespace
{
using SourceKind = MidiMappingSourceKind;
using TargetKind = MidiMappingTargetKind;

MidiMappingSource sourceOf (SourceKind kind, std::int32_t channel, std::uint32_t number)
{
    return {kind, channel, number};
}

MidiMappingSource controller (std::uint32_t number, std::int32_t channel = 1)
{
    return sourceOf (SourceKind::controller, channel, number);
}

// Fills both labels because validity requires them. It sets no id; the wrappers below add the one
// that a group, pad or audio track needs.
MidiMappedParameter target (TargetKind kind, std::string parameterId)
{
    MidiMappedParameter parameter;
    parameter.targetKind = kind;
    parameter.parameterId = std::move (parameterId);
    parameter.targetLabel = "TARGET";
    parameter.parameterLabel = "PARAMETER";
    return parameter;
}

MidiMappedParameter groupTarget (std::uint16_t groupId, std::string parameterId)
{
    auto parameter = target (TargetKind::group, std::move (parameterId));
    parameter.groupId = groupId;
    return parameter;
}

MidiMappedParameter padTarget (std::string padId, std::string parameterId)
{
    auto parameter = target (TargetKind::pad, std::move (parameterId));
    parameter.padTrackId = PadTrackId (std::move (padId));
    return parameter;
}

MidiMappedParameter trackTarget (std::uint64_t trackId, std::string parameterId)
{
    auto parameter = target (TargetKind::audioTrack, std::move (parameterId));
    parameter.audioTrackId = trackId;
    return parameter;
}

MidiMapping mappingOf (MidiMappingSource source, MidiMappedParameter parameter)
{
    return {source, std::move (parameter)};
}

// Keeps the ids in list order, so one comparison checks both which mappings remain and how they
// are ordered.
std::vector<std::string> parameterIdsOf (const MidiMappingList& mappings)
{
    std::vector<std::string> ids;
    for (const auto& mapping : mappings)
        ids.push_back (mapping.parameter.parameterId);
    return ids;
}
} // namespace

// These numbers must not shift: putting a new enumerator in the middle would renumber those after
// it and fail here.
TEST (MidiMapping, EnumValuesAreStable)
{
    EXPECT_EQ (static_cast<int> (SourceKind::controller), 0);
    EXPECT_EQ (static_cast<int> (SourceKind::pitchWheel), 1);
    EXPECT_EQ (static_cast<int> (SourceKind::channelPressure), 2);
    EXPECT_EQ (static_cast<int> (SourceKind::notePressure), 3);
    EXPECT_EQ (static_cast<int> (TargetKind::pad), 0);
    EXPECT_EQ (static_cast<int> (TargetKind::currentGroup), 3);
    EXPECT_EQ (static_cast<int> (TargetKind::master), 7);
}

TEST (MidiMapping, SourceValidity)
{
    struct Case
    {
        MidiMappingSource source;
        bool valid;
    };
    // Channels run from 1 to 16. Controllers and note pressure take numbers 0 to 127, while pitch
    // wheel and channel pressure have nothing to number and accept 0 only. Kind 4 is one past the
    // last known kind.
    const Case cases[] = {
        {controller (7, 1), true},
        {controller (0, 16), true},
        {controller (127, 1), true},
        {controller (7, 0), false},
        {controller (7, 17), false},
        {controller (7, -1), false},
        {controller (128, 1), false},
        {controller (0xffffffffu, 1), false},
        {sourceOf (SourceKind::notePressure, 1, 60), true},
        {sourceOf (SourceKind::notePressure, 1, 128), false},
        {sourceOf (SourceKind::pitchWheel, 1, 0), true},
        {sourceOf (SourceKind::pitchWheel, 1, 5), false},
        {sourceOf (SourceKind::channelPressure, 2, 0), true},
        {sourceOf (SourceKind::channelPressure, 2, 1), false},
        {sourceOf (static_cast<SourceKind> (4), 1, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.source.isValid(), c.valid)
            << static_cast<int> (c.source.kind) << " ch " << c.source.channel << " n " << c.source.number;
}

TEST (MidiMapping, ParameterValidity)
{
    // Each copy lacks one label and is otherwise valid, so the missing label alone causes the
    // refusal.
    auto noParameterLabel = target (TargetKind::master, "mix.pan");
    noParameterLabel.parameterLabel.clear();
    auto noTargetLabel = target (TargetKind::master, "mix.pan");
    noTargetLabel.targetLabel.clear();

    struct Case
    {
        const char* what;
        MidiMappedParameter parameter;
        bool valid;
    };
    // Pad, group and audio track need their own id, with an empty text or 0 meaning none; the
    // other known kinds are valid without one.
    const Case cases[] = {
        {"pad with id", padTarget ("pad-track-1-2", "pad.start"), true},
        {"pad without id", padTarget ("", "pad.start"), false},
        {"group 3", groupTarget (3, "mix.levelDecibels"), true},
        {"group 0", groupTarget (0, "mix.levelDecibels"), false},
        {"track 9", trackTarget (9, "mix.pan"), true},
        {"track 0", trackTarget (0, "mix.pan"), false},
        {"master", target (TargetKind::master, "mix.sendA"), true},
        {"send A", target (TargetKind::sendA, "mix.levelDecibels"), true},
        {"send B", target (TargetKind::sendB, "mix.levelDecibels"), true},
        {"current pad", target (TargetKind::currentPad, "pad.pitch"), true},
        {"current group", target (TargetKind::currentGroup, "mix.pan"), true},
        {"no parameter id", target (TargetKind::master, ""), false},
        {"no parameter label", noParameterLabel, false},
        {"no target label", noTargetLabel, false},
        {"unknown kind", target (static_cast<TargetKind> (8), "mix.pan"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.parameter.isValid(), c.valid) << c.what;

    // A whole mapping is valid only when both its source and its parameter are.
    EXPECT_TRUE (mappingOf (controller (1), target (TargetKind::master, "mix.pan")).isValid());
    EXPECT_FALSE (mappingOf (controller (128), target (TargetKind::master, "mix.pan")).isValid());
    EXPECT_FALSE (mappingOf (controller (1), groupTarget (0, "mix.pan")).isValid());
}

TEST (MidiMapping, ParameterIdentityFollowsTheTargetKind)
{
    // Pads are the same by id text alone, even when the numbers inside differ.
    EXPECT_EQ (padTarget ("pad-track-2-7", "mix.pan"), padTarget ("pad-track-2-7", "mix.pan"));
    // Pad ids are compared as text, so leading zeros make another pad.
    EXPECT_NE (padTarget ("pad-track-2-7", "mix.pan"), padTarget ("pad-track-02-07", "mix.pan"));
    EXPECT_EQ (padTarget ("pad-track-x", "mix.pan"), padTarget ("pad-track-x", "mix.pan"));
    EXPECT_NE (padTarget ("pad-track-2-7", "mix.pan"), padTarget ("pad-track-2-7", "mix.sendA"));

    EXPECT_EQ (groupTarget (3, "mix.pan"), groupTarget (3, "mix.pan"));
    EXPECT_NE (groupTarget (3, "mix.pan"), groupTarget (4, "mix.pan"));
    EXPECT_EQ (trackTarget (9, "mix.pan"), trackTarget (9, "mix.pan"));
    EXPECT_NE (trackTarget (9, "mix.pan"), trackTarget (10, "mix.pan"));

    // Kinds that carry no id ignore whatever stray ids they hold; labels never count.
    auto master = target (TargetKind::master, "mix.pan");
    auto strayMaster = target (TargetKind::master, "mix.pan");
    strayMaster.groupId = 5;
    strayMaster.audioTrackId = 7;
    strayMaster.padTrackId = PadTrackId ("pad-track-1-1");
    strayMaster.targetLabel = "OTHER";
    EXPECT_EQ (master, strayMaster);
    // A kind that carries an id compares just that one: the stray track id does not set this group
    // apart.
    auto strayGroup = groupTarget (3, "mix.pan");
    strayGroup.audioTrackId = 99;
    EXPECT_EQ (strayGroup, groupTarget (3, "mix.pan"));

    // The kind is part of the identity, so the current pad differs from a pad named by id even
    // when both address pad.pitch.
    EXPECT_NE (target (TargetKind::currentPad, "pad.pitch"), padTarget ("pad-track-1-1", "pad.pitch"));
    EXPECT_NE (target (TargetKind::sendA, "mix.pan"), target (TargetKind::sendB, "mix.pan"));

    // A kind outside the enum does not even equal itself, so a search by equality can't find such
    // a parameter.
    const auto unknown = target (static_cast<TargetKind> (9), "mix.pan");
    EXPECT_NE (unknown, unknown);
}

TEST (MidiMapping, MergeKeepsTheLaterOfTwoMappingsOfOneControl)
{
    // Both use controller 7 on channel 1 but address different groups; the second one wins.
    const auto merged = mergeMidiMappings ({mappingOf (controller (7), groupTarget (1, "mix.levelDecibels")),
                                            mappingOf (controller (7), groupTarget (2, "mix.levelDecibels"))});
    ASSERT_EQ (merged.size(), 1u);
    EXPECT_EQ (merged[0].parameter.groupId, 2);
}

TEST (MidiMapping, MergeLetsALaterMappingDisplaceByControlOrParameter)
{
    const auto a = mappingOf (controller (1), groupTarget (3, "mix.levelDecibels"));
    const auto b = mappingOf (controller (2), groupTarget (3, "mix.pan"));
    const auto c = mappingOf (controller (1), target (TargetKind::master, "mix.sendA"));
    // c takes over controller 1 and so displaces a, although the two address different parameters.
    // b stays and c follows it, which gives mix.pan and then mix.sendA.
    const auto merged = mergeMidiMappings ({a, b, c});
    EXPECT_EQ (parameterIdsOf (merged), (std::vector<std::string>{"mix.pan", "mix.sendA"}));
    EXPECT_EQ (merged[0].source, b.source);
    EXPECT_EQ (merged[1].source, c.source);

    // The same control on another channel is a different control.
    const auto onChannel2 = mappingOf (controller (1, 2), groupTarget (4, "mix.pan"));
    // The parameters differ as well, so with the channels told apart nothing conflicts and both
    // mappings stay.
    EXPECT_EQ (mergeMidiMappings ({a, onChannel2}).size(), 2u);
}

TEST (MidiMapping, MergeDropsInvalidMappingsSilently)
{
    // The first has group 0 and the third controller 200, so only the middle one is left.
    const auto merged = mergeMidiMappings ({mappingOf (controller (1), groupTarget (0, "mix.pan")),
                                            mappingOf (controller (2), target (TargetKind::master, "mix.pan")),
                                            mappingOf (controller (200), target (TargetKind::sendA, "mix.pan"))});
    EXPECT_EQ (parameterIdsOf (merged), (std::vector<std::string>{"mix.pan"}));
    EXPECT_EQ (merged[0].parameter.targetKind, TargetKind::master);
    EXPECT_TRUE (mergeMidiMappings ({}).empty());
}

TEST (MidiMapping, UpsertRemovesEveryConflictAndAppends)
{
    MidiMappingList mappings = mergeMidiMappings ({mappingOf (controller (1), groupTarget (1, "mix.pan")),
                                                   mappingOf (controller (2), groupTarget (2, "mix.pan")),
                                                   mappingOf (controller (3), groupTarget (3, "mix.pan"))});
    // Same control as the first, same parameter as the third.
    ASSERT_TRUE (upsertMidiMapping (mappings, mappingOf (controller (1), groupTarget (3, "mix.pan"))));
    // One upsert can shrink the list: three mappings lose two to the conflicts and gain one,
    // leaving controller 2 and then the new mapping.
    ASSERT_EQ (mappings.size(), 2u);
    EXPECT_EQ (mappings[0].source, controller (2));
    EXPECT_EQ (mappings[1].source, controller (1));
    EXPECT_EQ (mappings[1].parameter.groupId, 3);
}

TEST (MidiMapping, UpsertRefusesAnInvalidMappingLeavingTheList)
{
    MidiMappingList mappings{mappingOf (controller (1), groupTarget (1, "mix.pan"))};
    const auto before = mappings.size();
    // Each refused mapping also conflicts with the stored one, the first by control and the second
    // by parameter. Validity therefore has to be settled before conflicts are removed, or the
    // stored mapping would be lost with nothing in its place.
    EXPECT_FALSE (upsertMidiMapping (mappings, mappingOf (controller (1), groupTarget (0, "mix.pan"))));
    EXPECT_FALSE (upsertMidiMapping (mappings, mappingOf (controller (1, 0), groupTarget (1, "mix.pan"))));
    ASSERT_EQ (mappings.size(), before);
    EXPECT_EQ (mappings[0].parameter, groupTarget (1, "mix.pan"));
}

TEST (MidiMapping, RemoveForParameterRemovesOnlyThatParameter)
{
    MidiMappingList mappings{mappingOf (controller (1), padTarget ("pad-track-1-1", "pad.start")),
                             mappingOf (controller (2), padTarget ("pad-track-1-2", "pad.start")),
                             mappingOf (controller (3), target (TargetKind::currentPad, "pad.start"))};

    // False reports that no mapping had this parameter.
    EXPECT_FALSE (removeMidiMappingsForParameter (mappings, padTarget ("pad-track-1-3", "pad.start")));
    EXPECT_EQ (mappings.size(), 3u);

    // Matching goes by parameter identity: the pad with another id and the current pad stay, in
    // their old order, although all three share pad.start.
    EXPECT_TRUE (removeMidiMappingsForParameter (mappings, padTarget ("pad-track-1-2", "pad.start")));
    ASSERT_EQ (mappings.size(), 2u);
    EXPECT_EQ (mappings[0].source, controller (1));
    EXPECT_EQ (mappings[1].source, controller (3));
}

TEST (MidiMapping, WholeMappingsAreEqualOnlyWithEveryFieldLabelsIncluded)
{
    const MidiMapping mapping{controller (7), target (TargetKind::master, "mix.levelDecibels")};

    auto relabelled = mapping;
    relabelled.parameter.parameterLabel = "VOLUME";
    auto otherChannel = mapping;
    otherChannel.source.channel = 2;

    EXPECT_EQ (mapping, mapping);
    // Two kinds of equality are in use. Parameters compare by what they address, while whole
    // mappings also count the labels, so a changed label alone makes them differ. Using the
    // whole-mapping comparison to look for a parameter would miss one that was only relabelled.
    EXPECT_TRUE (mapping.parameter == relabelled.parameter) << "parameters match by what they address";
    EXPECT_FALSE (mapping == relabelled);
    EXPECT_FALSE (mapping == otherChannel);
}
