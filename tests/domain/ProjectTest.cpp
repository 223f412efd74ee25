/*
 * Checks the project document as a value that guards its own contents. Setters with a rule, such
 * as those for tempo, master mix and insert chains, return false on bad input and leave the old
 * value in place, while the name, the sequencer text and the playback target are stored as given.
 * MIDI mappings go through a merge, both in the constructor and later, that keeps one entry per
 * control and per parameter. Tracks, groups and pads are edited in place through references, and
 * equality reaches down to a single pad.
 */
#include "domain/Project.h"

#include "domain/ProjectFactory.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qo::domain;

namespace
{
// Builds an insert of one fixed type and replaces its id, because the id is what the tests look up
// later and an empty one makes a chain invalid.
InsertEffectState makeInsert (std::string id, bool bypassed = false)
{
    auto insert = makeInternalInsertEffect (InsertEffectType::comp);
    insert.id = std::move (id);
    insert.bypassed = bypassed;
    return insert;
}

// Fills in enough for a valid mapping: a channel within MIDI's 1 to 16 and labels that are not
// empty. Tests that need an invalid mapping spoil one field of the result.
MidiMapping makeMapping (std::uint32_t controller, std::string parameterId, std::uint16_t groupId)
{
    MidiMapping mapping;
    mapping.source.kind = MidiMappingSourceKind::controller;
    mapping.source.channel = 1;
    mapping.source.number = controller;
    mapping.parameter.targetKind = MidiMappingTargetKind::group;
    mapping.parameter.groupId = groupId;
    mapping.parameter.parameterId = std::move (parameterId);
    mapping.parameter.targetLabel = "GROUP";
    mapping.parameter.parameterLabel = "PARAM";
    return mapping;
}

MidiMapping makeMasterMapping (std::uint32_t controller, std::string parameterId)
{
    // Group id 0 is a filler here, as the next line turns the target from a group into the master.
    auto mapping = makeMapping (controller, std::move (parameterId), 0);
    mapping.parameter.targetKind = MidiMappingTargetKind::master;
    return mapping;
}

// The tempo of 95 is what the tempo test expects to find after a refused change. The mappings go
// through the constructor, so they are merged before a test sees them.
Project makeProject (MidiMappingList mappings = {})
{
    return {"project-1", "SONG", 95.0, {0, 14}, PlaybackTarget::song(), MixState{},
            {},          {},     {},   {},      std::move (mappings)};
}

// Returns the ids in stored order, so a comparison also shows where a replaced mapping ends up.
std::vector<std::string> mappedParameters (const Project& project)
{
    std::vector<std::string> ids;
    for (const auto& mapping : project.midiMappings())
        ids.push_back (mapping.parameter.parameterId);
    return ids;
}
} // namespace

TEST (Project, ConstructorKeepsValuesAndStartsWithoutGroupsOrSequencerState)
{
    MixState master;
    master.levelDecibels = -3.0;
    std::vector<AudioTrack> tracks;
    tracks.emplace_back (5, "VOX", MixState{}, InsertChain{}, TrackColour{}, AudioTrackChannelMode::mono,
                         AudioTrackKind::audio, std::nullopt, "");

    // The three chains share one type and would compile in any order, so the ids "a", "b" and "m"
    // are what reveals a swap.
    const Project project ("project-9", "MY SONG", 500.0, {0, 14}, PlaybackTarget::sequence (4), master,
                           {makeInsert ("a")}, {makeInsert ("b")}, {makeInsert ("m")}, std::move (tracks), {});

    EXPECT_EQ (project.projectId(), "project-9");
    EXPECT_EQ (project.projectName(), "MY SONG");
    EXPECT_DOUBLE_EQ (project.tempo(), 500.0); // the constructor does not check the tempo
    EXPECT_EQ (project.formatMajor(), 0);
    EXPECT_EQ (project.formatMinor(), 14);
    EXPECT_EQ (project.activePlaybackTarget(), PlaybackTarget::sequence (4));
    EXPECT_EQ (project.masterMix(), master);
    EXPECT_EQ (project.sendAInsertChain()[0].id, "a");
    EXPECT_EQ (project.sendBInsertChain()[0].id, "b");
    EXPECT_EQ (project.masterInsertChain()[0].id, "m");
    ASSERT_EQ (project.audioTracks().size(), 1u);
    EXPECT_EQ (project.audioTracks()[0].id(), 5u);
    EXPECT_TRUE (project.groups().empty());
    EXPECT_TRUE (project.sequencerStateJson().empty());
}

TEST (Project, SetTempoAcceptsTwentyToThreeHundredTwenty)
{
    struct Case
    {
        double bpm;
        bool accepted;
    };
    // Both limits belong to the range. NaN needs its own row because it compares false with every
    // number, so a test for "below 20 or above 320" would let it through.
    const Case cases[] = {
        {20.0, true},
        {320.0, true},
        {133.33, true},
        {19.999, false},
        {320.001, false},
        {0.0, false},
        {-120.0, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases)
    {
        // A new project for each row means a refused tempo is compared with the starting 95, not
        // with the value an earlier row stored.
        auto project = makeProject();
        EXPECT_EQ (project.setTempo (c.bpm), c.accepted) << c.bpm;
        EXPECT_DOUBLE_EQ (project.tempo(), c.accepted ? c.bpm : 95.0) << c.bpm;
    }
}

TEST (Project, PlainSettersStoreWithoutChecks)
{
    auto project = makeProject();
    project.setProjectName ("");
    EXPECT_EQ (project.projectName(), "");
    // The sequencer state is opaque text to the project, which does not parse it, so even broken
    // JSON is kept unchanged.
    project.setSequencerStateJson ("{ not json");
    EXPECT_EQ (project.sequencerStateJson(), "{ not json");
    project.setActivePlaybackTarget (PlaybackTarget::pattern());
    EXPECT_EQ (project.activePlaybackTarget(), PlaybackTarget::pattern());
}

TEST (Project, MasterMixAndBusChains)
{
    auto project = makeProject();
    MixState mix;
    mix.pan = -1.0;
    EXPECT_TRUE (project.setMasterMix (mix));
    EXPECT_EQ (project.masterMix(), mix);
    MixState bad;
    // 13 dB is above what a mix may hold. The refusal applies to the mix as a whole, so the pan of
    // -1 stored before must still be there.
    bad.levelDecibels = 13.0;
    EXPECT_FALSE (project.setMasterMix (bad));
    EXPECT_EQ (project.masterMix(), mix);

    using ChainSetter = bool (Project::*) (InsertChain);
    using ChainReader = const InsertChain& (Project::*)() const noexcept;
    using ParameterSetter = bool (Project::*) (std::string_view, std::int32_t, float);
    // Holds pointers to member functions, so the same steps run on the master and both send buses,
    // and a bus wired to the wrong chain shows up.
    struct Bus
    {
        ChainSetter set;
        ChainReader read;
        ParameterSetter setParameter;
    };
    const Bus buses[] = {
        {&Project::setMasterInsertChain, &Project::masterInsertChain, &Project::setMasterInsertParameter},
        {&Project::setSendAInsertChain, &Project::sendAInsertChain, &Project::setSendAInsertParameter},
        {&Project::setSendBInsertChain, &Project::sendBInsertChain, &Project::setSendBInsertParameter},
    };
    for (const auto& bus : buses)
    {
        EXPECT_TRUE ((project.*bus.set) ({makeInsert ("x")}));
        ASSERT_EQ ((project.*bus.read)().size(), 1u);

        // One insert with an empty id makes the whole chain invalid, and the chain with "x" stays
        // in place.
        EXPECT_FALSE ((project.*bus.set) ({makeInsert ("")}));
        ASSERT_EQ ((project.*bus.read)().size(), 1u);
        EXPECT_EQ ((project.*bus.read)()[0].id, "x");

        EXPECT_TRUE ((project.*bus.setParameter) ("x", 4, 0.9f));
        EXPECT_FLOAT_EQ ((project.*bus.read)()[0].params[4], 0.9f);
        // The result tells whether something changed: writing 0.9 a second time gives false, and
        // so does the unknown id "y" below.
        EXPECT_FALSE ((project.*bus.setParameter) ("x", 4, 0.9f));
        EXPECT_FALSE ((project.*bus.setParameter) ("y", 0, 0.5f));
    }
}

TEST (Project, CountsActiveInsertsOverEveryChannel)
{
    auto project = makeNewProject (2);
    EXPECT_EQ (project.countActiveInserts(), 0);

    ASSERT_TRUE (project.setSendAInsertChain ({makeInsert ("a1"), makeInsert ("a2", true)}));
    ASSERT_TRUE (project.setSendBInsertChain ({makeInsert ("b1")}));
    ASSERT_TRUE (project.setMasterInsertChain ({makeInsert ("m1")}));
    ASSERT_TRUE (project.groups()[0].setInsertChain ({makeInsert ("g1"), makeInsert ("g2")}));
    // The last pad of the last group is used, so a count that stops one pad or one group early
    // misses it.
    ASSERT_TRUE (project.groups()[1].padTracks()[15].setInsertChain ({makeInsert ("p1")}));

    ExternalPluginInsertState instrument;
    instrument.name = "Keys";
    instrument.formatName = "VST3";
    instrument.identifier = "keys";
    project.addAudioTrack ({1,
                            "KEYS",
                            MixState{},
                            {makeInsert ("t1"), makeInsert ("t2", true)},
                            TrackColour{},
                            AudioTrackChannelMode::stereo,
                            AudioTrackKind::instrument,
                            instrument,
                            ""});
    project.groups()[0].padTracks()[0].setInstrumentPlugin (instrument);

    // a1, b1, m1, g1, g2, p1, t1; bypassed inserts and instruments do not count.
    EXPECT_EQ (project.countActiveInserts(), 7);
}

TEST (Project, ConstructorMergesMidiMappings)
{
    // Channel 17 is past MIDI's 16. The entry also aims at the same parameter as the valid mix.pan
    // mapping, so it must be dropped before the merge or it would push that mapping out.
    auto invalid = makeMapping (3, "mix.pan", 3);
    invalid.source.channel = 17;

    // The first and last entries share controller 1, so the later one wins even though one targets
    // a group and the other the master. Controller 2 is untouched, which leaves mix.pan followed
    // by mix.sendA.
    const auto project = makeProject ({makeMapping (1, "mix.levelDecibels", 3), makeMapping (2, "mix.pan", 3), invalid,
                                       makeMasterMapping (1, "mix.sendA")});
    EXPECT_EQ (mappedParameters (project), (std::vector<std::string>{"mix.pan", "mix.sendA"}));
}

TEST (Project, MidiMappingOperations)
{
    auto project = makeProject();
    // Two entries for controller 7 in one list are no error: the call succeeds and the later one
    // replaces the earlier.
    EXPECT_TRUE (project.setMidiMappings ({makeMapping (7, "mix.levelDecibels", 1), makeMapping (7, "mix.pan", 1)}));
    EXPECT_EQ (mappedParameters (project), (std::vector<std::string>{"mix.pan"}));

    ASSERT_TRUE (project.upsertMidiMapping (makeMapping (8, "mix.sendA", 1)));
    // Same control as the first entry, same parameter as the second: both go.
    ASSERT_TRUE (project.upsertMidiMapping (makeMapping (7, "mix.sendA", 1)));
    ASSERT_EQ (project.midiMappings().size(), 1u);
    EXPECT_EQ (project.midiMappings()[0].source.number, 7u);

    auto invalid = makeMapping (9, "mix.solo", 1);
    // An empty label is enough to make a mapping invalid. The upsert then returns false before it
    // removes anything, so the stored entry survives.
    invalid.parameter.parameterLabel.clear();
    EXPECT_FALSE (project.upsertMidiMapping (invalid));
    EXPECT_EQ (project.midiMappings().size(), 1u);

    // The mapping is built just for its parameter part, and its controller 0 plays no role in the
    // match. False means that nothing was stored for that parameter.
    EXPECT_FALSE (project.removeMidiMappingsForParameter (makeMapping (0, "mix.solo", 1).parameter));
    EXPECT_EQ (project.midiMappings().size(), 1u);
    EXPECT_TRUE (project.removeMidiMappingsForParameter (makeMapping (0, "mix.sendA", 1).parameter));
    EXPECT_TRUE (project.midiMappings().empty());
}

TEST (Project, TracksAndGroupsAreAppendedAndEditableInPlace)
{
    auto project = makeProject();
    project.addAudioTrack (
        {3, "A", {}, {}, {}, AudioTrackChannelMode::stereo, AudioTrackKind::audio, std::nullopt, ""});
    project.addAudioTrack (
        {4, "B", {}, {}, {}, AudioTrackChannelMode::stereo, AudioTrackKind::audio, std::nullopt, ""});
    ASSERT_EQ (project.audioTracks().size(), 2u);
    EXPECT_EQ (project.audioTracks()[1].id(), 4u);
    // The accessor returns a reference into the project, so the change lands in the document
    // itself and not in a copy.
    project.audioTracks()[0].setName ("RENAMED");
    EXPECT_EQ (project.audioTracks()[0].name(), "RENAMED");

    project.addGroup ({1, 1, "GROUP A", {}, {}, {}, {}});
    ASSERT_EQ (project.groups().size(), 1u);
    EXPECT_TRUE (project.groups()[0].setTrackColour ({true, 9, 9, 9}));
    EXPECT_TRUE (project.groups()[0].trackColour().custom);
}

TEST (Project, DocumentsAreEqualOnlyWhenEveryPartIs)
{
    const auto project = makeNewProjectWithEightGroups();

    // The copies must be independent of the original. If they shared groups, renaming this pad
    // would change both documents and they would still compare equal.
    auto renamedPad = project;
    renamedPad.groups()[3].padTracks()[5].setCustomName ("KICK");
    auto otherState = project;
    otherState.setSequencerStateJson ("{}");
    auto otherTrack = project;
    otherTrack.addAudioTrack (
        AudioTrack (1, "AUDIO 1", MixState{}, {}, {}, AudioTrackChannelMode::stereo, AudioTrackKind::audio, {}, {}));

    EXPECT_EQ (project, project);
    EXPECT_FALSE (project == renamedPad);
    EXPECT_FALSE (project == otherState);
    EXPECT_FALSE (project == otherTrack);
}
