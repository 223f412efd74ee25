#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace qo::test
{

/**
    Reads an area of an X display's screen (root window coordinates) straight from the X
    server, as tightly packed RGB bytes, row by row; false with the reason in `whyNot` when the
    display cannot be reached, the area lies partly off the screen or the screen's pixels are
    not 24-bit true colour. What the server holds is read: the pointer is not drawn in.

    One connection per display is kept open between reads (a test looks at its screen many
    times a second while it waits), and opened again when the display changes or its server
    went away. Call from any thread.
*/
bool readScreenAreaPixels (const juce::String& display, juce::Rectangle<int> area, juce::MemoryBlock& rgb,
                           juce::String& whyNot);

} // namespace qo::test
