/*
 * Plays notes into an armed instrument track and checks what a song recording leaves behind: clips
 * and notes in the engine's arrangement, one undo step and the table of held notes. No real time
 * passes; playheadAt places the playhead and a callback of zero frames publishes it, so note
 * lengths are exact differences of ticks. A take runs in the order recordSongFrom, press,
 * playheadAt, release and handleStopButton, and the stop closes the edit that the first note
 * opened.
 */
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/midi/DesktopMidiInputRouting.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "sequencer/ArrangementMidiRecords.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include <gtest/gtest.h>

// Notes played into the armed instrument track through the real controller: a MIDI input's note
// goes through the note router and the timeline link to the controller, which plays it on the
// track's instrument and, while the song records, writes it into the track's clip.

using namespace qo::desktop;
using namespace qo::desktop::test;
using State = qo::runtime::ProjectSession::TransportState;

namespace desktop_player_component_midi_recording_test
{
constexpr auto keysInput = "jack:keys:out";

/** The controller with its engine on a fake device whose blocks the test renders, and an
    instrument track "keys" (its plug-in never loads: the engine takes the notes all the same)
    armed on the SONG page. */
struct ControllerMidiRecording : ControllerFixture
{
    ControllerMidiRecording()
    {
        // Answers that the plug-in can't be loaded, so the made-up path used below is never
        // opened. It is set before open, so it is in place while the controller comes up.
        pluginHostOptions.probe = [] (const qo::domain::ExternalPluginInsertState&, const PluginProbeSettings&) {
            return ExternalPluginLoadResult{false, "not in this test"};
        };
        open();
        // The engine needs to be told of the device before the first block is rendered. The
        // destructor makes the matching audioDeviceStopped call.
        engine().audioDeviceAboutToStart (&device);

        // These checks are EXPECT because gtest's ASSERT returns from the function, which does not
        // compile in a constructor.
        EXPECT_TRUE (session().addInstrumentTrack (engine(), track));
        qo::domain::ExternalPluginInsertState synth;
        synth.name = "Synth";
        synth.formatName = "VST3";
        synth.identifier = "synth-id";
        synth.fileOrIdentifier = "/test/Synth.vst3";
        EXPECT_TRUE (session().setAudioTrackInstrumentPlugin (track, synth));
        // After the plug-in, which names the track after itself.
        EXPECT_TRUE (session().renameAudioTrack (track, "keys"));
        area().setInstrumentTrackArmed (track, true);
        qo::test::drainPostedMessages();
        // The setup made steps of its own; without this they would stand before the recording's
        // step in the list that a test compares.
        controller().getUndoHistory().clearHistory();
    }

    // A destructor's body runs before the members are destroyed, so the engine is stopped while
    // the device and the buffers still exist.
    ~ControllerMidiRecording() override { engine().audioDeviceStopped(); }

    TimelineTrackArea& area() { return controller().findTimelineWorkspace()->getTrackArea(); }

    /** Renders no frames: the engine takes its commands and publishes its playhead. */
    void render() { qo::test::runDeviceCallback (engine(), nullptr, buffers, 0); }

    void playheadAt (qo::sequencer::Tick tick)
    {
        // The engine takes the new position in the callback that follows. With zero frames the
        // callback adds no time, so the playhead stays exactly on the tick.
        engine().playFromTick (tick);
        render();
    }

    /** REC + PLAY on the song, the playhead at `tick`. */
    void recordSongFrom (qo::sequencer::Tick tick)
    {
        // The song has to be the target and record has to be on before the transport starts, or
        // the state would not be recording. The playhead comes last, so that it ends up on the
        // tick wherever the start had put it.
        ASSERT_TRUE (session().setActivePlaybackTarget (qo::domain::PlaybackTarget::song()));
        session().toggleRecord();
        session().startTransport();
        ASSERT_EQ (session().getTransportState(), State::recording);
        playheadAt (tick);
    }

    // The velocity is fixed at 100, the value that the preview test reads back.
    void press (int note, const juce::String& source = keysInput)
    {
        controller().getMidiInputRouting().handleMidiNoteMessage (note, 100, true, source);
    }

    void release (int note, const juce::String& source = keysInput)
    {
        controller().getMidiInputRouting().handleMidiNoteMessage (note, 127, false, source);
    }

    // Returns a copy, so a list kept from before can be compared with a later one.
    std::vector<qo::sequencer::MidiClip> clips() { return engine().getArrangement().midiClips(); }

    // The table is indexed by the note number. The reference points into the controller's own
    // state, so read what you need before the next press or release.
    const HeldInstrumentTrackNote& held (int note)
    {
        return controller().getTransportRecording().getHeldInstrumentTrackNotes()[static_cast<std::size_t> (note)];
    }

    qo::test::FakeAudioDevice device{48000.0, 1024, 2};
    qo::test::CallbackBuffers buffers{2, 1024};
    std::uint64_t track = 0;
};
} // namespace desktop_player_component_midi_recording_test

using namespace desktop_player_component_midi_recording_test;

TEST_F (ControllerMidiRecording, TheFirstNoteOnOpensTheTracksStepAndAOneTickClipAtThePlayhead)
{
    recordSongFrom (480);

    press (60);

    // The edit is opened by the first note and not by REC, so a take without notes makes no step.
    auto& edits = controller().getEditTransactions();
    EXPECT_TRUE (edits.isProjectEditOpen());
    EXPECT_EQ (edits.getProjectEditName(), "Record MIDI to MIDI TRACK KEYS") << "the name, not a number";
    ASSERT_EQ (clips().size(), 1u);
    EXPECT_EQ (clips()[0].audioTrackId, track);
    EXPECT_EQ (clips()[0].timelineStartTick, 480);
    EXPECT_EQ (clips()[0].timelineLengthTicks, 1);
    EXPECT_TRUE (held (60).held && held (60).recording);
    EXPECT_EQ (held (60).startTick, 480);
    EXPECT_EQ (held (60).voiceKey, 760);
    EXPECT_EQ (held (60).sourceIdentifier, keysInput);

    // Moves the playhead from 480 to 576 while the key is down, which gives the note its length of
    // 96 ticks.
    playheadAt (576);
    release (60);
    controller().getTransportRecording().handleStopButton();

    ASSERT_EQ (clips().size(), 1u);
    ASSERT_EQ (clips()[0].notes.size(), 1u);
    EXPECT_EQ (clips()[0].notes[0].key, 60);
    EXPECT_EQ (clips()[0].notes[0].lengthTicks, 96);
    EXPECT_EQ (controller().getUndoHistory().getUndoStepNames(),
               std::vector<juce::String>{"Record MIDI to MIDI TRACK KEYS"});

    // A second engine that took no part in the recording restores the state stored in the project.
    // The live arrangement could be right while the stored one is out of date.
    qo::audio::PadAuditionEngine reader{qo::audio::PadAuditionEngineOptions{0, 0}};
    ASSERT_TRUE (reader.restoreSequencerState (session().getProject().sequencerStateJson()));
    ASSERT_EQ (reader.getArrangement().midiClips().size(), 1u) << "the project holds what the recording wrote";
    EXPECT_EQ (reader.getArrangement().midiClips()[0].notes.size(), 1u);
}

TEST_F (ControllerMidiRecording, ANoteOffOpensNoStepAndARepeatedNoteOnEndsTheHeldNoteFirst)
{
    recordSongFrom (0);

    release (61);
    EXPECT_FALSE (controller().getEditTransactions().isProjectEditOpen());
    EXPECT_TRUE (clips().empty());

    press (62);
    // The second press comes at tick 48 without a note-off in between. The first note is written
    // from 0 to 48, and the key counts as held again from 48.
    playheadAt (48);
    press (62);

    ASSERT_EQ (clips().size(), 1u);
    ASSERT_EQ (clips()[0].notes.size(), 1u) << "the first press is written when the second comes";
    EXPECT_EQ (clips()[0].notes[0].startTick, 0);
    EXPECT_EQ (clips()[0].notes[0].lengthTicks, 48);
    EXPECT_TRUE (held (62).held);
    EXPECT_EQ (held (62).startTick, 48);
}

TEST_F (ControllerMidiRecording, ATrackListeningToOneInputIgnoresTheOthersNotes)
{
    // From here on the track takes notes from this one input. A press from another must change
    // neither the held notes, nor the edit, nor the clips.
    ASSERT_TRUE (session().setInstrumentTrackMidiInputSource (track, keysInput));
    recordSongFrom (0);

    press (64, "jack:other:out");
    EXPECT_FALSE (held (64).held);
    EXPECT_FALSE (controller().getEditTransactions().isProjectEditOpen());
    EXPECT_TRUE (clips().empty());

    press (64);
    EXPECT_TRUE (held (64).held);
    release (64, "jack:other:out");
    EXPECT_TRUE (held (64).held) << "another input's note-off leaves the key held";
}

TEST_F (ControllerMidiRecording, AKeyHeldFromZeroPreviewsUpToThePlayheadOnlyWhileTheSongRecords)
{
    ASSERT_TRUE (session().setActivePlaybackTarget (qo::domain::PlaybackTarget::song()));
    press (67);
    EXPECT_TRUE (held (67).held) << "not recording: the note plays";
    EXPECT_FALSE (held (67).recording);
    EXPECT_TRUE (controller().getMidiInputRouting().getMidiNotePreviews().empty());
    EXPECT_FALSE (controller().getEditTransactions().isProjectEditOpen());
    // Ends the note played outside the recording, so that the next press starts a new one that
    // does record.
    release (67);

    recordSongFrom (0);
    press (67);
    // The key is still down, so the preview has no end of its own and reaches to the playhead,
    // here from 0 to 288.
    playheadAt (288);

    const auto previews = controller().getMidiInputRouting().getMidiNotePreviews();
    ASSERT_EQ (previews.size(), 1u);
    EXPECT_EQ (previews[0].midiClipId, clips()[0].midiClipId);
    EXPECT_EQ (previews[0].startTick, 0);
    EXPECT_EQ (previews[0].endTick, 288);
    EXPECT_EQ (previews[0].note, 67);
    EXPECT_EQ (previews[0].velocity, 100);

    controller().getTransportRecording().handleStopButton();
    EXPECT_TRUE (controller().getMidiInputRouting().getMidiNotePreviews().empty());
}

TEST_F (ControllerMidiRecording, DisarmingEndsTheHeldNotesAndThenTheNotesGoToThePads)
{
    recordSongFrom (0);
    press (60);
    playheadAt (96);
    // Does the work of the missing note-off: the note is written with the 96 ticks played so far
    // and its entry is no longer held.
    area().setInstrumentTrackArmed (track, false);
    EXPECT_FALSE (held (60).held) << "its note-off would no longer reach the track";
    ASSERT_EQ (clips().size(), 1u);
    ASSERT_EQ (clips()[0].notes.size(), 1u);
    EXPECT_EQ (clips()[0].notes[0].lengthTicks, 96);
    controller().getTransportRecording().handleStopButton();
    // Taken after the stop, so that closing the take can't be mistaken for a change made by the
    // notes below.
    const auto before = clips();

    // The result false means that no track took the note, which leaves it to the pads.
    EXPECT_FALSE (controller().getMidiInputRouting().recordArmedTrackNoteOn (60, 100, true, keysInput));
    press (60);
    EXPECT_FALSE (held (60).held);
    EXPECT_EQ (clips(), before);
}
