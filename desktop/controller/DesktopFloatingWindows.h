#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qo::desktop
{

/**
    The small windows that float over the player (the keyboard and metronome
    windows): each is centred on the player at its first size when it has no
    bounds yet, and kept inside the player whenever it is shown and whenever
    the player is resized (`placeFloatingWindow`). The windows are children of
    the player and outlive nothing: a window that goes is simply dropped.

    Message thread only.
*/
class DesktopFloatingWindows final : private juce::ComponentListener
{
public:
    explicit DesktopFloatingWindows (juce::Component& player);
    ~DesktopFloatingWindows() override;

    void add (juce::Component& window, juce::Point<int> firstSize);
    void remove (juce::Component& window);
    bool contains (const juce::Component& window) const noexcept;

    /** Places every visible window inside the player. */
    void keepInside();

private:
    struct Entry
    {
        juce::Component::SafePointer<juce::Component> window;
        juce::Point<int> firstSize;
    };

    void place (const Entry& entry);
    void componentVisibilityChanged (juce::Component& component) override;

    juce::Component& player;
    std::vector<Entry> windows;
};

} // namespace qo::desktop
