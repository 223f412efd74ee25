#include "ui/sequencer/PianoRollNoteSprites.h"

namespace qo::ui::sequencer
{
namespace
{
    constexpr float noteCornerRadius = 3.0f;
    // Sizes are few (one per note width on screen); a bound keeps a long session's cache small.
    constexpr size_t maximumSprites = 512;
} // namespace

void paintPianoRollNote (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (area, noteCornerRadius);
    g.setColour (outline);
    g.drawRoundedRectangle (area.reduced (0.5f), noteCornerRadius, 1.0f);
}

void PianoRollNoteSprites::draw (juce::Graphics& g, juce::Rectangle<int> area, bool selected, juce::Colour fill,
                                 juce::Colour outline)
{
    // A scaled context (a high-density display) would blur a 1:1 image: draw the shape itself.
    if (area.getWidth() > maximumWidth || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        paintPianoRollNote (g, area.toFloat(), fill, outline);
        return;
    }

    const auto key = std::make_tuple (area.getWidth(), area.getHeight(), selected);
    auto found = sprites.find (key);

    if (found == sprites.end())
    {
        if (sprites.size() >= maximumSprites)
            sprites.clear();

        juce::Image sprite (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics spriteGraphics (sprite);
            paintPianoRollNote (spriteGraphics, area.withZeroOrigin().toFloat(), fill, outline);
        }
        found = sprites.emplace (key, std::move (sprite)).first;
    }

    g.drawImageAt (found->second, area.getX(), area.getY());
}

} // namespace qo::ui::sequencer
