/*
 * Checks the switch that shows and hides the MIDI monitor, over a real mode bar and a real
 * monitor. The bar's toggle holds the on and off state, and its callback leads back into the
 * switch, which updates the monitor and asks for a layout. Without a bar nothing can be switched
 * on, though message text still reaches the monitor.
 */
#include "desktop/chrome/DesktopMidiMonitorSwitch.h"
#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace qo::desktop::test
{

/** The switch over a mode bar and a monitor of its own; the bar's MIDI toggle calls the switch
    back as the player's wiring does, and every layout the switch asks for is counted. */
struct MidiMonitorSwitchFixture : ::testing::Test
{
    MidiMonitorSwitchFixture()
    {
        // Built in the constructor body because the callback uses monitorSwitch, which is declared
        // after the bar. By now every member exists, so a call from the bar cannot reach an
        // unbuilt switch.
        bar = std::make_unique<DesktopWorkspaceModeBar> (theme, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         [this] (bool on) { monitorSwitch.handleMidiToggle (on); });
    }

    ui::ThemeSettings theme;
    DesktopMidiFooterMonitor monitor{theme};
    std::unique_ptr<DesktopWorkspaceModeBar> bar;
    bool withBar = true;
    int layouts = 0;
    // The bar is looked up through a function, so clearing withBar makes it vanish for the switch
    // in the middle of a test while the object itself lives on.
    DesktopMidiMonitorSwitch monitorSwitch{DesktopMidiMonitorSwitch::Context{
        [this] { return withBar ? bar.get() : nullptr; }, [this] { return &monitor; }, [this] { ++layouts; }}};
};

using MidiMonitorSwitch = MidiMonitorSwitchFixture;

TEST_F (MidiMonitorSwitch, TheFirstMessageShowsTheMonitorOnceAndLaterOnesOnlyChangeItsText)
{
    monitorSwitch.showMidiInputActivity ("NOTE ON CH 1 C3 VEL 100 | 90 3C 64");
    EXPECT_TRUE (monitorSwitch.isMidiMonitorShown());
    EXPECT_TRUE (monitor.isSignalShown());
    EXPECT_EQ (layouts, 1);

    monitorSwitch.showMidiInputActivity ("NOTE OFF CH 1 C3 | 80 3C 00");
    EXPECT_EQ (monitor.getMessageText(), "NOTE OFF CH 1 C3 | 80 3C 00");
    EXPECT_EQ (layouts, 1) << "a stream of messages repaints the monitor alone";
}

TEST_F (MidiMonitorSwitch, TheToggleIsTheOneRecordAndWithoutABarNothingShows)
{
    monitorSwitch.toggleMidiMonitor();
    EXPECT_TRUE (bar->isToggleOn (3));
    EXPECT_TRUE (monitor.isSignalShown());
    monitorSwitch.toggleMidiMonitor();
    EXPECT_FALSE (bar->isToggleOn (3));
    EXPECT_FALSE (monitor.isSignalShown());
    // Switching on and switching off ask for one layout each.
    EXPECT_EQ (layouts, 2);

    // From here the switch finds no bar, so neither a direct request nor a message may turn the
    // monitor on, and the layout count has to stay at 2.
    withBar = false;
    monitorSwitch.setMidiMonitorShown (true);
    EXPECT_FALSE (monitorSwitch.isMidiMonitorShown());
    monitorSwitch.showMidiInputActivity ("CC CH 1 1 64 | B0 01 40");
    EXPECT_FALSE (monitor.isSignalShown());
    EXPECT_EQ (monitor.getMessageText(), "CC CH 1 1 64 | B0 01 40") << "the text still reaches the monitor";
    EXPECT_EQ (layouts, 2);
}

} // namespace qo::desktop::test
