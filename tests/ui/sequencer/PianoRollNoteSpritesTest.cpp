/*
 * Paints the same note once directly and twice through the sprite cache, at three widths, and
 * compares the two images pixel by pixel.
 */
#include "ui/sequencer/PianoRollNoteSprites.h"

#include "tests/support/ColourMatch.h"

#include <gtest/gtest.h>

using namespace qo::ui::sequencer;

TEST (PianoRollNoteSprites, ACachedNoteLooksLikeOneDrawnDirectly)
{
    const auto background = juce::Colour (30, 34, 40);
    const auto fill = juce::Colour (42, 207, 190);
    const auto outline = juce::Colour (90, 90, 100);
    juce::Image direct (juce::Image::ARGB, 64, 24, true, juce::SoftwareImageType());
    juce::Image cached (juce::Image::ARGB, 64, 24, true, juce::SoftwareImageType());
    PianoRollNoteSprites sprites;

    for (const auto width : {4, 9, 30})
    {
        const juce::Rectangle<int> area (3, 4, width, 16);
        {
            juce::Graphics g (direct);
            g.fillAll (background);
            paintPianoRollNote (g, area.toFloat(), fill, outline);
        }
        // Twice: the second draw comes from the cache.
        for (int pass = 0; pass < 2; ++pass)
        {
            // The opaque fill wipes the first pass, so the comparison below sees only the second
            // draw.
            juce::Graphics g (cached);
            g.fillAll (background);
            sprites.draw (g, area, false, fill, outline);
        }

        // The whole image is compared, not just the note's area, so paint spilling outside it
        // would fail too.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_TRUE (qo::test::nearColour (direct.getPixelAt (x, y), cached.getPixelAt (x, y), 2))
                    << "width " << width << " at " << x << ", " << y;
    }

    // Six draws at three widths leave three entries: a repeated draw adds none.
    EXPECT_EQ (sprites.size(), 3);
}
