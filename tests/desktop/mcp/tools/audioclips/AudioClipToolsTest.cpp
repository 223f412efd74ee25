#include "tests/desktop/mcp/tools/SequencerToolTestHost.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

// The audio clip tools called as the server's dispatch calls them, over song clips of generated
// 48 kHz mono files: a 441 Hz tone, or bursts of it around digital silence.

namespace qo::test
{

class AudioClipTools : public SequencerToolTestHost
{
protected:
    static constexpr int clipRate = 48000;

    /** Half a second of tone, `gapSeconds` of digital silence, half a second of tone. */
    static runtime::test::TestSignal burstsAround (double gapSeconds)
    {
        return [gapSeconds] (int, int frame)
        {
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
        const auto file = runtime::test::writeTestWav (name, 1, static_cast<int> (seconds * clipRate), clipRate, signal);
        const auto added = session.addAudioClipFromFile (engine, file, tick, laneId, trackId, "CLIP");
        EXPECT_TRUE (added.ok) << added.message;
        return added;
    }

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
        runMessagesUntil (
            [&]
            {
                status = call ("qo_get_job_status", request.toRawUTF8());
                return status["status"].toString() != "running";
            });
        return status;
    }

    static juce::String idText (std::uint64_t id) { return juce::String (static_cast<juce::int64> (id)); }
};

} // namespace qo::test

using qo::test::AudioClipTools;

TEST_F (AudioClipTools, ReverseTogglesInOneStepEachAndAnUnchangedFlagRecordsNothing)
{
    const auto added = addClip ("reverse.wav", 1.0, qo::runtime::test::sineAt (0.5f));
    const auto id = idText (added.audioClipId);
    const auto arguments = "{\"audioClipId\": " + id + "}";

    const auto on = call ("qo_set_audio_clip_reverse", arguments.toRawUTF8());
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Change REVERSE to ON for AUDIO CLIP " + id.toStdString(),
                                                      "commit"}));
    EXPECT_TRUE (static_cast<bool> (on["reverse"]));
    EXPECT_TRUE (static_cast<bool> (on["changed"]));
    EXPECT_TRUE (on["timelineItems"].isArray());
    EXPECT_TRUE (clip (added.audioClipId).reverse);

    steps.calls.clear();
    call ("qo_set_audio_clip_reverse", arguments.toRawUTF8());
    EXPECT_EQ (steps.calls.front(), "begin Change REVERSE to OFF for AUDIO CLIP " + id.toStdString());
    EXPECT_FALSE (clip (added.audioClipId).reverse);

    steps.calls.clear();
    const auto generation = session.getModelGeneration();
    const auto same = call ("qo_set_audio_clip_reverse", ("{\"audioClipId\": " + id + ", \"reverse\": false}").toRawUTF8());
    EXPECT_FALSE (static_cast<bool> (same["changed"]));
    EXPECT_TRUE (steps.calls.empty());
    EXPECT_EQ (session.getModelGeneration(), generation);

    expectRefusedWithoutChange ("qo_set_audio_clip_reverse", R"({"audioClipId": 987654})", "Unknown audioClipId");
    expectRefusedWithoutChange ("qo_set_audio_clip_reverse", (("{\"audioClipId\": " + id + ", \"reverse\": 1}")).toRawUTF8(),
                                "reverse must be a boolean");
}

TEST_F (AudioClipTools, MuteTakesBothIdArgumentsAsOneSetAndRefusesBeforeAnythingChanges)
{
    const auto first = addClip ("first.wav", 1.0, qo::runtime::test::sineAt (0.5f));
    const auto second = addClip ("second.wav", 1.0, qo::runtime::test::sineAt (0.5f), 960);
    const auto a = idText (first.audioClipId);
    const auto b = idText (second.audioClipId);

    const auto muted = call ("qo_set_audio_clip_mute",
                             ("{\"audioClipId\": " + a + ", \"audioClipIds\": [" + a + ", " + b + "], \"muted\": true}")
                                 .toRawUTF8());
    EXPECT_EQ (steps.calls.front(), "begin Change MUTE to ON for 2 timeline audio clips");
    EXPECT_EQ (qo::test::oneLineJson (muted["audioClipIds"]), "[" + a + ", " + b + "]");
    EXPECT_TRUE (static_cast<bool> (muted["changed"]));
    EXPECT_TRUE (clip (first.audioClipId).muted && clip (second.audioClipId).muted);

    struct Case
    {
        juce::String arguments;
        std::string refusal;
    };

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
    const auto arguments = "{\"audioClipId\": " + idText (added.audioClipId) + ", \"timelineStartTick\": " +
                           juce::String (placed.timelineStartTick) +
                           ", \"timelineLengthTicks\": " + juce::String (placed.timelineLengthTicks) + "}";

    const auto same = call ("qo_stretch_audio_clip", arguments.toRawUTF8());
    EXPECT_EQ (same["status"].toString(), "succeeded");
    EXPECT_EQ (same["message"].toString(), "No change");
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin TIMESTRETCH AUDIO CLIP " +
                                                          idText (added.audioClipId).toStdString(),
                                                      "cancel"}));

    // The host refuses a second step while the first is pending.
    steps.opens = false;
    EXPECT_EQ (refusal ("qo_bend_audio_clip", ("{\"audioClipId\": 3, \"sourceTimelineTick\": 960, "
                                               "\"targetTimelineTick\": 1152}")),
               "Could not start undo gesture; another edit may be active");
    EXPECT_EQ (steps.calls.back(), "begin BEND AUDIO CLIP 3 from tick 960 to 1152");
}

TEST_F (AudioClipTools, ExtractionNamesItsModeAndCancelAnswersTheHostsAnswer)
{
    const auto added = addClip ("extract.wav", 1.0, qo::runtime::test::sineAt (0.5f));
    const auto id = idText (added.audioClipId);

    expectRefusedWithoutChange ("qo_extract_audio_clip_to_midi",
                                ("{\"audioClipId\": " + id + ", \"mode\": \"piano\"}").toRawUTF8(),
                                "mode must be drums, chords, or melody");
    toolRefusal ([&] { call ("qo_extract_audio_clip_to_midi", ("{\"audioClipId\": " + id + ", \"mode\": \" Chords \"}").toRawUTF8()); });
    EXPECT_EQ (steps.calls.front(), "begin Extract CHORDS from AUDIO CLIP " + id.toStdString());

    EXPECT_EQ (refusal ("qo_cancel_audio_midi_extraction", "{}"),
               "Audio MIDI extraction cancellation is not available in this host");

    auto hooks = recordingHooks();
    hooks.cancelAudioMidiExtraction = []
    { return qo::desktop::makeJsonObject ({{"ok", true}, {"cancelRequested", false}, {"running", false}}); };
    useHooks (std::move (hooks));
    EXPECT_EQ (qo::test::oneLineJson (call ("qo_cancel_audio_midi_extraction", "{}")),
               R"({"ok": true, "cancelRequested": false, "running": false})");
}

TEST_F (AudioClipTools, SilenceAnalysisEchoesItsDefaultsAndRefusesOutOfRangeSettings)
{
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
    EXPECT_EQ (silencesOnly["segments"].size(), 1);

    expectRefusedWithoutChange ("qo_analyze_audio_clip_silence",
                                ("{\"audioClipId\": " + id + ", \"thresholdDb\": -100}").toRawUTF8(),
                                "thresholdDb must be between -96 and 0");
    expectRefusedWithoutChange ("qo_analyze_audio_clip_silence", R"({"audioClipId": 987654})",
                                "Unknown or invalid audioClipId");
    expectRefusedWithoutChange ("qo_remove_silence_from_audio_track", R"({"audioTrackId": 987654})",
                                "Unknown audioTrackId");
}

TEST_F (AudioClipTools, SilenceRemovalAppliesInOneStepWhenNothingChangedMeanwhile)
{
    // Two clips of one track with a silence each, and a clip of its own without any.
    const auto first = addClip ("first-gap.wav", 2.0, burstsAround (1.0));
    const auto second = addClip ("second-gap.wav", 2.0, burstsAround (1.0), 100000,
                                 clip (first.audioClipId).audioLaneId, first.audioTrackId);
    const auto loud = addClip ("loud.wav", 1.0, qo::runtime::test::sineAt (0.5f), 0);

    steps.calls.clear();
    const auto nothing = finishedJob (call ("qo_remove_silence_from_audio_clip",
                                            ("{\"audioClipId\": " + idText (loud.audioClipId) + "}").toRawUTF8()));
    EXPECT_EQ (nothing["status"].toString(), "succeeded");
    EXPECT_EQ (nothing["message"].toString(), "Removed 0 silence ranges");
    EXPECT_TRUE (steps.calls.empty());

    const auto track = "{\"audioTrackId\": " + idText (first.audioTrackId) + "}";
    const auto started = call ("qo_remove_silence_from_audio_track", track.toRawUTF8());
    EXPECT_EQ (started["status"].toString(), "running");
    ASSERT_TRUE (session.setTempo (engine, 121.0)) << "an edit while the job runs";
    const auto rejected = finishedJob (started);
    EXPECT_EQ (rejected["status"].toString(), "rejected");
    EXPECT_EQ (rejected["message"].toString(), "Project changed while silence analysis was running; re-read state and retry");
    EXPECT_EQ (engine.getArrangement().audioClips().size(), 3u);

    const auto removed = finishedJob (call ("qo_remove_silence_from_audio_track", track.toRawUTF8()));
    EXPECT_EQ (removed["status"].toString(), "succeeded") << qo::test::oneLineJson (removed);
    EXPECT_EQ (removed["message"].toString(), "Processed 2 clips and removed 2 silence ranges");
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Remove silence from AUDIO TRACK " +
                                                          idText (first.audioTrackId).toStdString(),
                                                      "commit"}));
    EXPECT_EQ (engine.getArrangement().audioClips().size(), 5u) << "each clip cut in two";

    const auto failed = finishedJob (call ("qo_remove_silence_from_audio_clip", R"({"audioClipId": 987654})"));
    EXPECT_EQ (failed["status"].toString(), "failed");
    EXPECT_EQ (failed["message"].toString(), "Unknown or invalid audioClipId");
}
