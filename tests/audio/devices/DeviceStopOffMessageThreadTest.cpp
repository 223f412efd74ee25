#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/devices/DeviceTestFixture.h"
#include "tests/audio/support/PrivateJackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

/*
    A device may report its stop on a thread of its own (JACK does when its
    server dies). The engine must take that safely while the message thread
    goes on using it: the release happens on the message thread, and not at
    all when a device started again before it got there. Run under
    ThreadSanitizer, these tests also prove the stop races nothing.
*/
namespace
{
using namespace qo;

struct EngineOnFakeDevices
{
    EngineOnFakeDevices()
    {
        coordinator.initialise (0, 2, true);
        fixture.manager->addAudioCallback (engine.get());
    }

    ~EngineOnFakeDevices() { fixture.manager->removeAudioCallback (engine.get()); }

    test::FakeTypedAudioDevice& liveDevice (const juce::String& name) { return *fixture.type (0).liveDevice (name); }

    /** Makes the device vanish on another thread while the message thread keeps using the engine. */
    void vanishWhileTheMessageThreadWorks (test::FakeTypedAudioDevice& device)
    {
        std::atomic<bool> started{false}, done{false};
        std::thread jackThread (
            [&]
            {
                started = true;
                device.vanish();
                done = true;
            });

        const auto pad = domain::PadTrackId::fromGroupAndPad (1, 1);

        while (! started)
            std::this_thread::yield();

        for (int round = 0; ! done || round < 100; ++round)
        {
            engine->setPadPreviewLevel (pad, 0.5f);
            engine->stopPadPlayback (pad);
            engine->getPerformanceStats();
            engine->getPadPlaybackStatus (pad);
        }

        jackThread.join();
    }

    test::DeviceTestFixture fixture{{{test::outputDevice ("Interface"), test::outputDevice ("Speakers")}}};
    audio::SafeAudioDeviceCoordinator coordinator{fixture.properties, *fixture.manager, fixture.storeOptions()};
    std::unique_ptr<audio::PadAuditionEngine> engine = std::make_unique<audio::PadAuditionEngine>();
};
} // namespace

TEST (DeviceStopOffMessageThread, TheEngineIsReleasedOnTheMessageThread)
{
    EngineOnFakeDevices audio;
    auto& device = audio.liveDevice ("Interface");
    ASSERT_TRUE (device.renderBlocks (4));
    ASSERT_GT (audio.engine->getPreparedChannels(), 0);

    audio.vanishWhileTheMessageThreadWorks (device);

    EXPECT_TRUE (test::waitFor ([&] { return audio.engine->getPreparedChannels() == 0; }));
    EXPECT_EQ (audio.engine->getDeviceBlockSize(), 0);
}

TEST (DeviceStopOffMessageThread, AStopOvertakenByARecoveryIsDropped)
{
    EngineOnFakeDevices audio;
    auto& device = audio.liveDevice ("Interface");
    ASSERT_TRUE (device.renderBlocks (4));

    audio.vanishWhileTheMessageThreadWorks (device);
    audio.fixture.type (0).unplug ("Interface");

    // The controller's recovery runs before the handed-over stop reaches the message thread.
    ASSERT_EQ (audio.coordinator.recover ("desktop-device-change", true), "");
    ASSERT_EQ (audio.fixture.manager->getCurrentAudioDevice()->getName(), "Speakers");

    // Let every pending message run: the engine stays prepared for the new device and plays.
    auto dispatched = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([dispatched] { *dispatched = true; });
    ASSERT_TRUE (test::waitFor ([&] { return dispatched->load(); }));

    EXPECT_GT (audio.engine->getPreparedChannels(), 0);
    const auto before = audio.engine->getPerformanceStats().callbackBlocks;
    EXPECT_TRUE (audio.liveDevice ("Speakers").renderBlocks (3));
    EXPECT_EQ (audio.engine->getPerformanceStats().callbackBlocks, before + 3);
}
