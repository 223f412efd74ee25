#include "desktop/undo/DesktopUndoHistory.h"

#include "desktop/undo/DesktopHistoryMarkerUndoAction.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace qo::desktop
{

namespace
{
    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    /** Non-empty names of `descriptions` (nearest first) up to the limit, nearest last. */
    std::vector<juce::String> listedNames (const juce::StringArray& descriptions)
    {
        std::vector<juce::String> names;

        for (const auto& name : descriptions)
        {
            if (name.isEmpty())
                continue;

            names.push_back (name);

            if (static_cast<int> (names.size()) == DesktopUndoHistory::maximumListedSteps)
                break;
        }

        std::reverse (names.begin(), names.end());
        return names;
    }
} // namespace

DesktopUndoHistory::DesktopUndoHistory (int ceilingUnits)
    : memoryCeilingUnits (std::max (1, ceilingUnits))
{
}

bool DesktopUndoHistory::perform (std::unique_ptr<juce::UndoableAction> action, const juce::String& stepName,
                                  bool asNewTransaction)
{
    if (action == nullptr || ! onMessageThread() || manager.isPerformingUndoRedo())
        return false;

    releaseSetAsideSteps();

    if (asNewTransaction)
        beginNewTransaction (stepName);
    else if (stepName.isNotEmpty())
    {
        manager.setCurrentTransactionName (stepName);
        pendingTransactionName = stepName;
    }

    // Above the memory ceiling the manager may drop steps down to the newest one; below it
    // keeps its own budget of 30000 units and at least 100 transactions.
    const auto projected = manager.getNumberOfUnitsTakenUpByStoredCommands() + action->getSizeInUnits();

    if (projected > memoryCeilingUnits)
        manager.setMaxNumberOfStoredUnits (memoryCeilingUnits, 1);

    const auto performed = manager.perform (action.release());
    manager.setMaxNumberOfStoredUnits (maximumStoredUnits, minimumStoredTransactions);

    if (performed)
        pendingTransactionName = {};

    if (asNewTransaction)
        beginNewTransaction();

    if (rebuildStepNames())
        notifyChanged();

    return performed;
}

void DesktopUndoHistory::releaseSetAsideSteps()
{
    // A perform after an undo makes the manager set the undone steps aside (it never gives
    // them back here) until the next such perform. Pushing a marker over them and undoing it
    // makes the coming perform set aside only the marker, releasing the steps now.
    if (! manager.canRedo())
        return;

    if (manager.perform (new DesktopHistoryMarkerUndoAction()))
        manager.undo();

    manager.beginNewTransaction (pendingTransactionName);
}

bool DesktopUndoHistory::undo()
{
    if (! onMessageThread() || ! canUndo())
        return false;

    const auto undone = undoOneTransaction();
    rebuildStepNames();
    notifyChanged();
    return undone;
}

bool DesktopUndoHistory::redo()
{
    if (! onMessageThread() || ! canRedo())
        return false;

    const auto redone = manager.redo();
    pendingTransactionName = {};
    rebuildStepNames();
    notifyChanged();
    return redone;
}

bool DesktopUndoHistory::undoOneTransaction()
{
    const auto undone = manager.undo();
    pendingTransactionName = {};
    return undone;
}

bool DesktopUndoHistory::undoToStep (int index)
{
    const auto count = static_cast<int> (undoStepNames.size());

    if (! onMessageThread() || index < 0 || index >= count)
        return false;

    const auto namesLeft = static_cast<std::size_t> (count - index - 1);
    auto undoneAny = false;

    while (undoStepNames.size() > namesLeft && manager.canUndo())
    {
        if (! undoOneTransaction())
            break;

        undoneAny = true;
        rebuildStepNames();
    }

    notifyChanged();
    return undoneAny;
}

bool DesktopUndoHistory::canUndo() const
{
    return manager.canUndo() && ! undoStepNames.empty();
}

bool DesktopUndoHistory::canRedo() const
{
    return manager.canRedo() && ! redoStepNames.empty();
}

void DesktopUndoHistory::beginNewTransaction (const juce::String& name)
{
    if (! onMessageThread())
        return;

    manager.beginNewTransaction (name);
    pendingTransactionName = name;
}

std::vector<juce::String> DesktopUndoHistory::getUndoStepNamesNewestFirst() const
{
    return {undoStepNames.rbegin(), undoStepNames.rend()};
}

void DesktopUndoHistory::clearHistory()
{
    // Clearing leaves the set-aside steps alone; a second marker pushes them out too.
    if (manager.canRedo())
    {
        releaseSetAsideSteps();
        manager.perform (new DesktopHistoryMarkerUndoAction());
    }

    manager.clearUndoHistory();
    manager.beginNewTransaction();
    pendingTransactionName = {};
    rebuildStepNames();
    notifyChanged();
}

bool DesktopUndoHistory::rebuildStepNames()
{
    auto undoNames = listedNames (manager.getUndoDescriptions());
    auto redoNames = listedNames (manager.getRedoDescriptions());

    if (undoNames == undoStepNames && redoNames == redoStepNames)
        return false;

    undoStepNames = std::move (undoNames);
    redoStepNames = std::move (redoNames);
    return true;
}

void DesktopUndoHistory::notifyChanged()
{
    if (onChanged != nullptr)
        onChanged();
}

} // namespace qo::desktop
