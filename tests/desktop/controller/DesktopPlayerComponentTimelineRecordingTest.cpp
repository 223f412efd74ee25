/*
 * Drives a controller, its session and its engine on a fake interface, feeding audio blocks by
 * hand so that each take has a known start, length and level. A test opens the linked controller,
 * adds tracks and sets `armed`, then records, feeds and stops. The recorder reads the armed set
 * when the transport starts, and the import runs inside the stop, so clips, undo steps and files
 * are checked after it. Log captures are made late, after the setup, so that exact comparisons see
 * only the lines of the part under test.
 */
#include "desktop/settings/DesktopTimelineSettingsLink.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "desktop/timeline/recording/DesktopTimelineRecordingFlow.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/FloatWavFile.h"
#include "tests/desktop/support/FakeSystemAudioCapture.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

// The song's input recording through the real controller on a fake device: the transport starts
// the recorder with the armed tracks' targets, the stop imports the takes over the ranges they
// recorded as one step, and a start that cannot happen says why.

using namespace qo::desktop;
using namespace qo::desktop::test;
using qo::test::LogCapture;
using State = qo::runtime::ProjectSession::TransportState;

namespace desktop_player_component_timeline_recording_test
{
// At 48 kHz this is 10 ms, or 1.92 ticks at 120 BPM. A take ends on a whole tick only for some
// block counts: 100 blocks make 192 ticks, 10 blocks make 19.2.
constexpr int block = 480;

// Holds what the link's callback reads, so a test may change `armed` at any time between two
// starts and the next start sees the new set.
struct TimelineRecording : ControllerFixture
{
    /** The controller on a 48 kHz interface with `inputs` inputs, linked to a timeline whose
        armed tracks the test sets. */
    void openLinked (int inputs = 4)
    {
        // `capture` stays null until this factory has run, so it is set before open() and a test
        // may use the pointer only after openLinked().
        makeSystemAudioCapture = [this]
        {
            auto made = std::make_unique<FakeSystemAudioCapture>();
            // The raw pointer is taken before the return gives the ownership away; it only lets a
            // test steer the fake.
            capture = made.get();
            return made;
        };
        open ({qo::test::outputDevice ("Interface", 2, inputs)});
        link = controller().getSettingChanges().getTimelineSettingsStandIn().makeLink();
        link.armedTrackIds = [this] { return armed; };
        controller().getSettingChanges().setTimelineSettingsLink (link);
    }

    // An empty `source` leaves the track's input as it was created. The checks are EXPECTs because
    // a gtest ASSERT cannot be used in a function that returns a value.
    std::uint64_t addTrack (const juce::String& source)
    {
        std::uint64_t id = 0;
        EXPECT_TRUE (session().appendAudioTrack (engine(), id, qo::domain::AudioTrackChannelMode::stereo));

        if (source.isNotEmpty())
            link.setTrackInputSource (id, source);

        return id;
    }

    /** Record pressed and playing on the song, the engine playing from `tick`. */
    void recordSongFrom (qo::sequencer::Tick tick)
    {
        // A failing ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE (session().setActivePlaybackTarget (qo::domain::PlaybackTarget::song()));
        // Record is toggled before the start, so the transport goes straight to recording. That
        // state belongs to the session: it is reached even when the recorder refuses to start,
        // which is why the tests of failing starts can use this helper too.
        session().toggleRecord();
        session().startTransport();
        ASSERT_EQ (session().getTransportState(), State::recording);
        // This tick is where the take's clip has to begin, for instance 384 in the replacement
        // test.
        engine().playFromTick (tick);
    }

    /** `blocks` device blocks with `level` on every input channel. */
    void feed (int blocks, float level)
    {
        // Four channels match the default of openLinked().
        qo::test::CallbackBuffers inputs (4, block);
        qo::test::CallbackBuffers outputs (2, block);
        // A constant level makes the peak in the log equal to `level`, however many blocks are
        // fed.
        inputs.fill (level);

        for (int b = 0; b < blocks; ++b)
            qo::test::runDeviceCallback (engine(), &inputs, outputs, block);
    }

    DesktopTimelineInputRecorder& recorder() { return controller().getTimelineInputRecorder(); }
    juce::File recordings() { return session().getSessionDirectory().getChildFile ("recordings"); }
    std::vector<juce::String> steps() { return controller().getUndoHistory().getUndoStepNames(); }

    // The pointers lead into the engine's own arrangement, so fetch them after the stop and use
    // them before the next edit. They are sorted by start, because the tests index them from left
    // to right.
    std::vector<const qo::sequencer::AudioClip*> clipsOfLane (std::uint64_t lane)
    {
        std::vector<const qo::sequencer::AudioClip*> found;

        for (const auto& clip : engine().getArrangement().audioClips())
            if (clip.audioLaneId == lane)
                found.push_back (&clip);

        std::sort (found.begin(), found.end(),
                   [] (const auto* a, const auto* b) { return a->timelineStartTick < b->timelineStartTick; });
        return found;
    }

    /** A clip over 0..768 (4 s at 120 BPM) on the track's lane; the lane. */
    std::uint64_t addClipOver768 (std::uint64_t trackId)
    {
        // 192,000 frames at 48 kHz are 4 s, which is 8 beats at 120 BPM, so 768 ticks mean 96
        // ticks to a beat.
        const auto file =
            qo::test::writeFloatWav (juce::File (qo::test::temporaryHome().string()).getChildFile ("old.wav"), 2,
                                     192000, 48000.0, [] (int, int) { return 0.125f; });
        // A lane of 0 means the track has none.
        const auto lane = controller().getTimelineRecording().findTimelineTrack (trackId);
        EXPECT_NE (lane, 0u);
        const auto imported = session().addAudioClipFromFile (engine(), file, 0, lane, 0, "OLD");
        EXPECT_TRUE (imported.ok) << imported.message;
        // The clip has to lie on the track's own lane, or a take on that track would not meet it.
        EXPECT_EQ (imported.audioLaneId, lane);
        return lane;
    }

    DesktopTimelineSettingsLink link;
    // Being ordered, the set gives its ids in ascending order whatever order a test lists them in.
    std::set<std::uint64_t> armed;
    FakeSystemAudioCapture* capture = nullptr;
};
} // namespace desktop_player_component_timeline_recording_test

using namespace desktop_player_component_timeline_recording_test;

// The take covers 384 to 576 inside a clip over 0 to 768, so material has to survive on both sides
// of it.
TEST_F (TimelineRecording, ATakeOverAClipReplacesExactlyItsRangeAsOneStep)
{
    openLinked();
    // The tick counts below hold only at this tempo.
    ASSERT_EQ (engine().getTempoBpm(), 120.0);
    const auto track = addTrack ("device:0");
    const auto lane = addClipOver768 (track);
    armed = {track};
    // The prefix ends in "import", which keeps the recorder's own lines out of the exact
    // comparison below.
    LogCapture log ("QO Studio timeline recording: import");
    const auto stepsBefore = steps().size();

    recordSongFrom (384);
    ASSERT_TRUE (recorder().isRecording());
    EXPECT_TRUE (recorder().recordsDeviceInput());
    feed (100, 0.25f); // 48,000 frames: one second, 192 ticks at 120 BPM
    session().stopTransport();

    EXPECT_FALSE (recorder().isRecording());
    const auto clips = clipsOfLane (lane);
    ASSERT_EQ (clips.size(), 3u);
    // The old clip's head, the take and the old clip's tail, without gaps: 384 + 192 = 576, and
    // 576 + 192 = 768, where the old clip ended.
    const struct
    {
        qo::sequencer::Tick start, length;
    } expected[] = {{0, 384}, {384, 192}, {576, 192}};

    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (clips[i]->timelineStartTick, expected[i].start) << i;
        EXPECT_EQ (clips[i]->timelineLengthTicks, expected[i].length) << i;
    }

    // The middle clip is the take. Its name carries digits that change from run to run, so each is
    // matched by a "?".
    qo::sequencer::ArrangementAudioAsset asset;
    ASSERT_TRUE (engine().getArrangement().getAudioAsset (clips[1]->audioAssetId, asset));
    EXPECT_TRUE (juce::String (asset.asset.displayName).matchesWildcard ("REC ??.??.??", false))
        << asset.asset.displayName;

    // Cutting the old clip and placing the take count as one step together, so a single undo
    // covers both.
    ASSERT_EQ (steps().size(), stepsBefore + 1);
    EXPECT_EQ (steps().back(), "Record audio");
    EXPECT_EQ (log.lines(),
               juce::StringArray (
                   "QO Studio timeline recording: import track=" + juce::String (static_cast<juce::uint64> (track)) +
                   " source=device:0 lane=" + juce::String (static_cast<juce::uint64> (lane)) +
                   " peak=0.2500 sampleRate=48000.0 succeeded=yes"));
    // The session keeps its own copy: the take's file is gone.
    EXPECT_EQ (recordings().getNumberOfChildFiles (juce::File::findFiles), 0);
}

// One track records a single channel and has no lane, the other records from "device:2" and keeps
// its lane; both takes have to arrive at tick 96.
TEST_F (TimelineRecording, ATrackWithoutALaneGetsItsTakeByTrackIdAndAMonoInputItsChannel)
{
    openLinked();
    const auto mono = addTrack ("device-mono:1");
    const auto pair = addTrack ("device:2");
    armed = {pair, mono};
    // The mono track loses the lane a new track has.
    ASSERT_TRUE (
        engine().getArrangement().removeAudioLane (controller().getTimelineRecording().findTimelineTrack (mono), true));
    session().commitSequencerEdit (engine(), false);
    ASSERT_EQ (controller().getTimelineRecording().findTimelineTrack (mono), 0u);
    LogCapture log ("QO Studio timeline recording: ");

    // Ten blocks are 4,800 frames, or 19.2 ticks. As that is no whole number, only the start of
    // each clip is checked.
    recordSongFrom (96);
    feed (10, 0.5f);
    session().stopTransport();

    for (const auto track : {mono, pair})
    {
        // For the mono track this was 0 before the recording, so a lane found now was made by the
        // import.
        const auto lane = controller().getTimelineRecording().findTimelineTrack (track);
        ASSERT_NE (lane, 0u);
        const auto clips = clipsOfLane (lane);
        ASSERT_EQ (clips.size(), 1u);
        EXPECT_EQ (clips[0]->timelineStartTick, 96);
    }

    // Targets in ascending id order; their files numbered in that order.
    EXPECT_TRUE (
        log.lines().contains ("QO Studio timeline recording: track=" + juce::String (static_cast<juce::uint64> (mono)) +
                              " source=device-mono:1 samples=4800 peak=0.5000 sampleRate=48000.0"));
    // The line says lane=0 although the track has a lane by now: it names the target the import
    // was given, not the lane it made.
    EXPECT_TRUE (log.lines().contains (
        "QO Studio timeline recording: import track=" + juce::String (static_cast<juce::uint64> (mono)) +
        " source=device-mono:1 lane=0 peak=0.5000 sampleRate=48000.0 succeeded=yes"));
    EXPECT_EQ (steps().back(), "Record audio");
}

TEST_F (TimelineRecording, NothingRecordedLeavesNoFileAndNoStep)
{
    openLinked();
    // The tracks are added before the steps are noted, so their own steps do not count as a
    // change.
    armed = {addTrack ("device:0"), addTrack ("device-mono:3")};
    const auto stepsBefore = steps();
    LogCapture log ("QO Studio timeline recording: stopped");

    recordSongFrom (0);
    ASSERT_TRUE (recorder().isRecording());
    // Each armed track gets its file at the start, before any audio arrives, so a stop without
    // audio has files to remove.
    EXPECT_EQ (recordings().getNumberOfChildFiles (juce::File::findFiles), 2);
    session().stopTransport();

    EXPECT_EQ (recordings().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (steps(), stepsBefore);
    ASSERT_EQ (log.lines().size(), 1);
    EXPECT_TRUE (log.lines()[0].startsWith ("QO Studio timeline recording: stopped samples=0 tracks=2 "));
}

TEST_F (TimelineRecording, OnlyTheSongWithArmedTracksThatStillExistStartsARecording)
{
    openLinked();
    LogCapture log ("QO Studio timeline recording: ");

    // A pattern target: nothing at all.
    armed = {addTrack ("device:0")};
    // Written out instead of calling recordSongFrom(), which would make the song the target. This
    // part has to come first for the same reason.
    session().toggleRecord();
    session().startTransport();
    ASSERT_EQ (session().getTransportState(), State::recording);
    EXPECT_FALSE (recorder().isRecording());
    EXPECT_TRUE (log.lines().isEmpty());
    session().stopTransport();

    // The song without armed tracks, or with an id the session no longer has.
    for (const std::set<std::uint64_t>& ids : {std::set<std::uint64_t>{}, std::set<std::uint64_t>{999}})
    {
        // 999 is an id no track here has; it has to end in the same message as an empty set.
        armed = ids;
        log.clear();
        recordSongFrom (0);
        EXPECT_FALSE (recorder().isRecording());
        EXPECT_EQ (log.lines(), juce::StringArray ("QO Studio timeline recording: no armed audio tracks selected"));
        // The next recordSongFrom() toggles record again and expects to be recording, so this stop
        // has to leave record off.
        session().stopTransport();
    }
}

// Three starts fail in turn for different reasons on one overlay, so each message checked also
// shows that the one before it was replaced.
TEST_F (TimelineRecording, AStartThatCannotHappenShowsWhyInTheOverlay)
{
    openLinked (0);
    auto& overlay = controller().getProblemOverlay();

    // Device inputs needed but not to be had: the device layer's message.
    armed = {addTrack ("device:0")};
    recordSongFrom (0);
    EXPECT_FALSE (recorder().isRecording());
    EXPECT_EQ (overlay.getTitle(), "QO STUDIO");
    EXPECT_EQ (overlay.getHeading(), "Recording failed");
    EXPECT_EQ (overlay.getMessage(), "NO INPUT DEVICE");
    session().stopTransport();

    // System audio needs no device input; its capture refuses.
    capture->startSucceeds = false;
    // Replacing the device track takes the missing input device out of play, leaving the capture
    // as the only cause of failure.
    armed = {addTrack ("system:audio")};
    // Made after the first failure, so it holds only the two lines of this one: the capture's
    // first, then the recorder's.
    LogCapture log ("QO Studio timeline recording: failed");
    recordSongFrom (0);
    EXPECT_FALSE (recorder().isRecording());
    EXPECT_EQ (overlay.getMessage(), "System audio capture is unavailable.");
    EXPECT_EQ (log.lines(), juce::StringArray ({"QO Studio timeline recording: failed to start system audio capture",
                                                "QO Studio timeline recording: failed to start input recorder"}));
    session().stopTransport();

    // The recordings folder cannot be made: a file is in its way.
    capture->startSucceeds = true;
    // The session's folder has to exist before a file can be put in the place of "recordings".
    ASSERT_TRUE (recordings().getParentDirectory().createDirectory());
    ASSERT_TRUE (recordings().replaceWithText ("in the way"));
    recordSongFrom (0);
    EXPECT_FALSE (recorder().isRecording());
    EXPECT_EQ (overlay.getMessage(), "Timeline input recording could not create WAV writers.");
    session().stopTransport();

    // An empty message falls back to a general sentence, so the overlay is never shown without a
    // reason.
    controller().getTimelineRecording().showRecordingStartFailure ({});
    EXPECT_EQ (overlay.getMessage(), "Timeline recording could not start.");
}

TEST_F (TimelineRecording, ATakeThatCannotBeImportedKeepsItsFileAndItsLaneAsItWas)
{
    openLinked();
    const auto track = addTrack ("device:0");
    const auto lane = addClipOver768 (track);
    armed = {track};
    const auto stepsBefore = steps();

    recordSongFrom (384);
    feed (100, 0.25f);

    // The session's assets folder cannot take the take's copy.
    const auto assets = session().getSessionDirectory().getChildFile ("assets");
    // The folder is blocked only now: addClipOver768() above had to import into the session first,
    // and the stop below is what imports the take.
    ASSERT_TRUE (assets.moveFileTo (assets.getSiblingFile ("assets moved")));
    ASSERT_TRUE (assets.replaceWithText ("in the way"));
    LogCapture log ("QO Studio timeline recording: import");
    session().stopTransport();

    const auto clips = clipsOfLane (lane);
    ASSERT_EQ (clips.size(), 1u);
    EXPECT_EQ (clips[0]->timelineStartTick, 0);
    // Still the full 768 ticks: a failed import must not leave the range of the take cut out.
    EXPECT_EQ (clips[0]->timelineLengthTicks, 768);
    EXPECT_EQ (steps(), stepsBefore);
    // The file stays because it is the only copy of the take; after a successful import the folder
    // is empty.
    EXPECT_EQ (recordings().getNumberOfChildFiles (juce::File::findFiles), 1);
    ASSERT_EQ (log.lines().size(), 1);
    EXPECT_TRUE (log.lines()[0].contains (" succeeded=no error=")) << log.lines()[0];
    EXPECT_EQ (controller().getProblemOverlay().getHeading(), "Audio import failed");
}
