/*
 * Calls the SONG page's tools by name with JSON arguments and compares their answers with the
 * state of the page, the session and the undo history. openStudio comes first in each test: it
 * sets the MIDI and capture factories, opens a four-input device, adds one audio and one
 * instrument track, then empties the undo history so that only the test's own steps are counted.
 * From there call() returns a tool's answer and refusal() the text of its refusal. The bounce and
 * extraction tests also play the part of the recorder or the analysis, so that a run can be ended
 * on demand.
 */
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "desktop/timeline/recording/TimelineRecordingRecords.h"
#include "domain/MidiInstrumentSource.h"
#include "mcp/ToolDefinition.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"
#include "tests/desktop/support/FakeSystemAudioCapture.h"
#include "tests/runtime/SampleJobTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

// The SONG page's tools on the real controller, as the server's message-thread dispatch calls
// them: the cursor tool, the waveform detail switches, mutes and solos, arming, inputs, the
// recording state, the live MIDI bounce of an external instrument pad and the cancel of the
// page's extraction run. Each refusal is the page's own text and changes nothing.

namespace qo::desktop::test
{

// Discards what it is sent. Its purpose is to let the output "synth" open without any MIDI
// hardware.
struct SilentMidiOutput final : MidiOutputPort
{
    void sendMessageNow (const juce::MidiMessage&) override {}
};

struct ControllerSongPageTools : ControllerFixture
{
    /** An interface with four inputs, a MIDI output "synth" and a system capture that works. */
    void openStudio()
    {
        // The factory answers null for any identifier except "synth", so the bounce test has to
        // use exactly that name for its pad's output.
        openMidiOutput = [] (const juce::String& identifier) -> std::unique_ptr<MidiOutputPort>
        { return identifier == "synth" ? std::make_unique<SilentMidiOutput>() : nullptr; };
        makeSystemAudioCapture = [] { return std::make_unique<FakeSystemAudioCapture>(); };
        open ({qo::test::outputDevice ("Interface", 2, 4)});
        // The engine is started by hand with the fixture's own device at 48000 Hz and blocks of
        // 1024, so it is prepared without a running audio callback.
        engine().audioDeviceAboutToStart (&device);
        // Both calls write the new track's id into the fixture member passed to them, and the
        // tests build their arguments from these ids.
        ASSERT_TRUE (session().appendAudioTrack (engine(), audioTrack, domain::AudioTrackChannelMode::stereo));
        ASSERT_TRUE (session().addInstrumentTrack (engine(), instrumentTrack));
        // Messages left by the set-up run before the history is cleared, so a step they might
        // record is removed too.
        qo::test::drainPostedMessages();
        controller().getUndoHistory().clearHistory();
    }

    // The engine was handed a pointer to device, a member of this fixture that is destroyed before
    // the base's player. It is therefore stopped here, while the device still exists, unless there
    // is no player.
    ~ControllerSongPageTools() override
    {
        if (player != nullptr)
            engine().audioDeviceStopped();
    }

    // Runs the tool's handler directly on the calling thread with the parsed arguments, so its
    // effects are in place when the answer comes back.
    juce::var call (const juce::String& name, const juce::String& arguments)
    {
        return qo::test::findTool (controller().getMcpService()->getTools(), name)
            .handler (qo::test::parseToolArguments (arguments.toRawUTF8()));
    }

    std::string refusal (const juce::String& name, const juce::String& arguments)
    {
        return qo::test::toolRefusal ([&] { call (name, arguments); });
    }

    // Returns a reference to the history's own list, so each call sees the steps as they are at
    // that moment.
    const std::vector<juce::String>& undoSteps() { return controller().getUndoHistory().getUndoStepNames(); }
    DesktopTimelineWorkspace& page() { return *controller().findTimelineWorkspace(); }
    TimelineTrackArea& area() { return page().getTrackArea(); }

    // Ids are unsigned in the model but travel through the tools' JSON as signed 64-bit numbers.
    // The bounce test converts its answer back the same way.
    static juce::String id (std::uint64_t value) { return juce::String (static_cast<juce::int64> (value)); }

    std::uint64_t audioTrack = 0;
    std::uint64_t instrumentTrack = 0;
    qo::test::FakeAudioDevice device{48000.0, 1024, 2};
};

TEST_F (ControllerSongPageTools, TheCursorToolAndTheWaveformSwitchesFollowAsTheirButtonsDo)
{
    openStudio();

    EXPECT_EQ (qo::test::oneLineJson (call ("qo_set_timeline_tool", R"({"tool": "cut"})")),
               R"({"ok": true, "tool": "cut"})");
    EXPECT_EQ (page().getEditTool(), 1) << "the toolbar as after a click on CUT";
    // The name is trimmed and its case ignored: "  Draw " is accepted and answered as "draw".
    EXPECT_EQ (call ("qo_set_timeline_tool", R"({"tool": "  Draw "})")["tool"].toString(), "draw");
    EXPECT_EQ (page().getEditTool(), 5);
    // An unknown name is quoted in the refusal. A missing one reads as empty text, so the message
    // then ends after the colon.
    EXPECT_EQ (refusal ("qo_set_timeline_tool", R"({"tool": "pencil"})"), "Unknown timeline tool: pencil");
    EXPECT_EQ (refusal ("qo_set_timeline_tool", "{}"), "Unknown timeline tool: ");
    EXPECT_EQ (page().getEditTool(), 5);
    EXPECT_TRUE (undoSteps().empty()) << "the cursor tool is no project edit";

    const auto switches = call ("qo_set_timeline_waveform_lod", R"({"lodOnMovement": false})");
    EXPECT_FALSE (static_cast<bool> (switches["lodOnMovement"]));
    EXPECT_EQ (undoSteps(), std::vector<juce::String>{"Disable waveform LOD on timeline movement"});
    EXPECT_EQ (refusal ("qo_set_timeline_waveform_lod", "{}"),
               "At least one timeline waveform LOD option must be provided");
    // The keys are applied in turn, so this refusal does leave a change behind: the first switch
    // is already on when the text "true" is rejected for not being a boolean.
    EXPECT_EQ (refusal ("qo_set_timeline_waveform_lod", R"({"lodOnAudioClipEdit": true, "lodOnPlay": "true"})"),
               "lodOnPlay must be a boolean");
    EXPECT_TRUE (controller().getSettingChanges().isTimelineWaveformLodOnAudioClipEdit())
        << "a key before the mistyped one stays applied";
    EXPECT_FALSE (controller().getSettingChanges().isTimelineWaveformLodOnPlay());
}

TEST_F (ControllerSongPageTools, ClearingMutesIsOneStepAndClearingNothingRecordsNothing)
{
    openStudio();
    // One group and one audio track are muted straight through the session, which records no undo
    // step. They account for the changedCount of 2 below.
    auto groupMix = session().findGroup (1)->mix();
    groupMix.muted = true;
    ASSERT_TRUE (session().setGroupMix (1, groupMix));
    auto trackMix = session().findAudioTrack (audioTrack)->mix();
    trackMix.muted = true;
    ASSERT_TRUE (session().setAudioTrackMix (audioTrack, trackMix));

    // rfind with position 0 looks only at the start of the text, so a result of 0 means that the
    // refusal begins with "Stale".
    EXPECT_EQ (refusal ("qo_clear_timeline_mutes", R"({"expectedGeneration": 0})").rfind ("Stale", 0), 0u)
        << "the generation is checked before the page is asked";

    const auto cleared = call ("qo_clear_timeline_mutes", "{}");
    EXPECT_TRUE (static_cast<bool> (cleared["changed"]));
    EXPECT_EQ (static_cast<int> (cleared["changedCount"]), 2);
    // The answer carries the generation after the edit, which a caller can pass as
    // expectedGeneration next time.
    EXPECT_EQ (static_cast<int> (cleared["modelGeneration"]), session().getModelGeneration());
    EXPECT_EQ (undoSteps(), std::vector<juce::String>{"Change MUTE to OFF for all timeline tracks"});
    EXPECT_FALSE (session().findGroup (1)->mix().muted);
    EXPECT_FALSE (session().findAudioTrack (audioTrack)->mix().muted);

    // The generation is kept to show that a clear without effect leaves the model untouched as
    // well as the history.
    const auto generation = session().getModelGeneration();
    const auto none = call ("qo_clear_timeline_solos", "{}");
    EXPECT_FALSE (static_cast<bool> (none["changed"]));
    EXPECT_EQ (static_cast<int> (none["changedCount"]), 0);
    EXPECT_EQ (undoSteps().size(), 1u);
    EXPECT_EQ (session().getModelGeneration(), generation);
}

TEST_F (ControllerSongPageTools, ArmingAndInputsRefuseTheWrongTrackKindAndUnknownSources)
{
    openStudio();
    const auto audio = id (audioTrack);
    const auto instrument = id (instrumentTrack);

    // Each entry holds the tool's name and its JSON joined by '|', with the expected refusal
    // beside it. Channel 16 is treated as if no channel had been given, so its refusal asks for a
    // source or a channel instead of naming a bad value.
    const std::pair<juce::String, std::string> refused[] = {
        {"qo_set_audio_track_record_arm|{\"armed\": true}", "Unknown audioTrackId"},
        {"qo_set_audio_track_record_arm|{\"audioTrackId\": " + instrument + ", \"armed\": true}",
         "audioTrackId is an instrument track"},
        {"qo_set_audio_track_record_arm|{\"audioTrackId\": " + audio + "}", "armed must be a boolean"},
        {"qo_set_instrument_track_record_arm|{\"audioTrackId\": " + audio + ", \"armed\": true}",
         "audioTrackId is not an instrument track"},
        {"qo_set_audio_track_input|{\"audioTrackId\": " + audio + ", \"firstChannel\": 16}",
         "sourceId or firstChannel is required"},
        {"qo_set_audio_track_input|{\"audioTrackId\": " + audio + ", \"sourceId\": \"device:99\"}",
         "Unknown input sourceId"},
        {"qo_set_audio_track_input|{\"audioTrackId\": " + instrument + ", \"sourceId\": \"device:0\"}",
         "audioTrackId is an instrument track"},
    };

    for (const auto& [call_, expected] : refused)
    {
        // Only the first '|' separates, so one inside the JSON would stay part of the arguments.
        const auto tool = call_.upToFirstOccurrenceOf ("|", false, false);
        EXPECT_EQ (refusal (tool, call_.fromFirstOccurrenceOf ("|", false, false)), expected) << call_;
    }

    EXPECT_TRUE (area().getArmedAudioTracks().empty());
    EXPECT_EQ (area().getArmedInstrumentTrack(), 0u);
    EXPECT_TRUE (undoSteps().empty());

    // A single channel is stored under the source id "device-mono:2", whereas a pair has the form
    // "device:0".
    const auto mono = call ("qo_set_audio_track_input",
                            "{\"audioTrackId\": " + audio + ", \"firstChannel\": 2, \"channelCount\": 1}");
    EXPECT_EQ (mono["sourceId"].toString(), "device-mono:2");
    EXPECT_EQ (static_cast<int> (mono["channelCount"]), 1);
    EXPECT_EQ (static_cast<int> (mono["firstChannel"]), 2);
    EXPECT_EQ (controller().getSettingChanges().getAudioTrackInputSource (audioTrack), "device-mono:2");
    ASSERT_EQ (undoSteps().size(), 1u);
    // The step's name is built from the label in the answer. The check stops after "for " because
    // the rest is not fixed here.
    EXPECT_TRUE (undoSteps()[0].startsWith ("Change input to " + mono["inputSourceLabel"].toString() + " for "))
        << undoSteps()[0];

    const auto system =
        call ("qo_set_audio_track_input", "{\"audioTrackId\": " + audio + ", \"sourceId\": \"system:audio\"}");
    EXPECT_EQ (static_cast<int> (system["channelCount"]), 2);

    // The track goes back from system audio to a device input before it is armed, and the
    // recording state below then reports that hardware input is required.
    call ("qo_set_audio_track_input", "{\"audioTrackId\": " + audio + ", \"sourceId\": \"device:0\"}");
    const auto armed = call ("qo_set_audio_track_record_arm", "{\"audioTrackId\": " + audio + ", \"armed\": true}");
    EXPECT_TRUE (static_cast<bool> (armed["armed"]));
    EXPECT_EQ (area().getArmedAudioTracks(), std::set<std::uint64_t>{audioTrack});
    EXPECT_TRUE (session().getActivePlaybackTarget().isSong()) << "arming makes the song the target";

    const auto state = call ("qo_get_recording_state", "{}");
    EXPECT_TRUE (static_cast<bool> (state["hardwareInputRequired"]));
    EXPECT_FALSE (static_cast<bool> (state["recording"]));
    const auto* tracks = state["tracks"].getArray();
    ASSERT_NE (tracks, nullptr);
    // The size is asserted because the two entries are read by position, the audio track first and
    // the instrument track second. Only the audio entry has an input source.
    ASSERT_EQ (tracks->size(), 2);
    EXPECT_EQ ((*tracks)[0]["kind"].toString(), "audio");
    EXPECT_TRUE (static_cast<bool> ((*tracks)[0]["armed"]));
    EXPECT_EQ ((*tracks)[0]["inputSourceId"].toString(), "device:0");
    EXPECT_EQ ((*tracks)[1]["kind"].toString(), "instrument");
    EXPECT_FALSE ((*tracks)[1].hasProperty ("inputSourceId"));
    const auto* sources = state["inputSources"].getArray();
    ASSERT_NE (sources, nullptr);
    ASSERT_FALSE (sources->isEmpty());
    // System audio is the last choice in the list. getReference needs a valid index, hence the
    // assertion that the list is not empty.
    const auto& systemChoice = sources->getReference (sources->size() - 1);
    EXPECT_EQ (systemChoice["sourceId"].toString(), "system:audio");
    EXPECT_TRUE (static_cast<bool> (systemChoice["implemented"]));
    EXPECT_FALSE (systemChoice.hasProperty ("firstChannel"));
    EXPECT_EQ (systemChoice["status"].toString(), state["systemAudioCapture"]["state"].toString());
    EXPECT_TRUE (static_cast<bool> (state["systemAudioCapture"]["supported"]));

    call ("qo_set_instrument_track_record_arm", "{\"audioTrackId\": " + instrument + ", \"armed\": true}");
    EXPECT_EQ (area().getArmedInstrumentTrack(), instrumentTrack);
    EXPECT_TRUE (area().getArmedAudioTracks().empty()) << "arming the instrument disarms the audio tracks";
}

TEST_F (ControllerSongPageTools, ALiveBounceStartsOnlyForAnExternalInstrumentPadAndEndsWithItsClip)
{
    openStudio();
    const auto pad = domain::PadTrackId::fromGroupAndPad (1, 1);
    const auto pattern = engine().getPatternEngine().createPattern (0, "BEAT");
    engine().getPatternEngine().addEvent (pattern, 0, 0, {});
    // The pattern is placed at tick 384 with a length of 384, so its clip ends at 768. These are
    // the startTick and endTick that the bounce reports.
    ASSERT_NE (engine().addPatternToArrangement (pattern, 384, 384), 0u);
    session().commitSequencerEdit (engine(), false);
    ASSERT_FALSE (engine().getArrangement().padClips().empty());
    const auto padClip = id (engine().getArrangement().padClips()[0].clipId);
    // The pattern set-up is dropped from the history, so the last step at the end can be compared
    // with the bounce alone.
    controller().getUndoHistory().clearHistory();

    // The refusals go from the form of the arguments to their meaning: no list at all, an id of 0,
    // text in place of an array, an unknown clip, and last a real clip whose pad needs no live
    // bounce.
    EXPECT_EQ (refusal ("qo_start_live_midi_bounce_to_new_track", "{}"),
               "Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds");
    EXPECT_EQ (refusal ("qo_start_live_midi_bounce_to_new_track", R"({"padClipIds": [0]})"),
               "padClipIds ids must be positive");
    EXPECT_EQ (refusal ("qo_start_live_midi_bounce_to_new_track", R"({"padClipIds": "7"})"),
               "padClipIds must be an array of ids");
    EXPECT_EQ (refusal ("qo_start_live_midi_bounce_to_new_track", R"({"midiClipIds": [77]})"), "Unknown midiClipId 77");
    EXPECT_EQ (refusal ("qo_start_live_midi_bounce_to_new_track", "{\"padClipIds\": [" + padClip + "]}"),
               "Selection does not contain a MIDI instrument pad that needs live bounce")
        << "pad 1 plays its sample";

    // Only the pad's source changes from here on. The same clip id that was just refused is
    // accepted once the pad plays an external instrument.
    domain::MidiInstrumentSource synth;
    synth.midiOutputIdentifier = "synth";
    synth.audioInputFirstChannel = 2;
    synth.latencyCompensationMs = 10;
    ASSERT_TRUE (session().setPadSource (pad, domain::PadTrackSource::fromMidiInstrument (synth)));
    // The count is taken before the start because the new track is added when the bounce starts,
    // not when it ends.
    const auto tracksBefore = session().getProject().audioTracks().size();

    const auto started = call ("qo_start_live_midi_bounce_to_new_track", "{\"padClipIds\": [" + padClip + "]}");
    EXPECT_TRUE (static_cast<bool> (started["started"]));
    EXPECT_EQ (started["message"].toString(),
               "Live MIDI bounce started; poll qo_get_recording_state until recording is false.");
    EXPECT_EQ (static_cast<int> (started["startTick"]), 384);
    EXPECT_EQ (static_cast<int> (started["endTick"]), 768);
    EXPECT_EQ (static_cast<int> (started["inputFirstChannel"]), 2);
    // At 120 BPM a beat lasts 500 ms, so 10 ms is 0.02 of a beat. This comes to 2 ticks, and 384 -
    // 2 = 382.
    EXPECT_EQ (static_cast<int> (started["transportStartTick"]), 382) << "10 ms before, at 120 BPM";
    const auto bounceTrack = static_cast<std::uint64_t> (static_cast<juce::int64> (started["audioTrackId"]));
    EXPECT_NE (session().findAudioTrack (bounceTrack), nullptr);
    EXPECT_EQ (session().getProject().audioTracks().size(), tracksBefore + 1);
    EXPECT_TRUE (static_cast<bool> (call ("qo_get_recording_state", "{}")["recording"]));

    // What the input recorder hands over when the transport passes the bounce's end.
    const auto file = qo::test::writePadSampleWav ("bounce-take.wav", 2, 97000, 48000.0, qo::test::loudConstant());
    TimelineRecordingResult result;
    // The result repeats what the bounce announced: capture begins at tick 382, the take belongs
    // to the new track, and "device:2" matches the synth's first input channel. The 97000 samples
    // agree with the file and last about 2.02 seconds at 48000 Hz.
    result.hasAudio = true;
    result.captureStartTick = 382;
    result.totalSamples = 97000;
    result.sampleRate = 48000.0;
    result.takes.push_back ({bounceTrack, "device:2", file.getFullPathName().toStdString(), 0.5f});
    // True means that the bounce has claimed the recording as its own.
    ASSERT_TRUE (controller().getLiveMidiBounceFlow().handOverRecordingToLiveMidiBounce (result));
    controller().getTransportRecording().handleStopButton();
    // The timer callback is called by hand so that the test does not wait for the timer to fire.
    controller().timerCallback();

    EXPECT_FALSE (static_cast<bool> (call ("qo_get_recording_state", "{}")["recording"]));
    ASSERT_EQ (engine().getArrangement().audioClips().size(), 1u);
    // The clip's lane has to be routed to the track created at the start, or the bounce would
    // sound somewhere else.
    EXPECT_EQ (
        engine().getArrangement().findAudioLane (engine().getArrangement().audioClips()[0].audioLaneId)->outputRouteId,
        bounceTrack);
    ASSERT_FALSE (undoSteps().empty());
    EXPECT_EQ (undoSteps().back(), "Bounce MIDI instrument to new track") << "the bounce is one step";
}

TEST_F (ControllerSongPageTools, CancelAsksTheRunningExtractionToStopAsItsCancelButtonDoes)
{
    openStudio();
    // Cancelling with no run is an ordinary answer, not a refusal: ok is true and both flags are
    // false.
    EXPECT_EQ (qo::test::oneLineJson (call ("qo_cancel_audio_midi_extraction", "{}")),
               R"({"ok": true, "cancelRequested": false, "running": false})");

    const auto wav =
        qo::runtime::test::writeTestWav ("extract-me.wav", 1, 48000, 48000.0, qo::runtime::test::sineAt (0.5f));
    const auto added = session().addAudioClipFromFile (engine(), wav, 0, 0, 0, "CLIP");
    ASSERT_TRUE (added.ok) << added.message;
    // The flag is shared because the analysis sets it on a pool thread while the test reads it
    // here. The lambda's copy of the pointer keeps it alive for as long as the analysis exists.
    auto sawCancel = std::make_shared<std::atomic<bool>> (false);
    // Holds the analysis on the pool thread until the run's flag is set (at most ten seconds,
    // so a fault fails the test instead of hanging it).
    area().extractionAnalysis = [sawCancel] (const auto&, const std::atomic<bool>* flag)
    {
        for (int waited = 0; waited < 10000 && ! flag->load(); ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        *sawCancel = flag->load();
        runtime::TimelineAudioMidiExtractionAnalysisResult result;
        result.cancelled = flag->load();
        return result;
    };
    ASSERT_TRUE (
        area().startAudioClipToMidiExtraction ({added.audioClipId}, runtime::TimelineAudioMidiExtractionMode::chords));

    // Cancelling only raises the flag. No messages are pumped until runMessagesUntil below, so the
    // run still counts as active here and the overlay keeps its "Cancelling" text.
    const auto answer = call ("qo_cancel_audio_midi_extraction", "{}");
    EXPECT_TRUE (static_cast<bool> (answer["cancelRequested"]));
    EXPECT_TRUE (static_cast<bool> (answer["running"])) << "the run ends when its job comes back";
    EXPECT_EQ (area().getMidiExtractionOverlay().getMessage(), "Cancelling extraction...");
    EXPECT_FALSE (static_cast<bool> (call ("qo_cancel_audio_midi_extraction", "{}")["cancelRequested"]))
        << "asked once";

    ASSERT_TRUE (qo::test::runMessagesUntil ([this] { return ! area().isMidiExtractionRunActive(); }));
    // The analysis stores this value before it returns its result, so it is settled once the run
    // has ended.
    EXPECT_TRUE (sawCancel->load());
    EXPECT_EQ (area().getMidiExtractionOverlay().getMessage(), "Extraction cancelled.");
    // A cancelled run adds no MIDI clips to the arrangement.
    EXPECT_EQ (engine().getArrangement().midiClipCount(), 0);
}

} // namespace qo::desktop::test
