/*
 * Tests the list of MIDI mappings that a project session keeps, where a source (kind, channel and
 * number) and a parameter each occur at most once. Setting a mapping removes whatever shares its
 * source or its parameter and appends the new one; replacing swaps the whole list as one edit;
 * removing goes by the parameter. An accepted edit raises the model generation by one and sends
 * projectChanged, while a refused one changes nothing. Tests call beginEdit() before an edit and
 * pass its return value to expectApplied().
 */
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qo::domain::MidiMappedParameter;
using qo::domain::MidiMapping;
using qo::domain::MidiMappingList;
using qo::domain::MidiMappingSourceKind;
using qo::domain::MidiMappingTargetKind;
using qo::runtime::ProjectSession;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;

namespace project_session_midi_mappings_test
{

using Calls = std::vector<std::string>;

// Fills both labels because a mapping with an empty one is refused. No pad is set, which is fine
// for a group target but not once the kind is changed to pad.
MidiMappedParameter groupParameter (std::uint16_t groupId, const std::string& parameterId)
{
    MidiMappedParameter parameter;
    parameter.targetKind = MidiMappingTargetKind::group;
    parameter.groupId = groupId;
    parameter.parameterId = parameterId;
    parameter.targetLabel = "GROUP " + std::to_string (groupId);
    parameter.parameterLabel = parameterId;
    return parameter;
}

// The defaults give a controller on channel 1, so most tests name only the parameter and the
// controller number. Nothing is checked here, so invalid combinations can be built as well.
MidiMapping mapping (MidiMappedParameter parameter, std::uint32_t number, std::int32_t channel = 1,
                     MidiMappingSourceKind kind = MidiMappingSourceKind::controller)
{
    MidiMapping result;
    result.source.kind = kind;
    result.source.channel = channel;
    result.source.number = number;
    result.parameter = std::move (parameter);
    return result;
}

// The three differ in one part at a time: level2 and pan2 share the group, level2 and level3 share
// the parameter id. This lets the tests show that both parts together identify a parameter.
const auto level2 = groupParameter (2, "mix.levelDecibels");
const auto pan2 = groupParameter (2, "mix.pan");
const auto level3 = groupParameter (3, "mix.levelDecibels");

/** The sources of the list in order, as "<kind>/<channel>/<number>:<parameterId>@<group>". */
std::vector<std::string> describe (const MidiMappingList& mappings)
{
    // Controllers print as kind 0, so controller 8 on channel 1 for the level of group 2 reads
    // "0/1/8:mix.levelDecibels@2". The labels are left out, so a test that cares about them has to
    // look at the mapping itself.
    std::vector<std::string> lines;

    for (const auto& m : mappings)
        lines.push_back (std::to_string (static_cast<int> (m.source.kind)) + "/" + std::to_string (m.source.channel) +
                         "/" + std::to_string (m.source.number) + ":" + m.parameter.parameterId + "@" +
                         std::to_string (m.parameter.groupId));

    return lines;
}

class SessionMidiMappingsTest : public ::testing::Test
{
protected:
    SessionMidiMappingsTest() { session.addListener (&listener); }
    ~SessionMidiMappingsTest() override { session.removeListener (&listener); }

    /** Applies an edit that must land: one more generation, dirty, `projectChanged` alone. */
    void expectApplied (bool result, const std::string& what)
    {
        // The edit has already run when this is entered, since the call is evaluated as the
        // argument. The generation and the calls are compared with what beginEdit() stored, so no
        // other edit may come between the two.
        EXPECT_TRUE (result) << what;
        EXPECT_EQ (session.getModelGeneration(), generationBefore + 1) << what;
        EXPECT_TRUE (session.hasUnsavedChanges()) << what;
        EXPECT_EQ (listener.calls, Calls{"projectChanged"}) << what;
    }

    void beginEdit()
    {
        generationBefore = session.getModelGeneration();
        listener.calls.clear();
    }

    ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    RecordingListener listener;
    std::int32_t generationBefore = 0;
};

} // namespace project_session_midi_mappings_test

using namespace project_session_midi_mappings_test;

TEST_F (SessionMidiMappingsTest, RelearningAParameterKeepsOnlyTheNewSource)
{
    beginEdit();
    expectApplied (session.setMidiMapping (mapping (level2, 7)), "CC7");
    beginEdit();
    expectApplied (session.setMidiMapping (mapping (level2, 8)), "CC8");

    EXPECT_EQ (describe (session.getMidiMappings()), (std::vector<std::string>{"0/1/8:mix.levelDecibels@2"}));
}

TEST_F (SessionMidiMappingsTest, LearningATakenSourceDisplacesTheOtherParameter)
{
    // Both use controller 7 on channel 1. The second call succeeds and the level loses its
    // mapping, instead of the new one being refused.
    ASSERT_TRUE (session.setMidiMapping (mapping (level2, 7)));
    ASSERT_TRUE (session.setMidiMapping (mapping (pan2, 7)));

    EXPECT_EQ (describe (session.getMidiMappings()), (std::vector<std::string>{"0/1/7:mix.pan@2"}));
}

TEST_F (SessionMidiMappingsTest, ListKeepsTheOrderOfLearning)
{
    ASSERT_TRUE (session.setMidiMapping (mapping (level2, 7)));
    ASSERT_TRUE (session.setMidiMapping (mapping (pan2, 10)));
    ASSERT_TRUE (session.setMidiMapping (mapping (level3, 7, 2)));

    // Same controller on another channel, and the same parameter id on another group, are
    // other sources and other parameters.
    ASSERT_EQ (session.getMidiMappings().size(), 3u);

    // Re-learning moves the parameter to the end; a label change alone is the same parameter.
    auto relabelled = level2;
    relabelled.targetLabel = "DRUMS";
    relabelled.parameterLabel = "LEVEL";
    ASSERT_TRUE (session.setMidiMapping (mapping (relabelled, 11)));

    EXPECT_EQ (
        describe (session.getMidiMappings()),
        (std::vector<std::string>{"0/1/10:mix.pan@2", "0/2/7:mix.levelDecibels@3", "0/1/11:mix.levelDecibels@2"}));
    EXPECT_EQ (session.getMidiMappings().back().parameter.targetLabel, "DRUMS");
}

TEST_F (SessionMidiMappingsTest, InvalidMappingsAreRefused)
{
    // One valid mapping is stored first, so the loop can show that a refused call neither adds an
    // entry nor displaces this one.
    ASSERT_TRUE (session.setMidiMapping (mapping (level2, 7)));
    const auto stored = session.getMidiMappings();

    // The copies with a missing part are mapped to controller 20, which is free and valid, so only
    // the missing part can be the reason for the refusal.
    auto noParameterId = level3;
    noParameterId.parameterId.clear();
    auto noTargetLabel = level3;
    noTargetLabel.targetLabel.clear();
    auto noParameterLabel = level3;
    noParameterLabel.parameterLabel.clear();
    auto noPad = level3;
    noPad.targetKind = MidiMappingTargetKind::pad;

    const std::pair<const char*, MidiMapping> cases[] = {
        {"channel 17", mapping (level3, 7, 17)},
        {"channel 0", mapping (level3, 7, 0)},
        {"controller 128", mapping (level3, 128)},
        {"pitch wheel number 3", mapping (level3, 3, 1, MidiMappingSourceKind::pitchWheel)},
        {"channel pressure number 1", mapping (level3, 1, 1, MidiMappingSourceKind::channelPressure)},
        {"unknown source kind", mapping (level3, 7, 1, static_cast<MidiMappingSourceKind> (9))},
        {"no parameter id", mapping (noParameterId, 20)},
        {"no target label", mapping (noTargetLabel, 20)},
        {"no parameter label", mapping (noParameterLabel, 20)},
        {"pad target without a pad", mapping (noPad, 20)},
    };

    for (const auto& [name, invalid] : cases)
    {
        const auto counters = SessionCounters::of (session);
        listener.calls.clear();

        EXPECT_FALSE (session.setMidiMapping (invalid)) << name;
        EXPECT_EQ (describe (session.getMidiMappings()), describe (stored)) << name;
        EXPECT_EQ (SessionCounters::of (session), counters) << name;
        EXPECT_TRUE (listener.calls.empty()) << name;
    }

    // The edges of the valid ranges.
    EXPECT_TRUE (session.setMidiMapping (mapping (level3, 127, 16)));
    // Together with the refused cases this fixes the limits: channels 1 to 16, controller numbers
    // up to 127, and number 0 for the pitch wheel, which has no number of its own.
    EXPECT_TRUE (session.setMidiMapping (mapping (pan2, 0, 1, MidiMappingSourceKind::pitchWheel)));
}

TEST_F (SessionMidiMappingsTest, ReplaceKeepsTheValidMappingsLaterOnesWinning)
{
    ASSERT_TRUE (session.setMidiMapping (mapping (level3, 40)));

    beginEdit();
    // The list grows as if each entry were learnt in turn: level2 on 7; then pan2 on 8 behind it;
    // channel 17 skipped; level2 on 9 replaces its first entry; level3 on 8 removes pan2. One
    // invalid entry does not make the call fail, and the whole list counts as a single generation.
    expectApplied (session.replaceMidiMappings ({mapping (level2, 7), mapping (pan2, 8), mapping (level3, 17, 17),
                                                 mapping (level2, 9), mapping (level3, 8)}),
                   "preset");

    // The second level2 displaced the first; level3 on controller 8 displaced pan2; the
    // channel-17 entry was dropped; the mapping learnt before the preset is gone.
    EXPECT_EQ (describe (session.getMidiMappings()),
               (std::vector<std::string>{"0/1/9:mix.levelDecibels@2", "0/1/8:mix.levelDecibels@3"}));
}

TEST_F (SessionMidiMappingsTest, ReplaceWithAnEmptyListStillRecordsTheEdit)
{
    ASSERT_TRUE (session.setMidiMapping (mapping (level2, 7)));

    // The second round replaces an empty list with an empty one. It must still count as an edit,
    // with a new generation and a projectChanged call.
    for (int round = 0; round < 2; ++round)
    {
        beginEdit();
        expectApplied (session.replaceMidiMappings ({}), "empty preset " + std::to_string (round));
        EXPECT_TRUE (session.getMidiMappings().empty());
    }
}

TEST_F (SessionMidiMappingsTest, RemoveTakesTheParameterWhateverItsLabels)
{
    ASSERT_TRUE (session.setMidiMapping (mapping (level2, 7)));
    ASSERT_TRUE (session.setMidiMapping (mapping (pan2, 8)));

    const auto counters = SessionCounters::of (session);
    listener.calls.clear();
    // Removing a parameter that has no mapping returns false and is not an edit, so the counters
    // and the calls stay as they were.
    EXPECT_FALSE (session.removeMidiMapping (level3));
    EXPECT_EQ (SessionCounters::of (session), counters);
    EXPECT_TRUE (listener.calls.empty());

    // The label differs from the stored one, but the target and the parameter id still match, and
    // only those decide what is removed.
    auto relabelled = level2;
    relabelled.targetLabel = "OTHER";
    beginEdit();
    expectApplied (session.removeMidiMapping (relabelled), "remove");
    EXPECT_EQ (describe (session.getMidiMappings()), (std::vector<std::string>{"0/1/8:mix.pan@2"}));

    // The mapping is already gone, so a second removal reports false and leaves the generation
    // alone.
    beginEdit();
    EXPECT_FALSE (session.removeMidiMapping (level2));
    EXPECT_EQ (session.getModelGeneration(), generationBefore);
}
