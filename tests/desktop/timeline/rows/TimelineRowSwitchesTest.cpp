/*
 * Toggles mute and solo through a real session and counts the edit callbacks around each change.
 * The row only identifies the track and names the step; the current state is read from the
 * session, so the mix must be set there before the toggle. A successful toggle ends in a commit,
 * while a refused one returns false and ends in a cancel.
 */
#include "desktop/timeline/rows/TimelineRowSwitches.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

// MUTE and SOLO of the track list's rows: one project step named after the row, the mix set
// through the session; a row whose owner is gone cancels its step.

using namespace qo::desktop;

TEST (TimelineRowSwitches, MuteOnAMutedAudioTrackTurnsItOffAsOneNamedStep)
{
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
    std::uint64_t trackId = 0;
    ASSERT_TRUE (session.appendAudioTrack (engine, trackId, qo::domain::AudioTrackChannelMode::stereo));
    // This is a copy, so the muted flag reaches the session only through setAudioTrackMix.
    auto mix = session.findAudioTrack (trackId)->mix();
    mix.muted = true;
    ASSERT_TRUE (session.setAudioTrackMix (trackId, mix));

    TimelineRow row;
    row.kind = TimelineRowKind::audioTrack;
    row.trackId = trackId;
    row.title = juce::String (session.findAudioTrack (trackId)->name());
    std::vector<juce::String> begun;
    int committed = 0;
    int cancelled = 0;
    // The callbacks stand in the order begin, commit, cancel.
    const TimelineProjectEditCallbacks edit{[&begun] (const juce::String& name) { begun.push_back (name); },
                                            [&committed] { ++committed; }, [&cancelled] { ++cancelled; }};

    // The switch number selects the mix flag: 1 is mute and 2 is solo. The track is muted
    // beforehand, so the toggle has to read that state and turn it off.
    ASSERT_TRUE (toggleTimelineRowMuteOrSolo (session, row, 1, edit));
    EXPECT_FALSE (session.findAudioTrack (trackId)->mix().muted);
    ASSERT_EQ (begun.size(), 1u);
    EXPECT_EQ (begun[0], "Change MUTE to OFF for AUDIO TRACK " + row.title.toUpperCase());
    EXPECT_EQ (committed, 1);

    ASSERT_TRUE (toggleTimelineRowMuteOrSolo (session, row, 2, edit));
    EXPECT_TRUE (session.findAudioTrack (trackId)->mix().soloed);

    // An id offset by 1000 matches no track in this session, which has had one appended.
    row.trackId = trackId + 1000;
    EXPECT_FALSE (toggleTimelineRowMuteOrSolo (session, row, 1, edit)) << "a track that is gone";
    EXPECT_FALSE (toggleTimelineRowMuteOrSolo (session, row, 0, edit)) << "arming is not a mix switch";
    EXPECT_EQ (cancelled, 2);
    // Both commits come from the two successful toggles; the refused ones add none.
    EXPECT_EQ (committed, 2);
}
