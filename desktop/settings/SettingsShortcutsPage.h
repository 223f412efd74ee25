#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** The SHORTCUTS page of the settings modal: one row per command with its key button. */
struct SettingsShortcutsPageLayout
{
    juce::Rectangle<int> title, functionHeader, keyHeader, list;
    /** The key column's width K. */
    int keyWidth = 150;
};

/** A 28 px title row, 12 px, a 24 px header row (26 px kept free at the right, then the key
    header K wide, 18 px, the function header), 6 px, the list; K = (W - 8) / 3 within
    150..240. Pure. */
SettingsShortcutsPageLayout computeSettingsShortcutsPageLayout (juce::Rectangle<int> area);

/** Row i of the list content (cw at least 360): the label area (0, 40 i, cw - 36 - K, 34) and
    the key button (cw - 18 - K, 40 i + 2, K, 30). */
juce::Rectangle<int> settingsShortcutLabelBounds (int index, int contentWidth, int keyWidth) noexcept;
juce::Rectangle<int> settingsShortcutKeyBounds (int index, int contentWidth, int keyWidth) noexcept;

} // namespace qo::desktop
