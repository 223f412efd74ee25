#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

/*
    Looks at what the timeline's painters drew into a software image: whether
    an area holds ink of a colour (text drawn with it), and colour distances.
    Message thread (images of the test's own).
*/
namespace qo::test
{

/** A software image of the given size filled with the colour. */
inline juce::Image filledImage (int width, int height, juce::Colour fill)
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics (image).fillAll (fill);
    return image;
}

/** The largest difference of red, green or blue. */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                      std::abs (a.getBlue() - b.getBlue())});
}

/** Pixels of the area within `tolerance` of the ink colour: text drawn in it shows some. */
inline int inkPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ink, int tolerance = 60)
{
    auto count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance (image.getPixelAt (x, y), ink) <= tolerance)
                ++count;

    return count;
}

/** Whether two images of one size differ anywhere. */
inline bool imagesDiffer (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;

    return false;
}

} // namespace qo::test
