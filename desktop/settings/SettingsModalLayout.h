#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** The settings modal's frame inside its bounds. */
struct SettingsModalFrameLayout
{
    /** The centred panel (the window layout's panel rectangle). */
    juce::Rectangle<int> panel;
    /** The panel less 16 px on every side. */
    juce::Rectangle<int> inner;
    juce::Rectangle<int> closeButton;
    /** Where "SETTINGS" is drawn: left of the close button, as high as it. */
    juce::Rectangle<int> title;
    juce::Rectangle<int> pageSelector;
    /** What the active page lays itself out in. */
    juce::Rectangle<int> page;
};

/** The panel from `ui::computeSettingsModalLayout`; inside it, less 16 px: the close button
    (up to 40 x 40) at the top right with the title beside it, a gap of up to 10, the page
    selector (up to 32 high), a gap of up to 12 and the page area. Pure. */
SettingsModalFrameLayout computeSettingsModalFrameLayout (juce::Rectangle<int> bounds);

} // namespace qo::desktop
