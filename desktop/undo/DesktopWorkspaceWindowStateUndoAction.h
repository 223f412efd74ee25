#pragma once

#include "desktop/workspace/DesktopWorkspaceWindowState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace qo::desktop
{

/**
    One change of the workspace window state as an undo step: undo applies
    the record before it, redo the record after it, through the function the
    change was applied with. The recorder has applied the change already, so
    the first `perform` does nothing. One unit; never merged with another.
    Message thread only.
*/
class DesktopWorkspaceWindowStateUndoAction final : public juce::UndoableAction
{
public:
    using Apply = std::function<bool (const DesktopWorkspaceWindowState&)>;

    DesktopWorkspaceWindowStateUndoAction (Apply apply, DesktopWorkspaceWindowState before,
                                           DesktopWorkspaceWindowState after);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

private:
    Apply apply;
    DesktopWorkspaceWindowState before;
    DesktopWorkspaceWindowState after;
    bool skipFirstPerform = true;
};

} // namespace qo::desktop
