#include "tests/audio/support/AudioFileContents.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/app/RealApplicationToolBeat.h"
#include "tests/desktop/app/RenderDialogDriving.h"
#include "tests/desktop/support/BeatProjects.h"
#include "tests/desktop/support/SucceedingStemService.h"
#include "tests/support/BoundedCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// The render, bounce and stem separation tools in the real application on a private JACK
// server, steered by the official client over the beat project "Beat": BEAT placed twice on the
// SONG is rendered by qo_render_song_master to Renders/Beat.wav (44.1 kHz, 24-bit) and, through
// Debian's lame, to an MP3 that ffprobe reads at 192 kb/s, and one stem of the kick to
// Renders/Beat/Beat - Kick.wav; File > Render's dialog, RENDER with its defaults, writes the same
// song within one 24-bit step of the tool's file and hands the folder to the desktop's opener (a
// stand-in `xdg-open`), and with FILE TYPE MP3 an MP3 that ffprobe reads at 44.1 kHz; every pad
// clip bounced to a new track plays each hit 6.02 dB louder, as the bounce sounds in time and
// exactly as loud beside its still sounding sources; a "bass" separation of the
// bounce's clip, its service a loopback fake, brings back two tracks; two Ctrl+Z take the
// separation and the bounce away and the beat plays at its old level. Each tool is also called
// once in a way it refuses.

using namespace qo::test;

namespace qo::test::real_application_render_tools
{
constexpr int rate = ApplicationOnJack::sampleRate;

/** A hit heard: when it began, counted from the first hit of its recording, and its RMS level
    over 20 ms from there. */
struct HeardHit
{
    int frameFromFirst = 0;
    double levelDb = -200.0;
};

std::vector<HeardHit> hitsOf (const juce::AudioBuffer<float>& recorded)
{
    std::vector<HeardHit> hits;
    const auto onsets = findPadBeatOnsets (recorded.getReadPointer (0), recorded.getNumSamples(), rate);

    for (const auto& onset : onsets)
        if (onset.frame + rate / 50 <= recorded.getNumSamples())
            hits.push_back (
                {onset.frame - onsets.front().frame,
                 juce::Decibels::gainToDecibels (recorded.getRMSLevel (0, onset.frame, rate / 50), -200.0f)});

    return hits;
}

/** `heard`'s level minus `reference`'s for each hit both heard at the same place (within 5 ms of
    the first hit); recordings start wherever the capture began, so their ends differ. */
std::vector<double> levelChanges (const std::vector<HeardHit>& reference, const std::vector<HeardHit>& heard)
{
    std::vector<double> changes;

    for (const auto& hit : reference)
        for (const auto& other : heard)
            if (std::abs (other.frameFromFirst - hit.frameFromFirst) <= rate / 200)
                changes.push_back (other.levelDb - hit.levelDb);

    return changes;
}

/** The largest difference between two files' samples, in steps of 24 bits; -1 when their
    shapes differ. */
double largestDifferenceIn24BitSteps (const juce::AudioBuffer<float>& one, const juce::AudioBuffer<float>& other)
{
    if (one.getNumChannels() != other.getNumChannels() || one.getNumSamples() != other.getNumSamples())
        return -1.0;

    double largest = 0.0;

    for (int channel = 0; channel < one.getNumChannels(); ++channel)
        for (int frame = 0; frame < one.getNumSamples(); ++frame)
            largest = std::max (largest, std::abs (static_cast<double> (one.getSample (channel, frame)) -
                                                   other.getSample (channel, frame)) *
                                             8388608.0);

    return largest;
}
} // namespace qo::test::real_application_render_tools

namespace rt = qo::test::real_application_render_tools;

class RealApplicationRenderTools : public RealApplicationToolBeat
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        opener = std::make_unique<StandInOpener>();
        writer.writeBeat();
        auto application = std::make_unique<ApplicationOnJack> (
            [this] (const juce::File& library)
            {
                libraryFolder = library;
                package = writer.save (library, "Beat");
                return package;
            });
        application->storeSettings = [] (juce::PropertiesFile& settings)
        { SucceedingStemService::storeKey (settings, "key-8R4"); };
        return application;
    }

    /** The song played from its start for `seconds` and recorded; its hits. */
    std::vector<rt::HeardHit> playSong (double seconds)
    {
        JackCapture capture (app->folder.file, ApplicationOnJack::outputPorts);
        EXPECT_TRUE (capture.waitUntilRecording()) << capture.logText();
        callAll ({{"qo_transport", R"({"action": "play"})", {}}});
        EXPECT_TRUE (capture.waitForMoreThan (capture.bytesWritten(), seconds, 2, rt::rate) && capture.stop())
            << capture.logText();
        callAll ({{"qo_transport", R"({"action": "stop"})", {}}});
        double recordedRate = 0.0;
        return rt::hitsOf (capture.read (recordedRate));
    }

    static std::vector<juce::int64> idsOfKind (const juce::var& state, const juce::String& kind)
    {
        std::vector<juce::int64> ids;

        if (const auto* items = state["timelineItems"].getArray())
            for (const auto& item : *items)
                if (item["kind"].toString() == kind)
                    ids.push_back (static_cast<juce::int64> (item["id"]));

        return ids;
    }

    static juce::String jsonList (const std::vector<juce::int64>& ids)
    {
        juce::StringArray texts;

        for (const auto id : ids)
            texts.add (juce::String (id));

        return "[" + texts.joinIntoString (", ") + "]";
    }

    static int trackCount (const juce::var& state) { return state["audioTracks"].size(); }

    /** Ctrl+Shift+R, with FILE TYPE MP3 chosen when `mp3`, and RENDER; the failure, or empty. */
    juce::String renderFromTheDialog (bool mp3) const
    {
        const RenderDialogDriver dialog (app->places, app->windowId);

        if (const auto why = dialog.open(); why.isNotEmpty())
            return why;

        if (mp3)
            if (const auto why = dialog.choose (&qo::desktop::SettingsRenderModalLayout::fileType, 1); why.isNotEmpty())
                return "FILE TYPE: " + why;

        return dialog.render() ? juce::String() : juce::String ("the click on RENDER failed");
    }

    SucceedingStemService stemService{"Bass", rt::rate};
    std::unique_ptr<StandInOpener> opener;
    BeatProjectWriter writer{rt::rate};
    juce::File libraryFolder;
    juce::File package;
};

TEST_F (RealApplicationRenderTools, RendersBouncesAndSeparationsAnAssistantAsksForSoundAsTheyShould)
{
    ASSERT_EQ (whyTheProjectDidNotLoad (package), "");
    const auto beat = readState();
    juce::int64 beatPattern = 0;

    if (const auto* patterns = beat["patterns"].getArray())
        for (const auto& pattern : *patterns)
            if (pattern["name"].toString() == "BEAT")
                beatPattern = static_cast<juce::int64> (pattern["patternId"]);

    ASSERT_NE (beatPattern, 0) << juce::JSON::toString (beat["patterns"]);
    const auto renders = libraryFolder.getChildFile ("Renders");

    // BEAT twice on the SONG, rendered whole as WAV and as MP3, and the kick as a stem, under the
    // name "Beat" (the project itself is still called NEW PROJECT).
    const auto rendered = callAll (
        {{"qo_song_add_pattern_block", "{\"patternId\": " + juce::String (beatPattern) + ", \"repeatCount\": 2}", {}},
         {"qo_render_song_master", R"({"range": "all", "name": "Beat"})", {}},
         {"qo_render_song_master", R"({"range": "all", "name": "Beat", "fileType": "mp3", "mp3BitRateKbps": 192})", {}},
         {"qo_render_song_master", R"({"sampleRate": 46000})", "sampleRate must be 44100 or 48000"},
         {"qo_render_song_stems",
          R"({"range": "all", "name": "Beat", "stems": [{"name": "Kick", "globalPadIndices": [0]}]})",
          {}},
         {"qo_render_song_stems", R"({"stems": [{"globalPadIndices": [0]}, {"globalPadIndices": [1]}]})",
          "Render one stem per qo_render_song_stems call; multi-stem renders can exceed the MCP message-thread "
          "timeout"}});

    ASSERT_EQ (rendered.size(), 6);
    EXPECT_EQ (rendered[1]["files"][0]["path"].toString(), renders.getChildFile ("Beat.wav").getFullPathName());
    const auto master = qo::test::readAudioFileContents (renders.getChildFile ("Beat.wav"));
    ASSERT_TRUE (master.has_value()) << "no Renders/Beat.wav";
    EXPECT_EQ (master->sampleRate, 44100.0);
    EXPECT_EQ (master->bitsPerSample, 24);
    EXPECT_EQ (master->audio.getNumSamples(), 183015) << "two bars at 120 BPM and the tail, at 44.1 kHz";
    EXPECT_TRUE (renders.getChildFile ("Beat").getChildFile ("Beat - Kick.wav").existsAsFile());

    const auto probe = runBoundedCommand (
        juce::StringArray{"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=bit_rate", "-of",
                          "default=noprint_wrappers=1:nokey=1", renders.getChildFile ("Beat.mp3").getFullPathName()},
        CommandBounds{std::chrono::seconds (60), 1, {}});
    ASSERT_TRUE (probe.succeeded()) << probe.errors << probe.report;
    EXPECT_NEAR (juce::String (probe.output).trim().getDoubleValue() / 1000.0, 192.0, 1.0);

    // File > Render with its defaults (the whole song, the song loop being off; master WAV,
    // 44100 Hz, 24 bit) under the project's name: the same file within one 24-bit step. The
    // folder goes to the desktop's opener once every file of the render is complete.
    ASSERT_EQ (renderFromTheDialog (false), "");
    EXPECT_TRUE (opener->waitUntilOpened (renders, 1))
        << "the Renders folder was not handed to xdg-open; " << app->application->describeForFailure();
    const auto dialogWav = qo::test::readAudioFileContents (renders.getChildFile ("NEW PROJECT.wav"));
    ASSERT_TRUE (dialogWav.has_value()) << "no Renders/NEW PROJECT.wav";
    EXPECT_EQ (dialogWav->sampleRate, 44100.0);
    EXPECT_EQ (dialogWav->bitsPerSample, 24);
    EXPECT_EQ (dialogWav->audio.getNumSamples(), 183015);
    const auto steps = rt::largestDifferenceIn24BitSteps (master->audio, dialogWav->audio);
    EXPECT_GE (steps, 0.0) << "the files differ in channels or length";
    EXPECT_LE (steps, 1.0) << "the dialog's render differs from the tool's";

    // Once more with FILE TYPE MP3: Debian's lame writes it, ffprobe reads its rate.
    ASSERT_EQ (renderFromTheDialog (true), "");
    EXPECT_TRUE (opener->waitUntilOpened (renders, 2)) << "the MP3 render never finished";
    const auto rateProbe =
        runBoundedCommand (juce::StringArray{"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                             "stream=sample_rate", "-of", "default=noprint_wrappers=1:nokey=1",
                                             renders.getChildFile ("NEW PROJECT.mp3").getFullPathName()},
                           CommandBounds{std::chrono::seconds (60), 1, {}});
    ASSERT_TRUE (rateProbe.succeeded()) << rateProbe.errors << rateProbe.report;
    EXPECT_EQ (juce::String (rateProbe.output).trim(), "44100");

    // The beat as it plays from the SONG, then with every pad clip bounced beside it.
    const auto before = playSong (3.0);
    ASSERT_GE (before.size(), 8u) << "the song did not play the beat";
    const auto padClips = idsOfKind (readState(), "pad_clip");
    ASSERT_FALSE (padClips.empty());
    const auto bounced =
        callAll ({{"qo_bounce_to_new_track", "{\"padClipIds\": " + jsonList (padClips) + "}", {}},
                  {"qo_bounce_to_new_track", R"({"audioClipIds": [999999]})", "Unknown audioClipId 999999"},
                  {"qo_bounce_in_place", "{\"padClipIds\": " + jsonList (padClips) + "}",
                   "Missing required argument: destinationAudioLaneId"}});
    ASSERT_EQ (bounced.size(), 3);
    EXPECT_FALSE (static_cast<bool> (bounced[0]["mutedSourceAudioClips"]));
    const auto bounceClip = static_cast<juce::int64> (bounced[0]["audioClipId"]);
    const auto louder = rt::levelChanges (before, playSong (3.0));
    ASSERT_GE (louder.size(), 8u) << "the bounced song did not play the beat";

    // In time with its sources the bounce adds its own level to theirs: 6.02 dB, as the bounce
    // holds the song before the master's output stage and so plays back through it exactly as
    // loud as they do. A bounce through that stage twice would come out 5.58 dB louder.
    for (std::size_t hit = 0; hit < louder.size(); ++hit)
        EXPECT_NEAR (louder[hit], 6.02, 0.3) << "hit " << hit;

    // A bass separation of the bounce's clip, followed until it succeeded.
    const auto tracksBeforeSeparation = trackCount (readState());
    const auto started =
        callAll ({{"qo_separate_timeline_stem",
                   "{\"stem\": \"bass\", \"audioClipIds\": [" + juce::String (bounceClip) + "]}",
                   {}},
                  {"qo_separate_timeline_stem", R"({"stem": "drums", "audioClipIds": [1]})",
                   "stem must be one of: vocals, drum, bass, piano, electric_guitar, acoustic_guitar, synthesizer, "
                   "strings, wind"},
                  {"qo_request_stem_separation",
                   R"({"stem": "bass", "audioTrackId": 1, "range": {"startTick": 768, "endTick": 768}})",
                   "range endTick must be greater than startTick"}});
    ASSERT_EQ (started.size(), 3);
    const auto jobId = started[0]["jobId"].toString();
    juce::var job;

    for (int poll = 0; poll < 120; ++poll)
    {
        job = callAll ({{"qo_get_stem_separation_job", "{\"jobId\": \"" + jobId + "\"}", {}}})[0];

        if (job["status"].toString() == "succeeded" || job["status"].toString() == "failed")
            break;

        juce::Thread::sleep (250);
    }

    ASSERT_EQ (job["status"].toString(), "succeeded") << juce::JSON::toString (job);
    EXPECT_EQ (trackCount (readState()), tracksBeforeSeparation + 2) << "the stem and its back track";
    callAll ({{"qo_cancel_stem_separation_job", "{}", {}},
              {"qo_cancel_stem_separation", "{}", {}},
              {"qo_get_stem_separation_job", R"({"jobId": 7})", "jobId must be a string"}});

    // Two Ctrl+Z: the separation's tracks, then the bounce's, and the beat at its old level.
    ASSERT_TRUE (pressUndo());
    EXPECT_EQ (trackCount (waitForState ([&] (const juce::var& state)
                                         { return trackCount (state) == tracksBeforeSeparation; })),
               tracksBeforeSeparation);
    ASSERT_TRUE (pressUndo());
    EXPECT_EQ (trackCount (waitForState ([&] (const juce::var& state)
                                         { return trackCount (state) == tracksBeforeSeparation - 1; })),
               tracksBeforeSeparation - 1);
    const auto after = rt::levelChanges (before, playSong (3.0));
    ASSERT_GE (after.size(), 8u) << "the song did not play the beat after the undo";

    for (std::size_t hit = 0; hit < after.size(); ++hit)
        EXPECT_NEAR (after[hit], 0.0, 0.3) << "hit " << hit;
}
