#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    Where the stem separation card and its parts sit in an overlay of a given size: one pure
    function that painting, layout and mouse handling all use, so a click is judged against
    the card as it was drawn. Any thread.
*/
namespace qo::desktop
{

struct StemSeparationOverlayLayout
{
    juce::Rectangle<int> card;
    juce::Rectangle<int> button;
    juce::Rectangle<int> title;
    juce::Rectangle<int> message;
    juce::Rectangle<int> bar;
};

/** The card (at most 520 x 176, 18 px clear of each side, centred), its CANCEL/CLOSE button in
    the lower right and the title, message and progress bar down its content column. */
StemSeparationOverlayLayout computeStemSeparationOverlayLayout (int width, int height);

} // namespace qo::desktop
