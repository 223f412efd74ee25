/*
 * Forwards undo and redo to two stored functions and returns their result as the step's own.
 */
#include "desktop/undo/DesktopCallbackUndoAction.h"

#include <utility>

namespace qo::desktop
{

DesktopCallbackUndoAction::DesktopCallbackUndoAction (std::function<bool()> undoToUse, std::function<bool()> redoToUse)
    : undoFunction (std::move (undoToUse))
    , redoFunction (std::move (redoToUse))
{
}

bool DesktopCallbackUndoAction::perform()
{
    // Cleared by the first call, so each later one runs `redoFunction`.
    if (std::exchange (skipFirstPerform, false))
        return true;

    return redoFunction != nullptr && redoFunction();
}

bool DesktopCallbackUndoAction::undo()
{
    return undoFunction != nullptr && undoFunction();
}

} // namespace qo::desktop
