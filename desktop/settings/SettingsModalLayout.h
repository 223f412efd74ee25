#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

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

/** A page's title row with one button at its right end. */
struct SettingsTitleRow
{
    juce::Rectangle<int> button, title;
};

/** A row of `height` off the top of `area`: the button `buttonWidth` from its right, a gap of
    `gap`, the title the rest. Pure. */
SettingsTitleRow takeSettingsTitleRow (juce::Rectangle<int>& area, int height, int buttonWidth, int gap);

/** The buttons left to right in `row`, each `width` wide (at most what is left, never below 0)
    with a gap of `gap` after it; returns what is left of the row. Pure. */
juce::Rectangle<int> takeSettingsButtonsFromLeft (juce::Rectangle<int> row, int width, int gap,
                                                  std::initializer_list<juce::Rectangle<int>*> buttons);

} // namespace qo::desktop
