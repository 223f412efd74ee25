/*
 * Checks that separately built parts of the controller act together: a stored setting reaches the
 * pads of three pages, a mode bar choice reaches the workspace host and the status snapshot, and
 * incoming MIDI reaches the footer monitor. MIDI enters on a thread of its own and is handed over
 * through posted messages, so the queue has to be drained before the result can be read. The mode
 * bar button, the View menu and the monitor share one on/off state, which an incoming message can
 * also switch on.
 */
#include "desktop/chrome/DesktopMidiMonitorSwitch.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/pages/DesktopPianoPage.h"
#include "desktop/pages/DesktopStepsPage.h"
#include "tests/support/UiEvents.h"

#include <thread>

namespace qo::desktop::test
{

using ControllerWiring = ControllerFixture;

namespace
{
    /** Whether each pads workspace of the host shows pad 1 bottom left (its first cell showing
        the first pad of the bottom row). */
    std::vector<bool> padsInvertedOf (DesktopLowerWorkspaceHost& host)
    {
        // In the normal order cell 0 shows pad index 0; another index there means that the rows
        // are inverted.
        const auto inverted = [] (ui::PadsWorkspaceComponent& pads)
        { return pads.getPadGrid().padIndexForCell (0) != 0; };
        // The results come in the order pads, steps, piano. The reference casts throw if a page is
        // of another type, so a wrong page cannot pass as not inverted.
        return {inverted (dynamic_cast<DesktopPadsPage&> (*host.getPage (Page::pads)).getPads()),
                inverted (dynamic_cast<DesktopStepsPage&> (*host.getPage (Page::steps)).getWorkspace().getPads()),
                inverted (dynamic_cast<DesktopPianoPage&> (*host.getPage (Page::piano)).getWorkspace().getPads())};
    }

    /** Sends a message from a thread of its own, as a MIDI input would, and waits for it to be
        handed over on the message thread. */
    void receiveMidi (DesktopPlayerComponent::Impl& controller, const juce::MidiMessage& message)
    {
        // The null argument is the MIDI input the message came from.
        std::thread input ([&] { controller.handleIncomingMidiMessage (nullptr, message); });
        // Joining first guarantees that the call has finished, and with it any posting it does,
        // before the queue is drained. It also keeps the captured references valid for the whole
        // life of the thread.
        input.join();
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE (qo::test::drainPostedMessages());
    }
} // namespace

TEST_F (ControllerWiring, InvertPadsFollowsTheSettingAndIsOffWithoutIt)
{
    open();
    EXPECT_EQ (padsInvertedOf (controller().getLowerWorkspaceHost()), std::vector<bool> ({false, false, false}))
        << "a settings file without \"desktop.ui.invertPads\"";
    // The first player is destroyed so that the second open() builds the pages anew with the
    // changed setting, which lives in the fixture's properties and outlasts the player.
    player.reset();

    properties.getUserSettings()->setValue ("desktop.ui.invertPads", true);
    open();
    EXPECT_EQ (padsInvertedOf (controller().getLowerWorkspaceHost()), std::vector<bool> ({true, true, true}));
}

TEST_F (ControllerWiring, AModeBarPageChoiceShowsThePageAndPublishesASnapshot)
{
    open();
    auto& c = controller();

    qo::test::click (c.getModeBar().getPageButton (Page::steps));
    EXPECT_EQ (c.getLowerWorkspaceHost().getCurrentPage(), Page::steps);
    EXPECT_TRUE (c.getModeBar().getPageButton (Page::steps).isSelected());
    EXPECT_EQ (diagnostics.getStatusSnapshot().workspaceMode, "STEPS");

    c.getWorkspaceWindow().detachWorkspaceWindow();
    ASSERT_NE (c.getWorkspaceWindow().getDetachedWorkspaceWindow(), nullptr);
    c.handleModeBarPageChoice (Page::sequence);
    EXPECT_EQ (c.getWorkspaceWindow().getWorkspaceWindowState().leftPage, Page::sequence) << "detached: the top pane";
}

TEST_F (ControllerWiring, TheFirstMidiMessageLightsMidiAndShowsTheMonitorLaterOnesOnlyItsText)
{
    open();
    auto& c = controller();
    auto* monitor = c.getMidiMonitor().findMidiFooterMonitor();
    ASSERT_NE (monitor, nullptr);
    EXPECT_EQ (monitor->getMessageText(), "NO SIGNAL");
    EXPECT_FALSE (monitor->isVisible()) << "hidden until MIDI is switched on";

    receiveMidi (c, juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)));
    // Index 3 is the MIDI button among the mode bar's utility buttons.
    EXPECT_TRUE (c.getModeBar().isToggleOn (3));
    EXPECT_TRUE (c.getModeBar().getUtilityButton (3).isActive());
    EXPECT_TRUE (monitor->isSignalShown());
    EXPECT_TRUE (monitor->isVisible());
    // The text ends with the raw bytes in hex: 90 is a note on for channel 1, 3C is note 60 and 64
    // is velocity 100. Note 60 is shown as C3.
    EXPECT_EQ (monitor->getMessageText(), "NOTE ON CH 1 C3 VEL 100 | 90 3C 64");

    receiveMidi (c, juce::MidiMessage::noteOff (1, 60, static_cast<juce::uint8> (0)));
    // A note off is shown without its velocity, though the raw bytes still include it as 00.
    EXPECT_EQ (monitor->getMessageText(), "NOTE OFF CH 1 C3 | 80 3C 00");

    // MIDI off hides the monitor and keeps its text; the next message lights it again.
    qo::test::click (c.getModeBar().getUtilityButton (3));
    EXPECT_FALSE (monitor->isVisible());
    EXPECT_EQ (monitor->getMessageText(), "NOTE OFF CH 1 C3 | 80 3C 00");
    // A controller message switches MIDI on again just as a note does.
    receiveMidi (c, juce::MidiMessage::controllerEvent (1, 1, 64));
    EXPECT_TRUE (monitor->isVisible());
}

TEST_F (ControllerWiring, OnlyTheFirstMidiMessageCallsTheActivityListener)
{
    open();
    auto& c = controller();
    std::vector<bool> calls;
    // Only the last callback is given. It logs each switch and passes it on to the monitor, so the
    // monitor still follows the bar.
    auto bar = std::make_unique<DesktopWorkspaceModeBar> (c.getTheme(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                                          [&] (bool on)
                                                          {
                                                              calls.push_back (on);
                                                              c.getMidiMonitor().handleMidiToggle (on);
                                                          });
    // The controller takes ownership and puts the bar into its mode bar slot, so the messages
    // below switch this bar.
    c.setChromeComponent (DesktopPlayerComponent::Impl::ChromeSlot::modeBar, std::move (bar));

    receiveMidi (c, juce::MidiMessage::noteOn (1, 62, static_cast<juce::uint8> (90)));
    receiveMidi (c, juce::MidiMessage::noteOn (1, 64, static_cast<juce::uint8> (91)));
    // The first message finds MIDI off and switches it on. The second finds it on already, so the
    // listener is not called again, yet the monitor's text still changes.
    EXPECT_EQ (calls, std::vector<bool> ({true}));
    // Note 64 is four semitones above C3 and so reads E3; in hex it is 40, and velocity 91 is 5B.
    EXPECT_EQ (c.getMidiMonitor().findMidiFooterMonitor()->getMessageText(), "NOTE ON CH 1 E3 VEL 91 | 90 40 5B");
}

TEST_F (ControllerWiring, TheModeBarAndTheViewMenuSwitchOneMidiMonitorState)
{
    open();
    auto& c = controller();
    auto& midiButton = c.getModeBar().getUtilityButton (3);
    auto& menuToggle = player->getMenuCommands().toggleMidiMonitor;
    ASSERT_NE (menuToggle, nullptr) << "View > Midi is offered";
    auto* monitor = c.getMidiMonitor().findMidiFooterMonitor();
    ASSERT_NE (monitor, nullptr);

    // One row of the table below: the control that is used and whether the monitor is expected to
    // be shown afterwards. The rows cover on by the bar and off by the menu, the reverse, and both
    // by the bar.
    struct Step
    {
        const char* how;
        bool shown;
    };

    // Each way switches what the other finds: the bar's button, the menu and the monitor agree
    // after every step.
    for (const auto& step : {Step{"bar", true}, Step{"menu", false}, Step{"menu", true}, Step{"bar", false},
                             Step{"bar", true}, Step{"bar", false}})
    {
        // Converting to juce::String compares the characters; comparing two const char pointers
        // would compare addresses.
        if (juce::String (step.how) == "bar")
            qo::test::click (midiButton);
        else
            menuToggle();

        // Adds the step to the message of any check that fails in this pass, since all passes
        // share the same lines.
        SCOPED_TRACE (juce::String (step.how) + " -> " + (step.shown ? "shown" : "hidden"));
        EXPECT_EQ (c.getMidiMonitor().isMidiMonitorShown(), step.shown);
        EXPECT_EQ (c.getModeBar().isToggleOn (3), step.shown);
        EXPECT_EQ (midiButton.isActive(), step.shown);
        EXPECT_EQ (monitor->isSignalShown(), step.shown);
        EXPECT_EQ (monitor->isVisible(), step.shown);
    }
}

} // namespace qo::desktop::test
