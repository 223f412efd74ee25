/*
 * Builds a project and an arrangement by hand and checks what the render dialog would offer for
 * them as stems. Pads come from the project and are grouped, while audio tracks are offered when
 * the arrangement holds clips for them. The setup is a snapshot, so it is built again after the
 * arrangement changes.
 */
#include "desktop/controller/DesktopRenderSetup.h"

#include "domain/Project.h"
#include "domain/ProjectFactory.h"
#include "sequencer/SequencerArrangement.h"
#include "tests/runtime/PadEditsTestSupport.h"

#include <gtest/gtest.h>

using qo::domain::PadTrackId;

namespace
{
// Gives a reference into the project, so a test can change a pad in place; it is valid as long as
// the project keeps its pads where they are. A wrong id throws, which makes the test fail at once
// instead of working on some other pad.
qo::domain::PadTrack& padOf (qo::domain::Project& project, PadTrackId id)
{
    for (auto& group : project.groups())
        for (auto& pad : group.padTracks())
            if (pad.id() == id)
                return pad;

    throw std::logic_error ("no such pad");
}

// Fills the aggregate by position, so the order of the values has to follow the fields of
// AudioTrack. Tests vary the id and the name; the kind is audio for each track made here.
qo::domain::AudioTrack audioTrack (std::uint64_t id, const std::string& name)
{
    return {
        id,           name, {}, {}, {}, qo::domain::AudioTrackChannelMode::stereo, qo::domain::AudioTrackKind::audio,
        std::nullopt, {}};
}
} // namespace

// Each case that must be left out stands next to one that must be kept: groups without samples
// beside groups 2 and 5, and a track with an empty lane beside two tracks with clips.
TEST (RenderSetup, ListsSamplePadsByGroupAndTracksWithSongClipsOnly)
{
    auto project = qo::domain::makeNewProjectWithEightGroups();
    project.setProjectName ("Night Drive");

    // Group 2 holds two sample pads (pad 3 with mute group 4), group 5 one; the others none.
    auto sample = qo::runtime::test::makeTestSample ("a");
    padOf (project, PadTrackId::fromGroupAndPad (2, 1)).setAudioSampleSource (sample);
    padOf (project, PadTrackId::fromGroupAndPad (2, 3)).setAudioSampleSource (sample);
    padOf (project, PadTrackId::fromGroupAndPad (2, 3)).setMuteGroup (4);
    padOf (project, PadTrackId::fromGroupAndPad (5, 16)).setAudioSampleSource (sample);

    project.addAudioTrack (audioTrack (11, "BASS"));
    project.addAudioTrack (audioTrack (12, "EMPTY TRACK"));
    project.addAudioTrack (audioTrack (13, "VOX"));

    qo::sequencer::SequencerArrangement arrangement;
    qo::sequencer::ArrangementAudioAsset asset;
    asset.audioAssetId = 1;
    asset.sourceLengthSamples = 48000;
    asset.sourceSampleRate = 48000.0;
    asset.numChannels = 2;
    ASSERT_TRUE (arrangement.addAudioAsset (asset));
    // The asset has to be registered before a clip can name it by its id, 1. Track 13 gets its
    // lane and clip before track 11, so a list that followed the arrangement would start with 13;
    // the checks below expect 11 first, as in the project.
    ASSERT_NE (arrangement.addAudioClip (arrangement.addAudioLane (13, false), 1, 0, 384, 0, 48000), 0u);
    ASSERT_NE (arrangement.addAudioClip (arrangement.addAudioLane (11, false), 1, 384, 384, 0, 48000), 0u);
    arrangement.addAudioLane (12, false); // a lane without clips

    const auto setup = qo::desktop::buildRenderSetup (project, arrangement, false,
                                                      juce::File ("/home/u/Documents/QO Studio Projects"));

    EXPECT_EQ (setup.projectName, "Night Drive");
    EXPECT_EQ (setup.projectLibraryPath, "/home/u/Documents/QO Studio Projects");
    // The flag is the reverse of the argument: false for the song loop gives true here, and
    // passing true further down gives false.
    EXPECT_TRUE (setup.songLoopOff);

    ASSERT_EQ (setup.groups.size(), 2u) << "groups without a sample pad are left out";
    // The index counts from 0 and the number from 1, so group 2 has index 1. Mixing them up would
    // label a stem with the neighbouring group.
    EXPECT_EQ (setup.groups[0].groupIndex, 1);
    EXPECT_EQ (setup.groups[0].groupNumber, 2);
    ASSERT_EQ (setup.groups[0].pads.size(), 2u);
    EXPECT_EQ (setup.groups[0].pads[0].padTrackId, PadTrackId::fromGroupAndPad (2, 1));
    EXPECT_EQ (setup.groups[0].pads[1].padNumber, 3);
    EXPECT_EQ (setup.groups[0].pads[1].muteGroup, 4);
    EXPECT_EQ (setup.groups[0].pads[1].padName, "KICK a");
    // Pads and tracks are offered already selected, so rendering without touching the list
    // includes them.
    EXPECT_TRUE (setup.groups[0].pads[1].selected);
    EXPECT_EQ (setup.groups[1].groupNumber, 5);
    EXPECT_EQ (setup.groups[1].pads[0].padNumber, 16);

    ASSERT_EQ (setup.audioTracks.size(), 2u) << "in project order, only tracks with clips";
    EXPECT_EQ (setup.audioTracks[0].trackId, 11u);
    EXPECT_EQ (setup.audioTracks[0].trackName, "BASS");
    EXPECT_EQ (setup.audioTracks[1].trackId, 13u);
    EXPECT_TRUE (setup.audioTracks[1].selected);

    EXPECT_FALSE (qo::desktop::buildRenderSetup (project, arrangement, true, {}).songLoopOff);

    // An instrument track sounds through its MIDI clips: it is offered as a stem too.
    ASSERT_NE (arrangement.addMidiClip (12, 0, 384), 0u);
    // Track 12 was made with the kind audio and still has an empty audio lane, so the MIDI clip
    // alone brings it in. It lands between 11 and 13, in project order again.
    const auto withInstrument = qo::desktop::buildRenderSetup (project, arrangement, false, {});
    ASSERT_EQ (withInstrument.audioTracks.size(), 3u);
    EXPECT_EQ (withInstrument.audioTracks[1].trackId, 12u);
}
