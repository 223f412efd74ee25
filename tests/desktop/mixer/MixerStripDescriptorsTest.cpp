/*
 * Checks how a project and a meter snapshot become the list of strips a mixer shows, how those
 * strips are named, and how meter levels fall over time. The fixture holds the three inputs a test
 * may change, namely the session, the set of opened groups and the meters, and build() turns their
 * current state into descriptors. Tests therefore set their inputs first and build afterwards. The
 * naming tests query the session directly, and the meter test needs no project at all.
 */
#include "desktop/mixer/MixerStripDescriptors.h"

#include "desktop/mixer/MixerChannelOperations.h"
#include "desktop/mixer/MixerChannelValues.h"
#include "desktop/mixer/MixerParameters.h"
#include "desktop/mixer/MixerStripNames.h"
#include "desktop/workspace/InsertDisplayNames.h"
#include "desktop/workspace/LowerWorkspaceLayout.h"
#include "tests/desktop/mixer/MixerTestProject.h"

#include <gtest/gtest.h>

using qo::desktop::ChannelStripKind;
using qo::desktop::MixerStripDescriptor;

namespace mixer_strip_descriptors_test
{
struct DescriptorFixture : ::testing::Test
{
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a session whose
    // pads did not load.
    void SetUp() override { ASSERT_TRUE (qo::test::loadMixerTestPads (session)); }

    // The builder also writes to expanded, dropping groups that have no strip, so a second build()
    // in one test starts from the reduced set.
    std::vector<MixerStripDescriptor> build()
    {
        return qo::desktop::buildMixerStripDescriptors (session.getProject(), expanded, session.getSelectedPadTrackId(),
                                                        meters);
    }

    // Joins name and label of the strips in order, so one string comparison catches a missing,
    // extra, misplaced or misnamed strip.
    static juce::String describe (const std::vector<MixerStripDescriptor>& strips)
    {
        juce::StringArray parts;

        for (const auto& strip : strips)
            parts.add (strip.name + "/" + strip.label);

        return parts.joinIntoString (",");
    }

    qo::runtime::ProjectSession session{qo::test::makeMixerTestProject()};
    // Holds group numbers counted from 1, whereas the meter arrays below are indexed from 0: group
    // 1 has its levels in meters.groups[0].
    std::set<std::uint16_t> expanded;
    qo::audio::EngineMeterSnapshot meters;
};
} // namespace mixer_strip_descriptors_test

using namespace mixer_strip_descriptors_test;

TEST_F (DescriptorFixture, GroupsWithLoadedPadsThenTracksAndOpenedGroupsShowTheirPads)
{
    // Group 2 holds only a MIDI instrument without audio input: no strip.
    EXPECT_EQ (describe (build()), "GROUP A/GROUP A,Drums/AUDIO TRACK 1,AUDIO 2/AUDIO TRACK 2");

    // Group 1 has a strip to open, while 2 and 5 have none. The single pad strip is placed right
    // after its group, which moves the tracks to positions 2 and 3.
    expanded = {1, 2, 5};
    meters.groups[0] = {0.5f, 0.5f};
    meters.pads[0] = {0.25f, 0.25f};
    const auto opened = build();
    EXPECT_EQ (describe (opened), "GROUP A/GROUP A,Kick/GROUP A PAD 1,Drums/AUDIO TRACK 1,AUDIO 2/AUDIO TRACK 2");
    // Groups without a strip come back collapsed.
    EXPECT_EQ (expanded, (std::set<std::uint16_t>{1}));
    EXPECT_TRUE (opened[0].expanded);
    EXPECT_FLOAT_EQ (opened[0].meterLeft, 0.5f); // group A's meter entry
    EXPECT_EQ (opened[1].kind, ChannelStripKind::pad);
    EXPECT_FLOAT_EQ (opened[1].meterLeft, 0.25f); // pad A1's meter entry
    EXPECT_TRUE (opened[1].selected);             // the new project selects pad A1
    EXPECT_FALSE (opened[2].mono);
    EXPECT_TRUE (opened[3].mono);
    EXPECT_EQ (opened[3].audioTrackId, 2u);
}

TEST_F (DescriptorFixture, MetersAreTakenByGroupPadAndTrackId)
{
    meters.groups[0] = {0.5f, 0.25f};
    // An entry holds a track id, then left and right. Entry 0 belongs to track 2, so a lookup by
    // position would wrongly light track 1's strip.
    meters.audioTracks[0] = {2, 0.75f, 0.125f};
    meters.audioTrackCount = 1;
    const auto strips = build();
    EXPECT_FLOAT_EQ (strips[0].meterLeft, 0.5f);
    EXPECT_FLOAT_EQ (strips[1].meterLeft, 0.0f); // track 1 has no entry
    EXPECT_FLOAT_EQ (strips[2].meterLeft, 0.75f);
    EXPECT_FLOAT_EQ (strips[2].meterRight, 0.125f);

    // An entry past the snapshot's count does not count.
    meters.audioTrackCount = 0;
    EXPECT_FLOAT_EQ (qo::desktop::trackMeterPair (meters, 2).left, 0.0f);
}

TEST_F (DescriptorFixture, ChannelNamesLabelsAndTitles)
{
    const auto* pad = session.findPadTrack (qo::test::kickPad);
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (qo::desktop::padDisplayName (*pad), "Kick");
    // The word "empty" in any letter case counts as no name, so the display falls back to "Kick"
    // although the rename itself succeeds.
    ASSERT_TRUE (session.renamePad (qo::test::kickPad, "eMpTy"));
    EXPECT_EQ (qo::desktop::padDisplayName (*session.findPadTrack (qo::test::kickPad)), "Kick");
    EXPECT_EQ (qo::desktop::padDisplayName (*session.findPadTrack (qo::domain::PadTrackId::fromGroupAndPad (1, 5))),
               "Synth Out");
    // With nothing else to show, the name is the pad number in two digits; the strip label below
    // writes the same 7 without padding.
    EXPECT_EQ (qo::desktop::padDisplayName (*session.findPadTrack (qo::domain::PadTrackId::fromGroupAndPad (1, 7))),
               "PAD 07");
    EXPECT_EQ (qo::desktop::formatPadStripLabel (1, 7), "GROUP A PAD 7");
    EXPECT_EQ (qo::desktop::formatGroupLabel (3), "GROUP C");
    EXPECT_EQ (qo::desktop::formatGroupLabel (27), "GROUP 27");

    struct Case
    {
        ChannelStripKind kind;
        const char* name;
        const char* title;
    };

    // Names are trimmed and upper-cased, and the kind is put in front unless the name already
    // starts with it. For tracks the word "AUDIO" is enough: "Audio 2" stays "AUDIO 2", while
    // "Drums" becomes "AUDIO TRACK DRUMS".
    for (const auto& c :
         {Case{ChannelStripKind::pad, " Kick ", "PAD KICK"}, Case{ChannelStripKind::pad, "pad 3", "PAD 3"},
          Case{ChannelStripKind::group, "GROUP A", "GROUP A"}, Case{ChannelStripKind::group, "Drums", "GROUP DRUMS"},
          Case{ChannelStripKind::audioTrack, "Drums", "AUDIO TRACK DRUMS"},
          Case{ChannelStripKind::audioTrack, "Audio 2", "AUDIO 2"}, Case{ChannelStripKind::master, "MASTER", "MASTER"}})
        EXPECT_EQ (qo::desktop::mixerStripTitle (c.kind, c.name), c.title) << c.name;

    // An instrument track's strip is a MIDI track's, in steps, MIDI labels and automation.
    EXPECT_EQ (qo::desktop::mixerStripTitle (ChannelStripKind::audioTrack, "QoSineFixture", true),
               "MIDI TRACK QOSINEFIXTURE");
    EXPECT_EQ (qo::desktop::mixerStripTitle (ChannelStripKind::audioTrack, "midi 3", true), "MIDI 3");
    EXPECT_EQ (qo::desktop::formatAudioTrackLabel (4, true), "MIDI TRACK 4");

    // Insert steps name a track by its strip title.
    EXPECT_EQ (qo::desktop::getInsertTargetDisplayName (session, qo::desktop::audioTrackInsertTarget (1)),
               "AUDIO TRACK DRUMS");
    EXPECT_EQ (qo::desktop::getInsertTargetDisplayName (session, qo::desktop::audioTrackInsertTarget (2)), "AUDIO 2");
    // The project has tracks 1 and 2, so id 9 finds none and the bare kind is the answer.
    EXPECT_EQ (qo::desktop::getInsertTargetDisplayName (session, qo::desktop::audioTrackInsertTarget (9)),
               "AUDIO TRACK");
}

TEST_F (DescriptorFixture, ABlankGroupNameShowsItsIndexNumber)
{
    auto project = qo::test::makeMixerTestProject();
    auto& group = project.groups()[0];
    // The group keeps its id but gets index number 3 and a name of spaces. Looking it up by id 1
    // and reading "GROUP 3" proves that the fallback uses the index number, written in digits and
    // not as the letter C.
    group = qo::domain::PadGroup (group.id(), 3, "   ", group.padTracks(), {}, {}, {});
    qo::runtime::ProjectSession blank{std::move (project)};
    EXPECT_EQ (qo::desktop::groupDisplayName (*blank.findGroup (1)), "GROUP 3");
}

TEST (MixerMeterBallistics, LevelsFallByTheSameRuleAndTracksFollowTheirOwnIds)
{
    // shown carries the displayed levels from one call to the next, and incoming is the latest
    // reading. The order of the calls below matters, as each starts from the result of the one
    // before.
    qo::audio::EngineMeterSnapshot shown, incoming;
    incoming.master = {1.0f, 1.0f};
    incoming.sends[1] = {0.5f, 0.5f};
    incoming.audioTracks[0] = {7, 1.0f, 1.0f};
    incoming.audioTrackCount = 1;
    qo::desktop::smoothPadAndGroupMeters (shown, incoming);
    EXPECT_FLOAT_EQ (shown.master.left, 1.0f);
    EXPECT_FLOAT_EQ (shown.sends[1].right, 0.5f);

    // Clearing the reading puts the master at 0, so the next call shows a pure fall: 1.0 * 0.82 =
    // 0.82.
    incoming = {};
    incoming.audioTracks[0] = {9, 0.0f, 0.0f};
    incoming.audioTracks[1] = {7, 0.0f, 0.0f};
    incoming.audioTrackCount = 2;
    qo::desktop::smoothPadAndGroupMeters (shown, incoming);
    EXPECT_NEAR (shown.master.left, 0.82f, 1.0e-6f);
    EXPECT_EQ (shown.audioTrackCount, 2);
    // Track 9 is new: it starts from 0, not from track 7's level in its old place.
    EXPECT_EQ (shown.audioTracks[0].trackId, 9u);
    EXPECT_FLOAT_EQ (shown.audioTracks[0].left, 0.0f);
    // Track 7 has moved from place 0 to place 1 and takes its level along, falling from 1.0 to
    // 0.82.
    EXPECT_EQ (shown.audioTracks[1].trackId, 7u);
    EXPECT_NEAR (shown.audioTracks[1].left, 0.82f, 1.0e-6f);

    // The two entries remain in the incoming array, but a count of 0 rules them out. Their shown
    // places must be cleared too, or an old id and level would linger there.
    incoming.audioTrackCount = 0;
    qo::desktop::smoothPadAndGroupMeters (shown, incoming);
    // The second fall multiplies again: 0.82 * 0.82 = 0.6724.
    EXPECT_NEAR (shown.master.left, 0.6724f, 1.0e-6f);
    EXPECT_EQ (shown.audioTrackCount, 0);
    EXPECT_EQ (shown.audioTracks[1].trackId, 0u);

    // One more fall would give about 0.55, and 0.9 is above that, so the reading replaces the held
    // level.
    incoming.master = {0.9f, 0.0f};
    qo::desktop::smoothPadAndGroupMeters (shown, incoming);
    EXPECT_FLOAT_EQ (shown.master.left, 0.9f); // a rise shows at once
}
