/*
 * Calls qo_render_song_master and qo_render_song_stems and checks the JSON answer against the
 * files on disk. The fixture's project is named Beat, which the default file names build on:
 * Beat.wav for a master, and a folder Beat with Beat - Kick.wav for a stem. Without a destination
 * the files go to renders(), while tests that pass one use a folder of their own. The last test
 * calls the selection functions directly, where the items that fall into a range can be read from
 * the request itself.
 */
#include "desktop/mcp/tools/render/RenderSelection.h"
#include "project/ProjectFolders.h"
#include "tests/audio/support/AudioFileContents.h"
#include "tests/desktop/mcp/tools/render/RenderToolBench.h"

#include <gtest/gtest.h>

// The song render tools: their options and defaults, the range and the items they render, the
// names and folders of their files, one stem per call, and the project left as it was.

using namespace qo::desktop;

namespace qo::test::render_tools
{

class SongRenderToolsTest : public RenderToolBench
{
protected:
    juce::File renders() const { return project::projectLibraryDirectory().getChildFile ("Renders"); }

    static juce::String destination (const juce::File& folder)
    {
        // JSON::toString adds the quotes and escapes the path, so the result can be joined into
        // the arguments as it is.
        return juce::JSON::toString (folder.getFullPathName());
    }

    /** A fake LAME that copies its WAV input to its MP3 output and to `encoderInput`, so an MP3
        render succeeds without the real encoder and the test sees what the encoder was fed. */
    juce::File copyingLame (const juce::File& encoderInput)
    {
        const auto script = folder ("lame").getChildFile ("lame");
        // The first loop leaves the final argument, the output, in last. The second puts the other
        // arguments into input in turn, so the one just before the output remains: for -b 192
        // in.wav out.mp3 it passes through -b and 192 and ends on in.wav.
        script.replaceWithText ("#!/bin/sh\nfor last; do :; done\nfor arg; do [ \"$arg\" = \"$last\" ] || "
                                "input=\"$arg\"; done\ncp \"$input\" \"$last\"\ncp \"$input\" '" +
                                    encoderInput.getFullPathName() + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        return script;
    }
};

} // namespace qo::test::render_tools

using qo::test::render_tools::SongRenderToolsTest;

TEST_F (SongRenderToolsTest, WithoutArgumentsTheWholeSongIsRenderedToTheLibraryAsTheProjectNamesWavAndAgainBesideIt)
{
    // The clip starts at 192, yet the range of the whole song must start at 0. Half a second is
    // one beat of 96 ticks at 120 BPM, so the end is 192 + 96 = 288.
    const auto added = bench.addClip (bench.tone ("one.wav", 0.5, 0.5f), 192);
    const auto end = clip (added.clipId)->timelineStartTick + clip (added.clipId)->timelineLengthTicks;
    const auto generation = bench.session.getModelGeneration();

    const auto result = call ("qo_render_song_master", "{}");
    EXPECT_EQ (result["type"].toString(), "master");
    EXPECT_EQ (result["range"].toString(), "all");
    EXPECT_TRUE (static_cast<bool> (result["detectEffectTail"]));
    EXPECT_EQ (static_cast<juce::int64> (result["startTick"]), 0);
    EXPECT_EQ (static_cast<juce::int64> (result["endTick"]), end);
    EXPECT_EQ (result["directory"].toString(), renders().getFullPathName());
    ASSERT_EQ (result["files"].size(), 1);
    const auto file = result["files"][0];
    EXPECT_EQ (file["path"].toString(), renders().getChildFile ("Beat.wav").getFullPathName());
    EXPECT_EQ (file["name"].toString(), "Beat.wav");
    // Comparing the text from fileType on fixes both the defaults and the order of the keys; a WAV
    // reports an MP3 bit rate of 0.
    EXPECT_EQ (qo::test::oneLineJson (file).fromFirstOccurrenceOf ("\"fileType\"", true, false),
               "\"fileType\": \"wav\", \"sampleRate\": 44100, \"bitDepth\": 24, \"mp3BitRateKbps\": 0}");

    const auto written = qo::test::readAudioFileContents (renders().getChildFile ("Beat.wav"));
    ASSERT_TRUE (written.has_value());
    EXPECT_EQ (written->sampleRate, 44100.0);
    EXPECT_EQ (written->bitsPerSample, 24);
    // The tone has a level of 0.5; the bound of 0.4 leaves room for the conversion from 48 to 44.1
    // kHz and still rules out silence.
    EXPECT_GT (written->audio.getMagnitude (0, written->audio.getNumSamples()), 0.4f) << "the clip sounds";

    const auto again = call ("qo_render_song_master", "{}");
    EXPECT_EQ (again["files"][0]["name"].toString(), "Beat(2).wav");
    EXPECT_TRUE (renders().getChildFile ("Beat.wav").existsAsFile());
    EXPECT_EQ (bench.session.getModelGeneration(), generation) << "a render changes nothing";
    EXPECT_TRUE (stepNames().empty()) << "and opens no step";
    EXPECT_EQ (bench.filesIn ("renders"), 0) << "the temporary renders are gone";
}

TEST_F (SongRenderToolsTest, TheSongLoopIsRenderedExactlyAndAnEmptyStretchIsRefusedAfterTheFolderIsMade)
{
    bench.addClip (bench.tone ("one.wav", 0.5, 0.5f), 0);
    bench.addClip (bench.tone ("two.wav", 0.5, 0.5f), 768);
    // The second argument is a length, so the loop covers 768 to 768 + 384 = 1152 and leaves out
    // the first clip. With the loop on, a call without a range takes the loop, and it looks for no
    // effect tail because the end must stay where the loop ends.
    bench.engine->setSongLoopRange (768, 384);
    bench.engine->setSongLoopEnabled (true);
    const auto target = folder ("loop");

    const auto result =
        call ("qo_render_song_master", "{\"destinationDirectory\": " + destination (target) + ", \"name\": \"Part\"}");
    EXPECT_EQ (result["range"].toString(), "loop");
    EXPECT_FALSE (static_cast<bool> (result["detectEffectTail"]));
    EXPECT_EQ (static_cast<juce::int64> (result["startTick"]), 768);
    EXPECT_EQ (static_cast<juce::int64> (result["endTick"]), 1152);
    EXPECT_TRUE (target.getChildFile ("Part.wav").existsAsFile());

    // The loop now covers 3840 to 4224, far beyond the last clip, which ends at 768 + 96 = 864.
    bench.engine->setSongLoopRange (3840, 384);
    const auto empty = target.getChildFile ("empty").getChildFile ("nested");
    EXPECT_EQ (refusal ("qo_render_song_master", "{\"destinationDirectory\": " + destination (empty) + "}"),
               "There is no song timeline audio to render");
    EXPECT_TRUE (empty.isDirectory()) << "the folder is made before the range is looked at";
}

TEST_F (SongRenderToolsTest, AnEmptySongHasNoRangeAndAnUnnamedProjectRendersToRenderWav)
{
    // Without clips the song has no end, so the range cannot be formed; this is a different
    // refusal from the one for a range that exists but holds no sound.
    EXPECT_EQ (refusal ("qo_render_song_master", "{\"range\": \"all\"}"), "There is no song timeline range to render");

    // The fixture's project has a name, so a second bench with an empty one is needed, with its
    // own service. Its hooks are left empty, as a render opens no edit step.
    qo::test::TimelineRenderBench unnamed (48000.0, nullptr, namedProject (""));
    unnamed.addClip (unnamed.tone ("one.wav", 0.25, 0.5f), 0);
    DesktopMcpService unnamedService (unnamed.session, *unnamed.engine, {}, folder ("unnamed-settings"));
    const auto target = folder ("unnamed");
    const auto result = qo::test::findTool (unnamedService.getTools(), "qo_render_song_master")
                            .handler (juce::JSON::parse ("{\"destinationDirectory\": " + destination (target) + "}"));
    EXPECT_EQ (result["files"][0]["name"].toString(), "render.wav");
}

TEST_F (SongRenderToolsTest, OptionsAreCheckedInOrderBeforeAnythingIsMade)
{
    bench.addClip (bench.tone ("one.wav", 0.25, 0.5f), 0);

    struct Case
    {
        const char* arguments;
        const char* refusal;
    };

    // 44100.5 passes as a sample rate, so the refusal in that case is about the bit depth. The
    // depth is checked even for MP3 and the bit rate even for WAV, although the output does not
    // depend on them there.
    const Case cases[] = {
        {"{\"name\": 3}", "name must be a string"},
        {"{\"range\": 1}", "range must be a string"},
        {"{\"range\": \"both\"}", "range must be one of: loop, all"},
        {"{\"fileType\": \"flac\"}", "fileType must be one of: wav, mp3"},
        {"{\"sampleRate\": 46000}", "sampleRate must be 44100 or 48000"},
        {"{\"sampleRate\": 44100.5, \"bitDepth\": 20}", "bitDepth must be 16, 24 or 32"},
        {"{\"fileType\": \"mp3\", \"bitDepth\": 20}", "bitDepth must be 16, 24 or 32"},
        {"{\"fileType\": \"wav\", \"mp3BitRateKbps\": 200}", "mp3BitRateKbps must be 128, 192, 256 or 320"},
        {"{\"destinationDirectory\": 7}", "destinationDirectory must be a string"},
        {"{\"destinationDirectory\": \"relative/renders\"}", "destinationDirectory must be an absolute folder path"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (refusal ("qo_render_song_master", c.arguments), c.refusal) << c.arguments;

    EXPECT_NE (refusal ("qo_render_song_master", "{\"sampleRate\": 96000}"), "<accepted>");
    // This also fixes the order of steps: the options are checked before the folder is created,
    // and a relative path must not be resolved against the working directory.
    EXPECT_FALSE (renders().exists()) << "no refused call made the default folder";
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());

    // A file where the folder belongs.
    const auto blocked = folder ("blocked").getChildFile ("file");
    ASSERT_TRUE (blocked.replaceWithText ("in the way"));
    EXPECT_EQ (refusal ("qo_render_song_master", "{\"destinationDirectory\": " + destination (blocked) + "}"),
               "Could not create the render destination folder");
}

TEST_F (SongRenderToolsTest, AnMp3ReportsSixteenBitsAndItsBitRate)
{
    bench.addClip (bench.tone ("one.wav", 0.25, 0.5f), 0);
    const auto target = folder ("mp3");
    const auto fed = target.getSiblingFile (target.getFileName() + "-encoder-input.wav");
    const auto lame = copyingLame (fed);
    ::setenv ("QOSTUDIO_LAME_PATH", lame.getFullPathName().toRawUTF8(), 1);

    // A depth of 32 is asked for on purpose: the MP3 is encoded from 16-bit samples, so the answer
    // has to report 16 and not the requested value.
    const auto result = call ("qo_render_song_master", "{\"destinationDirectory\": " + destination (target) +
                                                           ", \"fileType\": \"mp3\", \"sampleRate\": 48000, "
                                                           "\"bitDepth\": 32, \"mp3BitRateKbps\": 192}");
    ::unsetenv ("QOSTUDIO_LAME_PATH");
    EXPECT_EQ (qo::test::oneLineJson (result["files"][0]).fromFirstOccurrenceOf ("\"name\"", true, false),
               "\"name\": \"Beat.mp3\", \"fileType\": \"mp3\", \"sampleRate\": 48000, \"bitDepth\": 16, "
               "\"mp3BitRateKbps\": 192}");
    // The fake passed the encoder's input through: 16-bit at 48 kHz.
    EXPECT_TRUE (target.getChildFile ("Beat.mp3").existsAsFile());
    const auto encoderInput = qo::test::readAudioFileContents (fed);
    ASSERT_TRUE (encoderInput.has_value());
    EXPECT_EQ (encoderInput->bitsPerSample, 16);
    EXPECT_EQ (encoderInput->sampleRate, 48000.0);
}

TEST_F (SongRenderToolsTest, OneStemPerCallNamedAfterTheRenderInItsOwnFolder)
{
    const auto padClip = addPadClip (0, 0, 384);
    const auto audio = bench.addClip (bench.tone ("one.wav", 0.5, 0.5f), 0);
    const auto stemFolder = renders().getChildFile ("Beat");

    // Each of the two stems would be valid alone, so it is their number that is refused.
    EXPECT_EQ (refusal ("qo_render_song_stems", "{\"range\": \"all\", \"stems\": [{\"globalPadIndices\": [0]}, "
                                                "{\"audioTrackIds\": [" +
                                                    juce::String (audio.trackId) + "]}]}"),
               "Render one stem per qo_render_song_stems call; multi-stem renders can exceed the MCP message-thread "
               "timeout");
    EXPECT_EQ (stemFolder.getNumberOfChildFiles (juce::File::findFiles), 0) << "nothing rendered";

    struct Case
    {
        const char* arguments;
        const char* refusal;
    };

    // Pads are indexed from 0 to 127, so 128 is the first value out of range; for it just the
    // argument's name is compared. A stem with only a name is refused because it selects nothing.
    const Case cases[] = {
        {"{}", "Missing required argument: stems"},
        {"{\"stems\": []}", "stems must be a non-empty array"},
        {"{\"stems\": {}}", "stems must be a non-empty array"},
        {"{\"stems\": [3]}", "Each stem must be an object"},
        {"{\"stems\": [{\"name\": \"Empty\"}]}", "Stem 1 must include globalPadIndices or audioTrackIds"},
        {"{\"stems\": [{\"globalPadIndices\": [128]}]}", "globalPadIndices"},
    };

    for (const auto& c : cases)
        EXPECT_TRUE (juce::String (refusal ("qo_render_song_stems", c.arguments)).startsWith (c.refusal))
            << c.arguments << ": " << refusal ("qo_render_song_stems", c.arguments);

    // The blanks around the stem name are trimmed before it goes into the file name. A stem
    // without a name is called after its place in the list, counted from 1.
    const auto kick = call ("qo_render_song_stems", "{\"stems\": [{\"name\": \" Kick \", \"globalPadIndices\": [0]}]}");
    EXPECT_EQ (kick["type"].toString(), "stems");
    EXPECT_EQ (kick["directory"].toString(), stemFolder.getFullPathName());
    EXPECT_EQ (kick["files"][0]["path"].toString(), stemFolder.getChildFile ("Beat - Kick.wav").getFullPathName());
    EXPECT_EQ (kick["files"][0]["stemName"].toString(), "Kick");

    const auto unnamed =
        call ("qo_render_song_stems", "{\"stems\": [{\"audioTrackIds\": [" + juce::String (audio.trackId) + "]}]}");
    EXPECT_EQ (unnamed["files"][0]["name"].toString(), "Beat - stem 1.wav");

    // Pad 5 has no clip at all, pad 0's clip lies outside the loop.
    bench.engine->setSongLoopRange (3840, 384);
    EXPECT_EQ (refusal ("qo_render_song_stems", "{\"range\": \"loop\", \"stems\": [{\"globalPadIndices\": [0, 5]}]}"),
               "Selected stems do not contain clips in the selected range");
    EXPECT_TRUE (stemFolder.isDirectory());
    juce::ignoreUnused (padClip);
}

TEST_F (SongRenderToolsTest, AStemTakesItsPadsClipsAndItsTracksAudioClipsOnlyOverTheRange)
{
    const auto kick = addPadClip (0, 0, 384);
    const auto snare = addPadClip (1, 0, 384);
    const auto late = addPadClip (0, 768, 384);
    const auto vocal = bench.addClip (bench.tone ("vocal.wav", 0.5, 0.5f), 0);
    const auto other = bench.addClip (bench.tone ("other.wav", 0.5, 0.5f), 0);

    struct Case
    {
        const char* what;
        std::set<int> pads;
        std::set<std::uint64_t> tracks;
        std::set<std::uint64_t> padClips;
        std::set<std::uint64_t> audioClips;
    };

    // The range is 0 to 768 with its end left out, so the second pad 0 clip, which starts at 768,
    // is missing from each expected set. A track's clips come in only when the track is named, and
    // a pad's only when its index is.
    const Case cases[] = {
        {"pad 0", {0}, {}, {kick}, {}},
        {"pads 0 and 1", {0, 1}, {}, {kick, snare}, {}},
        {"a track", {}, {vocal.trackId}, {}, {vocal.clipId}},
        {"both", {1}, {other.trackId}, {snare}, {other.clipId}},
    };

    for (const auto& c : cases)
    {
        qo::runtime::TimelineExportRenderRequest request;
        request.startTick = 0;
        request.endTick = 768;
        selectStemItemsInRange (request, c.pads, c.tracks, bench.engine->getArrangement());
        EXPECT_EQ (request.padClipIds, c.padClips) << c.what;
        EXPECT_EQ (request.audioClipIds, c.audioClips) << c.what;
        EXPECT_TRUE (request.sequenceBlockIds.empty() && request.midiClipIds.empty()) << c.what;
    }

    // An item starting exactly at the end, or ending exactly at the start, is outside.
    qo::runtime::TimelineExportRenderRequest edge;
    // Between 384 and 768 the range touches both pad 0 clips without overlapping them: one covers
    // 0 to 384, the other 768 to 1152.
    edge.startTick = 384;
    edge.endTick = 768;
    selectTimelineItemsInRange (edge, bench.engine->getArrangement());
    EXPECT_FALSE (edge.padClipIds.contains (kick) || edge.padClipIds.contains (late));
}
