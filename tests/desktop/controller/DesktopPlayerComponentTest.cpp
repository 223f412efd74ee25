/*
 * Opens the player on fake audio devices and checks its controller from start to close: the device
 * and window it comes up with, the problems it logs, the order in which it is torn down, and the
 * menu facade and undo callback on top of it. The shared ControllerFixture is used directly under
 * the alias PlayerComponent, which gives the suite its name. A test stores its settings first,
 * then calls open(), and player.reset() closes the controller again. Work posted to the message
 * thread runs when a test pumps messages, which the closing test relies on.
 */
#include "desktop/midi/DesktopMidiInputRouting.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include <atomic>
#include <thread>

using qo::desktop::DesktopPlayerComponent;
using qo::desktop::test::ControllerFixture;
using qo::test::LogCapture;

using PlayerComponent = ControllerFixture;

TEST_F (PlayerComponent, OpensTheDefaultDeviceWithNoInputsAndTwoOutputsAndFillsTheWindowAt1280By720)
{
    // Has to be stored before open(), because the engine's block size is checked right after
    // opening with nothing else applying it.
    properties.getUserSettings()->setValue (qo::audio::AudioDeviceSettingKeys::processBlockSize, 2048);
    open();

    auto* device = controller().getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Speakers");
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
    EXPECT_EQ (controller().getDeviceCoordinator().getStatus().state, "ACTIVE");
    EXPECT_EQ (engine().getRenderAheadBlockSize(), 2048) << "the block size stored with the device settings";

    EXPECT_EQ (player->getWidth(), 1280);
    EXPECT_EQ (player->getHeight(), 720);
    EXPECT_EQ (controller().getBounds(), player->getLocalBounds());
    EXPECT_TRUE (controller().getLowerWorkspaceHost().isVisible());
    EXPECT_FALSE (controller().getUndoHistoryModal().isVisible());
    EXPECT_TRUE (controller().isTimerRunning());
    EXPECT_EQ (session().getProject().groups().size(), 8u);
}

TEST_F (PlayerComponent, AnAudioDeviceProblemIsOneLogLineAndTheControllerStillOpens)
{
    auto busy = qo::test::outputDevice ("Speakers");
    busy.openError = "device busy";

    // A null `storedMidiInput` means the setting is absent, and a null `expectedLine` means that
    // nothing may be logged. `expectedLine` is matched as a prefix: the case without a device ends
    // at `error=` and accepts whatever text follows, while the busy device must show its own error
    // text.
    struct Case
    {
        const char* name;
        std::vector<qo::test::FakeDeviceDescription> devices;
        const char* storedMidiInput;
        const char* expectedLine;
    };

    const Case cases[] = {
        {"a working device", {qo::test::outputDevice ("Speakers")}, nullptr, nullptr},
        {"no device at all", {}, nullptr, "QO Studio desktop audio: device initialise failed error="},
        {"a busy device", {busy}, nullptr, "QO Studio desktop audio: device initialise failed error=device busy"},
        {"a stored MIDI input gone",
         {qo::test::outputDevice ("Speakers")},
         "gone",
         "QO Studio desktop audio: stored device settings warning=MIDI INPUT UNAVAILABLE"},
    };

    for (const auto& c : cases)
    {
        // The settings outlive the player and are shared by the cases, so the key is removed
        // explicitly where a case has none; otherwise the value of an earlier case would carry
        // over.
        if (c.storedMidiInput != nullptr)
            properties.getUserSettings()->setValue ("midi.inputIdentifier", c.storedMidiInput);
        else
            properties.getUserSettings()->removeValue ("midi.inputIdentifier");

        // Capturing starts before open(), since the lines of interest are written while the
        // controller opens.
        qo::test::LogCapture log;
        open (c.devices);

        EXPECT_TRUE (controller().isTimerRunning()) << c.name;
        EXPECT_TRUE (controller().getLowerWorkspaceHost().isVisible()) << c.name;
        // Counts the lines under the common audio prefix; the check below then counts the expected
        // one. Together they show that the single line logged is the right one.
        EXPECT_EQ (log.countStartingWith ("QO Studio desktop audio: "), c.expectedLine != nullptr ? 1 : 0)
            << c.name << "\n"
            << log.lines().joinIntoString ("\n");

        if (c.expectedLine != nullptr)
        {
            EXPECT_EQ (log.countStartingWith (c.expectedLine), 1) << c.name << "\n"
                                                                  << log.lines().joinIntoString ("\n");
        }

        player.reset();
    }
}

// Sets up four kinds of unfinished work (a running worker, a posted MIDI message, a pending engine
// sync and an installed tool service) and then closes the player over them. Up to the close the
// message loop is pumped just once, to wait for the worker to start, so what is posted afterwards
// is still queued when the controller goes.
TEST_F (PlayerComponent, ClosingWithAWorkerRunningAMidiMessagePostedAndASyncPendingIsClean)
{
    open();
    auto& c = controller();

    std::atomic<bool> workerStarted{false};
    std::atomic<bool> workerSawStop{false};
    // Held by shared pointer and captured by value, so a posted call owns a share of the counter
    // and can touch it however late it runs or is destroyed.
    auto postedCallsRun = std::make_shared<std::atomic<int>> (0);

    // The worker spins until it is told to stop and posts its call after that, so the call is
    // queued while the controller is already closing. `workerSawStop` is set before the post and
    // tells the service below whether the worker had been stopped yet.
    ASSERT_TRUE (c.startWorkerThread (DesktopPlayerComponent::Impl::WorkerSlot::render,
                                      [&, postedCallsRun] (const std::atomic<bool>& stopping)
                                      {
                                          workerStarted = true;
                                          while (! stopping.load())
                                              std::this_thread::yield();
                                          workerSawStop = true;
                                          c.postToMessageThread ([postedCallsRun] { ++*postedCallsRun; });
                                      }));
    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return workerStarted.load(); }));
    // The empty function is never run: the occupied slot refuses the start.
    EXPECT_FALSE (c.startWorkerThread (DesktopPlayerComponent::Impl::WorkerSlot::render, {})) << "one thread per slot";

    auto midiDelivered = std::make_shared<int> (0);
    c.getMidiInputRouting().onMidiMessage = [midiDelivered] (const auto&) { ++*midiDelivered; };
    // The message arrives on a thread other than the message thread, as from a MIDI driver.
    // Joining at once makes sure the delivery has been posted before the test goes on.
    std::thread midiThread ([&c] { c.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, 0.5f)); });
    midiThread.join();

    // The level change is what leaves an engine sync pending; the assertion makes sure the close
    // really meets one.
    ASSERT_TRUE (setGroupLevel (-6.0));
    ASSERT_TRUE (c.getEngineSync().isSyncPending());

    // Reports the moment of its own destruction, which lets the test look at the controller
    // halfway through closing.
    struct RecordingService final : qo::desktop::DesktopControllerService
    {
        std::function<void()> atDestruction;
        ~RecordingService() override { atDestruction(); }
    };

    auto workerRunningWhenServiceWent = false;
    auto timerRunningWhenServiceWent = false;
    auto service = std::make_unique<RecordingService>();
    // Reads the controller through `c` during the close, so it depends on the service being
    // destroyed while the worker flags and the timer can still be queried. The worker counts as
    // running as long as it has not seen the stop.
    service->atDestruction = [&]
    {
        workerRunningWhenServiceWent = ! workerSawStop.load();
        timerRunningWhenServiceWent = c.isTimerRunning();
    };
    c.setToolService (std::move (service));

    player.reset();

    EXPECT_TRUE (workerRunningWhenServiceWent) << "the tool service goes first";
    EXPECT_TRUE (timerRunningWhenServiceWent);
    EXPECT_TRUE (workerSawStop.load()) << "the worker was told to stop and joined";

    // The zero counts below mean something only after the queue has been drained; before that, the
    // calls might merely not have run yet.
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (*midiDelivered, 0) << "the posted MIDI delivery found the controller gone";
    EXPECT_EQ (postedCallsRun->load(), 0) << "the worker's posted call found the controller gone";
}

TEST_F (PlayerComponent, ThePlayerFacadeAnswersTheMenuFromTheController)
{
    open();
    auto& commands = player->getMenuCommands();

    EXPECT_TRUE (commands.canRunProjectCommands());
    EXPECT_FALSE (commands.canUndo());
    EXPECT_TRUE (commands.canShowWorkspacePage (0)) << "the pads page is built into the host";
    EXPECT_TRUE (commands.canShowWorkspacePage (1)) << "so is the steps page";
    EXPECT_TRUE (commands.canShowWorkspacePage (2)) << "and the piano page";
    EXPECT_TRUE (commands.canShowWorkspacePage (5)) << "and the mixer page";
    EXPECT_TRUE (commands.canShowWorkspacePage (7)) << "and the browser page";
    EXPECT_FALSE (commands.canShowWorkspacePage (8)) << "there is no ninth page";

    // The open edit turns the level change into one named undo step, so a single undo takes the
    // level from -6 back to 0.
    controller().getEditTransactions().beginProjectEdit ("Change LEVEL");
    ASSERT_TRUE (setGroupLevel (-6.0));
    controller().getEditTransactions().commitProjectEdit();
    EXPECT_TRUE (commands.canUndo());

    commands.undo();
    EXPECT_DOUBLE_EQ (groupLevel(), 0.0);
    EXPECT_TRUE (commands.canRedo());

    // getRenderInProgress() hands out a reference, so the test can raise the flag without
    // rendering. It is lowered again so the fixture does not close with a render marked as
    // running.
    controller().getRenderInProgress() = true;
    EXPECT_FALSE (commands.canRunProjectCommands());
    controller().getRenderInProgress() = false;
}

TEST_F (PlayerComponent, TheCommandStateCallbackFollowsTheUndoHistory)
{
    open();
    int calls = 0;
    // Attached after open(), so whatever happens during opening is not counted.
    player->onCommandStateChanged = [&] { ++calls; };

    controller().getUndoSteps().addHistoryMarker ("Marker");
    // An empty name adds no step and causes no callback, which is why two calls give one count and
    // one name.
    controller().getUndoSteps().addHistoryMarker ({});

    EXPECT_EQ (calls, 1);
    EXPECT_EQ (controller().getUndoHistory().getUndoStepNames(), std::vector<juce::String> ({"Marker"}));
}
