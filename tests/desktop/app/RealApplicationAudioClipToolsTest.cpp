#include "audio/engine/PadAuditionEngine.h"
#include "desktop/settings/AudioImportSettings.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/JackSignalSender.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/app/RealApplicationToolBeat.h"

#include <gtest/gtest.h>

#include <cmath>

// The SONG page's audio clip and recording tools in the real application, heard through a
// private JACK server and steered by the official client alone: a song whose track "Drums"
// holds one clip of a half-second 1 kHz burst, two seconds of silence and another burst.
// Muted by qo_set_audio_clip_mute it plays nothing; Ctrl+Z and the bursts are 2.5 s apart
// again. Stretched to twice its length (the job polled to "succeeded") they are 5 s apart;
// Ctrl+Z. Its silence removed (polled to "Removed 1 silence ranges") it is two clips playing
// the bursts where they were; Ctrl+Z and it is one clip. Then a new track records the test's
// JACK source by tools alone (input, arm, record_arm, play, stop), and every tool of the SONG
// page and of its audio clips is called once as it should be and once as it refuses.

using namespace qo::test;
using namespace qo::test::tool_beat;

namespace
{
constexpr int burstFrames = beatRate / 2;

/** 0.5 s of a 1 kHz sine at -12 dBFS, 2 s of silence, the burst again: 3 s at 48 kHz. */
float drumsSignal (int, int frame)
{
    const auto inSecondBurst = frame >= 5 * burstFrames;

    if (frame >= burstFrames && ! inSecondBurst)
        return 0.0f;

    return padBeatAmplitude *
           static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * frame / beatRate));
}

juce::File writeDrumsSong (const juce::File& library)
{
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
    const auto wav = writePadSampleWav ("drums-bursts.wav", 1, 6 * burstFrames, beatRate, drumsSignal);
    const auto added = session.addAudioClipFromFile (engine, wav, 0, 0, 0, "Drums");

    if (! added.ok || ! session.setActivePlaybackTarget (qo::domain::PlaybackTarget::song()))
        return {};

    library.createDirectory();
    const auto package = library.getChildFile ("Drums.qostudio");
    return qo::project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {}).succeeded
               ? package
               : juce::File();
}

/** The first frame of the source's signal that the buffer starts with, or -1. */
std::int64_t signalOffsetOf (const juce::AudioBuffer<float>& take, std::int64_t searchUpTo)
{
    if (take.getNumChannels() < 2 || take.getNumSamples() == 0)
        return -1;

    for (std::int64_t frame = 0; frame <= searchUpTo; ++frame)
        if (jackTestSignal (0, frame) == take.getSample (0, 0) && jackTestSignal (1, frame) == take.getSample (1, 0))
            return frame;

    return -1;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> samples (static_cast<int> (reader->numChannels),
                                      static_cast<int> (reader->lengthInSamples));
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    return samples;
}

juce::String idOf (const juce::var& value)
{
    return juce::String (static_cast<juce::int64> (value));
}
} // namespace

class RealApplicationAudioClipTools : public RealApplicationToolBeat
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        auto application = std::make_unique<ApplicationOnJack> (writeDrumsSong);
        application->storeSettings = [] (juce::PropertiesFile& settings)
        {
            settings.setValue (qo::desktop::audioImportSettingKeys::sampleRate, 48000);
            settings.setValue (qo::desktop::audioImportSettingKeys::bitRate, "32f");
        };
        return application;
    }

    /** The song played from its start by the transport tool for `seconds` and stopped: the
        onsets heard (the bursts are A1's tone), or the problem. */
    HeardBursts playSong (double seconds, juce::String& problem)
    {
        const auto heard = record (seconds, problem,
                                   [this] {
                                       callAll ({{"qo_transport", R"({"action": "play"})", {}}});
                                   });
        callAll ({{"qo_transport", R"({"action": "stop"})", {}}});
        const auto rewound = waitForState ([] (const juce::var& state)
                                           { return static_cast<int> (state["transport"]["playheadTick"]) == 0; });
        EXPECT_EQ (static_cast<int> (rewound["transport"]["playheadTick"]), 0) << "stop goes back to the start";
        return heard;
    }

    /** The job of a started job tool polled until it ends; its last status. */
    juce::var finishedJob (const juce::var& started)
    {
        juce::var status;

        for (int poll = 0; poll < 120; ++poll)
        {
            const auto read =
                callAll ({{"qo_get_job_status", "{\"jobId\": \"" + started["jobId"].toString() + "\"}", {}}});

            if (read.size() != 1 || (status = read[0])["status"].toString() != "running")
                break;

            juce::Thread::sleep (250);
        }

        return status;
    }

    /** The song played from its start for `seconds`: the left channel as heard, or the problem. */
    juce::AudioBuffer<float> captureSong (double seconds, juce::String& problem)
    {
        JackCapture capture (app->folder.file, ApplicationOnJack::outputPorts);
        double recordedRate = 0.0;

        if (! capture.waitUntilRecording())
            problem = "jack_capture did not record";
        else
        {
            callAll ({{"qo_transport", R"({"action": "play"})", {}}});

            if (! capture.waitForMoreThan (capture.bytesWritten(), seconds, 2, beatRate) || ! capture.stop())
                problem = "jack_capture ended early; " + capture.logText();
        }

        callAll ({{"qo_transport", R"({"action": "stop"})", {}}});
        waitForState ([] (const juce::var& state)
                      { return static_cast<int> (state["transport"]["playheadTick"]) == 0; });
        return problem.isEmpty() ? capture.read (recordedRate) : juce::AudioBuffer<float>();
    }

    /** Where the bursts begin: the first frame above half their level after at least 0.3 s
        below it. A time-stretch smears a burst's edges over a few milliseconds, well under
        half its level, so this finds the burst itself rather than its smeared lead-in. */
    static std::vector<int> burstStarts (const juce::AudioBuffer<float>& heard)
    {
        constexpr auto half = 0.5f * padBeatAmplitude;
        const auto quietNeeded = static_cast<int> (0.3 * beatRate);
        std::vector<int> starts;
        auto quiet = quietNeeded;

        for (int frame = 0; frame < heard.getNumSamples(); ++frame)
        {
            if (std::abs (heard.getSample (0, frame)) < half)
            {
                ++quiet;
                continue;
            }

            if (quiet >= quietNeeded)
                starts.push_back (frame);

            quiet = 0;
        }

        return starts;
    }
};

TEST_F (RealApplicationAudioClipTools, MuteStretchAndSilenceRemovalAreHeardAndUndoneAndTheToolsRecordATake)
{
    const auto notLoaded = whyTheProjectDidNotLoad (app->package);
    ASSERT_TRUE (notLoaded.isEmpty()) << notLoaded;
    const auto loaded = readState();
    ASSERT_EQ (loaded["audioClips"].size(), 1) << juce::JSON::toString (loaded);
    const auto clipId = idOf (loaded["audioClips"][0]["audioClipId"]);
    const auto drums = idOf (loaded["audioClips"][0]["audioTrackId"]);
    const auto length = static_cast<juce::int64> (loaded["audioClips"][0]["timelineLengthTicks"]);
    ASSERT_EQ (length, 576) << "3 s at 120 BPM";
    juce::String problem;

    // Muted: nothing plays. Ctrl+Z: the bursts 2.5 s apart.
    callAll ({{"qo_set_audio_clip_mute", "{\"audioClipId\": " + clipId + ", \"muted\": true}", {}}});
    const auto muted = playSong (3.5, problem);
    ASSERT_EQ (problem, "");
    EXPECT_TRUE (muted.onsets.empty()) << whyNotTheGaps (muted.onsets, {2.5}, 1);
    ASSERT_TRUE (pressUndo());
    waitForState ([] (const juce::var& state) { return ! static_cast<bool> (state["audioClips"][0]["muted"]); });
    const auto unmuted = playSong (3.5, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (whyNotTheGaps (unmuted.onsets, {2.5}, 1), "");
    EXPECT_EQ (unmuted.onsets.size(), 2u);

    // Stretched to twice its length: the second burst 5 s after the first. Ctrl+Z.
    const auto stretch = finishedJob (
        callAll ({{"qo_stretch_audio_clip",
                   "{\"audioClipId\": " + clipId +
                       ", \"timelineStartTick\": 0, \"timelineLengthTicks\": " + juce::String (2 * length) + "}",
                   {}}})[0]);
    ASSERT_EQ (stretch["status"].toString(), "succeeded") << juce::JSON::toString (stretch);
    const auto stretched = burstStarts (captureSong (6.5, problem));
    ASSERT_EQ (problem, "");
    ASSERT_EQ (stretched.size(), 2u) << "two bursts";
    EXPECT_NEAR ((stretched[1] - stretched[0]) / double (beatRate), 5.0, 0.02);
    ASSERT_TRUE (pressUndo());
    waitForState ([length] (const juce::var& state)
                  { return static_cast<juce::int64> (state["audioClips"][0]["timelineLengthTicks"]) == length; });

    // The silence cut out: two clips, the bursts where they were. Ctrl+Z: one clip again.
    const auto removal =
        finishedJob (callAll ({{"qo_remove_silence_from_audio_clip", "{\"audioClipId\": " + clipId + "}", {}}})[0]);
    ASSERT_EQ (removal["message"].toString(), "Removed 1 silence ranges") << juce::JSON::toString (removal);
    EXPECT_EQ (readState()["audioClips"].size(), 2);
    const auto cut = playSong (3.5, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (whyNotTheGaps (cut.onsets, {2.5}, 1), "");
    ASSERT_TRUE (pressUndo());
    EXPECT_EQ (
        waitForState ([] (const juce::var& state) { return state["audioClips"].size() == 1; })["audioClips"].size(), 1);

    // A take recorded by tools alone on a new track from the source at the first inputs.
    const auto added = callAll ({{"qo_add_audio_track", R"({"name": "Take"})", {}}});
    ASSERT_EQ (added.size(), 1);
    const auto take = idOf (added[0]["audioTrackId"]);
    callAll ({{"qo_set_audio_track_input", "{\"audioTrackId\": " + take + ", \"sourceId\": \"device:0\"}", {}},
              {"qo_set_audio_track_record_arm", "{\"audioTrackId\": " + take + ", \"armed\": true}", {}}});
    ASSERT_TRUE (waitFor ([] { return jackPorts().contains ("QO Studio:in_2"); }, std::chrono::seconds (30)))
        << "the armed track's inputs never opened: " << jackPorts().joinIntoString (" ");
    JackSignalSender source;
    ASSERT_TRUE (source.isOpen());
    ASSERT_TRUE (source.connectTo (0, "QO Studio:in_1"));
    ASSERT_TRUE (source.connectTo (1, "QO Studio:in_2"));
    callAll ({{"qo_transport", R"({"action": "record_arm"})", {}}, {"qo_transport", R"({"action": "play"})", {}}});
    const auto played = waitForState ([] (const juce::var& state)
                                      { return static_cast<int> (state["transport"]["playheadTick"]) >= 384; });
    ASSERT_GE (static_cast<int> (played["transport"]["playheadTick"]), 384) << "two seconds of the song";
    callAll ({{"qo_transport", R"({"action": "stop"})", {}}});
    const auto recorded = waitForState ([] (const juce::var& state) { return state["audioClips"].size() == 2; });
    ASSERT_EQ (recorded["audioClips"].size(), 2) << juce::JSON::toString (recorded["audioClips"]);
    juce::var takeClip;

    for (const auto& clip : *recorded["audioClips"].getArray())
        if (idOf (clip["audioTrackId"]) == take)
            takeClip = clip;

    ASSERT_TRUE (takeClip.isObject()) << juce::JSON::toString (recorded["audioClips"]);
    EXPECT_EQ (static_cast<juce::int64> (takeClip["timelineStartTick"]), 0);
    std::int64_t offset = -1;
    juce::AudioBuffer<float> asset;

    for (const auto& file : app->application->home.findChildFiles (juce::File::findFiles, true, "*.wav"))
        if (file.getParentDirectory().getFileName() == "assets")
            if (auto samples = readWav (file); (offset = signalOffsetOf (samples, source.framesPlayed())) >= 0)
            {
                asset = std::move (samples);
                break;
            }

    ASSERT_GE (offset, 0) << "no asset holds the source's signal";
    EXPECT_EQ (asset.getNumSamples(), static_cast<int> (static_cast<juce::int64> (takeClip["sourceLengthSamples"])));

    // Its first half second, sample for sample (the whole take is the timeline recording's own
    // test; here the tools only have to have started it on the right input).
    ASSERT_GT (asset.getNumSamples(), beatRate / 2);

    for (int frame = 0; frame < beatRate / 2; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (asset.getSample (channel, frame), jackTestSignal (channel, offset + frame))
                << "channel " << channel << " frame " << frame;

    // Every tool of the page and of its clips, once as it should be called and once refused.
    const auto clip = [&clipId] (const juce::String& more) { return "{\"audioClipId\": " + clipId + more + "}"; };
    const auto answered = callAll (
        {{"qo_set_timeline_tool", R"({"tool": "cut"})", {}},
         {"qo_set_timeline_tool", R"({"tool": "pencil"})", "Unknown timeline tool: pencil"},
         {"qo_set_timeline_waveform_lod", R"({"lodOnPlay": true})", {}},
         {"qo_set_timeline_waveform_lod", "{}", "At least one timeline waveform LOD option must be provided"},
         {"qo_clear_timeline_mutes", "{}", {}},
         {"qo_clear_timeline_mutes", R"({"expectedGeneration": "x"})", "expectedGeneration must be an integer"},
         {"qo_clear_timeline_solos", "{}", {}},
         {"qo_clear_timeline_solos", R"({"expectedGeneration": "x"})", "expectedGeneration must be an integer"},
         {"qo_get_recording_state", "{}", {}},
         {"qo_set_audio_track_record_arm", "{\"audioTrackId\": " + take + ", \"armed\": false}", {}},
         {"qo_set_audio_track_record_arm", R"({"audioTrackId": 999, "armed": true})", "Unknown audioTrackId"},
         {"qo_set_audio_track_input", "{\"audioTrackId\": " + take + ", \"firstChannel\": 0, \"channelCount\": 1}", {}},
         {"qo_set_audio_track_input", "{\"audioTrackId\": " + take + ", \"sourceId\": \"device:99\"}",
          "Unknown input sourceId"},
         {"qo_add_instrument_track", "{}", {}},
         {"qo_set_instrument_track_record_arm", "{\"audioTrackId\": " + drums + ", \"armed\": true}",
          "audioTrackId is not an instrument track"},
         {"qo_start_live_midi_bounce_to_new_track", "{}",
          "Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds"},
         {"qo_start_live_midi_bounce_to_new_track", "{\"audioClipIds\": [" + clipId + "]}",
          "Selection does not contain a MIDI instrument pad that needs live bounce"},
         {"qo_set_audio_clip_reverse", clip (""), {}},
         {"qo_set_audio_clip_reverse", R"({"audioClipId": 999})", "Unknown audioClipId"},
         {"qo_set_audio_clip_mute", clip (", \"muted\": false"), {}},
         {"qo_set_audio_clip_mute", R"({"muted": true})", "Provide audioClipId or audioClipIds"},
         {"qo_bend_audio_clip", clip (", \"sourceTimelineTick\": -1, \"targetTimelineTick\": 120"),
          "sourceTimelineTick must be between 0 and 9223372036854775807"},
         {"qo_stretch_audio_clip", clip (", \"timelineStartTick\": 0, \"timelineLengthTicks\": 0"),
          "timelineLengthTicks must be between 1 and 9223372036854775807"},
         {"qo_analyze_audio_clip_silence", clip (""), {}},
         {"qo_analyze_audio_clip_silence", clip (", \"thresholdDb\": -100"), "thresholdDb must be between -96 and 0"},
         {"qo_remove_silence_from_audio_track", "{\"audioTrackId\": " + drums + "}", {}},
         {"qo_remove_silence_from_audio_track", R"({"audioTrackId": 999})", "Unknown audioTrackId"},
         {"qo_remove_silence_from_audio_clip", clip (", \"paddingMs\": 6000"), "paddingMs must be between 0 and 5000"},
         {"qo_separate_audio_clip_lr", "{\"audioClipId\": " + idOf (takeClip["audioClipId"]) + "}", {}},
         {"qo_separate_audio_clip_lr", R"({"audioClipId": 999})", "Unknown audioClipId"},
         {"qo_extract_audio_clip_to_midi", clip (", \"mode\": \"piano\""), "mode must be drums, chords, or melody"},
         {"qo_extract_audio_clip_to_midi", clip (", \"mode\": \"drums\""), {}},
         {"qo_cancel_audio_midi_extraction", "{}", {}},
         // Last: the bend's job holds its undo step until it lands. The take, as the drums are reversed now.
         {"qo_bend_audio_clip",
          "{\"audioClipId\": " + idOf (takeClip["audioClipId"]) +
              ", \"sourceTimelineTick\": 96, "
              "\"targetTimelineTick\": 120}",
          {}}});
    ASSERT_EQ (answered.size(), 34);
    EXPECT_EQ (answered[0]["tool"].toString(), "cut");
    EXPECT_TRUE (answered[8]["inputSources"].isArray()) << juce::JSON::toString (answered[8]);
    EXPECT_EQ (answered[11]["sourceId"].toString(), "device-mono:0");
    EXPECT_TRUE (static_cast<bool> (answered[17]["reverse"]));
    EXPECT_FALSE (answered[23]["silenceCount"].isVoid()) << juce::JSON::toString (answered[23]);
    EXPECT_EQ (answered[25]["status"].toString(), "running") << juce::JSON::toString (answered[25]);
    EXPECT_TRUE (static_cast<bool> (answered[28]["sourceAudioClipMuted"])) << juce::JSON::toString (answered[28]);
    EXPECT_EQ (answered[31]["mode"].toString(), "drums");
    EXPECT_FALSE (static_cast<bool> (answered[32]["cancelRequested"]));
    EXPECT_EQ (answered[33]["status"].toString(), "running") << juce::JSON::toString (answered[33]);
    EXPECT_EQ (finishedJob (answered[33])["message"].toString(), "BEND completed");
}
