#pragma once

namespace qo::ui
{

/**
    Makes sure the window-manager protocol atoms exist on the X server before
    JUCE creates its first window.

    JUCE looks these atoms up without creating them and sets the window's
    protocol property with whatever it found. On a bare X server (a virtual
    one for tests or a headless run, with no window manager that would have
    created them) the lookup gives None and the server rejects the property,
    which ends the process. Creating the atoms first is harmless anywhere.

    Call on the main thread before JUCE initialises its GUI. Does nothing
    without a display or without libX11.
*/
void prepareX11WindowManagerAtoms() noexcept;

} // namespace qo::ui
