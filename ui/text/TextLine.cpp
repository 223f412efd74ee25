/*
 * Draws single lines of text and, while an observer is installed, first reports each visible,
 * non-empty line to it with its measured width. The rectangle overloads share one path, the
 * integer one converting to float.
 */
#include "ui/text/TextLine.h"

#include <atomic>

namespace qo::ui
{

namespace
{
    std::atomic<DrawnTextObserver> drawnTextObserver{nullptr};
} // namespace

void setDrawnTextObserver (DrawnTextObserver observer) noexcept
{
    drawnTextObserver.store (observer);
}

bool isTextLineCut (float width, float areaWidth) noexcept
{
    return width > areaWidth + 1.0f;
}

void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, bool useEllipsis)
{
    // The pointer is loaded once, so an observer removed by another thread after the null test
    // cannot turn this call into a null call.
    if (const auto observer = drawnTextObserver.load();
        observer != nullptr && text.isNotEmpty() && g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        observer ({text, g.getCurrentFont().getStringWidthFloat (text), area, useEllipsis});

    g.drawText (text, area, justification, useEllipsis);
}

void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification, bool useEllipsis)
{
    drawTextLine (g, text, area.toFloat(), justification, useEllipsis);
}

} // namespace qo::ui
