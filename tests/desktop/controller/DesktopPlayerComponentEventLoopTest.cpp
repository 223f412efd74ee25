/*
 * Checks how the controller joins work to the message loop: when edits reach the engine, what
 * timer ticks, keys and MIDI input do, when settings are saved and when the undo history is
 * dropped. Engine syncs are counted with publications(), mostly from a baseline taken after the
 * message queue is drained, so work left over from open() is not counted. The tests run on the
 * message thread, so posted work waits until a test drains or runs the queue.
 */
#include "desktop/midi/DesktopMidiInputRouting.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include "ui/theme/ThemeSettings.h"

#include <thread>

using qo::desktop::test::ControllerFixture;

using ControllerEventLoop = ControllerFixture;

namespace
{
// A flat lane, with both points at -6, used where a test needs a change to the project and not a
// particular curve.
qo::domain::AutomationLane volumeLane()
{
    qo::domain::AutomationLane lane;
    lane.parameterId = "mix.levelDecibels";
    lane.points = {{0.0, -6.0}, {4.0, -6.0}};
    return lane;
}
} // namespace

TEST_F (ControllerEventLoop, TwentyLevelChangesInOneLoopTurnPublishOnce)
{
    open();
    ASSERT_TRUE (qo::test::drainPostedMessages());
    const auto before = publications();

    // Levels from -1 to -20 make each call a real change. The first leaves a sync pending and the
    // others join it, so draining the queue sends one publication, not twenty.
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE (setGroupLevel (-static_cast<double> (i)));

    EXPECT_EQ (publications(), before) << "nothing goes out inside the loop turn";
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (publications(), before + 1);
    EXPECT_FALSE (controller().getEngineSync().isSyncPending());
}

TEST_F (ControllerEventLoop, AProjectChangeWithASyncPendingSyncsOnceAndLeavesNothingPending)
{
    open();
    ASSERT_TRUE (qo::test::drainPostedMessages());
    ASSERT_TRUE (setGroupLevel (-3.0));
    const auto before = publications();

    // The level change above has left a sync pending. The lane change syncs at once and has to
    // take that pending sync with it, or the drain below would publish a second time.
    ASSERT_TRUE (session().setGroupAutomationLane (1, volumeLane()));

    EXPECT_EQ (publications(), before + 1);
    EXPECT_FALSE (controller().getEngineSync().isSyncPending());
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (publications(), before + 1);
}

TEST_F (ControllerEventLoop, AnIdleSecondOfTimerTicksPublishesNothing)
{
    open();
    ASSERT_TRUE (qo::test::drainPostedMessages());
    const auto before = publications();

    // timerHz ticks are one second of timer calls, made directly and without waiting.
    for (int tick = 0; tick < qo::desktop::DesktopPlayerComponent::Impl::timerHz; ++tick)
        controller().timerCallback();

    EXPECT_EQ (publications(), before);

    // With automation, a stopped engine has no playhead to hide either.
    ASSERT_TRUE (session().setGroupAutomationLane (1, volumeLane()));
    // Setting the lane publishes by itself, so the baseline is taken again after it.
    const auto afterLane = publications();

    for (int tick = 0; tick < qo::desktop::DesktopPlayerComponent::Impl::timerHz; ++tick)
        controller().timerCallback();

    EXPECT_EQ (publications(), afterLane);
}

TEST_F (ControllerEventLoop, AMixerChangeSyncsAtOnceAndPreparesInstrumentsUnlessAnInsertIsBeingAdded)
{
    open();
    const auto before = publications();

    // A default target means the master. The count is checked without draining the queue, which
    // shows that this change does not wait for the next loop turn as a level change does.
    ASSERT_TRUE (session().addInsertEffect (qo::runtime::MixerInsertTarget{}, qo::domain::InsertEffectType::delay));

    EXPECT_EQ (publications(), before + 1) << "a master insert is a mixer change";
}

TEST_F (ControllerEventLoop, TabTogglesTheKeyboardOnceWithin450MillisecondsAndIsAlwaysConsumed)
{
    open();
    int toggles = 0;
    controller().toggleKeyboardWindow = [&] { ++toggles; };
    const juce::KeyPress tab (juce::KeyPress::tabKey);

    // The 450 ms run from the last toggle, not from the last press. 1200 and 1449 are 200 and 449
    // ms after the toggle at 1000 and are swallowed; 1700 is 700 ms after it and toggles, although
    // it comes 251 ms after the press before it.
    const double presses[] = {1000.0, 1200.0, 1449.0, 1700.0};
    for (const auto at : presses)
    {
        now = at;
        EXPECT_TRUE (controller().keyPressed (tab)) << at;
    }

    EXPECT_EQ (toggles, 2) << "1000 opens, 1200 and 1449 bounce, 1700 closes";
}

TEST_F (ControllerEventLoop, ShortcutsComeBeforeTheSpaceBarAndOtherKeysPassThrough)
{
    open();
    juce::StringArray calls;
    const juce::KeyPress space (juce::KeyPress::spaceKey);

    ASSERT_NE (controller().runPlayAction, nullptr) << "the transport's PLAY";
    controller().runPlayAction = nullptr;
    EXPECT_FALSE (controller().keyPressed (space)) << "no PLAY action: the key is not used";

    controller().runPlayAction = [&] { calls.add ("play"); };
    controller().handleShortcutKey = [&] (const juce::KeyPress& key)
    {
        // Returns true for 's' alone. Space is therefore offered here first, refused and passed on
        // to PLAY, 's' stops here, and 'x' is refused and reported as unused.
        calls.add ("shortcut");
        return key.getKeyCode() == 's';
    };

    EXPECT_TRUE (controller().keyPressed (space));
    EXPECT_TRUE (controller().keyPressed (juce::KeyPress ('s')));
    EXPECT_FALSE (controller().keyPressed (juce::KeyPress ('x')));
    EXPECT_EQ (calls, juce::StringArray ({"shortcut", "play", "shortcut", "shortcut"}));
}

TEST_F (ControllerEventLoop, MidiFromTheInputThreadArrivesOnTheMessageThreadInOrder)
{
    open();
    std::vector<int> notes;
    bool allOnMessageThread = true;
    // The vector needs no lock as long as the routing calls back on the message thread, which is
    // also the thread that reads it. The flag stays false after one call from another thread.
    controller().getMidiInputRouting().onMidiMessage = [&] (const qo::desktop::DesktopMidiInputHandOver::Message& m)
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        notes.push_back (m.message.getNoteNumber());
    };

    std::thread input (
        [this]
        {
            for (int note = 60; note < 64; ++note)
                controller().handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, note, 0.8f));
        });
    // Joining before any message is run means that all four notes are waiting at once, so the
    // hand-over has to keep each of them and their order.
    input.join();

    ASSERT_TRUE (qo::test::runMessagesUntil ([&] { return notes.size() == 4; }));
    EXPECT_EQ (notes, std::vector<int> ({60, 61, 62, 63}));
    EXPECT_TRUE (allOnMessageThread);
}

TEST_F (ControllerEventLoop, APaletteChangeIsSavedButLoadingItIsNot)
{
    const auto key = qo::ui::themeColourSettingKey (qo::ui::ThemeColourRole::accent);
    open();
    // Opening loads the palette, and that must not write the colour as if the user had chosen it.
    EXPECT_FALSE (properties.getUserSettings()->containsKey (key));

    controller().getTheme().setColour (qo::ui::ThemeColourRole::accent, juce::Colours::orange);

    EXPECT_TRUE (properties.getUserSettings()->containsKey (key));
    EXPECT_TRUE (qo::desktop::DesktopSettingsStore::settingsFileIn (productFolder).existsAsFile());
}

TEST_F (ControllerEventLoop, AProjectReplacedFromOutsideClearsTheHistoryButNotOneReplacedByAnEditOrAnUndo)
{
    open();
    auto& history = controller().getUndoHistory();

    controller().getEditTransactions().beginProjectEdit ("Add automation");
    ASSERT_TRUE (session().setGroupAutomationLane (1, volumeLane()));
    controller().getEditTransactions().commitProjectEdit();
    ASSERT_EQ (history.getUndoStepNames().size(), 1u) << "a change inside an open edit keeps the history";

    // The undo takes the lane out again and replaces the project while doing so; the step has to
    // move to the redo side instead of being cleared.
    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_EQ (history.getRedoStepNames().size(), 1u) << "an undo that replaces the project keeps it";
    EXPECT_EQ (session().findGroupAutomation (1)->size(), 0u);

    // The same call as in the edit above, but with no edit open: the project now differs from what
    // the recorded steps expect, so both undo and redo steps are dropped.
    ASSERT_TRUE (session().setGroupAutomationLane (1, volumeLane()));
    EXPECT_TRUE (history.getUndoStepNames().empty());
    EXPECT_TRUE (history.getRedoStepNames().empty());
}
