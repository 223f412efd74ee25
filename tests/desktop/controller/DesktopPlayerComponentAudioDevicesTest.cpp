/*
 * Drives the controller's handling of audio device changes and stalled callbacks with fake devices
 * and a clock moved by hand. A test opens the controller, unplugs an output or moves the clock,
 * then sends the device manager's change message or calls the timer callback itself. Results are
 * read from the captured log, the count of publications to the engine and the coordinator's
 * status, whose generation rises by one with a recovery. The log capture is made after open(), so
 * lines written at start-up stay out of the counts.
 */
#include "tests/desktop/controller/ControllerTestFixture.h"

using qo::desktop::test::ControllerFixture;
using qo::test::LogCapture;
using qo::test::outputDevice;

using ControllerAudioDevices = ControllerFixture;

namespace
{
// Gives an empty string both when there is no current device and when the device is there but not
// open, so comparing with a name also proves that the device is open.
juce::String currentDeviceName (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() ? device->getName() : juce::String();
}
} // namespace

TEST_F (ControllerAudioDevices, OnlyTheControllersDeviceManagerReachesTheDeviceChangeHandling)
{
    open();
    qo::test::LogCapture log;
    juce::ChangeBroadcaster other;

    // The controller gets a change message from a broadcaster it does not know; it has to tell
    // senders apart by pointer, and the silent log shows that it did.
    controller().changeListenerCallback (&other);
    EXPECT_TRUE (log.lines().isEmpty());

    const auto before = publications();
    // The synchronous form calls the listeners before it returns, so the log and the count can be
    // checked without running the message loop.
    deviceManager->sendSynchronousChangeMessage();

    EXPECT_EQ (log.lines().joinIntoString ("\n"), "QO Studio desktop audio: active reason=device-change name=Speakers "
                                                  "sampleRate=48000 blockSize=512 inputs=0 outputs=2 "
                                                  "availableSampleRates=[48000] availableBufferSizes=[256,512]");
    EXPECT_EQ (publications(), before + 1) << "a device that still runs resyncs the engine at once";
}

TEST_F (ControllerAudioDevices, AnOutputThatGoesIsRecoveredOnAnotherDeviceAndTheEngineFollows)
{
    open ({outputDevice ("Speakers"), outputDevice ("Interface")});
    ASSERT_EQ (currentDeviceName (*deviceManager), "Speakers");
    qo::test::LogCapture log;
    const auto before = publications();

    // Unplugging changes just the fake device type; the change message on the next line is what
    // makes the controller look. With "Speakers" gone, "Interface" is the one output left to
    // recover on.
    deviceManager->type (0).unplug ("Speakers");
    deviceManager->sendSynchronousChangeMessage();

    EXPECT_EQ (currentDeviceName (*deviceManager), "Interface");
    EXPECT_EQ (controller().getDeviceCoordinator().getStatus().state, "ACTIVE");
    EXPECT_EQ (log.countStartingWith ("QO Studio desktop audio: active reason=device-change-recovered name=Interface "),
               1)
        << log.lines().joinIntoString ("\n");
    EXPECT_GT (publications(), before) << "the recovered device gets the project at once";
}

TEST_F (ControllerAudioDevices, ARecoveryThatHoldsTheMessageThreadIsLoggedWithItsParts)
{
    auto interface = outputDevice ("Interface");
    // Opening the other output takes 300 ms of the controller's clock, 200 ms the bound.
    interface.whileOpening = [this] { now += 300.0; };
    open ({outputDevice ("Speakers"), interface});
    qo::test::LogCapture log;

    deviceManager->type (0).unplug ("Speakers");
    // The clock stands still except for the 300 ms added while "Interface" opens, so the measured
    // change is over the 200 ms bound and its longest part is the recovery.
    deviceManager->sendSynchronousChangeMessage();

    ASSERT_EQ (currentDeviceName (*deviceManager), "Interface");
    const auto lines = log.lines().joinIntoString ("\n");
    EXPECT_EQ (log.countStartingWith ("QO Studio desktop audio: slow device change "), 1) << lines;
    EXPECT_TRUE (lines.contains (" ms, most in recovery (")) << lines;

    // A change that takes no time is not logged.
    deviceManager->sendSynchronousChangeMessage();
    EXPECT_EQ (log.countStartingWith ("QO Studio desktop audio: slow device change"), 1)
        << log.lines().joinIntoString ("\n");
}

TEST_F (ControllerAudioDevices, AFailedRecoveryIsOneLogLineWithTheCoordinatorsState)
{
    open ({outputDevice ("Speakers")});
    qo::test::LogCapture log;

    deviceManager->type (0).unplug ("Speakers");
    deviceManager->sendSynchronousChangeMessage();
    // Taken after the first recovery attempt has failed, so any rise seen once the posted messages
    // are drained would be a further attempt.
    const auto recoveries = controller().getDeviceCoordinator().getStatus().generation;

    // The recovery's own changes to the device manager post change messages of their own: none
    // may start another recovery, or a failing one repeats for ever and the window stops
    // answering.
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (controller().getDeviceCoordinator().getStatus().generation, recoveries);

    ASSERT_EQ (log.countStartingWith ("QO Studio desktop audio: recovery ERROR reason=desktop-device-change error="), 1)
        << log.lines().joinIntoString ("\n");
    // The total is checked as well as the matching line: a failure must not add a second line of
    // another kind.
    EXPECT_EQ (log.lines().size(), 1);
}

// Counting from the first tick, checks fall at 0, 2 and 4 s, and the call at 3.999 s is too early
// for one. Playback starts after the check at 2 s, so 4 s is the first stalled check that counts
// and 6 s recovers. The checks at 8 and 10 s are 2 and 4 s after that recovery and must wait; the
// one at 12 s is 6 s after it and recovers again.
TEST_F (ControllerAudioDevices, TheWatchdogRecoversStalledCallbacksOnlyWhileAudioShouldRunAndAtMostOnceInFiveSeconds)
{
    open ({outputDevice ("Speakers"), outputDevice ("Interface")});
    qo::test::LogCapture log;
    auto& c = controller();
    const auto recoveries = [&] { return c.getDeviceCoordinator().getStatus().generation; };
    const auto atStart = recoveries();

    // The fake device never calls back on its own: its callbacks stall from the start.
    c.timerCallback(); // the first tick checks at once
    now += 2000.0;
    c.timerCallback();
    EXPECT_EQ (recoveries(), atStart) << "stopped with nothing to record, a stalled device is left alone";

    session().startTransport();
    ASSERT_EQ (session().getTransportState(), qo::runtime::ProjectSession::TransportState::playing);

    now += 1999.0;
    c.timerCallback();
    EXPECT_EQ (recoveries(), atStart) << "the watchdog checks every 2 s";

    now += 1.0;
    c.timerCallback();
    EXPECT_EQ (recoveries(), atStart) << "one stalled check is tolerated";

    now += 2000.0;
    c.timerCallback();
    EXPECT_EQ (recoveries(), atStart + 1) << "the second stalled check recovers";
    EXPECT_EQ (log.countStartingWith ("QO Studio desktop audio: active reason=watchdog-recovered "), 1)
        << log.lines().joinIntoString ("\n");

    for (int check = 0; check < 2; ++check)
    {
        now += 2000.0;
        c.timerCallback();
    }
    EXPECT_EQ (recoveries(), atStart + 1) << "no second recovery within 5 s of the first";

    now += 2000.0;
    c.timerCallback();
    EXPECT_EQ (recoveries(), atStart + 2) << "6 s after the first, still stalled: recovered again";

    session().stopTransport();
}
