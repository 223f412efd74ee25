#include "audio/devices/JackAudioDeviceType.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/devices/PrivateJackServer.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/PadSampleTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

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
constexpr int burstFrames = rate / 2;
const float burstAmplitude = std::pow (10.0f, -12.0f / 20.0f);
constexpr float silenceLevel = 1.0e-4f; // -80 dBFS

juce::File writeBurstSample (const juce::File& folder)
{
    const auto file = folder.getChildFile ("a1-1khz.wav");
    juce::AudioBuffer<float> buffer (1, burstFrames);

    for (int frame = 0; frame < burstFrames; ++frame)
        buffer.setSample (0, frame,
                          burstAmplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi *
                                                                         1000.0 * frame / rate)));

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, burstFrames);
    return file;
}

audio::PadPlaybackSource padA1 (const juce::File& sample)
{
    audio::PadPlaybackSource source;
    source.padTrackId = domain::PadTrackId::fromGroupAndPad (1, 1);
    source.sampleFile = sample;
    source.metadata.lengthInSamples = burstFrames;
    return source;
}

/** Where a channel sounds above -80 dBFS, and how loud. */
struct Burst
{
    int first = -1;
    int last = -1;
    float peak = 0.0f;
    double rms = 0.0;
    int zeroCrossings = 0;
    /** 1 ms windows between the edges that hold less than half the peak: gaps in the burst. */
    int quietWindows = 0;

    int length() const { return first < 0 ? 0 : last - first + 1; }
};

Burst findBurst (const float* samples, int count)
{
    Burst burst;

    for (int i = 0; i < count; ++i)
    {
        if (std::abs (samples[i]) > silenceLevel)
        {
            if (burst.first < 0)
                burst.first = i;

            burst.last = i;
        }
    }

    if (burst.first < 0)
        return burst;

    double sum = 0.0;

    for (int i = burst.first; i <= burst.last; ++i)
    {
        burst.peak = std::max (burst.peak, std::abs (samples[i]));
        sum += static_cast<double> (samples[i]) * samples[i];

        if (i > burst.first && (samples[i - 1] < 0.0f) != (samples[i] < 0.0f))
            ++burst.zeroCrossings;
    }

    burst.rms = std::sqrt (sum / burst.length());

    constexpr int window = rate / 1000;

    for (int start = burst.first + window; start + 2 * window <= burst.last; start += window)
    {
        float windowPeak = 0.0f;

        for (int i = start; i < start + window; ++i)
            windowPeak = std::max (windowPeak, std::abs (samples[i]));

        if (windowPeak < 0.5f * burst.peak)
            ++burst.quietWindows;
    }

    return burst;
}

/** The press rendered by a fresh engine on a fake device of the server's rate and period. */
Burst referenceBurst (const juce::File& sample)
{
    test::FakeAudioDevice device (rate, test::PrivateJackServer::period, 2);
    auto engine = std::make_unique<audio::PadAuditionEngine>();
    engine->audioDeviceAboutToStart (&device);
    EXPECT_EQ (engine->auditionPad (padA1 (sample)), audio::PadAuditionEngine::auditionPosted);

    const int blocks = 2 * rate / test::PrivateJackServer::period;
    juce::AudioBuffer<float> rendered (2, blocks * test::PrivateJackServer::period);
    test::CallbackBuffers outputs (2, test::PrivateJackServer::period);

    for (int block = 0; block < blocks; ++block)
    {
        test::runDeviceCallback (*engine, nullptr, outputs, test::PrivateJackServer::period);

        for (int channel = 0; channel < 2; ++channel)
            rendered.copyFrom (channel, block * test::PrivateJackServer::period, outputs.readPointers()[channel],
                               test::PrivateJackServer::period);
    }

    engine->audioDeviceStopped();
    return findBurst (rendered.getReadPointer (0), rendered.getNumSamples());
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

/** A private JACK server (the test is skipped when none can start here) and pad A1's sample. */
class JackSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "JUCE's JACK device shares its channel masks and open flag with JACK's threads without "
                        "synchronisation, and ThreadSanitizer slows the process callback past JACK's deadlines; "
                        "DeviceStopOffMessageThread covers the engine's side";
#endif

        if (const auto reason = server.start(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        sample = writeBurstSample (folder.file);
    }

    test::ScratchFolder folder;
    test::PrivateJackServer server{folder.file};
    juce::File sample;
};
} // namespace

TEST_F (JackSound, APadAuditionedThroughJackIsRecordedAsTheEngineRendersIt)
{
    const auto reference = referenceBurst (sample);
    ASSERT_GT (reference.length(), 0);

    DesktopAudio audio (folder.file);
    ASSERT_EQ (audio.coordinator.initialise (0, 2, true), "");
    EXPECT_EQ (audio.coordinator.getStatus().state, "ACTIVE");
    EXPECT_EQ (audio.manager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (audio.manager.getCurrentAudioDevice()->getName(), "system");
    audio.manager.addAudioCallback (audio.engine.get());
    ASSERT_TRUE (test::waitFor ([&] { return callbackBlocks (*audio.engine) > 0; }));

    // jack_capture records our two outputs; frames reaching its file show it is connected.
    const auto capture = folder.file.getChildFile ("capture.wav");
    test::ChildProgram recorder ({"jack_capture", "--no-stdin", "--disable-console", "--port", "QO Studio:out_1",
                                  "--port", "QO Studio:out_2", capture.getFullPathName().toStdString()},
                                 folder.file.getChildFile ("jack_capture.log"));
    ASSERT_TRUE (recorder.started());
    ASSERT_TRUE (test::waitFor ([&] { return capture.getSize() > 64 * 1024; }))
        << folder.file.getChildFile ("jack_capture.log").loadFileAsString();

    // Silence first, then the press, then enough device blocks for it to end and be followed by silence.
    const auto silentUntil = callbackBlocks (*audio.engine) + 40;
    ASSERT_TRUE (test::waitFor ([&] { return callbackBlocks (*audio.engine) >= silentUntil; }));
    const auto silentBefore = silentBlocks (*audio.engine);
    ASSERT_EQ (audio.engine->auditionPad (padA1 (sample)), audio::PadAuditionEngine::auditionPosted);
    const auto endedBy = callbackBlocks (*audio.engine) + 2 * rate / test::PrivateJackServer::period;
    ASSERT_TRUE (test::waitFor ([&] { return callbackBlocks (*audio.engine) >= endedBy; }, 60s));
    const auto silentDuringTheBurst = static_cast<int> (silentBlocks (*audio.engine) - silentBefore);

    recorder.signal (SIGINT);
    ASSERT_TRUE (recorder.waitForExit (20s));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (capture), true));
    ASSERT_NE (reader, nullptr) << folder.file.getChildFile ("jack_capture.log").loadFileAsString();
    EXPECT_DOUBLE_EQ (reader->sampleRate, rate);
    juce::AudioBuffer<float> recorded (2, static_cast<int> (reader->lengthInSamples));
    reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true);

    const auto burst = findBurst (recorded.getReadPointer (0), recorded.getNumSamples());
    ASSERT_GT (burst.length(), 0) << "nothing was heard";
    EXPECT_GT (burst.first, 0) << "the capture must begin in silence";
    EXPECT_LT (burst.last, recorded.getNumSamples() - 1) << "the capture must end in silence";
    // One burst without gaps. The server waits for its clients every period (synchronous
    // mode), so a machine loaded by other work delays periods but loses none; and the engine
    // leaves no block of the burst silent.
    EXPECT_EQ (silentDuringTheBurst, 0);
    EXPECT_EQ (reference.quietWindows, 0);
    EXPECT_EQ (burst.quietWindows, 0);
    EXPECT_NEAR (burst.length(), reference.length(), 2 * test::PrivateJackServer::period);
    EXPECT_NEAR (burst.length(), burstFrames, 2 * test::PrivateJackServer::period);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (burst.peak / reference.peak), 0.0f, 1.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (burst.rms / reference.rms), 0.0, 1.0);
    // 1 kHz: two zero crossings a millisecond.
    EXPECT_NEAR (burst.zeroCrossings, reference.zeroCrossings, 4);

    const auto right = findBurst (recorded.getReadPointer (1), recorded.getNumSamples());
    EXPECT_NEAR (right.first, burst.first, 1);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (right.peak / burst.peak), 0.0f, 0.1f);
}

TEST_F (JackSound, AServerEndedWhileAPadSoundsLeavesTheProgramWorking)
{
    DesktopAudio audio (folder.file);
    ASSERT_EQ (audio.coordinator.initialise (0, 2, true), "");
    audio.manager.addAudioCallback (audio.engine.get());
    ASSERT_TRUE (test::waitFor ([&] { return callbackBlocks (*audio.engine) > 0; }));
    ASSERT_EQ (audio.engine->auditionPad (padA1 (sample)), audio::PadAuditionEngine::auditionPosted);
    const auto pad = padA1 (sample).padTrackId;
    ASSERT_TRUE (test::waitFor ([&] { return audio.engine->getPadPlaybackStatus (pad).active; }));

    server.kill();

    // JACK reports the stop on its own thread; the device stays as a closed object.
    auto* device = audio.manager.getCurrentAudioDevice();
    ASSERT_TRUE (test::waitFor ([&] { return device == nullptr || ! device->isOpen(); }));
    EXPECT_FALSE (audio.coordinator.hasActiveOutput());
    EXPECT_FALSE (audio.coordinator.getStore().getDeviceSnapshot().audioDeviceOpen);

    // The stop reaches the engine on the message thread.
    EXPECT_TRUE (test::waitFor ([&] { return audio.engine->getPreparedChannels() == 0; }));

    EXPECT_EQ (audio.coordinator.recover ("desktop-device-change", true), "DEFAULT AUDIO DEVICE UNAVAILABLE");
    EXPECT_EQ (audio.coordinator.getStatus().state, "ERROR");
    EXPECT_EQ (audio.engine->auditionPad (padA1 (sample)), audio::PadAuditionEngine::auditionPosted);
}

TEST (DeviceSound, WithNoServerAndNoCardStartUpReportsOneClearError)
{
    test::ScratchFolder folder;
    const auto emptyConfiguration = folder.file.getChildFile ("empty-alsa.conf");
    emptyConfiguration.create();
    const test::ScopedEnvironmentVariable alsa ("ALSA_CONFIG_PATH", emptyConfiguration.getFullPathName());
    const test::ScopedEnvironmentVariable jack ("JACK_DEFAULT_SERVER", "qo-test-absent-" + juce::Uuid().toString());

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
