#pragma once

#include "desktop/settings/ShortcutCommands.h"

#include <juce_data_structures/juce_data_structures.h>

namespace qo::desktop
{

/**
    The 28 shortcut texts as the user settings hold them, in command order: a command whose
    key is absent (or no settings at all) has its default; a stored empty value means no
    shortcut. Defaults of older versions are read as today's: a bare "1".."8" under OPEN PADS
    .. OPEN BROWSER and "CMND/CTRL+1".."CMND/CTRL+3" under the SELECT, CUT and ERASE timeline
    tools (any case) load as the table's default; nothing is written back.

    The controller loads its dispatch texts with it, the settings page its own.
*/
ShortcutTexts loadShortcutTexts (const juce::PropertySet* userSettings);

} // namespace qo::desktop
