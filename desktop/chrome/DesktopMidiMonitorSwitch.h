#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qo::desktop
{

class DesktopMidiFooterMonitor;
class DesktopWorkspaceModeBar;

/**
    Whether the footer's MIDI monitor shows, and what it says. The mode bar's MIDI toggle is the
    one record of whether it shows: the menu and the first incoming message switch that toggle,
    whose callback (`handleMidiToggle`) then shows or hides the monitor and lays the player out
    again. Without a mode bar nothing shows.

    Message thread only; the bar and the monitor are found anew at each call (a test may put
    other components in their slots).
*/
class DesktopMidiMonitorSwitch
{
public:
    struct Context
    {
        std::function<DesktopWorkspaceModeBar*()> findModeBar;
        std::function<DesktopMidiFooterMonitor*()> findMonitor;
        /** The player's layout, redone when the monitor shows or hides. */
        std::function<void()> relayout;
    };

    explicit DesktopMidiMonitorSwitch (Context context);

    void setMidiMonitorShown (bool shown);
    void toggleMidiMonitor();
    bool isMidiMonitorShown() const;
    /** The MIDI toggle's callback: the footer monitor shown or hidden, the layout redone. */
    void handleMidiToggle (bool on);
    /** An incoming MIDI message's text: the first lights the MIDI toggle, every one goes to
        the footer monitor. */
    void showMidiInputActivity (const juce::String& text);
    /** The footer monitor while its slot holds it. */
    DesktopMidiFooterMonitor* findMidiFooterMonitor() const;

private:
    Context context;
};

} // namespace qo::desktop
