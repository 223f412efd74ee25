/*
 * Calls the audio clip tools by name with JSON arguments and checks three things together: the
 * answer, the arrangement afterwards and the undo hooks recorded in steps.calls. Some tools finish
 * within the call. Bend, stretch and silence removal can answer "running" instead, and such a test
 * polls the job until it lands. An edit that succeeds leaves a "begin" and a "commit", an
 * abandoned one a "begin" and a "cancel", and a refusal of bad arguments no step at all. Since the
 * recorded calls pile up, tests clear them between actions they want to tell apart.
 */
#include "desktop/mcp/McpToolArguments.h"
#include "tests/desktop/mcp/tools/SequencerToolTestHost.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

// The audio clip tools called as the server's dispatch calls them, over song clips of generated
// 48 kHz mono files: a 441 Hz tone, or bursts of it around digital silence.

namespace qo::test
{

// Adds generated clips, clip lookup and job polling to the host, whose session, engine and undo
// recorder the tests use directly.
class AudioClipTools : public SequencerToolTestHost
{
protected:
    static constexpr int clipRate = 48000;

    /** Half a second of tone, `gapSeconds` of digital silence, half a second of tone. */
    static runtime::test::TestSignal burstsAround (double gapSeconds)
    {
        return [gapSeconds] (int, int frame)
        {
            // Works in seconds, so a test can read its layout off the numbers: a gap of 2.0 is
            // silent from 0.5 up to 2.5 s, and a file of 3.0 s ends with the half second of tone.
            const auto time = static_cast<double> (frame) / clipRate;
            return time >= 0.5 && time < 0.5 + gapSeconds
                       ? 0.0f
                       : 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * time));
        };
    }

    /** A clip of `seconds` of `signal` at `tick`, on `trackId`'s lane (a new track when 0). */
    runtime::TimelineAudioClipImportResult addClip (const juce::String& name, double seconds,
                                                    const runtime::test::TestSignal& signal, std::int64_t tick = 0,
                                                    std::uint64_t laneId = 0, std::uint64_t trackId = 0)
    {
        // The length is cut down to whole frames. It is independent of the signal, so the caller
        // has to choose seconds long enough to hold the pattern the signal makes.
        const auto file =
            runtime::test::writeTestWav (name, 1, static_cast<int> (seconds * clipRate), clipRate, signal);
        const auto added = session.addAudioClipFromFile (engine, file, tick, laneId, trackId, "CLIP");
        // A failed import is reported here with its message, and the result is returned all the
        // same, so the caller carries on with whatever ids it holds.
        EXPECT_TRUE (added.ok) << added.message;
        return added;
    }

    // Gives a reference to the arrangement's clip and not a copy. Tests ask again after an edit
    // instead of keeping the old reference.
    const sequencer::AudioClip& clip (std::uint64_t clipId) const
    {
        const auto* found = engine.getArrangement().findAudioClip (clipId);
        EXPECT_NE (found, nullptr) << "no clip " << clipId;
        return *found;
    }

    /** Polls the job's status through the tool until it is no longer "running". */
    juce::var finishedJob (const juce::var& started)
    {
        const auto request = "{\"jobId\": \"" + started["jobId"].toString() + "\"}";
        juce::var status;
        // The messages have to run while waiting, because the job's result lands through them. The
        // condition asks the tool for the status and keeps the last answer, which is what gets
        // returned.
        runMessagesUntil (
            [&]
            {
                status = call ("qo_get_job_status", request.toRawUTF8());
                // Any other status ends the wait, so a caller must check whether it got
                // "succeeded", "rejected" or "failed".
                return status["status"].toString() != "running";
            });
        return status;
    }

    // Ids are unsigned 64-bit numbers, while JUCE's JSON integers are signed, so they are written
    // as signed here and cast back through the signed type when read from an answer.
    static juce::String idText (std::uint64_t id) { return juce::String (static_cast<juce::int64> (id)); }
};

} // namespace qo::test

using qo::test::AudioClipTools;

TEST_F (AudioClipTools, ReverseTogglesInOneStepEachAndAnUnchangedFlagRecordsNothing)
{
    const auto added = addClip ("reverse.wav", 1.0, qo::runtime::test::sineAt (0.5f));
    const auto id = idText (added.audioClipId);
    // Without a "reverse" argument the tool flips the current flag, which is why the same text
    // turns it on first and off the second time.
    const auto arguments = "{\"audioClipId\": " + id + "}";

    const auto on = call ("qo_set_audio_clip_reverse", arguments.toRawUTF8());
    // The whole list is compared, so a second step or a missing commit fails as well as a wrong
    // description.
    EXPECT_EQ (steps.calls,
               (std::vector<std::string>{"begin Change REVERSE to ON for AUDIO CLIP " + id.toStdString(), "commit"}));
    EXPECT_TRUE (static_cast<bool> (on["reverse"]));
    EXPECT_TRUE (static_cast<bool> (on["changed"]));
    EXPECT_TRUE (on["timelineItems"].isArray());
    EXPECT_TRUE (clip (added.audioClipId).reverse);

    // The recorder keeps earlier calls, so without this the front would still be the step that
    // switched the flag on.
    steps.calls.clear();
    call ("qo_set_audio_clip_reverse", arguments.toRawUTF8());
    EXPECT_EQ (steps.calls.front(), "begin Change REVERSE to OFF for AUDIO CLIP " + id.toStdString());
    EXPECT_FALSE (clip (added.audioClipId).reverse);

    steps.calls.clear();
    const auto generation = session.getModelGeneration();
    // The flag is off already and is asked for by value this time, so there is nothing to flip: no
    // step is opened and the generation stays.
    const auto same =
        call ("qo_set_audio_clip_reverse", ("{\"audioClipId\": " + id + ", \"reverse\": false}").toRawUTF8());
    EXPECT_FALSE (static_cast<bool> (same["changed"]));
    EXPECT_TRUE (steps.calls.empty());
    EXPECT_EQ (session.getModelGeneration(), generation);

    expectRefusedWithoutChange ("qo_set_audio_clip_reverse", R"({"audioClipId": 987654})", "Unknown audioClipId");
    // A number is not taken for a boolean, not even 1.
    expectRefusedWithoutChange ("qo_set_audio_clip_reverse",
                                (("{\"audioClipId\": " + id + ", \"reverse\": 1}")).toRawUTF8(),
                                "reverse must be a boolean");
}

TEST_F (AudioClipTools, MuteTakesBothIdArgumentsAsOneSetAndRefusesBeforeAnythingChanges)
{
    const auto first = addClip ("first.wav", 1.0, qo::runtime::test::sineAt (0.5f));
    const auto second = addClip ("second.wav", 1.0, qo::runtime::test::sineAt (0.5f), 960);
    const auto a = idText (first.audioClipId);
    const auto b = idText (second.audioClipId);

    // The first id is given twice, once in each argument, and must count once: the step text says
    // 2 clips, and the answer lists the single id first and then the rest of the array.
    const auto muted =
        call ("qo_set_audio_clip_mute",
              ("{\"audioClipId\": " + a + ", \"audioClipIds\": [" + a + ", " + b + "], \"muted\": true}").toRawUTF8());
    EXPECT_EQ (steps.calls.front(), "begin Change MUTE to ON for 2 timeline audio clips");
    EXPECT_EQ (qo::test::oneLineJson (muted["audioClipIds"]), "[" + a + ", " + b + "]");
    EXPECT_TRUE (static_cast<bool> (muted["changed"]));
    EXPECT_TRUE (clip (first.audioClipId).muted && clip (second.audioClipId).muted);

    // Both muted already: nothing to change, and no step that would undo nothing.
    steps.calls.clear();
    const auto generation = session.getModelGeneration();
    const auto again =
        call ("qo_set_audio_clip_mute", ("{\"audioClipIds\": [" + b + ", " + a + "], \"muted\": true}").toRawUTF8());
    EXPECT_FALSE (static_cast<bool> (again["changed"]));
    EXPECT_TRUE (steps.calls.empty());
    EXPECT_EQ (session.getModelGeneration(), generation);

    struct Case
    {
        juce::String arguments;
        std::string refusal;
    };

    // In the second row the first id is good and its clip is muted, so a tool that worked through
    // the list before checking it would unmute that clip. The state comparison after the refusal
    // would show it.
    const Case cases[] = {
        {R"({"muted": true})", "Provide audioClipId or audioClipIds"},
        {"{\"audioClipIds\": [" + a + ", 987654], \"muted\": false}", "Unknown audioClipId 987654"},
        {"{\"audioClipId\": " + a + "}", "Missing required argument: muted"},
    };

    for (const auto& c : cases)
        expectRefusedWithoutChange ("qo_set_audio_clip_mute", c.arguments.toRawUTF8(), c.refusal);
}

TEST_F (AudioClipTools, AStretchToWhereTheClipIsSucceedsWithoutAStepAndABusyStepRefusesTheNext)
{
    const auto added = addClip ("stretch.wav", 1.0, qo::runtime::test::sineAt (0.5f));
    const auto& placed = clip (added.audioClipId);
    // Asks for exactly the placement the clip has now.
    const auto arguments = "{\"audioClipId\": " + idText (added.audioClipId) +
                           ", \"timelineStartTick\": " + juce::String (placed.timelineStartTick) +
                           ", \"timelineLengthTicks\": " + juce::String (placed.timelineLengthTicks) + "}";

    const auto same = call ("qo_stretch_audio_clip", arguments.toRawUTF8());
    EXPECT_EQ (same["status"].toString(), "succeeded");
    EXPECT_EQ (same["message"].toString(), "No change");
    // Unlike an unchanged reverse or mute, this one opens its step before it finds there is
    // nothing to do, so the step has to be cancelled or it would stay open.
    EXPECT_EQ (steps.calls, (std::vector<std::string>{
                                "begin TIMESTRETCH AUDIO CLIP " + idText (added.audioClipId).toStdString(), "cancel"}));

    // The host refuses a second step while the first is pending.
    steps.opens = false;
    // The refused "begin" is still recorded, which lets the test check the description built from
    // the ticks. Nothing follows it, because a step that did not open has nothing to commit or
    // cancel.
    EXPECT_EQ (refusal ("qo_bend_audio_clip", ("{\"audioClipId\": 3, \"sourceTimelineTick\": 960, "
                                               "\"targetTimelineTick\": 1152}")),
               "Could not start undo gesture; another edit may be active");
    EXPECT_EQ (steps.calls.back(), "begin BEND AUDIO CLIP 3 from tick 960 to 1152");
}

TEST_F (AudioClipTools, ExtractionRefusesBadModesAndCancelAnswersTheHostsAnswer)
{
    const auto added = addClip ("extract.wav", 1.0, qo::runtime::test::sineAt (0.5f));
    const auto id = idText (added.audioClipId);

    // An unknown word and a value of the wrong type get different texts, and neither opens a step.
    expectRefusedWithoutChange ("qo_extract_audio_clip_to_midi",
                                ("{\"audioClipId\": " + id + ", \"mode\": \"piano\"}").toRawUTF8(),
                                "mode must be drums, chords, or melody");
    expectRefusedWithoutChange ("qo_extract_audio_clip_to_midi",
                                ("{\"audioClipId\": " + id + ", \"mode\": 1}").toRawUTF8(), "mode must be a string");
    expectRefusedWithoutChange ("qo_extract_audio_clip_to_midi", R"({"audioClipId": 987654, "mode": "drums"})",
                                "Unknown audioClipId");

    // This host has no cancel hook yet, so the tool refuses instead of pretending that it
    // cancelled something.
    EXPECT_EQ (refusal ("qo_cancel_audio_midi_extraction", "{}"),
               "Audio MIDI extraction cancellation is not available in this host");

    // Starts from the recording hooks and adds the one that was missing, so undo steps are still
    // recorded after the swap.
    auto hooks = recordingHooks();
    hooks.cancelAudioMidiExtraction = [] {
        return qo::desktop::makeJsonObject ({{"ok", true}, {"cancelRequested", false}, {"running", false}});
    };
    useHooks (std::move (hooks));
    // The hook's object comes back as it is. That no extraction was running is an ordinary answer
    // and not an error.
    EXPECT_EQ (qo::test::oneLineJson (call ("qo_cancel_audio_midi_extraction", "{}")),
               R"({"ok": true, "cancelRequested": false, "running": false})");
}

TEST_F (AudioClipTools, SilenceAnalysisEchoesItsDefaultsAndRefusesOutOfRangeSettings)
{
    // Half a second of tone, two seconds of silence and half a second of tone: two audio segments
    // around one silence.
    const auto added = addClip ("gap.wav", 3.0, burstsAround (2.0));
    const auto id = idText (added.audioClipId);
    const auto analysis = call ("qo_analyze_audio_clip_silence", ("{\"audioClipId\": " + id + "}").toRawUTF8());

    EXPECT_DOUBLE_EQ (static_cast<double> (analysis["thresholdDb"]), -45.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (analysis["minSilenceMs"]), 250.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (analysis["paddingMs"]), 80.0);
    EXPECT_EQ (static_cast<int> (analysis["audioSegmentCount"]), 2) << "audio segments are listed by default";
    EXPECT_EQ (analysis["removableSilences"].size(), 1);

    const auto silencesOnly = call ("qo_analyze_audio_clip_silence",
                                    ("{\"audioClipId\": " + id + ", \"includeAudioSegments\": false}").toRawUTF8());
    // Of the three segments only the silence is left when audio segments are switched off.
    EXPECT_EQ (silencesOnly["segments"].size(), 1);

    // The tool's range is narrower than what the analysis accepts: the analysis tests run it at
    // -100, which is refused here before any scan.
    expectRefusedWithoutChange ("qo_analyze_audio_clip_silence",
                                ("{\"audioClipId\": " + id + ", \"thresholdDb\": -100}").toRawUTF8(),
                                "thresholdDb must be between -96 and 0");
    // The text is the one given by the capture, "Unknown or invalid", and not the plain "Unknown
    // audioClipId" of the other tools.
    expectRefusedWithoutChange ("qo_analyze_audio_clip_silence", R"({"audioClipId": 987654})",
                                "Unknown or invalid audioClipId");
    expectRefusedWithoutChange ("qo_remove_silence_from_audio_track", R"({"audioTrackId": 987654})",
                                "Unknown audioTrackId");
}

TEST_F (AudioClipTools, SilenceRemovalAppliesInOneStepWhenNothingChangedMeanwhile)
{
    // Two clips of one track with a silence each, and a clip of its own without any.
    const auto first = addClip ("first-gap.wav", 2.0, burstsAround (1.0));
    // Placed at tick 100000, well past the end of the first clip, on the same lane and track, so
    // that one call for the track has two clips to process.
    const auto second = addClip ("second-gap.wav", 2.0, burstsAround (1.0), 100000,
                                 clip (first.audioClipId).audioLaneId, first.audioTrackId);
    const auto loud = addClip ("loud.wav", 1.0, qo::runtime::test::sineAt (0.5f), 0);

    steps.calls.clear();
    // Finding nothing counts as success, and no step is opened, so the undo list gains no entry
    // that would undo nothing.
    const auto nothing = finishedJob (call ("qo_remove_silence_from_audio_clip",
                                            ("{\"audioClipId\": " + idText (loud.audioClipId) + "}").toRawUTF8()));
    EXPECT_EQ (nothing["status"].toString(), "succeeded");
    EXPECT_EQ (nothing["message"].toString(), "Removed 0 silence ranges");
    EXPECT_TRUE (steps.calls.empty());

    const auto track = "{\"audioTrackId\": " + idText (first.audioTrackId) + "}";
    const auto started = call ("qo_remove_silence_from_audio_track", track.toRawUTF8());
    EXPECT_EQ (started["status"].toString(), "running");
    // The edit has to come before finishedJob starts running messages, so that it falls between
    // the start of the job and the landing of its result.
    ASSERT_TRUE (session.setTempo (engine, 121.0)) << "an edit while the job runs";
    const auto rejected = finishedJob (started);
    EXPECT_EQ (rejected["status"].toString(), "rejected");
    EXPECT_EQ (rejected["message"].toString(),
               "Project changed while silence analysis was running; re-read state and retry");
    // The rejected job has cut nothing: the two gap clips and the loud one are still whole.
    EXPECT_EQ (engine.getArrangement().audioClips().size(), 3u);

    // The same request again, this time with no edit in between.
    const auto removed = finishedJob (call ("qo_remove_silence_from_audio_track", track.toRawUTF8()));
    EXPECT_EQ (removed["status"].toString(), "succeeded") << qo::test::oneLineJson (removed);
    EXPECT_EQ (removed["message"].toString(), "Processed 2 clips and removed 2 silence ranges");
    // The calls were last cleared before the first job, so this single pair also shows that the
    // rejected job opened no step. Two clips cut by one request share one step.
    EXPECT_EQ (steps.calls,
               (std::vector<std::string>{
                   "begin Remove silence from AUDIO TRACK " + idText (first.audioTrackId).toStdString(), "commit"}));
    // Three clips before, and the two with a gap have become two parts apiece: 1 + 2 + 2. The loud
    // clip is on another track and is not touched.
    EXPECT_EQ (engine.getArrangement().audioClips().size(), 5u) << "each clip cut in two";

    // An unknown id is not refused by the call here. It surfaces as the failed status of the job,
    // with the capture's text as its message.
    const auto failed = finishedJob (call ("qo_remove_silence_from_audio_clip", R"({"audioClipId": 987654})"));
    EXPECT_EQ (failed["status"].toString(), "failed");
    EXPECT_EQ (failed["message"].toString(), "Unknown or invalid audioClipId");
}

TEST_F (AudioClipTools, BendAndStretchRunAsJobsThatCommitTheirOwnStepWhenTheyLand)
{
    // Six seconds at 120 BPM: 1152 ticks from tick 0.
    const auto added = addClip ("bend.wav", 6.0, qo::runtime::test::sineAt (0.5f));
    const auto id = idText (added.audioClipId);
    // Six seconds at 120 BPM are 12 beats, so a beat is 96 ticks. The numbers below rest on this
    // length, hence the hard stop.
    ASSERT_EQ (clip (added.audioClipId).timelineLengthTicks, 1152);

    const auto bending =
        call ("qo_bend_audio_clip",
              ("{\"audioClipId\": " + id + ", \"sourceTimelineTick\": 960, \"targetTimelineTick\": 1152}").toRawUTF8());
    EXPECT_EQ (bending["status"].toString(), "running");
    EXPECT_EQ (steps.calls,
               (std::vector<std::string>{"begin BEND AUDIO CLIP " + id.toStdString() + " from tick 960 to 1152"}))
        << "the step stays open while the job runs";
    const auto bent = finishedJob (bending);
    EXPECT_EQ (bent["status"].toString(), "succeeded") << qo::test::oneLineJson (bent);
    EXPECT_EQ (bent["message"].toString(), "BEND completed");
    EXPECT_EQ (steps.calls.back(), "commit");
    // The point at 960 moves to 1152, and the 192 ticks behind it follow at their old length: 1152
    // + 192 = 1344.
    EXPECT_EQ (clip (added.audioClipId).timelineLengthTicks, 1344) << "the first 960 ticks now reach 1152";

    steps.calls.clear();
    // Looked up again after the bend, so the stretch doubles the bent length of 1344, giving the
    // 2688 checked below, and not the original 1152.
    const auto& placed = clip (added.audioClipId);
    const auto stretched = finishedJob (
        call ("qo_stretch_audio_clip",
              ("{\"audioClipId\": " + id + ", \"timelineStartTick\": " + juce::String (placed.timelineStartTick) +
               ", \"timelineLengthTicks\": " + juce::String (placed.timelineLengthTicks * 2) + "}")
                  .toRawUTF8()));
    EXPECT_EQ (stretched["status"].toString(), "succeeded") << qo::test::oneLineJson (stretched);
    EXPECT_EQ (stretched["message"].toString(), "TIMESTRETCH completed");
    // The list was cleared after the bend, so these two calls belong to the stretch, whose commit
    // came when the job landed.
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin TIMESTRETCH AUDIO CLIP " + id.toStdString(), "commit"}));
    EXPECT_EQ (clip (added.audioClipId).timelineLengthTicks, 2688);

    // A clip that cannot be bent is rejected in the answer itself, without a job to wait for. The
    // step had been opened by then, so it ends with a "cancel".
    const auto missing =
        call ("qo_bend_audio_clip", R"({"audioClipId": 987654, "sourceTimelineTick": 0, "targetTimelineTick": 10})");
    EXPECT_EQ (missing["status"].toString(), "rejected");
    EXPECT_EQ (missing["message"].toString(), "Audio clip is not eligible for bend");
    EXPECT_FALSE (static_cast<bool> (missing["ok"]));
    EXPECT_EQ (steps.calls.back(), "cancel");
}

TEST_F (AudioClipTools, AStereoClipSplitsIntoTwoMonoTracksAndTheSourceIsMuted)
{
    const auto file = qo::runtime::test::writeTestWav ("stereo.wav", 2, clipRate, clipRate,
                                                       [] (int channel, int) { return channel == 0 ? 0.5f : -0.25f; });
    const auto added = session.addAudioClipFromFile (engine, file, 192, 0, 0, "STEREO");
    ASSERT_TRUE (added.ok) << added.message;
    const auto tracksBefore = session.getProject().audioTracks().size();

    const auto split =
        call ("qo_separate_audio_clip_lr", ("{\"audioClipId\": " + idText (added.audioClipId) + "}").toRawUTF8());
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Separate L/R for timeline audio clip", "commit"}));
    // One new track for each side; the source stays on its own track and is muted, so the sound is
    // not heard twice.
    EXPECT_EQ (session.getProject().audioTracks().size(), tracksBefore + 2);
    EXPECT_TRUE (clip (added.audioClipId).muted);
    EXPECT_TRUE (static_cast<bool> (split["sourceAudioClipMuted"]));

    // The property names are put together from the side, for example leftAudioClipId and
    // leftAudioTrackId, so both halves go through the same checks.
    for (const auto* side : {"left", "right"})
    {
        const auto clipId = static_cast<std::uint64_t> (
            static_cast<juce::int64> (split[juce::Identifier (juce::String (side) + "AudioClipId")]));
        // Tick 192 is where the stereo clip was placed; the halves must start there to stay in
        // time with it.
        EXPECT_EQ (clip (clipId).timelineStartTick, 192) << side;
        EXPECT_NE (session.findAudioTrack (static_cast<std::uint64_t> (
                       static_cast<juce::int64> (split[juce::Identifier (juce::String (side) + "AudioTrackId")]))),
                   nullptr)
            << side;
    }

    expectRefusedWithoutChange ("qo_separate_audio_clip_lr", R"({"audioClipId": 987654})", "Unknown audioClipId");
}

TEST_F (AudioClipTools, ChordsExtractionWritesANewInstrumentTrackInOneStep)
{
    // A C major triad for two seconds.
    const auto triad = [] (int, int frame)
    {
        // Three sines of amplitude 0.2 add up to at most 0.6, so the chord stays within full scale
        // without clipping.
        const auto time = static_cast<double> (frame) / clipRate;
        auto value = 0.0;

        for (const auto frequency : {261.63, 329.63, 392.0})
            value += 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * time);

        return static_cast<float> (value);
    };
    const auto added = addClip ("triad.wav", 2.0, triad, 384);
    const auto id = idText (added.audioClipId);
    const auto tracksBefore = session.getProject().audioTracks().size();

    // The mode is given with blanks around it and a capital letter on purpose: it is accepted,
    // comes back as "chords" and appears as CHORDS in the step.
    const auto extracted =
        call ("qo_extract_audio_clip_to_midi", ("{\"audioClipId\": " + id + ", \"mode\": \" Chords \"}").toRawUTF8());
    EXPECT_EQ (steps.calls,
               (std::vector<std::string>{"begin Extract CHORDS from AUDIO CLIP " + id.toStdString(), "commit"}));
    EXPECT_EQ (extracted["mode"].toString(), "chords");
    // Asks for some notes and not for an exact number, which depends on how the extraction divides
    // the chord.
    EXPECT_GT (static_cast<int> (extracted["noteCount"]), 0);
    EXPECT_EQ (session.getProject().audioTracks().size(), tracksBefore + 1);
    const auto* track =
        session.findAudioTrack (static_cast<std::uint64_t> (static_cast<juce::int64> (extracted["audioTrackId"])));
    ASSERT_NE (track, nullptr);
    // The new track has to be an instrument track, as it holds a MIDI clip and not audio.
    EXPECT_TRUE (track->isInstrument());
    const auto* midi = engine.getArrangement().findMidiClip (
        static_cast<std::uint64_t> (static_cast<juce::int64> (extracted["midiClipId"])));
    ASSERT_NE (midi, nullptr);
    EXPECT_EQ (midi->timelineStartTick, 384) << "where the audio clip is";
}

TEST_F (AudioClipTools, ARemovalOnAReversedClipCutsTheSilenceItPlaysNotTheAudio)
{
    // Half a second of tone, 1.5 s of silence, one second of tone: reversed, the long tone
    // plays first and the silence sits later in the song than in the file.
    const auto added = addClip (
        "uneven.wav", 3.0,
        [] (int, int frame)
        {
            // In file time the silence lies from 0.5 to 2.0 s. Reversed, the clip plays tone up to
            // 1.0 s, silence from 1.0 to 2.5 s and tone to the end.
            const auto time = static_cast<double> (frame) / clipRate;
            return time >= 0.5 && time < 2.0
                       ? 0.0f
                       : 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * time));
        });
    const auto id = idText (added.audioClipId);
    // Reversed before the removal, as the uneven layout shows a misplaced cut only when file order
    // and playing order differ.
    call ("qo_set_audio_clip_reverse", ("{\"audioClipId\": " + id + ", \"reverse\": true}").toRawUTF8());

    const auto removed =
        finishedJob (call ("qo_remove_silence_from_audio_clip", ("{\"audioClipId\": " + id + "}").toRawUTF8()));
    ASSERT_EQ (removed["message"].toString(), "Removed 1 silence ranges") << qo::test::oneLineJson (removed);
    ASSERT_EQ (engine.getArrangement().audioClips().size(), 2u);

    // What is left plays tone only: no removable silence in either part, and together they last
    // the 1.5 s of tone and the 80 ms of padding kept on each side of the cut. A cut made where
    // the file (not the reversed clip) is silent would leave half a second of silence behind.
    double keptMs = 0.0;

    for (const auto& part : engine.getArrangement().audioClips())
    {
        const auto analysis = call ("qo_analyze_audio_clip_silence",
                                    ("{\"audioClipId\": " + idText (part.audioClipId) + "}").toRawUTF8());
        // This is the check that finds a misplaced cut. Cutting 0.58 to 1.92 s of playing time,
        // where the file is silent, would leave silence from 1.92 to 2.5 s, well over the 250 ms
        // that make it removable.
        EXPECT_EQ (analysis["removableSilences"].size(), 0) << qo::test::oneLineJson (analysis);
        keptMs += static_cast<double> (analysis["durationMs"]);
    }

    // 1500 ms of tone and 2 * 80 ms of padding make 1660. The length alone would not reveal a cut
    // in the wrong place, since that removes just as much. The tolerance is three of the
    // analysis's 10 ms blocks.
    EXPECT_NEAR (keptMs, 1660.0, 30.0);
}
