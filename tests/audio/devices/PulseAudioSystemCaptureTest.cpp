/*
 * Runs the capture against a private PulseAudio server and checks the status it reports at each
 * stage, plus the level and pitch of the audio it queues. The fixture starts a server for each of
 * its tests, which then pause, kill or play into it; the last test has no server and points
 * PULSE_SERVER at a path in an empty scratch folder. Audio is pulled out by polling and judged by
 * RMS level and zero crossings, so no sample-exact match is needed. Waits on a changing state poll
 * against a deadline, so a capture that never gets there fails the test rather than looping
 * forever.
 */
#include "audio/devices/PulseAudioSystemCapture.h"
#include "tests/audio/support/PrivatePulseServer.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// The system audio capture against a PulseAudio server of the test's own: what pacat plays into
// the server's null sink is what the capture queues; a server that goes, does not answer or does
// not exist ends in a clear status within a bound, and none is ever started by the capture.

using namespace qo::test;
using qo::audio::LoopbackCaptureStatus;
using qo::audio::PulseAudioSystemCapture;

namespace pulse_audio_system_capture_test
{
constexpr int pulseAudioSystemCaptureRate = PrivatePulseServer::sampleRate;

/** Drains the capture as the recorder's timer does until `frames` are collected (or the bound
    passes); the frames in order. */
juce::AudioBuffer<float> collect (PulseAudioSystemCapture& capture, int frames)
{
    juce::AudioBuffer<float> collected (2, frames);
    // Polling every 33 ms brings about 1,584 frames at 48 kHz, so 8,192 leaves room for several
    // late wake-ups.
    juce::AudioBuffer<float> block (2, 8192);
    auto filled = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (filled < frames && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (33));
        const auto read = capture.readSamples (block);
        // The last block may hold more than is still wanted: with 1,000 frames missing and 1,584
        // read, 1,000 are kept and the other 584 are lost. Two calls in a row therefore need not
        // return adjoining audio.
        const auto taken = std::min (read, frames - filled);

        for (int c = 0; c < 2; ++c)
            collected.copyFrom (c, filled, block, c, 0, taken);

        filled += taken;
    }

    // Shrinks to what arrived, keeping the content. After a timeout the buffer is shorter than
    // asked, so callers must check its length.
    collected.setSize (2, filled, true);
    return collected;
}

/** The frequency of a sine from its rising zero crossings (interpolated). */
double sineFrequency (const float* samples, int count)
{
    // Negative means no crossing yet; a real position is never below zero.
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < count; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // Linear interpolation between the two samples: -0.25 at index 9 and 0.75 at index 10
            // give 9 + 0.25 = 9.25. The divisor cannot be zero, as the first sample is below zero
            // and the second is not.
            const auto at = (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);

            if (first < 0.0)
                first = at;

            last = at;
            ++crossings;
        }
    }

    // N crossings span N - 1 periods: 11 crossings over 480 samples at 48 kHz give 10 * 48000 /
    // 480 = 1000 Hz. Fewer than two crossings give no period, hence 0.
    return crossings > 1 ? (crossings - 1) * pulseAudioSystemCaptureRate / (last - first) : 0.0;
}

// Polls `condition` on the calling thread until it is true or `bound` has passed. The condition is
// tested before the clock, so it runs at least once and gets a last try after the final sleep.
template <typename Condition> bool holdsWithin (std::chrono::milliseconds bound, Condition&& condition)
{
    const auto end = std::chrono::steady_clock::now() + bound;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}

struct PulseAudioSystemCaptureTest : ::testing::Test
{
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests can rely on a
        // started server.
        if (const auto why = server.start(); why.isNotEmpty())
            GTEST_SKIP() << why;
    }

    // Must stay declared before `server`, which is built from its path and is destroyed first.
    ScratchFolder folder;
    PrivatePulseServer server{folder.file};
};
} // namespace pulse_audio_system_capture_test

using namespace pulse_audio_system_capture_test;

TEST_F (PulseAudioSystemCaptureTest, RecordsWhatTheComputerPlaysAtTheAskedRate)
{
    PacatPlayer player (folder.file, 1000.0, -12.0, 20.0);
    LogCapture log ("QO Studio system audio capture:");
    PulseAudioSystemCapture capture;
    EXPECT_EQ (capture.getStatus().state, "IDLE");
    EXPECT_TRUE (capture.getStatus().supported);

    // A server that does not answer for a moment keeps the start waiting in "STARTING".
    server.pause (true);
    bool started = false;
    // start() blocks while the server is paused, so it runs on a helper thread and leaves this one
    // free to watch the status. `started` is read only after the join.
    std::thread starting ([&] { started = capture.start (48000.0); });
    const auto sawStarting =
        holdsWithin (std::chrono::seconds (5), [&] { return capture.getStatus().state == "STARTING"; });
    // Copied before the server resumes, since the state may move on right after. The assertions
    // wait until after the join: returning early with a joinable thread would terminate the
    // program.
    const auto whileStarting = capture.getStatus();
    server.pause (false);
    starting.join();

    ASSERT_TRUE (sawStarting);
    EXPECT_EQ (whileStarting.detail, "Starting system audio capture.");
    EXPECT_EQ (whileStarting.sampleRate, 48000.0);
    EXPECT_EQ (whileStarting.channelCount, 2);
    ASSERT_TRUE (started) << capture.getStatus().detail << "\n" << server.logText();

    const auto active = capture.getStatus();
    EXPECT_EQ (active.state, "ACTIVE");
    EXPECT_TRUE (active.running);
    EXPECT_TRUE (active.available);
    EXPECT_EQ (active.detail, "System audio capture active.");
    EXPECT_EQ (active.sampleRate, 48000.0);
    EXPECT_EQ (active.channelCount, 2);
    EXPECT_EQ (log.lines(), juce::StringArray ("QO Studio system audio capture: active sampleRate=48000.0 channels=2"));

    ASSERT_TRUE (player.isPlaying()) << player.logText();
    collect (capture, pulseAudioSystemCaptureRate / 4); // the stream's first moments
    const auto heard = collect (capture, 2 * pulseAudioSystemCaptureRate);
    ASSERT_EQ (heard.getNumSamples(), 2 * pulseAudioSystemCaptureRate);

    for (int c = 0; c < 2; ++c)
    {
        const auto rms = heard.getRMSLevel (c, 0, heard.getNumSamples());
        // A sine's RMS lies 3 dB below its peak, so a tone peaking at -12 dB reads about -15 dB.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rms), -15.0f, 1.0f) << "channel " << c;
        EXPECT_NEAR (sineFrequency (heard.getReadPointer (c), heard.getNumSamples()), 1000.0, 2.0) << "channel " << c;
    }

    EXPECT_EQ (capture.getStatus().droppedSamples, 0);

    capture.stop();
    EXPECT_EQ (capture.getStatus().state, "IDLE");
    EXPECT_FALSE (capture.getStatus().running);
    EXPECT_EQ (capture.getStatus().queuedSamples, 0) << "stopping discards what waited";
    capture.stop();
    EXPECT_EQ (capture.getStatus().state, "IDLE") << "a second stop does nothing";
}

TEST_F (PulseAudioSystemCaptureTest, AServerThatGoesEndsTheCaptureWithAnError)
{
    PulseAudioSystemCapture capture;
    ASSERT_TRUE (capture.start (48000.0)) << capture.getStatus().detail;

    // The bound only keeps a broken capture from holding the test: the wait ends once it shows.
    ASSERT_TRUE (server.kill());
    // The loss reaches the status some time after the kill, so both fields are polled together
    // from one snapshot.
    const auto ended = holdsWithin (std::chrono::seconds (10),
                                    [&]
                                    {
                                        const auto status = capture.getStatus();
                                        return status.state == "ERROR" && ! status.running;
                                    });
    const auto status = capture.getStatus();
    EXPECT_TRUE (ended) << "still " << status.state << " after the server went";
    EXPECT_TRUE (status.detail.startsWith ("System audio capture stopped: ")) << status.detail;
    EXPECT_FALSE (status.available);

    capture.stop();
    EXPECT_EQ (capture.getStatus().state, "IDLE");
    EXPECT_EQ (capture.getStatus().detail, status.detail) << "the reason stays readable";
}

TEST_F (PulseAudioSystemCaptureTest, AServerThatDoesNotAnswerTimesOutAndStopsWithinItsBound)
{
    PulseAudioSystemCapture::Options options;
    options.startTimeoutMs = 300;
    options.stopTimeoutMs = 300;
    PulseAudioSystemCapture capture (options);

    server.pause (true);
    EXPECT_FALSE (capture.start (44100.0));
    const auto status = capture.getStatus();
    EXPECT_EQ (status.state, "ERROR");
    EXPECT_EQ (status.detail, "Timed out while starting system audio capture.");
    // A timed-out start keeps the format that was asked for, unlike a refused connection, which
    // reports zeros.
    EXPECT_EQ (status.sampleRate, 44100.0);
    EXPECT_EQ (status.channelCount, 2);
    EXPECT_FALSE (status.running);

    // The stop cannot be held by the server that does not answer.
    const auto stopping = std::chrono::steady_clock::now();
    capture.stop();
    EXPECT_LT (std::chrono::steady_clock::now() - stopping, std::chrono::seconds (5));
    server.pause (false);
}

TEST (PulseAudioSystemCapture, NoServerFailsAtOnceAndStartsNone)
{
    if (const auto why = whyPulseAudioCannotBeTested(); why.isNotEmpty())
        GTEST_SKIP() << why;

    ScratchFolder folder;
    // Nothing listens at this path, so the connection is refused whatever server the machine
    // itself runs.
    ScopedEnvironmentVariable missing ("PULSE_SERVER",
                                       "unix:" + folder.file.getChildFile ("missing").getFullPathName());
    const auto before = processesNamedFromThisTest ("pulseaudio");
    PulseAudioSystemCapture::Options options;
    // Deliberately long: failing within half of it, 30 s, shows that the start did not simply run
    // into its timeout.
    options.startTimeoutMs = 60000;
    PulseAudioSystemCapture capture (options);

    // At once: not after the start's bound, however busy the machine.
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE (capture.start (48000.0));
    EXPECT_LT (std::chrono::steady_clock::now() - began, std::chrono::milliseconds (options.startTimeoutMs / 2));

    const auto status = capture.getStatus();
    // A failed connection leaves the state at IDLE, not ERROR; only `detail` and `available` tell
    // of it.
    EXPECT_EQ (status.state, "IDLE");
    EXPECT_FALSE (status.available);
    EXPECT_FALSE (status.running);
    EXPECT_TRUE (status.detail.startsWith ("Could not connect to the sound server: ")) << status.detail;
    EXPECT_EQ (status.sampleRate, 0.0);
    EXPECT_EQ (status.channelCount, 0);
    EXPECT_EQ (processesNamedFromThisTest ("pulseaudio"), before) << "no server was started";
}
