#include "ui/widgets/RefreshWhenShown.h"

namespace qo::ui
{

RefreshWhenShown::RefreshWhenShown (juce::Component& componentToWatch, std::function<void()> refreshToRun)
    : juce::ComponentMovementWatcher (&componentToWatch)
    , watched (componentToWatch)
    , refresh (std::move (refreshToRun))
{
}

void RefreshWhenShown::request()
{
    if (isHidden (watched))
    {
        owed = true;
        return;
    }

    owed = false;
    refresh();
}

bool RefreshWhenShown::isHidden (const juce::Component& component) noexcept
{
    for (const auto* level = &component; level != nullptr; level = level->getParentComponent())
        if (! level->isVisible())
            return true;

    return false;
}

void RefreshWhenShown::componentPeerChanged()
{
    catchUp();
}

void RefreshWhenShown::componentVisibilityChanged()
{
    catchUp();
}

// The watcher's own change test follows the window's showing state, which a component without a
// window never changes: the visibility of the component and its parents is checked here too.
void RefreshWhenShown::componentVisibilityChanged (juce::Component& changed)
{
    juce::ComponentMovementWatcher::componentVisibilityChanged (changed);
    catchUp();
}

void RefreshWhenShown::componentParentHierarchyChanged (juce::Component& changed)
{
    juce::ComponentMovementWatcher::componentParentHierarchyChanged (changed);
    catchUp();
}

void RefreshWhenShown::catchUp()
{
    if (owed && ! isHidden (watched))
    {
        owed = false;
        refresh();
    }
}

} // namespace qo::ui
