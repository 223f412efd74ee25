#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <tuple>

namespace qo::ui::sequencer
{

/**
    Ready-drawn note shapes for the piano roll. A roll over many bars at FIT
    draws thousands of notes only a few pixels wide, and filling and stroking
    a rounded rectangle for each costs far more than copying a small image.
    Notes of one size and look share one image, drawn once by the same
    `paintPianoRollNote` that draws notes directly. The owner clears the
    cache when its colours change. Message thread.
*/
class PianoRollNoteSprites
{
public:
    /** Notes wider than this are drawn directly (there are few of them on screen). */
    static constexpr int maximumWidth = 48;

    /** Draws the note shape filling `area` with `fill` and outlined with `outline`: from the cache
        when the context draws 1:1 and the note is narrow enough, else directly. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area, bool selected, juce::Colour fill, juce::Colour outline);
    void clear() noexcept { sprites.clear(); }
    int size() const noexcept { return static_cast<int> (sprites.size()); }

private:
    // Width, height, selected.
    std::map<std::tuple<int, int, bool>, juce::Image> sprites;
};

/** A note: `area` filled with corner radius 3 and outlined 1 px on its half-pixel inset. */
void paintPianoRollNote (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill, juce::Colour outline);

} // namespace qo::ui::sequencer
