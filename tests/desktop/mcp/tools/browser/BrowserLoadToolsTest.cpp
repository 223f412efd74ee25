/*
 * Loads small generated files through the browser and timeline tools, then checks the answer, the
 * recorded steps and the resulting arrangement or pad. Paths travel inside JSON text, and ids
 * returned by one call are fed into the next or used to look up the clip in the engine. The
 * recorded steps are cleared between calls within a test, so a comparison covers one call at a
 * time. Refusals come in two forms: bad arguments leave the log empty, while a failure found after
 * the step was opened leaves a begin and a revert.
 */
#include "desktop/mcp/tools/browser/BrowserTools.h"

#include "tests/desktop/mcp/tools/SequencerToolTestHost.h"
#include "tests/runtime/SampleJobTestSupport.h"

#include <gtest/gtest.h>

// The load tools bring files by path onto pads and the SONG timeline, and an instrument onto a
// pad, each call one project step; the checks run before anything changes, and a file that
// fails halfway through a drop of several refuses the whole step.

namespace qo::test::browser_load
{

class BrowserLoadTools : public SequencerToolTestHost
{
protected:
    static juce::File wav (const juce::String& name, int channels)
    {
        return runtime::test::writeTestWav (name, channels, 4800, 48000.0, runtime::test::sineAt (0.25f));
    }

    // Writing the path as a JSON string adds the quotes and escapes backslashes, so a Windows path
    // survives being pasted into a request.
    static juce::String pathArgument (const juce::File& file) { return juce::JSON::toString (file.getFullPathName()); }

    // The name is given as "Synth" and shows up in the step name as SYNTH.
    static juce::String synthArgument()
    {
        return R"({"name": "Synth", "formatName": "VST3", "identifier": "vst3:Synth", )"
               R"("fileOrIdentifier": "/plugins/Synth.vst3"})";
    }

    // The text pointer belongs to arguments, which outlives the call because the caller's string
    // is still alive.
    juce::var callWith (const char* tool, const juce::String& arguments) { return call (tool, arguments.toRawUTF8()); }

    std::size_t audioClipCount() { return engine.getArrangement().audioClips().size(); }
};

} // namespace qo::test::browser_load

using qo::test::browser_load::BrowserLoadTools;

TEST_F (BrowserLoadTools, ArgumentsAndMissingFilesAreRefusedBeforeAnythingChanges)
{
    const auto a = wav ("a.wav", 1);
    // Only the path is formed here and no such file is written, which makes it a full path to
    // nothing.
    const auto missing = a.getSiblingFile ("b.wav");
    // The absent file sits between two good ones, so the refusal must come from checking the whole
    // list: loading in order would already have brought in the first file.
    const auto threePaths =
        "{\"paths\": [" + pathArgument (a) + ", " + pathArgument (missing) + ", " + pathArgument (a) + "]}";
    // A single absent file is noticed after the step has been opened, unlike a wrong argument type
    // or an index out of range.
    const auto opened = std::vector<std::string>{"begin Load audio to GROUP 3 PAD 12", "revert"};

    struct Row
    {
        const char* tool;
        juce::String arguments;
        std::string refusal;
        // Rows that leave this out expect no step to be opened at all. The list of several paths
        // is one of them, since its files are checked before the step begins.
        std::vector<std::string> stepCalls = {};
    };
    const Row rows[] = {
        {"qo_browser_load_audio_to_pad", R"({"path": 5, "groupIndex": 3, "padIndex": 12})", "path must be a string"},
        {"qo_browser_load_audio_to_pad", "{\"path\": " + pathArgument (a) + R"(, "groupIndex": 9, "padIndex": 12})",
         "groupIndex must be between 1 and 8"},
        {"qo_browser_load_audio_to_pad",
         "{\"path\": " + pathArgument (a) + R"(, "groupIndex": 3, "padIndex": 12, "displayName": 7})",
         "displayName must be a string"},
        {"qo_browser_load_audio_to_pad",
         "{\"path\": " + pathArgument (missing) + R"(, "groupIndex": 3, "padIndex": 12})",
         "Dropped file is not available.", opened},
        // Only a full path names a file.
        {"qo_browser_load_audio_to_pad", R"({"path": "a.wav", "groupIndex": 3, "padIndex": 12})",
         "Dropped file is not available.", opened},
        {"qo_browser_load_instrument_to_pad", R"({"groupIndex": 3, "padIndex": 12})",
         "Missing required argument: plugin"},
        {"qo_browser_add_audio_to_song_timeline",
         "{\"path\": " + pathArgument (a) + R"(, "destinationAudioLaneId": -1})",
         "destinationAudioLaneId must be between 0 and 9223372036854775807"},
        {"qo_timeline_create_audio_clip", "{\"path\": " + pathArgument (a) + R"(, "displayName": 1})",
         "displayName must be a string"},
        {"qo_browser_add_audio_to_song_timeline",
         "{\"path\": " + pathArgument (missing) + "}",
         "Dropped file is not available.",
         {"begin Drop audio file on SONG timeline", "revert"}},
        {"qo_browser_add_audio_files_to_song_timeline", threePaths, "Dropped file is not available: b.wav"},
        {"qo_browser_add_audio_files_to_song_timeline", R"({"paths": []})", "paths must contain at least one string"},
    };

    for (const auto& row : rows)
        expectRefusedWithoutChange (row.tool, row.arguments.toRawUTF8(), row.refusal, row.stepCalls);

    // Several rows name a readable file next to a bad argument or an absent file, and none of
    // those files may end up as a clip.
    EXPECT_EQ (audioClipCount(), 0u);
}

TEST_F (BrowserLoadTools, AFileAndAnInstrumentGoOntoAPadEachAsOneNamedStep)
{
    const auto kick = wav ("kick.wav", 1);
    const auto loaded = callWith ("qo_browser_load_audio_to_pad", "{\"path\": " + pathArgument (kick) +
                                                                      R"(, "groupIndex": 3, "padIndex": 12, )"
                                                                      R"("displayName": "Big Kick"})");
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Load audio to GROUP 3 PAD 12", "commit"}));
    EXPECT_EQ (loaded["sample"]["displayName"].toString(), "Big Kick");
    // The tools count groups and pads from 1, and the same pair, 3 and 12, finds the pad track in
    // the session.
    ASSERT_TRUE (
        session.findPadTrack (qo::domain::PadTrackId::fromGroupAndPad (3, 12))->audioSampleSource().has_value());

    // Clearing drops the audio step, so the comparison below sees the instrument load alone.
    steps.calls.clear();
    const auto instrument = callWith ("qo_browser_load_instrument_to_pad",
                                      "{\"plugin\": " + synthArgument() + R"(, "groupIndex": 3, "padIndex": 12})");
    // The group appears by letter here, C for index 3, whereas the audio step above spells it
    // GROUP 3. Both texts are matched exactly.
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Load instrument SYNTH to GROUP C PAD 12", "commit"}));
    EXPECT_EQ (instrument["sourceKind"].toString(), "instrumentPlugin");
    // The answer is the pad's full description as the service gives it after the load, not a
    // separate format for this tool.
    EXPECT_EQ (qo::test::oneLineJson (instrument), qo::test::oneLineJson (service->padToJson (3, 12)));
}

TEST_F (BrowserLoadTools, OneFileOnTheSongLeavesTheTargetAloneWhileItsAliasPlaysTheSong)
{
    const auto target = session.getActivePlaybackTarget();
    // The test can show that the target is left alone only if playback does not already point at
    // the song.
    ASSERT_FALSE (target.isSong());

    const auto mono =
        callWith ("qo_browser_add_audio_to_song_timeline", "{\"path\": " + pathArgument (wav ("m.wav", 1)) + "}");
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Drop audio file on SONG timeline", "commit"}));
    EXPECT_EQ (mono["channelMode"].toString(), "mono");
    EXPECT_EQ (mono["modelGeneration"], juce::var (session.getModelGeneration()));
    EXPECT_FALSE (mono.hasProperty ("timelineItems"));
    EXPECT_EQ (session.getActivePlaybackTarget(), target);
    // juce::var holds signed 64-bit integers, so the id is read as int64 first and then cast to
    // the unsigned type the arrangement uses.
    const auto* clip = engine.getArrangement().findAudioClip (
        static_cast<std::uint64_t> (static_cast<juce::int64> (mono["audioClipId"])));
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->timelineStartTick, 0);

    // Onto the first track's lane at tick 384: no new track.
    steps.calls.clear();
    // The lane id comes from the first answer. Passing it back puts the stereo file on a track
    // that a mono file created, so the channel mode does not force a new track.
    const auto stereo =
        callWith ("qo_timeline_create_audio_clip", "{\"path\": " + pathArgument (wav ("s.wav", 2)) +
                                                       ", \"timelineStartTick\": 384, \"destinationAudioLaneId\": " +
                                                       mono["audioLaneId"].toString() + "}");
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Create audio clip on timeline", "commit"}));
    EXPECT_EQ (stereo["audioTrackId"], mono["audioTrackId"]);
    EXPECT_EQ (stereo["audioLaneId"], mono["audioLaneId"]);
    EXPECT_TRUE (session.getActivePlaybackTarget().isSong());
    ASSERT_NE (stereo["timelineItems"].getArray(), nullptr);
    // The list covers the whole timeline and not just the new clip: the one at tick 0 and the one
    // at tick 384.
    EXPECT_EQ (stereo["timelineItems"].getArray()->size(), 2);
}

TEST_F (BrowserLoadTools, SeveralFilesGetATrackEachAtOneTickAndAFailingOneRefusesTheWholeStep)
{
    const auto first = wav ("one.wav", 2);
    const auto second = wav ("two.wav", 1);
    // The start tick applies to both files, so they begin together at 192 instead of following one
    // another. The answer lists them in the order of the paths, which the stereo and mono checks
    // below rely on.
    const auto dropped = callWith ("qo_browser_add_audio_files_to_song_timeline",
                                   "{\"paths\": [" + pathArgument (first) + ", " + pathArgument (second) +
                                       "], \"timelineStartTick\": 192}");
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Drop 2 audio files on SONG timeline", "commit"}));
    EXPECT_EQ (dropped["importedCount"], juce::var (2));
    EXPECT_EQ (dropped["timelineStartTick"], juce::var (192));
    const auto* imports = dropped["imports"].getArray();
    ASSERT_NE (imports, nullptr);
    ASSERT_EQ (imports->size(), 2);
    EXPECT_EQ ((*imports)[0]["path"].toString(), first.getFullPathName());
    EXPECT_EQ ((*imports)[0]["channelMode"].toString(), "stereo");
    EXPECT_EQ ((*imports)[1]["channelMode"].toString(), "mono");
    // Different track ids prove that the files were not placed on a shared track.
    EXPECT_NE ((*imports)[0]["audioTrackId"], (*imports)[1]["audioTrackId"]);

    for (const auto& import : *imports)
        EXPECT_EQ (engine.getArrangement()
                       .findAudioClip (static_cast<std::uint64_t> (static_cast<juce::int64> (import["audioClipId"])))
                       ->timelineStartTick,
                   192);

    EXPECT_TRUE (session.getActivePlaybackTarget().isSong());

    // A file that is there but no audio: the step is refused, so the host puts back what the
    // files before it brought.
    steps.calls.clear();
    // This file exists, so it passes the check that stopped the absent one before any step. It
    // fails once the step is open and the good file ahead of it has had its turn.
    const auto notAudio = qo::runtime::test::writeNotAudio ("three.wav");
    const auto answer =
        refusal ("qo_browser_add_audio_files_to_song_timeline",
                 ("{\"paths\": [" + pathArgument (first) + ", " + pathArgument (notAudio) + "]}").toRawUTF8());
    // Only the file name in brackets at the end is fixed, so the reason in front of it may be
    // worded differently. The full text is printed if the check fails.
    EXPECT_TRUE (juce::String (answer).endsWith (" (three.wav)")) << answer;
    // The step name counts the files asked for, 2, even though the drop was not completed.
    EXPECT_EQ (steps.calls, (std::vector<std::string>{"begin Drop 2 audio files on SONG timeline", "revert"}));
}
