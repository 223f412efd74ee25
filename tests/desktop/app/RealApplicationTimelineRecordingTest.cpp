#include "audio/engine/PadAuditionEngine.h"
#include "desktop/settings/AudioImportSettings.h"
#include "desktop/timeline/headers/TimelineHeaderLayout.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/JackSignalSender.h"
#include "tests/desktop/app/RealApplicationMcpServerOnJack.h"

#include <gtest/gtest.h>

// Recording into the song in the real application, on a display of its own and a private JACK
// server: a library project whose song holds a GROUP A pattern and one stereo audio track,
// loaded with File > Load Recent. A click on the track's arm opens the program's JACK inputs,
// where a source of the test plays seeded noise and a 997 Hz sine; REC, PLAY and STOP clicked
// where the footer's layout puts them record a take that the tool server then lists as the
// track's clip from tick 0, as long as the song played while recording, written at the
// device's 48 kHz (the rate the AUDIO page's status reads), whose asset (imported at 48 kHz
// float) holds that signal sample for sample, and the take's own file is gone from the
// recordings folder.

using namespace qo::test;

namespace
{
juce::File writeSongWithAudioTrack (const juce::File& library)
{
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
    const auto pattern = engine.getPatternEngine().createPattern (0, "VERSE");
    engine.getPatternEngine().addEvent (pattern, 0, 0, {});

    if (engine.addPatternToArrangement (pattern, 0, 768) == 0)
        return {};

    std::uint64_t trackId = 0;

    if (! session.appendAudioTrack (engine, trackId, qo::domain::AudioTrackChannelMode::stereo))
        return {};

    session.commitSequencerEdit (engine, false);

    if (! session.setActivePlaybackTarget (qo::domain::PlaybackTarget::song()))
        return {};

    library.createDirectory();
    const auto package = library.getChildFile ("Recording.qostudio");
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

juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> samples (static_cast<int> (reader->numChannels),
                                      static_cast<int> (reader->lengthInSamples));
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return samples;
}
} // namespace

class RealApplicationTimelineRecording : public RealApplicationMcpServerOnJack
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        auto application = std::make_unique<ApplicationOnJack> (writeSongWithAudioTrack);
        application->storeSettings = [] (juce::PropertiesFile& settings)
        {
            settings.setValue (qo::desktop::audioImportSettingKeys::sampleRate, 48000);
            settings.setValue (qo::desktop::audioImportSettingKeys::bitRate, "32f");
        };
        return application;
    }

    bool click (juce::Rectangle<int> control) { return clickAt (app->windowId, control.getCentre()); }
};

TEST_F (RealApplicationTimelineRecording, AnArmedTrackRecordsTheJackInputIntoAClipHoldingTheSameSignal)
{
    const auto walked = app->chooseLoadRecent();
    ASSERT_TRUE (walked.isEmpty()) << walked;
    const auto loaded =
        waitForState ([] (const juce::var& state)
                      { return state["audioTracks"].getArray() != nullptr && state["audioTracks"].size() == 1; });
    ASSERT_EQ (loaded["audioTracks"].size(), 1) << juce::JSON::toString (loaded);
    const auto trackId = static_cast<juce::int64> (loaded["audioTracks"][0]["audioTrackId"]);
    ASSERT_EQ (loaded["audioClips"].size(), 0);

    // The track's arm, under GROUP A's 32 px header: its input ("device:0", the default) opens.
    const auto layout = app->places.playerLayout();
    const auto body = app->places.inWindow (layout.upperBodyArea);
    const auto lanesTop = body.getY() + qo::desktop::timelineBandHeight;
    const auto cells = qo::desktop::timelineTrackControlCells (
        {body.getX(), lanesTop + 32, layout.upperLeftColumnArea.getWidth(), 44});
    ASSERT_TRUE (click (cells.arm));
    ASSERT_TRUE (waitFor ([] { return jackPorts().contains ("QO Studio:in_2"); }, std::chrono::seconds (30)))
        << "the armed track's inputs never opened: " << jackPorts().joinIntoString (" ");

    JackSignalSender source;
    ASSERT_TRUE (source.isOpen());
    ASSERT_TRUE (source.connectTo (0, "QO Studio:in_1"));
    ASSERT_TRUE (source.connectTo (1, "QO Studio:in_2"));

    // REC, then PLAY: the song records; a second and a half of the song later, STOP.
    ASSERT_TRUE (click (app->places.footerControl (2)));
    const auto armed = waitForState ([] (const juce::var& state)
                                     { return state["transport"]["status"].toString() == "recording_armed"; });
    ASSERT_EQ (armed["transport"]["status"].toString(), "recording_armed") << juce::JSON::toString (armed["transport"]);
    ASSERT_TRUE (click (app->places.footerControl (1)));
    const auto playing =
        waitForState ([] (const juce::var& state) { return state["transport"]["status"].toString() == "recording"; });
    ASSERT_EQ (playing["transport"]["status"].toString(), "recording") << juce::JSON::toString (playing["transport"]);
    // The song plays on: past tick 288 (1.5 s at 120 BPM) as the tool server reads the playhead.
    const auto played = waitForState ([] (const juce::var& state)
                                      { return static_cast<int> (state["transport"]["playheadTick"]) >= 288; });
    ASSERT_GE (static_cast<int> (played["transport"]["playheadTick"]), 288)
        << juce::JSON::toString (played["transport"]);
    ASSERT_TRUE (click (app->places.footerControl (0)));

    const auto recorded = waitForState ([] (const juce::var& state) { return state["audioClips"].size() == 1; });
    ASSERT_EQ (recorded["audioClips"].size(), 1) << juce::JSON::toString (recorded);
    const auto& clip = recorded["audioClips"][0];
    EXPECT_EQ (static_cast<juce::int64> (clip["audioTrackId"]), trackId);
    EXPECT_EQ (static_cast<juce::int64> (clip["timelineStartTick"]), 0);
    const auto frames = static_cast<juce::int64> (clip["sourceLengthSamples"]);
    EXPECT_GT (frames, 48000) << juce::JSON::toString (clip);
    EXPECT_EQ (recorded["transport"]["status"].toString(), "stopped");

    // The take begins with the song: it holds at least the frames of every tick the song had
    // played while recording (96 ticks a beat at 120 BPM) less one block, so nothing from the
    // start was lost to a late start of the capture.
    const auto playedTicks = static_cast<juce::int64> (played["transport"]["playheadTick"]);
    EXPECT_GE (frames, playedTicks * ApplicationOnJack::sampleRate / (2 * 96) - ApplicationOnJack::period)
        << "the take is shorter than the song played while recording: " << juce::JSON::toString (clip);

    // The take was written at the rate the device runs at, which the AUDIO page's status shows.
    const auto log = app->application->logFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("QO Studio timeline recording: track=" + juce::String (trackId) +
                               " source=device:0 samples=" + juce::String (frames)))
        << log;
    EXPECT_TRUE (log.contains ("QO Studio timeline recording: stopped samples=" + juce::String (frames)) &&
                 log.fromLastOccurrenceOf ("QO Studio timeline recording: stopped", false, false)
                     .upToFirstOccurrenceOf ("\n", false, false)
                     .contains (" sampleRate=48000.0"))
        << log;
    const auto device = callTools ({"qo_get_audio_device_settings", "{}"});
    ASSERT_EQ (device.size(), 1);
    EXPECT_EQ (static_cast<double> (device[0]["sampleRate"]), 48000.0) << juce::JSON::toString (device[0]);

    // The take's asset is the one WAV of the session's assets that holds the signal.
    juce::AudioBuffer<float> asset;
    double assetRate = 0.0;
    std::int64_t offset = -1;

    for (const auto& file : app->application->home.findChildFiles (juce::File::findFiles, true, "*.wav"))
    {
        if (file.getParentDirectory().getFileName() != "assets")
            continue;

        auto samples = readWav (file, assetRate);

        if ((offset = signalOffsetOf (samples, source.framesPlayed())) >= 0)
        {
            asset = std::move (samples);
            break;
        }
    }

    ASSERT_GE (offset, 0) << "no asset holds the source's signal";
    EXPECT_EQ (assetRate, 48000.0);
    EXPECT_EQ (asset.getNumSamples(), frames);

    for (int frame = 0; frame < asset.getNumSamples(); ++frame)
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (asset.getSample (channel, frame), jackTestSignal (channel, offset + frame))
                << "channel " << channel << " frame " << frame;

    // The session keeps the asset; the take's own file is gone.
    for (const auto& folder : app->application->home.findChildFiles (juce::File::findDirectories, true, "recordings"))
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0) << folder.getFullPathName();
}
