#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::desktop
{

/**
    The one rule that turns a key press into shortcut text. Shortcuts are stored and compared
    as this text, so a key press reaching the main window, one captured by the shortcut
    editor and the menu bar's shortcut column all read the same: "CMND/CTRL+SHIFT+S", "1".
    The control key is the command key here ("CMND/CTRL").
*/

/** The key alone: "TAB", "SPACE", "PAGE UP", "PAGE DOWN", "END", "HOME", "LEFT", "UP",
    "RIGHT", "DOWN", "F1".."F12", or a printable ASCII character upper-cased (its text
    character, else its key code); empty for any other key. */
juce::String keyPressKeyName (const juce::KeyPress& key);

/** "CMND/CTRL", "ALT", "SHIFT" (never with the key "+") and the key name joined by "+";
    empty when the key has no name. */
juce::String keyPressToShortcutText (const juce::KeyPress& key);

} // namespace qo::desktop
