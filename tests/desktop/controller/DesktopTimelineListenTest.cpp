/*
 * Starts and stops the timeline's LISTEN and follows its effects in two places: the mute flags of
 * the listen mix and the order of the hook calls written to a log. A session edit has to be
 * committed before listening, so that session and engine agree on the clips. A successful start
 * logs one refresh, a stop logs publish, sync and refresh, and a refused start logs publish and
 * sync.
 */
#include "desktop/controller/DesktopTimelineListen.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The host's LISTEN on a real session and engine without a device: what the engine is asked to
// preview, the mix it gets (only the listened items' channels heard) and the steps that give it
// the song back.

using qo::desktop::DesktopTimelineListen;
using qo::desktop::TimelineListenRequest;
using Log = std::vector<std::string>;

namespace desktop_timeline_listen_test
{
// Holds the session, the engine and the listener under test. The hooks do no work beyond writing
// their name to the log, so their order can be compared as a list.
struct TimelineListenHost : ::testing::Test
{
    // The lambdas keep a pointer to the fixture and write to log when they are called, so the
    // fixture must outlive the listener that holds them.
    DesktopTimelineListen::Hooks hooks()
    {
        DesktopTimelineListen::Hooks made;
        made.publishTimelineAudioClips = [this] { log.push_back ("publish"); };
        made.syncEngineWithSession = [this] { log.push_back ("sync"); };
        made.refreshTimeline = [this] { log.push_back ("refresh"); };
        return made;
    }

    // Uses EXPECT because the ASSERT macros return without a value and so do not compile in a
    // function that returns one. A failure leaves the id at 0.
    std::uint64_t addInstrumentTrack()
    {
        std::uint64_t id = 0;
        EXPECT_TRUE (session.addInstrumentTrack (engine, id));
        return id;
    }

    static TimelineListenRequest midiClipRequest (std::uint64_t clip, std::int64_t start)
    {
        TimelineListenRequest request;
        request.mode = TimelineListenRequest::midiClip;
        request.midiClipId = clip;
        request.startTick = start;
        return request;
    }

    // The order of these members matters: listen is built from session, engine and the hooks, so
    // it is declared last and is destroyed first.
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::test::SequencerTestEngine stores;
    qo::audio::PadAuditionEngine& engine = stores.engine;
    Log log;
    DesktopTimelineListen listen{session, engine, hooks()};
};
} // namespace desktop_timeline_listen_test

using namespace desktop_timeline_listen_test;

// Two tracks have clips at the same place, so muting the other one is what makes the clip heard
// alone. The release has to end the preview and put the song's clips and mix back into the engine.
TEST_F (TimelineListenHost, AMidiClipIsHeardAloneAndTheReleaseGivesTheSongBack)
{
    const auto keys = addInstrumentTrack();
    const auto other = addInstrumentTrack();
    const auto clip = engine.getArrangement().addMidiClip (keys, 96, 96);
    engine.getArrangement().addMidiClip (other, 96, 96);
    session.commitSequencerEdit (engine, false);

    ASSERT_TRUE (listen.start (midiClipRequest (clip, 96)));
    EXPECT_TRUE (listen.isListening());
    EXPECT_TRUE (engine.isSelectionPreview());
    EXPECT_EQ (log, (Log{"refresh"}));

    const auto& mix = listen.getListenMix();
    ASSERT_EQ (mix.audioTrackCount, 2);
    for (int i = 0; i < mix.audioTrackCount; ++i)
    {
        const auto& track = mix.audioTracks[static_cast<std::size_t> (i)];
        // The flag is 0 for the track that is listened to and 1 for the other. The pads are muted
        // as well, since a MIDI clip does not sound through them.
        EXPECT_EQ (track.muted, track.trackId == keys ? 0 : 1) << track.trackId;
    }
    for (const auto& pad : mix.pads)
        EXPECT_EQ (pad.muted, 1);

    log.clear();
    listen.stop();
    EXPECT_FALSE (listen.isListening());
    EXPECT_EQ (engine.getPlaybackTarget(), qo::audio::EnginePlaybackTarget::none);
    EXPECT_EQ (log, (Log{"publish", "sync", "refresh"}));

    // Clearing the log separates the two releases, so an empty log shows that the second one gave
    // the engine nothing to do.
    log.clear();
    listen.stop();
    EXPECT_TRUE (log.empty()) << "a second release does nothing";
}

// Without the stop in between, the second preview would be set up on top of the mix left by the
// first. The log is cleared after the first start, so its first three entries are the old one's
// stop and the fourth is the new start.
TEST_F (TimelineListenHost, ANewListenStopsTheOldOneFirst)
{
    const auto keys = addInstrumentTrack();
    const auto first = engine.getArrangement().addMidiClip (keys, 0, 96);
    const auto second = engine.getArrangement().addMidiClip (keys, 384, 96);
    session.commitSequencerEdit (engine, false);

    ASSERT_TRUE (listen.start (midiClipRequest (first, 0)));
    log.clear();
    ASSERT_TRUE (listen.start (midiClipRequest (second, 384)));
    EXPECT_EQ (log, (Log{"publish", "sync", "refresh", "refresh"})) << "the old one's stop, then the new start";
    EXPECT_TRUE (listen.isListening());
}

// By the time the engine refuses the clip some state may have been changed, so publish and sync
// still run to bring it back. There is no refresh, and a later stop finds nothing to end.
TEST_F (TimelineListenHost, ARefusedPreviewPlaysNothingAndLeavesTheEngineInStep)
{
    ASSERT_FALSE (listen.start (midiClipRequest (424242, 0)));
    EXPECT_FALSE (listen.isListening());
    EXPECT_EQ (log, (Log{"publish", "sync"}));

    TimelineListenRequest empty;
    EXPECT_FALSE (listen.start (empty)) << "no pad clips";

    log.clear();
    listen.stop();
    EXPECT_TRUE (log.empty());
}

// A pad's sound passes through its group, so both have to be open. The two events on pads 16 and
// 18 leave those pads and group index 1 unmuted and mute the others.
TEST_F (TimelineListenHost, PadClipsAreHeardThroughTheirPadsAndGroup)
{
    auto& patterns = engine.getPatternEngine();
    const auto pattern = patterns.createPattern (1, "BEAT");
    patterns.addEvent (pattern, 16, 0, {});
    patterns.addEvent (pattern, 18, 0, {});
    ASSERT_NE (engine.addPatternToArrangement (pattern, 0, 384), 0u);
    session.commitSequencerEdit (engine, false);
    // One placed pattern with two events becomes two pad clips, one for each event, and the
    // request below has to name both.
    ASSERT_EQ (engine.getArrangement().padClips().size(), 2u);

    // The mode is left at its default, which takes the clips from padClipIds.
    TimelineListenRequest request;
    for (const auto& clip : engine.getArrangement().padClips())
        request.padClipIds.push_back (clip.clipId);
    ASSERT_TRUE (listen.start (request));
    EXPECT_TRUE (engine.isSelectionPreview());

    const auto& mix = listen.getListenMix();
    for (int pad = 0; pad < qo::sequencer::padCount; ++pad)
        EXPECT_EQ (mix.pads[static_cast<std::size_t> (pad)].muted, (pad == 16 || pad == 18) ? 0 : 1) << pad;
    for (int group = 0; group < qo::sequencer::groupCount; ++group)
        EXPECT_EQ (mix.groups[static_cast<std::size_t> (group)].muted, group == 1 ? 0 : 1) << group;
}
