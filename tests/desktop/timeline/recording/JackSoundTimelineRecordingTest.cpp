#include "audio/devices/JackAudioDeviceType.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "tests/audio/support/InitialiseOnJack.h"
#include "tests/audio/support/JackSignalSender.h"
#include "tests/audio/support/PrivateJackServer.h"

#include <gtest/gtest.h>

/*
    Sound in: a source of the test plays seeded noise and a 997 Hz sine into
    the program's two JACK inputs on a private dummy server; the engine opened
    by the coordinator captures them and the song's input recorder writes the
    take. The take must be the signal itself, sample for sample, from the frame
    at which the capture began.
*/
namespace jack_sound_timeline_recording_test
{
using namespace qo;
using namespace std::chrono_literals;

class JackSoundTimelineRecording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = server.start(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        juce::PropertiesFile::Options options;
        options.applicationName = "QO Studio";
        options.filenameSuffix = "settings";
        options.folderName = folder.file.getFullPathName();
        properties.setStorageParameters (options);
    }

    void TearDown() override
    {
        if (coordinator != nullptr)
            manager.removeAudioCallback (engine.get());
    }

    test::ScratchFolder folder;
    test::PrivateJackServer server{folder.file};
    juce::ApplicationProperties properties;
    audio::PlatformAudioDeviceManager manager;
    std::unique_ptr<audio::SafeAudioDeviceCoordinator> coordinator;
    std::unique_ptr<audio::PadAuditionEngine> engine = std::make_unique<audio::PadAuditionEngine>();
};
} // namespace jack_sound_timeline_recording_test

using namespace jack_sound_timeline_recording_test;

TEST_F (JackSoundTimelineRecording, ATakeFromJackInputsIsTheSignalSampleForSample)
{
    coordinator = std::make_unique<audio::SafeAudioDeviceCoordinator> (properties, manager);
    ASSERT_EQ (test::initialiseOnJack (*coordinator, manager), "");
    ASSERT_EQ (coordinator->enableInputMonitoringChannels (2), "");
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    manager.addAudioCallback (engine.get());
    ASSERT_TRUE (test::waitFor ([&] { return engine->getPerformanceStats().callbackBlocks > 0; }));

    test::JackSignalSender source;
    ASSERT_TRUE (source.isOpen());
    ASSERT_TRUE (source.connectTo (0, "QO Studio:in_1"));
    ASSERT_TRUE (source.connectTo (1, "QO Studio:in_2"));
    ASSERT_TRUE (test::waitFor ([&] { return source.framesPlayed() > 4 * test::PrivateJackServer::period; }));

    engine->playFromTick (0);
    desktop::DesktopTimelineInputRecorder recorder (*engine, nullptr);
    const auto recordings = folder.file.getChildFile ("recordings");
    ASSERT_TRUE (recorder.start (recordings, test::PrivateJackServer::sampleRate, {{1, "device:0", 0, 2}}));

    // Two seconds of capture, drained as the recorder's timer would (its timer needs a message
    // loop, which this test does not run).
    constexpr std::int64_t wanted = 2 * test::PrivateJackServer::sampleRate;
    ASSERT_TRUE (test::waitFor (
        [&]
        {
            recorder.drainCapturedInput();
            return recorder.getRecordedFrames() >= wanted;
        },
        60s));

    const auto result = recorder.stop();
    EXPECT_EQ (engine->getDroppedSampleCount(), 0u);
    ASSERT_TRUE (result.hasAudio);
    ASSERT_EQ (result.takes.size(), 1u);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (result.takes[0].filePath)));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, test::PrivateJackServer::sampleRate);
    ASSERT_EQ (static_cast<std::int64_t> (reader->lengthInSamples), result.totalSamples);
    juce::AudioBuffer<float> take (2, static_cast<int> (reader->lengthInSamples));
    reader->read (&take, 0, take.getNumSamples(), 0, true, true);

    // The one offset: the source's frame the take starts with (the noise makes it unique).
    std::int64_t offset = -1;

    for (std::int64_t frame = 0; frame <= source.framesPlayed() && offset < 0; ++frame)
        if (test::jackTestSignal (0, frame) == take.getSample (0, 0) &&
            test::jackTestSignal (1, frame) == take.getSample (1, 0))
            offset = frame;

    ASSERT_GE (offset, 0) << "the take does not start with a frame of the signal";

    for (int frame = 0; frame < take.getNumSamples(); ++frame)
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (take.getSample (channel, frame), test::jackTestSignal (channel, offset + frame))
                << "channel " << channel << " frame " << frame << " (source frame " << offset + frame << ")";
}
