/*
 * Drives recording and playback through the transport's button handlers and checks what reaches
 * the session, the engine and the undo history. The handlers change the session's transport state,
 * and the engine's playhead and playing state are read after a rendered block. MIDI input is
 * imitated by filling the table of held notes, so a test presses a note, moves the playhead,
 * releases it and reads the clip back. A growing clip lives in the engine's arrangement until the
 * recording ends, when one commit stores it in the project. The audio tests cut and trim clips in
 * the same arrangement without running the transport.
 */
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/controller/DesktopEngineSync.h"
#include "project/ProjectPackage.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/undo/UndoTestFixture.h"

using namespace qo::desktop;
using qo::domain::PlaybackTarget;
using State = qo::runtime::ProjectSession::TransportState;

namespace desktop_transport_recording_test
{
constexpr qo::sequencer::Tick bar = 384;
constexpr qo::sequencer::Tick beat = 96;
// The track id text in pressNote repeats this number, so the two have to change together.
constexpr std::uint64_t armedTrack = 7;

/** The transport over an eight-group session and an engine on a fake device whose blocks the
    test renders; ticks are 96 per quarter note, one 4/4 bar 384 ticks. */
struct TransportRecording : test::UndoFixture
{
    // The base fixture's engine is started here, in the constructor's body, because the device it
    // is given is a member of this struct and exists only from then on. The destructor stops the
    // engine before that device is destroyed.
    TransportRecording() { engine.audioDeviceAboutToStart (&device); }
    ~TransportRecording() override { engine.audioDeviceStopped(); }

    // The default of 0 runs the callback without moving the playhead, which the checks for exact
    // ticks after playAt depend on. A test that wants time to pass gives a sample count.
    void render (int samples = 0) { qo::test::runDeviceCallback (engine, nullptr, buffers, samples); }

    /** Places the playhead with the engine playing. */
    void playAt (qo::sequencer::Tick tick)
    {
        engine.playFromTick (tick);
        render();
    }

    /** The song records, with the engine playing at `tick`. */
    void recordSongAt (qo::sequencer::Tick tick)
    {
        // Record is toggled before the transport starts, because the start turns an armed session
        // into a recording one and an unarmed one into a playing one. Going through the session
        // instead of the button handlers also leaves out the count-in. A failed ASSERT here leaves
        // only this helper, not the test that called it.
        ASSERT_TRUE (session.setActivePlaybackTarget (PlaybackTarget::song()));
        session.toggleRecord();
        session.startTransport();
        ASSERT_EQ (session.getTransportState(), State::recording);
        playAt (tick);
    }

    /** What the MIDI routing does for a note-on on the armed track. */
    void pressNote (int note, qo::sequencer::Tick at, const std::string& source = {})
    {
        // The entry is written in place, indexed by note number. No clip exists yet after a press:
        // the tests find one once the note is released. Pressing a second note opens the edit
        // again, and the recording still ends as one undo step.
        auto& entry = recording.getHeldInstrumentTrackNotes()[static_cast<size_t> (note)];
        entry = {armedTrack, "instrument-track:7", 0, source, at, 100, true, true};
        recording.openMidiRecordEdit ("1");
    }

    // The pointers lead into the engine's own clips and can dangle once a clip is added or
    // removed, so the tests call this again for each check instead of keeping the result.
    std::vector<const qo::sequencer::MidiClip*> clips() const
    {
        std::vector<const qo::sequencer::MidiClip*> all;
        for (const auto& clip : engine.getArrangement().midiClips())
            all.push_back (&clip);
        return all;
    }

    /** The MIDI clips a sequencer state text holds, read by an engine of their own. */
    static std::vector<qo::sequencer::MidiClip> clipsIn (const std::string& sequencerState)
    {
        // A separate engine parses the text, so the result shows what was stored and not what the
        // recording engine still holds. The clips are returned by value because the reader is gone
        // when the function returns. EXPECT is used since ASSERT cannot stand in a function that
        // returns a value.
        qo::audio::PadAuditionEngine reader{qo::audio::PadAuditionEngineOptions{0, 0}};
        EXPECT_TRUE (reader.restoreSequencerState (sequencerState));
        return reader.getArrangement().midiClips();
    }

    /** Thirty timer ticks of one 30 Hz frame each at 120 BPM (6 ticks), the song recording
        from `from`; the recording clip follows the playhead at every tick. */
    void recordFramesFrom (qo::sequencer::Tick from)
    {
        // Needs a clip to exist already, so a note must have been released before the call. The
        // frames cover 30 * 6 = 180 ticks: from bar + 24 the clip ends up 204 ticks long, still
        // short of the 384 of a whole bar.
        for (int frame = 1; frame <= 30; ++frame)
        {
            playAt (from + frame * 6);
            recording.extendRecordingMidiClips();
            ASSERT_EQ (clips().size(), 1u);
            ASSERT_EQ (clips()[0]->timelineLengthTicks, engine.getPlayheadTick() - clips()[0]->timelineStartTick);
        }
    }

    qo::test::FakeAudioDevice device{48000.0, 512, 2};
    qo::test::CallbackBuffers buffers{2, 512};
    // The recorder holds on to the sync, so the sync is declared first and is destroyed last.
    DesktopEngineSync sync{session, engine};
    DesktopTransportRecording recording{session, engine, sync, transactions};
};

/** Counts the sequencer states the session stored in its project and announced. */
struct SequencerCommits final : qo::runtime::ProjectSession::Listener
{
    explicit SequencerCommits (qo::runtime::ProjectSession& s)
        : session (s)
    {
        // Counting starts here, so a test creates the counter before the recording it watches. As
        // a local of the test it is destroyed, and removed from the session, before the fixture's
        // session goes.
        session.addListener (this);
    }
    ~SequencerCommits() override { session.removeListener (this); }
    void sequencerStateChanged (qo::runtime::ProjectSession&) override { ++count; }

    qo::runtime::ProjectSession& session;
    int count = 0;
};

/** The ways a recording ends: STOP, RECORD, and PLAY's pause, whose session stop makes the
    controller's transport listener finish the recording. */
enum class RecordingEnd
{
    stop,
    record,
    pause
};

// Runs each TEST_P below once per way of ending, so that all of them have to leave the same stored
// state and the same undo step.
struct TransportRecordingEnd : TransportRecording, ::testing::WithParamInterface<RecordingEnd>
{
    void endRecording()
    {
        switch (GetParam())
        {
        case RecordingEnd::stop:
            recording.handleStopButton();
            break;
        case RecordingEnd::record:
            recording.handleRecordButton();
            break;
        case RecordingEnd::pause:
            recording.togglePlayback();
            // The fixture has no controller listening to the transport, so the call that the
            // listener would make after the session stops is made by hand.
            recording.finishMidiRecording();
            break;
        }
    }
};
} // namespace desktop_transport_recording_test

using namespace desktop_transport_recording_test;

TEST_F (TransportRecording, PlayArmedWithCountInEightOnAPatternCountsEightBeatsFromZeroThenRecords)
{
    ASSERT_TRUE (session.setActivePlaybackTarget (PlaybackTarget::pattern()));
    recording.setMetronomeCountIn (8);
    // Tick 700 is far from 0, so a recording that started at the old playhead could not pass the
    // last check.
    engine.locateToTick (700);
    render();
    recording.handleRecordButton();
    ASSERT_EQ (session.getTransportState(), State::recordArmed);

    // The session counts as recording from the moment PLAY is pressed, while the engine only
    // starts to play when the count-in is over.
    recording.togglePlayback();
    EXPECT_EQ (session.getTransportState(), State::recording);
    render();
    EXPECT_TRUE (engine.isCountInActive());
    EXPECT_EQ (engine.getCountInBeats(), 8);
    EXPECT_EQ (engine.getCountInLengthTicks(), 8 * beat);
    EXPECT_FALSE (engine.isPlaying());

    // Eight beats at 120 BPM last 4 s, which is 192000 samples or 375 blocks of 512. The limit of
    // 2000 blocks only keeps the loop from running forever if playback never starts.
    for (int block = 0; block < 2000 && ! engine.isPlaying(); ++block)
        render (512);

    ASSERT_TRUE (engine.isPlaying()) << "recording starts after the count-in";
    // One block of 512 samples is about 2 ticks, so the playhead may already be a little past 0
    // when the loop sees the engine playing.
    EXPECT_LT (engine.getPlayheadTick(), beat) << "from tick 0";
}

// Unlike the pattern case above, the located position is kept: the playhead still reads 2 * 384 =
// 768 while the count-in is active.
TEST_F (TransportRecording, OnTheSongTheCountInStartsAtThePlayhead)
{
    ASSERT_TRUE (session.setActivePlaybackTarget (PlaybackTarget::song()));
    recording.setMetronomeCountIn (4);
    engine.locateToTick (2 * bar);
    render();
    recording.handleRecordButton();
    recording.togglePlayback();
    render();
    EXPECT_EQ (engine.getCountInBeats(), 4);
    EXPECT_EQ (engine.getPlayheadTick(), 2 * bar);
}

TEST_F (TransportRecording, PlayOnAnEmptyGroupCreatesPatternOneAndPlaysIt)
{
    ASSERT_TRUE (session.setActivePlaybackTarget (PlaybackTarget::pattern()));
    ASSERT_TRUE (session.selectGroup (3));
    // selectGroup counts groups from 1 and the pattern engine from 0, so group 3 is index 2.
    const auto groupIndex = 2;
    ASSERT_EQ (engine.getPatternEngine().patternCountInGroup (groupIndex), 0);

    recording.togglePlayback();
    render();

    ASSERT_EQ (engine.getPatternEngine().patternCountInGroup (groupIndex), 1);
    const auto id = engine.getPatternEngine().patternIdInGroupAt (groupIndex, 0);
    EXPECT_EQ (engine.getPatternEngine().findPattern (id)->name, "PATTERN 1");
    EXPECT_EQ (engine.getActivePlaybackPatternId(), id);
    EXPECT_TRUE (engine.isPlaying());
    EXPECT_EQ (session.getTransportState(), State::playing);

    recording.togglePlayback();
    render();
    EXPECT_FALSE (engine.isPlaying()) << "PLAY while playing pauses";
    EXPECT_EQ (session.getTransportState(), State::stopped);
}

TEST_F (TransportRecording, PlayOnASequenceTargetWithoutSequencesCreatesSequenceOne)
{
    engine.getSequenceEngine().clearSequences();
    // The target asks for sequence 5, but with no sequence left the new one gets number 1, and
    // that is the one played.
    ASSERT_TRUE (session.setActivePlaybackTarget (PlaybackTarget::sequence (5)));

    recording.togglePlayback();
    render();

    ASSERT_EQ (engine.getSequenceEngine().sequenceCount(), 1);
    EXPECT_EQ (engine.getSequenceEngine().findSequence (1)->name, "SEQUENCE 1");
    EXPECT_EQ (engine.getActivePlaybackSequenceNumber(), 1);
    EXPECT_TRUE (engine.isPlaying());
}

TEST_F (TransportRecording, RecordArmsWhenStoppedAndContinuesPlaybackWhenRecording)
{
    recording.handleRecordButton();
    EXPECT_EQ (session.getTransportState(), State::recordArmed);
    // A second press disarms. recordSongAt toggles record itself, so it needs to begin from an
    // unarmed transport.
    recording.handleRecordButton();
    EXPECT_EQ (session.getTransportState(), State::stopped);

    recordSongAt (bar);
    // RECORD during a recording ends only the recording: the session drops to playing and the
    // engine runs on, whereas STOP also halts it and goes back to tick 0.
    recording.handleRecordButton();
    EXPECT_EQ (session.getTransportState(), State::playing);
    render();
    EXPECT_TRUE (engine.isPlaying());

    recording.handleStopButton();
    render();
    EXPECT_EQ (session.getTransportState(), State::stopped);
    EXPECT_EQ (engine.getPlayheadTick(), 0) << "STOP rewinds";
}

// Press and release fall on the same tick, which would give a length of 0. The note gets the
// minimum of 24 ticks instead, a quarter of a beat, and its clip starts where the note did.
TEST_F (TransportRecording, ANoteReleasedAtItsStartIsWrittenTwentyFourTicksLong)
{
    recordSongAt (bar);
    pressNote (60, bar);
    recording.releaseMidiInstrumentNote (60, {});

    ASSERT_EQ (clips().size(), 1u);
    ASSERT_EQ (clips()[0]->notes.size(), 1u);
    EXPECT_EQ (clips()[0]->notes[0].lengthTicks, 24);
    EXPECT_EQ (clips()[0]->timelineStartTick, bar);
    EXPECT_FALSE (recording.getHeldInstrumentTrackNotes()[60].held);
}

TEST_F (TransportRecording, StoppingAtBarThreeBeatTwoEndsTheClipAtTheEndOfBarThreeInOneUndoStep)
{
    recordSongAt (2 * bar);
    pressNote (60, 2 * bar);
    pressNote (64, 2 * bar);
    // Note 64 is released half a beat in, which creates the clip, while note 60 stays held up to
    // the stop. The clip is then 48 ticks long, from 768 to 816.
    playAt (2 * bar + beat / 2);
    recording.releaseMidiInstrumentNote (64, {});
    recording.extendRecordingMidiClips();
    ASSERT_EQ (clips().size(), 1u);
    EXPECT_EQ (clips()[0]->timelineLengthTicks, beat / 2) << "the clip grows with the playhead";

    playAt (2 * bar + beat);
    recording.handleStopButton();

    ASSERT_EQ (clips().size(), 1u);
    EXPECT_EQ (clips()[0]->timelineStartTick, 2 * bar);
    // The stop comes at 768 + 96 = 864, inside the third bar, so the clip's end moves up to the
    // next bar line at 3 * 384 = 1152.
    EXPECT_EQ (clips()[0]->timelineStartTick + clips()[0]->timelineLengthTicks, 3 * bar);
    EXPECT_EQ (clips()[0]->notes.size(), 2u) << "the held note ended at the stop";
    EXPECT_EQ (history.getUndoStepNames(), std::vector<juce::String>{"Record MIDI to MIDI TRACK 1"});
    EXPECT_FALSE (recording.isMidiRecordEditOpen());
}

// The clip is made directly, without any note. Finishing has to remove it again and cancel the
// open edit, or an empty clip and an unfinished project edit would remain.
TEST_F (TransportRecording, AClipThatReceivedNoNoteGoesAndTheEditIsCancelled)
{
    recordSongAt (bar);
    recording.openMidiRecordEdit ("2");
    ASSERT_NE (recording.findOrCreateRecordingMidiClip (armedTrack, bar, 10), 0u);
    ASSERT_EQ (clips().size(), 1u);

    recording.finishMidiRecording();
    EXPECT_TRUE (clips().empty());
    EXPECT_FALSE (transactions.isProjectEditOpen());
}

// A held note remembers the source that pressed it, and only a release from that source ends it.
// The stale release goes by whether the note's input is still there, so it needs no source.
TEST_F (TransportRecording, ANoteOffFromAnotherSourceLeavesTheNoteHeld)
{
    recordSongAt (bar);
    pressNote (62, bar, "source A");

    recording.releaseMidiInstrumentNote (62, "source B");
    EXPECT_TRUE (recording.getHeldInstrumentTrackNotes()[62].held);
    recording.releaseMidiInstrumentNote (62, "source A");
    EXPECT_FALSE (recording.getHeldInstrumentTrackNotes()[62].held);

    pressNote (63, bar, "source A");
    recording.releaseStaleMidiInstrumentNotes();
    EXPECT_FALSE (recording.getHeldInstrumentTrackNotes()[63].held) << "no MIDI input track: every note is stale";
}

TEST_F (TransportRecording, TheMetronomeFollowsItsTypeAndTheTransport)
{
    struct Case
    {
        int type;
        State state;
        bool active;
    };
    // Type 0 sounds while recording but not while playing, and type 1 the other way round. Type 2
    // is checked while recording, and type 5 stays silent during playback.
    const Case cases[] = {{0, State::recording, true},  {0, State::playing, false},  {1, State::playing, true},
                          {1, State::recording, false}, {2, State::recording, true}, {5, State::playing, false}};

    for (const auto& c : cases)
    {
        // Each case starts from a stopped transport, since the state left by the previous case
        // would change what the record toggle does.
        session.stopTransport();
        if (c.state == State::recording)
            session.toggleRecord();
        session.startTransport();
        ASSERT_EQ (session.getTransportState(), c.state);

        recording.setMetronomeType (c.type);
        recording.updateMetronomeForTransport();
        EXPECT_EQ (engine.isMetronomeEnabled(), c.active) << c.type;
    }
}

TEST_F (TransportRecording, APunchInCutsTheRangeOutOfTheLanesClipsAndABounceTakeIsTrimmed)
{
    // Four seconds of audio at 120 BPM: eight beats, two bars.
    const auto file = qo::test::writePadSampleWav ("take.wav", 1, 4 * 48000, 48000.0, qo::test::loudConstant());
    const auto added = session.addAudioClipFromFile (engine, file, 0, 0, 0, "TAKE");
    ASSERT_TRUE (added.ok) << added.message;
    const auto& arrangement = engine.getArrangement();
    const auto length = arrangement.findAudioClip (added.audioClipId)->timelineLengthTicks;
    ASSERT_EQ (length, 2 * bar);

    // A range that starts and ends on the same tick cuts nothing and is reported as false.
    EXPECT_FALSE (recording.clearAudioLaneRange (added.audioLaneId, bar, bar));
    // At 120 BPM and 48 kHz one tick is 250 samples. Cutting ticks 192 to 384 leaves a left clip
    // of 192 * 250 = 48000 samples and a right clip that starts at tick 384 with source sample 384
    // * 250 = 96000, so the rest still sounds at its old time.
    ASSERT_TRUE (recording.clearAudioLaneRange (added.audioLaneId, bar / 2, bar));

    ASSERT_EQ (arrangement.audioClips().size(), 2u) << "the middle cut splits the clip";
    const auto& left = arrangement.audioClips()[0];
    const auto& right = arrangement.audioClips()[1];
    EXPECT_EQ (left.timelineLengthTicks, bar / 2);
    EXPECT_EQ (left.sourceLengthSamples, 48000);
    EXPECT_EQ (right.timelineStartTick, bar);
    EXPECT_EQ (right.sourceStartSample, 2 * 48000);

    // A bounce of one bar (two seconds) recorded with 250 ms of latency in front.
    const auto takeId = right.audioClipId;
    const DesktopTransportRecording::RecordingResult take{2 * 48000 + 12000, 48000.0};
    EXPECT_FALSE (recording.trimLiveBounceClip (takeId, {bar, 0, 250.0}, take)) << "an empty range";
    EXPECT_FALSE (recording.trimLiveBounceClip (takeId, {bar, 2 * bar, 0.0}, take)) << "nothing to trim";
    // The second number is a length, not an end: 192 ticks from tick 384. The 250 ms are 12000
    // samples at 48 kHz and become the new source start, replacing the clip's earlier 96000
    // instead of adding to it. The length follows from the range, 192 * 250 = 48000 samples, so
    // anything recorded beyond it is cut off as well.
    ASSERT_TRUE (recording.trimLiveBounceClip (takeId, {bar, bar / 2, 250.0}, take));
    const auto* trimmed = arrangement.findAudioClip (takeId);
    EXPECT_EQ (trimmed->timelineStartTick, bar);
    EXPECT_EQ (trimmed->timelineLengthTicks, bar / 2);
    EXPECT_EQ (trimmed->sourceStartSample, 12000) << "the latency is skipped";
    EXPECT_EQ (trimmed->sourceLengthSamples, 48000);
}

TEST_F (TransportRecording, APunchInOverAReversedClipKeepsTheAudioItsOtherTicksPlay)
{
    // Four seconds played backwards over two bars: the first bar plays the source's last two seconds.
    const auto file =
        qo::test::writePadSampleWav ("reversed-take.wav", 1, 4 * 48000, 48000.0, qo::test::loudConstant());
    const auto added = session.addAudioClipFromFile (engine, file, 0, 0, 0, "TAKE");
    ASSERT_TRUE (added.ok) << added.message;
    auto& arrangement = engine.getArrangement();
    // The clip is reversed before the cut, because the direction decides which source samples
    // belong to the removed ticks.
    ASSERT_TRUE (arrangement.setAudioClipReverse (added.audioClipId, true));

    // Played backwards, tick t sounds the source near sample 192000 - 250 * t. Ticks 0 to 192 use
    // samples 192000 down to 144000, and ticks 384 to 768 use 96000 down to 0. The cut therefore
    // drops samples 96000 to 144000, and the left clip is the one with the later source start.
    ASSERT_TRUE (recording.clearAudioLaneRange (added.audioLaneId, bar / 2, bar));

    ASSERT_EQ (arrangement.audioClips().size(), 2u);
    const auto& left = arrangement.audioClips()[0];
    const auto& right = arrangement.audioClips()[1];
    EXPECT_EQ (left.timelineLengthTicks, bar / 2);
    EXPECT_EQ (left.sourceStartSample, 3 * 48000) << "the first half bar plays the source's last second";
    EXPECT_EQ (left.sourceLengthSamples, 48000);
    EXPECT_EQ (right.timelineStartTick, bar);
    EXPECT_EQ (right.sourceStartSample, 0) << "the second bar plays the source's first two seconds";
    EXPECT_EQ (right.sourceLengthSamples, 2 * 48000);
}

TEST_P (TransportRecordingEnd, GrowthAndNotesStayInTheEngineUntilTheRecordingEndsThenOneCommitStoresThem)
{
    SequencerCommits commits{session};
    recordSongAt (bar);
    pressNote (60, bar);
    pressNote (64, bar);
    // Taken after the presses and before the first release, so the checks below compare against a
    // state that holds no recorded note.
    const auto storedBefore = session.getProject().sequencerStateJson();
    const auto generationBefore = session.getModelGeneration();
    playAt (bar + beat / 4);
    recording.releaseMidiInstrumentNote (64, {});

    // Note 60 is still held during the growth and is only written when the recording ends, which
    // is why the stored clip has two notes.
    recordFramesFrom (bar + beat / 4);

    EXPECT_EQ (commits.count, 0) << "neither the notes nor 30 growth ticks store the whole state";
    EXPECT_EQ (session.getProject().sequencerStateJson(), storedBefore);
    EXPECT_TRUE (session.hasUnsavedChanges());
    EXPECT_GT (session.getModelGeneration(), generationBefore) << "the tools still see the project change";

    endRecording();

    EXPECT_EQ (commits.count, 1);
    EXPECT_EQ (session.getProject().sequencerStateJson(), engine.serializeSequencerState());
    const auto stored = clipsIn (session.getProject().sequencerStateJson());
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].timelineStartTick, bar);
    // The clip had grown to 204 ticks, and ending the recording lengthens it to the bar line, 384
    // ticks from its start.
    EXPECT_EQ (stored[0].timelineLengthTicks, bar) << "cut to the end of the bar";
    EXPECT_EQ (stored[0].notes.size(), 2u);
    EXPECT_EQ (history.getUndoStepNames(), std::vector<juce::String>{"Record MIDI to MIDI TRACK 1"});

    // One undo takes away the clip with both notes, from the engine and from the stored state
    // alike, and redo brings them back together.
    ASSERT_TRUE (history.undo());
    EXPECT_TRUE (clips().empty());
    EXPECT_TRUE (clipsIn (session.getProject().sequencerStateJson()).empty());
    ASSERT_TRUE (history.redo());
    ASSERT_EQ (clips().size(), 1u);
    EXPECT_EQ (clips()[0]->notes.size(), 2u);
}

// The clip runs from tick 384 to 768 and needs no change at the end. The commit must not depend on
// the cut to the bar having changed something, or the recorded note would never reach the stored
// state.
TEST_P (TransportRecordingEnd, ARecordingWhoseClipAlreadyEndsOnABarStillStoresItsState)
{
    SequencerCommits commits{session};
    recordSongAt (bar);
    pressNote (60, bar);
    playAt (2 * bar);
    recording.releaseMidiInstrumentNote (60, {});
    recording.extendRecordingMidiClips();
    ASSERT_EQ (clips()[0]->timelineLengthTicks, bar) << "nothing left for the cut to the bar";

    endRecording();

    EXPECT_EQ (commits.count, 1);
    const auto stored = clipsIn (session.getProject().sequencerStateJson());
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].timelineLengthTicks, bar);
    EXPECT_EQ (stored[0].notes.size(), 1u);
}

// A new RecordingEnd value needs an entry here and a case in endRecording, which does nothing for
// a value it does not list.
INSTANTIATE_TEST_SUITE_P (EveryEnd, TransportRecordingEnd,
                          ::testing::Values (RecordingEnd::stop, RecordingEnd::record, RecordingEnd::pause));

TEST_F (TransportRecording, ASaveWhileRecordingWritesTheClipAsItHasGrownSoFar)
{
    recordSongAt (bar);
    pressNote (60, bar);
    playAt (bar + beat);
    recording.releaseMidiInstrumentNote (60, {});
    recordFramesFrom (bar + beat);
    const auto grownLength = clips()[0]->timelineLengthTicks;
    ASSERT_GT (grownLength, beat);

    // The recording is still running, so the project's stored text lacks the clip. The engine is
    // passed along for the save to take the current state from it: 96 + 180 = 276 ticks, not
    // rounded up to the bar.
    const auto saved = session.saveProjectAs ("Take while recording", &engine);

    ASSERT_TRUE (saved.succeeded) << saved.message;
    const auto loaded = qo::project::loadProjectPackage (session.getProjectLocation(), "load");
    ASSERT_TRUE (loaded.succeeded) << loaded.message;
    const auto written = clipsIn (loaded.project.sequencerStateJson());
    ASSERT_EQ (written.size(), 1u);
    EXPECT_EQ (written[0].timelineStartTick, bar);
    EXPECT_EQ (written[0].timelineLengthTicks, grownLength);
    EXPECT_EQ (written[0].notes.size(), 1u);
}
