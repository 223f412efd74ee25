/*
 * Connects a page's name, icon and selected state to the shared tile painter, repainting when the
 * selection or the theme changes.
 */
#include "desktop/chrome/WorkspacePageButton.h"

namespace qo::desktop
{

WorkspacePageButton::WorkspacePageButton (ui::ThemeSettings& themeToUse, Page pageToUse, LookForWidth lookToUse)
    : juce::Button (pageName (pageToUse))
    , theme (themeToUse)
    , page (pageToUse)
    , look (lookToUse)
{
    theme.addListener (this);
    setTitle (getButtonText());
    setDescription (getButtonText());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

WorkspacePageButton::~WorkspacePageButton()
{
    theme.removeListener (this);
}

void WorkspacePageButton::setSelected (bool shouldBeSelected)
{
    // Setting the same state again costs no repaint.
    if (std::exchange (selected, shouldBeSelected) != shouldBeSelected)
        repaint();
}

void WorkspacePageButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // The look is chosen from the current width at each paint, so the function pointer must not be
    // null. The lambda borrows the graphics context and is valid only during this call.
    paintWorkspaceTile (
        g, theme, getLocalBounds(), selected, isMouseOver, isButtonDown, look (getWidth()),
        [this, &g] (juce::Rectangle<float> square, juce::Colour colour)
        { drawWorkspacePageIcon (g, static_cast<int> (page), square, colour); },
        getButtonText());
}

} // namespace qo::desktop
