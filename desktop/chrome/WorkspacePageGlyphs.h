#pragma once

#include "desktop/workspace/Page.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::desktop
{

/** A page's glyph in one colour inside the square; nothing for a value outside the table. */
void drawWorkspacePageIcon (juce::Graphics& g, int page, juce::Rectangle<float> square, juce::Colour colour);

/** The glyph of a mode bar utility toggle: 0 KEYBOARD, 1 METRONOME, 2 HISTORY, 3 MIDI. */
void drawWorkspaceUtilityIcon (juce::Graphics& g, int kind, juce::Rectangle<float> square, juce::Colour colour);

/** The background of the workspace footer and the mode bar: the transport footer colours with
    a 1 px line along the top. */
void paintWorkspaceBarBackground (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> bounds);

/** How a page or utility tile is drawn at its size. */
struct WorkspaceTileLook
{
    float iconSide = 20.0f;
    float fontHeight = 9.0f;
    /** Where the label's area starts below the tile's top. */
    int labelTop = 36;
};

/**
    One icon tile of the mode bar or the workspace footer: a hover or press
    fill unless lit, the glyph centred 5 px above the middle, the label under
    it. Lit tiles use the selected navigation colours.
*/
void paintWorkspaceTile (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> bounds, bool lit,
                         bool isMouseOver, bool isButtonDown, const WorkspaceTileLook& look,
                         const std::function<void (juce::Rectangle<float>, juce::Colour)>& drawGlyph,
                         const juce::String& label);

} // namespace qo::desktop
