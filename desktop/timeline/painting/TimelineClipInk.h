#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** How strongly the song's clips and sequence blocks are drawn: fully, or at a quarter in
    automation mode, where the lanes are drawn over them. Every colour a clip drawer sets passes
    through it, so each thing drawn (box, outline, notes, waveform, label, badge) is laid on at a
    quarter of its opacity, as an opacity set on the graphics would lay it. No layer is opened
    and composited: over a full song that composite cost as much as all the lanes' point discs.
    A plain value; any thread that draws. */
struct TimelineClipInk
{
    float opacity = 1.0f;

    static TimelineClipInk forAutomationMode (bool automationMode) noexcept { return {automationMode ? 0.25f : 1.0f}; }

    juce::Colour operator() (juce::Colour colour) const noexcept { return colour.withMultipliedAlpha (opacity); }
};

} // namespace qo::desktop
