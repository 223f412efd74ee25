#pragma once

#include "desktop/workspace/DesktopDetachedWorkspaceComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qo::desktop
{

/**
    The window "QO Studio Workspace" holding the detached workspace content.
    It opens at the given bounds (or centred, 1280 x 760, when they have no
    size or lie on no display connected now) and reports its bounds whenever it moves or resizes and once more
    when it goes.

    Its close button does not close it: it posts `onCloseRequested` to the
    message thread, so the owner destroys the window after the button
    handling has returned, never from inside it. What the posted call reaches
    is the owner's to guard.

    Message thread only.
*/
class DesktopDetachedWorkspaceWindow final : public juce::DocumentWindow
{
public:
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 560;
    static constexpr int maximumSize = 8192;

    DesktopDetachedWorkspaceWindow (std::unique_ptr<DesktopDetachedWorkspaceComponent> content,
                                    juce::Rectangle<int> bounds, std::function<void()> onCloseRequested,
                                    std::function<void (juce::Rectangle<int>)> onBoundsChanged);
    ~DesktopDetachedWorkspaceWindow() override;

    DesktopDetachedWorkspaceComponent& getContent() noexcept { return *content; }

    void closeButtonPressed() override;
    void resized() override;
    void moved() override;

private:
    void reportBounds();

    DesktopDetachedWorkspaceComponent* content = nullptr;
    std::function<void()> onCloseRequested;
    std::function<void (juce::Rectangle<int>)> onBoundsChanged;

    JUCE_DECLARE_NON_COPYABLE (DesktopDetachedWorkspaceWindow)
};

} // namespace qo::desktop
