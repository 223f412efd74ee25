#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** Where the header's controls go, in the header's local coordinates. */
struct DesktopHeaderLayout
{
    juce::Rectangle<int> title;
    juce::Rectangle<int> tempoStepper;
    juce::Rectangle<int> signatureStepper;
    juce::Rectangle<int> importFromAppButton;
    juce::Rectangle<int> mcpButton;
    juce::Rectangle<int> settingsButton;
};

/**
    The header's row: 20 px in from both sides, strips cut from the right with
    6 px gaps (40 for Settings, MCP AI Server and Import From App, 104 for SIG
    and TEMPO); each 40 x 40 button and 104 x 36 stepper keeps its size,
    centred on its strip (which may be narrower) and vertically. The title
    starts at 24 and is as wide as the room left of 48 px allows, at most 180
    up to 542 px of it and 362 less beyond. Pure; any thread.
*/
DesktopHeaderLayout computeDesktopHeaderLayout (juce::Rectangle<int> bounds) noexcept;

/** The collapsed value button inside an inline stepper's bounds: 102 (58 without hover
    expansion) by up to 36, vertically centred, at the left (alignment 0), centred (1) or
    flush right (2). */
juce::Rectangle<int> inlineStepperButtonBounds (juce::Rectangle<int> bounds, int alignment,
                                                bool expandOnHover) noexcept;

} // namespace qo::desktop
