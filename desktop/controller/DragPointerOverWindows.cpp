/*
 * Tests a screen position against each showing desktop window that takes clicks itself or through
 * its children, and stops at the first hit.
 */
#include "desktop/controller/DragPointerOverWindows.h"

namespace qo::desktop
{

bool dragPointerIsOverOwnWindow (juce::Point<int> screenPosition)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        auto clicksOnWindow = false;
        auto clicksOnChildren = false;
        // Either flag is enough, as a window may leave clicks to its children.
        window->getInterceptsMouseClicks (clicksOnWindow, clicksOnChildren);

        if (window->isShowing() && (clicksOnWindow || clicksOnChildren) &&
            window->getScreenBounds().contains (screenPosition))
            return true;
    }

    return false;
}

} // namespace qo::desktop
