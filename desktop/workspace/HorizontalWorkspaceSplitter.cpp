/*
 * Draws a thin bar and reports vertical drags to its owner through `onDrag`; it does not move
 * itself. A press stores the bar's top edge, and each drag event adds the distance from the press
 * to it. The theme holds the bar as a listener from constructor to destructor, which is why the
 * theme must live longer.
 */
#include "desktop/workspace/HorizontalWorkspaceSplitter.h"

namespace qo::desktop
{

HorizontalWorkspaceSplitter::HorizontalWorkspaceSplitter (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    theme.addListener (this);
}

HorizontalWorkspaceSplitter::~HorizontalWorkspaceSplitter()
{
    theme.removeListener (this);
}

void HorizontalWorkspaceSplitter::paint (juce::Graphics& g)
{
    g.fillAll (
        theme.getColour (hover ? ui::ThemeColourRole::workspaceSplitterHover : ui::ThemeColourRole::workspaceSplitter));
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineBorder));
    g.fillRect (0, getHeight() / 2, getWidth(), 1);
}

void HorizontalWorkspaceSplitter::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void HorizontalWorkspaceSplitter::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void HorizontalWorkspaceSplitter::mouseDown (const juce::MouseEvent&)
{
    dragStartY = getY();
}

void HorizontalWorkspaceSplitter::mouseDrag (const juce::MouseEvent& event)
{
    // Adding to the stored top, not the current one, avoids counting the movement twice once the
    // owner has moved the bar: pressed at 300 and dragged 20 proposes 320.
    if (onDrag != nullptr)
        onDrag (dragStartY + event.getDistanceFromDragStartY());
}

} // namespace qo::desktop
