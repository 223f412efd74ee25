/*
 * Puts one of two stored window states back through the supplied function, whose result becomes
 * the step's own success or failure.
 */
#include "desktop/undo/DesktopWorkspaceWindowStateUndoAction.h"

namespace qo::desktop
{

DesktopWorkspaceWindowStateUndoAction::DesktopWorkspaceWindowStateUndoAction (Apply applyToUse,
                                                                              DesktopWorkspaceWindowState beforeState,
                                                                              DesktopWorkspaceWindowState afterState)
    : apply (std::move (applyToUse))
    , before (beforeState)
    , after (afterState)
{
}

bool DesktopWorkspaceWindowStateUndoAction::perform()
{
    // Reads and clears the flag in one go, so only the call made while recording is skipped and
    // each redo applies the later state.
    if (std::exchange (skipFirstPerform, false))
        return true;

    return apply != nullptr && apply (after);
}

bool DesktopWorkspaceWindowStateUndoAction::undo()
{
    return apply != nullptr && apply (before);
}

} // namespace qo::desktop
