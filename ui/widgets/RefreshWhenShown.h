#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{

/**
    Runs a component's refresh at once while the component can be seen, and owes it while the
    component or one of its parents is hidden: several pages keep their own copy of a panel (the
    pad details of the pads, sequence, pattern and browser pages), and only the shown one should
    pay for each session change. The owed refresh runs once, when the component is shown again
    (its own visibility, a parent's, a new parent or a new window), however many changes it
    missed.

    A component not on the desktop whose parents are all visible counts as shown, so panels
    driven without a window refresh at once as before.

    Message thread only. Destroy it before the component it watches.
*/
class RefreshWhenShown final : private juce::ComponentMovementWatcher
{
public:
    RefreshWhenShown (juce::Component& componentToWatch, std::function<void()> refresh);

    /** Refreshes now, or owes the refresh while the component is hidden. */
    void request();

    bool isOwed() const noexcept { return owed; }

    /** The component or one of its parents is invisible. */
    static bool isHidden (const juce::Component& component) noexcept;

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    void componentVisibilityChanged (juce::Component& changed) override;
    void componentParentHierarchyChanged (juce::Component& changed) override;
    void catchUp();

    juce::Component& watched;
    std::function<void()> refresh;
    bool owed = false;

    JUCE_DECLARE_NON_COPYABLE (RefreshWhenShown)
};

} // namespace qo::ui
