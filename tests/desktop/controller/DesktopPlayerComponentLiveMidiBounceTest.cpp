/*
 * Drives the live bounce flow from planning a selection, through starting the recording, to either
 * handing over its take or giving up. The fixture builds the project and supplies a selection, and
 * its start helper runs the planning and starting calls in the order the flow needs. Tests then
 * check the state those calls share: the armed tracks, the song loop, the open project edit, the
 * undo history and the problem overlay. No sound is recorded: where a take is needed, the test
 * writes a WAV file and fills in the recording result by hand.
 */
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/timeline/drags/TimelineBounceSelection.h"
#include "desktop/timeline/recording/TimelineRecordingRecords.h"
#include "domain/MidiInstrumentSource.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include <gtest/gtest.h>

// The live MIDI bounce through the real controller: pad 1 of group A plays an external synth
// (MIDI out "synth", its audio back on inputs 3/4, 10 ms late) in a one-bar pattern clip at bar
// 2; an audio track is armed and the song loop is on before the bounce.

using namespace qo::desktop;
using namespace qo::desktop::test;
using State = qo::runtime::ProjectSession::TransportState;
using qo::domain::PadTrackId;

namespace desktop_player_component_live_midi_bounce_test
{
// Stands for an opened MIDI port and drops what it is sent, so the tests need no MIDI hardware.
struct AnyOutput final : MidiOutputPort
{
    void sendMessageNow (const juce::MidiMessage&) override {}
};

struct ControllerLiveMidiBounce : ControllerFixture
{
    // Must run first in a test, since the other helpers reach into the player it opens. An ASSERT
    // that fails in here ends this function only, and the calling test still goes on.
    void openWith (std::vector<qo::test::FakeDeviceDescription> devices)
    {
        // The opener is in place before open() runs. It knows one identifier, "synth"; another one
        // gets null, which stands for a port that cannot be opened.
        openMidiOutput = [] (const juce::String& identifier) -> std::unique_ptr<MidiOutputPort>
        {
            if (identifier != "synth")
                return nullptr;

            return std::make_unique<AnyOutput>();
        };
        open (std::move (devices));
        // Prepares the engine with the fake device's 48 kHz and 1024-frame blocks, independently
        // of the device list given to open(). The destructor makes the matching stop call.
        engine().audioDeviceAboutToStart (&device);

        qo::domain::MidiInstrumentSource synth;
        synth.midiOutputIdentifier = "synth";
        // Channels count from zero here, so 2 is the first of the pair 3/4. The same 2 comes back
        // later in "device:2" and in the mix routing.
        synth.audioInputFirstChannel = 2;
        synth.latencyCompensationMs = 10;
        ASSERT_TRUE (session().setPadSource (pad, qo::domain::PadTrackSource::fromMidiInstrument (synth)));
        // Gives the pad one insert, so that a test can see whether the new track receives a copy
        // of the chain.
        ASSERT_TRUE (session().addInsertEffect (qo::runtime::MixerInsertTarget::forPad (pad),
                                                qo::domain::InsertEffectType::delay));

        // At 384 ticks a bar, the clip placed at 384 with length 384 fills bar 2. An id of 0 from
        // the arrangement would mean that no clip was placed.
        const auto pattern = engine().getPatternEngine().createPattern (0, "BEAT");
        engine().getPatternEngine().addEvent (pattern, 0, 0, {});
        ASSERT_NE (engine().addPatternToArrangement (pattern, 384, 384), 0u);
        // The pattern and its clip were made directly on the engine, so the session is told of the
        // edit afterwards.
        session().commitSequencerEdit (engine(), false);

        // appendAudioTrack writes the new track's id into armedTrack, which the next line needs
        // for arming it.
        ASSERT_TRUE (session().appendAudioTrack (engine(), armedTrack, qo::domain::AudioTrackChannelMode::stereo));
        area().setAudioTrackArmed (armedTrack, true);
        engine().setSongLoopEnabled (true);
        // Pending messages run before the history is cleared, so steps seen later come from the
        // test itself and not from this setup.
        qo::test::drainPostedMessages();
        controller().getUndoHistory().clearHistory();
    }

    // Balances audioDeviceAboutToStart. The check covers a test whose player was not built or is
    // already gone, when there is no engine to stop.
    ~ControllerLiveMidiBounce() override
    {
        if (player != nullptr)
            engine().audioDeviceStopped();
    }

    TimelineTrackArea& area() { return controller().findTimelineWorkspace()->getTrackArea(); }

    void render() { qo::test::runDeviceCallback (engine(), nullptr, buffers, 0); }

    /** The pad clips of the pattern clip: the selection BOUNCE TO NEW TRACK hands over. */
    TimelineBounceSelection padSelection()
    {
        TimelineBounceSelection selection;
        selection.startTick = 384;
        selection.endTick = 768;

        // Takes the arrangement's pad clips without filtering by range. That is enough because
        // openWith places a single pattern clip, which lies within 384 to 768.
        for (const auto& clip : engine().getArrangement().padClips())
            selection.padClipIds.insert (clip.clipId);

        return selection;
    }

    /** Starts the bounce of the pattern clip's pad; the refusal, or empty once it runs. */
    juce::String startBounce()
    {
        // Planning has to succeed here, so a text this helper returns comes from the start call.
        // Tests of planning errors call planLiveMidiBounce themselves.
        const auto selection = padSelection();
        const auto request = controller().getLiveMidiBounceFlow().planLiveMidiBounce (selection);
        EXPECT_TRUE (request.liveBounce);
        EXPECT_EQ (request.error, "");
        juce::String error;
        const auto started =
            controller().getLiveMidiBounceFlow().startLiveMidiBounceToNewTrack (selection, request, &error);
        // The return value, the error text and the flow's active flag must agree: either it
        // started, with no text and active, or none of these. This holds only if no bounce was
        // active before the call.
        EXPECT_EQ (started, error.isEmpty());
        EXPECT_EQ (controller().getLiveMidiBounceFlow().isLiveMidiBounceActive(), started);
        return error;
    }

    const juce::String& problem() { return controller().getProblemOverlay().getMessage(); }

    // Group and pad count from one here, so (1, 1) is pad 1 of group A.
    const PadTrackId pad = PadTrackId::fromGroupAndPad (1, 1);
    std::uint64_t armedTrack = 0;
    // The tick and frame figures in the tests rest on this 48 kHz rate; the buffers below match
    // its 1024-frame block and two channels.
    qo::test::FakeAudioDevice device{48000.0, 1024, 2};
    qo::test::CallbackBuffers buffers{2, 1024};
};

// Has enough inputs for the pair 3/4 on which the instrument comes back.
const std::vector<qo::test::FakeDeviceDescription> interfaceWithInputs{qo::test::outputDevice ("Interface", 2, 4)};
} // namespace desktop_player_component_live_midi_bounce_test

using namespace desktop_player_component_live_midi_bounce_test;

// Checks what a successful start leaves behind while the bounce is still running: the new track,
// its input and arming, the loop, the open edit and the recording range.
TEST_F (ControllerLiveMidiBounce, AStartedBounceRecordsTheInstrumentAloneOnANewTrackInItsOwnOpenStep)
{
    openWith (interfaceWithInputs);
    ASSERT_EQ (startBounce(), "");

    const auto& bounce = controller().getLiveMidiBounceFlow().getLiveMidiBounce();
    ASSERT_TRUE (bounce.has_value());
    const auto* track = session().findAudioTrack (bounce->trackId);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->name(), "BOUNCE " + std::to_string (bounce->trackId));
    // The copied insert has the pad's effect type but an id of its own, so the two can be told
    // apart and edited separately.
    const auto& padChain = session().findPadTrack (pad)->insertChain();
    ASSERT_EQ (track->insertChain().size(), 1u) << "the pad's inserts";
    EXPECT_EQ (track->insertChain()[0].type, padChain[0].type);
    EXPECT_NE (track->insertChain()[0].id, padChain[0].id) << "a copy runs on its own";

    EXPECT_EQ (controller().getSettingChanges().getAudioTrackInputSource (bounce->trackId), "device:2");
    // The whole set is compared, so the track armed in openWith must have been disarmed. The flow
    // has to remember it, as the later tests expect it armed again.
    EXPECT_EQ (area().getArmedAudioTracks(), std::set<std::uint64_t>{bounce->trackId}) << "alone armed";
    EXPECT_FALSE (engine().isSongLoopEnabled());
    // The edit stays open under this name while the bounce runs. Committing it later gives one
    // undo step, and abandoning it gives none.
    EXPECT_EQ (controller().getEditTransactions().getProjectEditName(), "Bounce MIDI instrument to new track");
    EXPECT_EQ (session().getTransportState(), State::recording);
    EXPECT_TRUE (session().getActivePlaybackTarget().isSong());
    // 10 ms at 120 BPM is 1.92 ticks: two on each side of the bar.
    EXPECT_EQ (bounce->recordStartTick, 382);
    EXPECT_EQ (bounce->recordEndTick, 770);

    // Only the track id is filled in by hand. The flow must find the entry by that id, then set
    // its input channel and enable the input.
    qo::audio::EngineMixState mix;
    mix.audioTrackCount = 1;
    mix.audioTracks[0].trackId = bounce->trackId;
    controller().getLiveMidiBounceFlow().fillLiveMidiBounceRouting (mix);
    EXPECT_EQ (mix.audioTracks[0].inputFirstChannel, 2);
    EXPECT_EQ (mix.audioTracks[0].inputEnabled, 1);

    // Calls the flow directly, because startBounce expects the active flag to equal the result.
    // Here the second start is refused while the first bounce stays active.
    juce::String error;
    EXPECT_FALSE (controller().getLiveMidiBounceFlow().startLiveMidiBounceToNewTrack (
        padSelection(), controller().getLiveMidiBounceFlow().planLiveMidiBounce (padSelection()), &error));
    EXPECT_EQ (error, "A timeline recording or live bounce is already active.");
}

// No audio block is rendered between start and stop, so the recording has not begun when the
// transport stops and there is no take to use.
TEST_F (ControllerLiveMidiBounce, StopBeforeRecordingStartedTakesTheTrackAwayAndPutsArmsAndLoopBackWithoutAStep)
{
    openWith (interfaceWithInputs);
    // Counted after openWith, so the figure includes the armed track but not the one the bounce
    // adds.
    const auto tracksBefore = session().getProject().audioTracks().size();
    ASSERT_EQ (startBounce(), "");
    const auto bounceTrack = controller().getLiveMidiBounceFlow().getLiveMidiBounce()->trackId;

    // The timer is where the flow notices that the transport has stopped. While recording is still
    // on, a tick must leave the bounce alone.
    controller().timerCallback();
    EXPECT_TRUE (controller().getLiveMidiBounceFlow().isLiveMidiBounceActive())
        << "still recording: the bounce goes on";

    // The button only stops the transport; the timer call after it ends the bounce and undoes its
    // preparations.
    controller().getTransportRecording().handleStopButton();
    controller().timerCallback();

    EXPECT_FALSE (controller().getLiveMidiBounceFlow().isLiveMidiBounceActive());
    EXPECT_EQ (problem(), "Live MIDI bounce stopped before recording started.");
    EXPECT_EQ (controller().getProblemOverlay().getHeading(), "Audio import failed");
    EXPECT_EQ (session().findAudioTrack (bounceTrack), nullptr);
    EXPECT_EQ (session().getProject().audioTracks().size(), tracksBefore);
    EXPECT_EQ (area().getArmedAudioTracks(), std::set<std::uint64_t>{armedTrack});
    EXPECT_TRUE (engine().isSongLoopEnabled());
    // The edit must be closed as well as unrecorded, since one left open would block the next
    // project edit.
    EXPECT_FALSE (controller().getEditTransactions().isProjectEditOpen());
    EXPECT_TRUE (controller().getUndoHistory().getUndoStepNames().empty());
}

TEST_F (ControllerLiveMidiBounce, ARunningTransportIsRefusedWithItsText)
{
    openWith (interfaceWithInputs);
    const auto tracksBefore = session().getProject().audioTracks().size();

    for (const auto running : {State::playing, State::recording})
    {
        // Each round begins from a stopped transport. From there playing needs a start alone,
        // while recording needs record armed first and then the start.
        session().stopTransport();

        if (running == State::recording)
            session().toggleRecord();

        session().startTransport();
        ASSERT_EQ (session().getTransportState(), running);
        // Recording, the armed track's take is running: that refusal comes first.
        const auto refusal = running == State::recording ? "A timeline recording or live bounce is already active."
                                                         : "Stop playback before starting live MIDI bounce.";
        EXPECT_EQ (startBounce(), refusal);
        EXPECT_EQ (problem(), refusal);
    }

    // The session is stopped here, so its transport state gives no ground for a refusal. The flow
    // must also ask the engine whether a count-in is running.
    session().stopTransport();
    engine().setCountInBeats (4);
    engine().startCountInFromTick (0);
    // Runs one device block after the count-in is requested, before the engine is asked whether it
    // is active.
    render();
    ASSERT_TRUE (engine().isCountInActive());
    EXPECT_EQ (startBounce(), "Stop playback before starting live MIDI bounce.") << "counting in";
    EXPECT_EQ (problem(), "Stop playback before starting live MIDI bounce.");

    // Covers the three refusals together: none of them may leave a track or an open edit behind.
    EXPECT_EQ (session().getProject().audioTracks().size(), tracksBefore);
    EXPECT_FALSE (controller().getEditTransactions().isProjectEditOpen());
}

TEST_F (ControllerLiveMidiBounce, WithoutADeviceTheBounceIsRefused)
{
    // Planning still succeeds without a device, so the start call makes this refusal. The engine
    // was prepared with the fake device, which shows that the device manager's current device is
    // what counts.
    openWith ({});
    ASSERT_EQ (deviceManager->getCurrentAudioDevice(), nullptr);

    EXPECT_EQ (startBounce(), "Live MIDI bounce needs an active audio device.");
    EXPECT_EQ (problem(), "Live MIDI bounce needs an active audio device.");
    EXPECT_FALSE (controller().getLiveMidiBounceFlow().isLiveMidiBounceActive());
}

TEST_F (ControllerLiveMidiBounce, TheRecordingsTakeBecomesTheTrimmedClipOfTheBounceInOneStep)
{
    openWith (interfaceWithInputs);
    ASSERT_EQ (startBounce(), "");
    // Copied, not referenced: the handover ends the bounce, and its track id is still needed for
    // the checks below.
    const auto bounce = *controller().getLiveMidiBounceFlow().getLiveMidiBounce();
    // 382..770 at 120 BPM: 388 ticks, 97,000 frames at 48 kHz.
    const auto file = qo::test::writePadSampleWav ("take.wav", 2, 97000, 48000.0, qo::test::loudConstant());

    // Takes the place of the recorder's own result. Its start tick and track id match the running
    // bounce, and its length matches the file.
    TimelineRecordingResult result;
    result.hasAudio = true;
    result.captureStartTick = 382;
    result.totalSamples = 97000;
    result.sampleRate = 48000.0;
    result.takes.push_back ({bounce.trackId, "device:2", file.getFullPathName().toStdString(), 0.5f});
    // True means the bounce has taken the result. The same call returns false once no bounce is
    // active, which leaves the result to ordinary recording.
    ASSERT_TRUE (controller().getLiveMidiBounceFlow().handOverRecordingToLiveMidiBounce (result));

    EXPECT_FALSE (controller().getLiveMidiBounceFlow().isLiveMidiBounceActive());
    EXPECT_FALSE (controller().getLiveMidiBounceFlow().handOverRecordingToLiveMidiBounce (result))
        << "no bounce: the recorder's own";
    EXPECT_FALSE (file.existsAsFile()) << "the session keeps its own copy";
    // Adding the track and placing the clip share one step, so a single undo covers the whole
    // bounce.
    EXPECT_EQ (controller().getUndoHistory().getUndoStepNames(),
               std::vector<juce::String>{"Bounce MIDI instrument to new track"});

    const auto& arrangement = engine().getArrangement();
    ASSERT_EQ (arrangement.audioClips().size(), 1u);
    const auto& clip = arrangement.audioClips()[0];
    const auto* lane = arrangement.findAudioLane (clip.audioLaneId);
    ASSERT_NE (lane, nullptr);
    EXPECT_EQ (lane->outputRouteId, bounce.trackId) << "on the new track";
    // Capture began at 382 but the clip begins at 384. Those two ticks are 500 frames at 48 kHz,
    // so the clip must start some way into its source.
    EXPECT_EQ (clip.timelineStartTick, 384) << "the bounce range, past the latency";
    EXPECT_EQ (clip.timelineLengthTicks, 384);
    EXPECT_GT (clip.sourceStartSample, 0);
    EXPECT_EQ (area().getArmedAudioTracks(), std::set<std::uint64_t>{armedTrack});
    EXPECT_TRUE (engine().isSongLoopEnabled());
}

// Starts from a selection that can be planned and spoils one thing at a time, so each text has a
// single cause.
TEST_F (ControllerLiveMidiBounce, TheRequestNamesWhatKeepsASelectionFromALiveBounce)
{
    openWith (interfaceWithInputs);
    auto& c = controller();
    auto selection = padSelection();

    auto withAudio = selection;
    withAudio.audioClipIds.insert (99);
    EXPECT_EQ (c.getLiveMidiBounceFlow().planLiveMidiBounce (withAudio).error,
               "Live MIDI bounce needs a selection containing only one MIDI instrument pad.");

    // Ids that match nothing are refused, not skipped, even when the selection also holds valid
    // pad clips. The copy is reset before the second case so that the unknown pad clip does not
    // answer first.
    auto gone = selection;
    gone.padClipIds.insert (12345);
    EXPECT_EQ (c.getLiveMidiBounceFlow().planLiveMidiBounce (gone).error, "Selected pad clip is not available.");
    gone = selection;
    gone.sequenceBlockIds.insert (12345);
    EXPECT_EQ (c.getLiveMidiBounceFlow().planLiveMidiBounce (gone).error, "Selected sequence block is not available.");

    // With no pad clip in it, the selection is not an error but simply not a live one, which the
    // caller learns from the flag.
    TimelineBounceSelection audioOnly;
    audioOnly.audioClipIds.insert (99);
    EXPECT_FALSE (c.getLiveMidiBounceFlow().planLiveMidiBounce (audioOnly).liveBounce) << "the offline bounce's";

    auto source = *session().findPadTrack (pad)->midiInstrumentSource();
    // A first channel of -1 means that no input is chosen. The session accepts such a source, so
    // planning has to catch it.
    source.audioInputFirstChannel = -1;
    ASSERT_TRUE (session().setPadSource (pad, qo::domain::PadTrackSource::fromMidiInstrument (source)));
    EXPECT_EQ (c.getLiveMidiBounceFlow().planLiveMidiBounce (selection).error,
               "Selected MIDI instrument pad has no audio input.");

    // Through the clip menu's handler: the refusal shows and nothing starts.
    c.getLiveMidiBounceFlow().bounceTimelineSelectionToNewTrack (selection);
    EXPECT_EQ (problem(), "Selected MIDI instrument pad has no audio input.");
    EXPECT_FALSE (c.getLiveMidiBounceFlow().isLiveMidiBounceActive());

    // The input is still -1 from above, so both ends are now absent. The output's text appears,
    // which fixes the order: output before input.
    source.midiOutputIdentifier.clear();
    ASSERT_TRUE (session().setPadSource (pad, qo::domain::PadTrackSource::fromMidiInstrument (source)));
    EXPECT_EQ (c.getLiveMidiBounceFlow().planLiveMidiBounce (selection).error,
               "Selected MIDI instrument pad has no MIDI output.");
}
