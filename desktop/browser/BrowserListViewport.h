#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::desktop
{

/** The browser list's viewport: it says when the part of the list in view moves, so that the
    list keeps rows only where they show. Message thread only. */
class BrowserListViewport final : public juce::Viewport
{
public:
    std::function<void()> onVisibleAreaChanged;

    void visibleAreaChanged (const juce::Rectangle<int>&) override
    {
        if (onVisibleAreaChanged != nullptr)
            onVisibleAreaChanged();
    }
};

} // namespace qo::desktop
