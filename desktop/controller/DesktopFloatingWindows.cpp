/*
 * Keeps a list of child windows and fits them into the player's area. Windows join through `add`,
 * which also listens to their visibility, so `place` runs when a window appears as well as when
 * `keepInside` is called. The list holds safe pointers, so a window deleted elsewhere reads as
 * null instead of dangling.
 */
#include "desktop/controller/DesktopFloatingWindows.h"

#include "desktop/controller/DesktopPlayerLayout.h"

#include <algorithm>

namespace qo::desktop
{

DesktopFloatingWindows::DesktopFloatingWindows (juce::Component& playerToUse)
    : player (playerToUse)
{
}

DesktopFloatingWindows::~DesktopFloatingWindows()
{
    // Windows that still exist would otherwise call a listener that is gone.
    for (auto& entry : windows)
        if (auto* window = entry.window.getComponent())
            window->removeComponentListener (this);
}

void DesktopFloatingWindows::add (juce::Component& window, juce::Point<int> firstSize)
{
    // A second `add` is ignored, its `firstSize` included, so a window has one entry at most.
    if (contains (window))
        return;

    windows.push_back ({&window, firstSize});
    window.addComponentListener (this);

    if (window.isVisible())
        place (windows.back());
}

void DesktopFloatingWindows::remove (juce::Component& window)
{
    window.removeComponentListener (this);
    windows.erase (std::remove_if (windows.begin(), windows.end(),
                                   [&window] (const Entry& entry) { return entry.window.getComponent() == &window; }),
                   windows.end());
}

bool DesktopFloatingWindows::contains (const juce::Component& window) const noexcept
{
    return std::any_of (windows.begin(), windows.end(),
                        [&window] (const Entry& entry) { return entry.window.getComponent() == &window; });
}

void DesktopFloatingWindows::keepInside()
{
    // Windows that went meanwhile are forgotten.
    windows.erase (
        std::remove_if (windows.begin(), windows.end(), [] (const Entry& entry) { return entry.window == nullptr; }),
        windows.end());

    // Hidden windows keep their old bounds here; `componentVisibilityChanged` places them when
    // they are next shown.
    for (const auto& entry : windows)
        if (entry.window->isVisible())
            place (entry);
}

void DesktopFloatingWindows::place (const Entry& entry)
{
    auto* window = entry.window.getComponent();

    if (window == nullptr)
        return;

    const auto bounds = placeFloatingWindow (player.getLocalBounds(), window->getBounds(), entry.firstSize);

    if (bounds != window->getBounds())
        window->setBounds (bounds);
}

void DesktopFloatingWindows::componentVisibilityChanged (juce::Component& component)
{
    // Hiding a window is reported here too and needs no placing.
    if (! component.isVisible())
        return;

    for (const auto& entry : windows)
        if (entry.window.getComponent() == &component)
            place (entry);
}

} // namespace qo::desktop
