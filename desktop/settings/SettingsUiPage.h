#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qo::desktop
{

/** The UI page of the settings modal: a scrolling content with the feel and performance
    switches, the theme presets and the colour rows, and RESET MODERN COLORS under it. */
struct SettingsUiPageLayout
{
    juce::Rectangle<int> viewport, resetColours;
};

/** RESET MODERN COLORS the bottom 40 px, 12 px above it, the viewport the rest. Pure. */
SettingsUiPageLayout computeSettingsUiPageLayout (juce::Rectangle<int> area);

/** Inside the UI page's content, for a content width (at least 320) and a number of colour
    rows. */
struct SettingsUiContentLayout
{
    int width = 320;
    int height = 360;
    juce::Rectangle<int> feelHeader;
    /** INVERT PADS, LOD ON MOVEMENT, LOD ON EDIT AUDIO CLIP, LOD ON PLAY. */
    std::array<juce::Rectangle<int>, 4> optionRows;
    juce::Rectangle<int> themeHeader;
    juce::Rectangle<int> presetRow;
};

/** Every child 14 px in and width - 28 wide: the feel header at 0 (24 high), the four rows at
    34, 88, 142, 196 (46 high), the theme header at 256, the preset row at 290 (34 high); colour
    row i at 342 + 54 i; the content 360 + 54 x rows high. Pure. */
SettingsUiContentLayout computeSettingsUiContentLayout (int visibleWidth, int colourRowCount);

/** Colour row i of the UI page's content. */
juce::Rectangle<int> settingsColourRowBounds (int index, int contentWidth) noexcept;

/** The four theme preset buttons in their row: each (width - 24) / 4 wide, 8 px apart. */
std::array<juce::Rectangle<int>, 4> computeThemePresetButtonBounds (juce::Rectangle<int> row);

} // namespace qo::desktop
