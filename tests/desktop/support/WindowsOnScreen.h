#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace qo::test
{

/**
    Questions to an X display about its windows, asked from this process (a test asks them many
    times a second while it waits for a window): which window has a name, whether it shows, and
    where a window is. Window ids are the decimal numbers xdotool prints and takes. One connection per display
    is kept open between questions and opened again when the display changes or its server went
    away. Call from any thread.
*/

/** The first window (top-level windows first, then their children, level by level) whose name
    (WM_NAME) is exactly `name`; empty when there is none or the display cannot be reached. */
juce::String findWindowNamed (const juce::String& display, const juce::String& name);

/** Whether the window shows: mapped, and every window it lies in too (an application's window
    exists, unmapped, from the moment it is made, long before the application shows it). False
    when the window or the display is gone. */
bool isWindowShowing (const juce::String& display, const juce::String& windowId);

/** Where the window is on the screen: its top-left corner in root coordinates and its size, as
    `xdotool getwindowgeometry` reports them; empty when the window or the display is gone. */
juce::Rectangle<int> readWindowPlace (const juce::String& display, const juce::String& windowId);

} // namespace qo::test
