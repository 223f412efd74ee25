#include "audio/devices/JackAudioDeviceType.h"
#include "audio/devices/JackServerWatch.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/InitialiseOnJack.h"
#include "tests/audio/support/PrivateJackServer.h"
#include "tests/audio/support/SineBurst.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

/*
    First proof of sound: a pad auditioned by the real engine, opened through
    the coordinator on a real (private, dummy) JACK server, is recorded by
    jack_capture and checked against the same press rendered by the engine on
    a fake device. And with no server and no card the coordinator reports a
    clear error and nothing crashes.
*/
namespace
{
using namespace qo;
using namespace std::chrono_literals;

constexpr int rate = test::PrivateJackServer::sampleRate;
constexpr int period = test::PrivateJackServer::period;
constexpr int burstFrames = rate / 2;

audio::PadPlaybackSource padA1 (const juce::File& sample)
{
    audio::PadPlaybackSource source;
    source.padTrackId = domain::PadTrackId::fromGroupAndPad (1, 1);
    source.sampleFile = sample;
    source.metadata.lengthInSamples = burstFrames;
    return source;
}

/** The press rendered by a fresh engine on a fake device of the server's rate and period. */
test::Burst referenceBurst (const juce::File& sample)
{
    test::FakeAudioDevice device (rate, period, 2);
    auto engine = std::make_unique<audio::PadAuditionEngine>();
    engine->audioDeviceAboutToStart (&device);
    EXPECT_EQ (engine->auditionPad (padA1 (sample)), audio::PadAuditionEngine::auditionPosted);

    const auto rendered = test::renderDeviceBlocks (*engine, 2 * rate / period, period, 2);
    engine->audioDeviceStopped();
    return test::findBurst (rendered.getReadPointer (0), rendered.getNumSamples(), rate);
}

std::uint64_t callbackBlocks (const audio::PadAuditionEngine& engine)
{
    return engine.getPerformanceStats().callbackBlocks;
}

/** Device blocks the engine reports having left silent: suspended, unprepared or without
    rendered-ahead audio. */
std::uint64_t silentBlocks (const audio::PadAuditionEngine& engine)
{
    const auto stats = engine.getPerformanceStats();
    return stats.callbackMisses + stats.renderAheadUnderruns;
}

/** The program's settings file, its device manager with the platform's types (ALSA, JACK),
    the coordinator and the engine as the device's callback. */
struct DesktopAudio
{
    explicit DesktopAudio (const juce::File& folder)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "QO Studio";
        options.filenameSuffix = "settings";
        options.folderName = folder.getFullPathName();
        properties.setStorageParameters (options);
    }

    ~DesktopAudio() { manager.removeAudioCallback (engine.get()); }

    juce::ApplicationProperties properties;
    audio::PlatformAudioDeviceManager manager;
    audio::SafeAudioDeviceCoordinator coordinator{properties, manager};
    std::unique_ptr<audio::PadAuditionEngine> engine = std::make_unique<audio::PadAuditionEngine>();
};

/** What the server watch said when the device first told its callbacks it stopped (on the
    thread that told). */
struct StopWitness final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int outputCount, int frames,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < outputCount; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputs[channel], frames);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}

    void audioDeviceStopped() override
    {
        if (! stopped.exchange (true))
            serverListedAtTheStop.store (audio::JackServerWatch::instance().latest().serverRunning);
    }

    std::atomic<bool> stopped{false};
    std::atomic<bool> serverListedAtTheStop{false};
};

} // namespace

namespace qo::test::devicesound
{
/** A private JACK server (the test is skipped when none can start here) and pad A1's sample. */
class JackSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = server.start(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        // The coordinator's first device scan waits at most the watch's bound for the server's
        // answer; on a loaded machine libjack can take longer to answer, and the program then
        // starts without JACK until a later probe finds it. These tests are about sound through a
        // known server, so they start once the watch has seen it.
        ASSERT_TRUE (test::waitFor (
            [] { return audio::JackServerWatch::instance().probeAndWait (std::chrono::seconds (5)).serverRunning; },
            std::chrono::seconds (60)))
            << "the JACK server watch never saw the private server";

        sample = test::writeSineBurstWav ("a1-1khz.wav", burstFrames, rate);
    }

    test::ScratchFolder folder;
    test::PrivateJackServer server{folder.file};
    juce::File sample;
};
} // namespace qo::test::devicesound

using qo::test::devicesound::JackSound;

TEST_F (JackSound, APadAuditionedThroughJackIsRecordedAsTheEngineRendersIt)
{
    const auto reference = referenceBurst (sample);
    ASSERT_GT (reference.length(), 0);

    DesktopAudio audio (folder.file);
    ASSERT_EQ (test::initialiseOnJack (audio.coordinator, audio.manager), "");
    EXPECT_EQ (audio.coordinator.getStatus().state, "ACTIVE");
    EXPECT_EQ (audio.manager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (audio.manager.getCurrentAudioDevice()->getName(), "system");
    audio.manager.addAudioCallback (audio.engine.get());
    ASSERT_TRUE (test::waitFor ([&] { return callbackBlocks (*audio.engine) > 0; }));

    // jack_capture records our two outputs; frames reaching its file show it is connected.
    test::JackCapture capture (folder.file, {"QO Studio:out_1", "QO Studio:out_2"});
    ASSERT_TRUE (capture.waitUntilRecording()) << capture.logText();

    // Silence first, then the press, then enough device blocks for it to end and be followed by silence.
    const auto silentUntil = callbackBlocks (*audio.engine) + 40;
    ASSERT_TRUE (test::waitFor ([&] { return callbackBlocks (*audio.engine) >= silentUntil; }));
    const auto silentBefore = silentBlocks (*audio.engine);
    ASSERT_EQ (audio.engine->auditionPad (padA1 (sample)), audio::PadAuditionEngine::auditionPosted);
    const auto endedBy = callbackBlocks (*audio.engine) + 2 * rate / period;
    ASSERT_TRUE (test::waitFor ([&] { return callbackBlocks (*audio.engine) >= endedBy; }, 60s));
    const auto silentDuringTheBurst = static_cast<int> (silentBlocks (*audio.engine) - silentBefore);

    ASSERT_TRUE (capture.stop());
    double recordedRate = 0.0;
    const auto recorded = capture.read (recordedRate);
    EXPECT_DOUBLE_EQ (recordedRate, rate) << capture.logText();
    test::expectOneBurstLike (recorded, reference, burstFrames, period, rate);
    // The engine leaves no block of the burst silent.
    EXPECT_EQ (silentDuringTheBurst, 0);
}

TEST_F (JackSound, AServerEndedWhileAPadSoundsLeavesTheProgramWorking)
{
    // Outlives the manager, which may tell it of a stop as it goes.
    StopWitness witness;
    DesktopAudio audio (folder.file);
    ASSERT_EQ (test::initialiseOnJack (audio.coordinator, audio.manager), "");
    audio.manager.addAudioCallback (audio.engine.get());
    audio.manager.addAudioCallback (&witness);
    ASSERT_TRUE (test::waitFor ([&] { return callbackBlocks (*audio.engine) > 0; }));
    ASSERT_EQ (audio.engine->auditionPad (padA1 (sample)), audio::PadAuditionEngine::auditionPosted);
    const auto pad = padA1 (sample).padTrackId;
    ASSERT_TRUE (test::waitFor ([&] { return audio.engine->getPadPlaybackStatus (pad).active; }));

    server.kill();

    // JACK reports the stop on its own thread, and the watch's lost server is a change of the
    // device list, after which the manager deletes its device (on the message thread, which the
    // wait runs): the device is asked for anew at each look, never kept across the wait.
    ASSERT_TRUE (test::waitFor (
        [&]
        {
            auto* device = audio.manager.getCurrentAudioDevice();
            return device == nullptr || ! device->isOpen();
        }));
    EXPECT_FALSE (audio.coordinator.hasActiveOutput());
    EXPECT_FALSE (audio.coordinator.getStore().getDeviceSnapshot().audioDeviceOpen);

    // The stop reaches the engine on the message thread.
    EXPECT_TRUE (test::waitFor ([&] { return audio.engine->getPreparedChannels() == 0; }));

    // The stop is a change message of the manager, which starts the program's recovery: by
    // then the server must be known gone, or the recovery opens a client beside the dead one.
    ASSERT_TRUE (witness.stopped.load());
    EXPECT_FALSE (witness.serverListedAtTheStop.load());

    EXPECT_EQ (audio.coordinator.recover ("desktop-device-change", true), "DEFAULT AUDIO DEVICE UNAVAILABLE");
    EXPECT_EQ (audio.coordinator.getStatus().state, "ERROR");
    EXPECT_EQ (audio.engine->auditionPad (padA1 (sample)), audio::PadAuditionEngine::auditionPosted);
}

TEST (DeviceSound, WithNoServerAndNoCardStartUpReportsOneClearError)
{
    test::ScratchFolder folder;
    const test::NoAudioServerOrCard nothing (folder.file);

    DesktopAudio audio (folder.file);
    const auto result = audio.coordinator.initialise (0, 2, true);
    audio.manager.addAudioCallback (audio.engine.get());

    EXPECT_EQ (desktopAudioInitialiseLogLine (result, audio.coordinator.getStatus()),
               "QO Studio desktop audio: device initialise failed error=DEFAULT AUDIO DEVICE UNAVAILABLE");
    EXPECT_EQ (audio.coordinator.getStatus().state, "ERROR");
    EXPECT_FALSE (audio.coordinator.hasActiveOutput());

    const auto snapshot = audio.coordinator.getStore().getDeviceSnapshot();
    EXPECT_FALSE (snapshot.audioDeviceOpen);
    EXPECT_TRUE (snapshot.outputDeviceNames.isEmpty());
    EXPECT_NE (audio.coordinator.setOutputDevice ("system"), "");
    EXPECT_EQ (audio.coordinator.getStatus().state, "ERROR");
    EXPECT_EQ (audio.coordinator.getStatus().reason, "output-device-recovery");
}
