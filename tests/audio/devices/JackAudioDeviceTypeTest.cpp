#include "audio/devices/JackAudioDeviceType.h"
#include "audio/devices/JackServerWatch.h"
#include "tests/audio/support/JackClientsTestAccess.h"
#include "tests/audio/support/PrivateJackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The JACK device against a private JACK server, with libjack's deactivation replaced by one
// that waits as a server that stops answering does.

namespace
{
using qo::audio::JackClients;
using qo::audio::JackClientsTestAccess;

/**
    libjack's deactivate, held for the client it is first called with once the test asks
    (until the test lets it go, or a safety bound passes: a failed test must not hang), then
    passed on to libjack. libjack's close, counted for that held client.
*/
struct HeldDeactivate
{
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool holdNext = false;
    static inline bool letGo = false;
    static inline bool holding = false;
    static inline jack_client_t* held = nullptr;
    static inline int closesOfTheHeld = 0;

    static int deactivate (jack_client_t* client)
    {
        std::unique_lock lock (mutex);

        if (! holdNext)
        {
            lock.unlock();
            return jack_deactivate (client);
        }

        holdNext = false;
        held = client;
        holding = true;
        changed.notify_all();
        changed.wait_for (lock, std::chrono::seconds (30), [] { return letGo; });
        lock.unlock();
        const auto result = jack_deactivate (client);
        lock.lock();
        holding = false;
        changed.notify_all();
        return result;
    }

    static int close (jack_client_t* client)
    {
        {
            const std::scoped_lock lock (mutex);

            if (client == held)
                ++closesOfTheHeld;
        }

        return jack_client_close (client);
    }

    static bool waitUntilHolding()
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (20), [] { return holding; });
    }

    static bool release()
    {
        std::unique_lock lock (mutex);
        letGo = true;
        changed.notify_all();
        return changed.wait_for (lock, std::chrono::seconds (20), [] { return ! holding; });
    }
};

/** libjack's jack_on_info_shutdown, noting what it was given. */
struct ShutdownRegistrations
{
    static inline std::mutex mutex;
    static inline std::vector<std::pair<JackInfoShutdownCallback, void*>> given;

    static void onInfoShutdown (jack_client_t* client, JackInfoShutdownCallback callback, void* argument)
    {
        {
            const std::scoped_lock lock (mutex);
            given.emplace_back (callback, argument);
        }

        jack_on_info_shutdown (client, callback, argument);
    }
};

/** Counts the device's blocks; the device's stop is noted. */
struct CountingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int outputCount, int frames,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < outputCount; ++channel)
            juce::FloatVectorOperations::clear (outputs[channel], frames);

        blocks.fetch_add (1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override { stopped.store (true); }

    std::atomic<int> blocks{0};
    std::atomic<bool> stopped{false};
};
} // namespace

namespace qo::test::jackaudiodevicetype
{
class JackAudioDeviceTypeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = server.start(); reason.isNotEmpty())
            GTEST_SKIP() << reason;

        ASSERT_TRUE (test::waitFor (
            [] { return audio::JackServerWatch::instance().probeAndWait (std::chrono::seconds (5)).serverRunning; },
            std::chrono::seconds (60)))
            << "the JACK server watch never saw the private server";

        {
            const std::scoped_lock lock (HeldDeactivate::mutex);
            HeldDeactivate::holdNext = false;
            HeldDeactivate::letGo = false;
            HeldDeactivate::held = nullptr;
            HeldDeactivate::closesOfTheHeld = 0;
        }

        {
            const std::scoped_lock lock (ShutdownRegistrations::mutex);
            ShutdownRegistrations::given.clear();
        }

        JackClientsTestAccess::library().onInfoShutdown = ShutdownRegistrations::onInfoShutdown;
        JackClientsTestAccess::library().deactivate = HeldDeactivate::deactivate;
        JackClientsTestAccess::library().close = HeldDeactivate::close;
        type = audio::makeJackAudioDeviceType();
        type->scanForDevices();
    }

    void TearDown() override
    {
        HeldDeactivate::release();
        type.reset();
        JackClients::waitForDeadClientCloses (std::chrono::seconds (20));
        JackClientsTestAccess::restoreReleaseBound();
        JackClientsTestAccess::library() = real;
    }

    /** A device of the server's playback ports, open on its two first channels, once it can be. */
    std::unique_ptr<juce::AudioIODevice> openPlayback()
    {
        std::unique_ptr<juce::AudioIODevice> device;
        juce::BigInteger outputs;
        outputs.setRange (0, 2, true);
        const auto opened = test::waitFor (
            [&]
            {
                if (device == nullptr && type->getDeviceNames (false).contains ("system"))
                    device.reset (type->createDevice ("system", {}));

                return device != nullptr &&
                       device->open ({}, outputs, PrivateJackServer::sampleRate, PrivateJackServer::period).isEmpty();
            },
            std::chrono::seconds (60));
        return opened ? std::move (device) : nullptr;
    }

    const std::decay_t<decltype (JackClientsTestAccess::library())> real = JackClientsTestAccess::library();
    ScratchFolder folder;
    PrivateJackServer server{folder.file};
    std::unique_ptr<juce::AudioIODeviceType> type;
};
} // namespace qo::test::jackaudiodevicetype

using qo::test::jackaudiodevicetype::JackAudioDeviceTypeTest;

TEST_F (JackAudioDeviceTypeTest, AClosingDeviceWaitsForNoServerAndTheNextDeviceOpensPastAStuckClose)
{
    CountingCallback playing;
    CountingCallback playingNext;
    auto first = openPlayback();
    ASSERT_NE (first, nullptr);
    first->start (&playing);
    ASSERT_TRUE (test::waitFor ([&] { return playing.blocks.load() > 0; }));

    // The server stops answering the deactivation: the close returns at once, silent. No bound
    // passes before the stuck call is reached, however slow the machine.
    JackClientsTestAccess::setReleaseBound (std::chrono::minutes (10));
    {
        const std::scoped_lock lock (HeldDeactivate::mutex);
        HeldDeactivate::holdNext = true;
    }
    first->close();
    EXPECT_TRUE (playing.stopped.load());
    EXPECT_FALSE (first->isOpen());
    const auto blocksAtTheClose = playing.blocks.load();
    ASSERT_TRUE (HeldDeactivate::waitUntilHolding()) << "the deactivation ran on the closing thread";
    EXPECT_EQ (playing.blocks.load(), blocksAtTheClose);
    first.reset();

    // The stuck client is abandoned past the bound; the next device gets a client of its own.
    const auto abandonedBefore = JackClients::releasesAbandoned();
    JackClientsTestAccess::setReleaseBound (std::chrono::milliseconds (0));
    auto next = openPlayback();
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (JackClients::releasesAbandoned(), abandonedBefore + 1);
    JackClientsTestAccess::restoreReleaseBound();
    next->start (&playingNext);
    EXPECT_TRUE (test::waitFor ([&] { return playingNext.blocks.load() > 0; })) << "the next device plays";

    // The server answers the stuck call at last: the client it was for is never closed by us.
    ASSERT_TRUE (HeldDeactivate::release());
    EXPECT_TRUE (JackClients::waitForDeadClientCloses (std::chrono::seconds (20)));
    {
        const std::scoped_lock lock (HeldDeactivate::mutex);
        EXPECT_EQ (HeldDeactivate::closesOfTheHeld, 0) << "an abandoned client was freed";
    }

    // The test closes it (while the next device keeps the server's cycles going), so that no
    // client is left to libjack when this server goes.
    jack_client_close (HeldDeactivate::held);
    next.reset();
}

TEST_F (JackAudioDeviceTypeTest, ADeviceClosedAndOpenedAgainPlaysThroughTheClientItGaveBack)
{
    CountingCallback playing;
    auto device = openPlayback();
    ASSERT_NE (device, nullptr);
    const auto abandonedBefore = JackClients::releasesAbandoned();

    // As the device manager does when only the channels change: close, then open the same device.
    juce::BigInteger one;
    one.setBit (0);
    device->close();
    EXPECT_EQ (device->open ({}, one, qo::test::PrivateJackServer::sampleRate, qo::test::PrivateJackServer::period),
               "");
    device->start (&playing);
    EXPECT_TRUE (test::waitFor ([&] { return playing.blocks.load() > 0; }));
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 1);
    EXPECT_EQ (JackClients::releasesAbandoned(), abandonedBefore);
}

TEST_F (JackAudioDeviceTypeTest, AServerLossToldWithTheGateGivenBeforeAHandOverReachesTheDeviceThatTookTheClient)
{
    CountingCallback firstPlaying;
    CountingCallback nextPlaying;
    auto first = openPlayback();
    ASSERT_NE (first, nullptr);
    first->start (&firstPlaying);
    first.reset();

    // The next device takes the client the first one gave back.
    auto next = openPlayback();
    ASSERT_NE (next, nullptr);
    next->start (&nextPlaying);
    ASSERT_TRUE (test::waitFor ([&] { return nextPlaying.blocks.load() > 0; }));
    std::pair<JackInfoShutdownCallback, void*> givenFirst{};
    {
        const std::scoped_lock lock (ShutdownRegistrations::mutex);
        ASSERT_GE (ShutdownRegistrations::given.size(), 2u);
        givenFirst = ShutdownRegistrations::given.front();
    }

    // Until the next device's registration has reached the server, libjack tells a loss with what
    // the first device gave it: the device that has the client now must hear it.
    givenFirst.first (JackFailure, "the test's server loss", givenFirst.second);
    EXPECT_TRUE (nextPlaying.stopped.load());
    EXPECT_FALSE (next->isOpen());
}
