#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace qo::desktop
{

/**
    The one undo history of the application: a `juce::UndoManager` keeping at
    most 30000 units and at least 100 transactions, and the two lists of step
    names that the Undo and Redo menu commands, the history modal and the
    support bundle show.

    The name lists follow what the manager keeps: they are rebuilt from its
    transactions after every change, listing each named transaction once (a
    transaction without a name is kept and undone but not listed), the newest
    100 undo names oldest first and the nearest 100 redo names with the next
    redo last. So a step the manager drops by its budget leaves the lists too,
    and a step of several actions is one entry.

    Memory: snapshot steps report one unit per KiB they hold, and the history
    never keeps more than the memory ceiling (512 MiB unless given) even when
    that means fewer than 100 steps: the oldest steps go first, the newest step
    always stays. Steps the manager sets aside when a new step follows an undo
    are released before the new step lands.

        history.perform (std::make_unique<SomeAction> (...), "Change TEMPO to 140", true);
        if (history.canUndo()) history.undo();

    Message thread only: `perform`, `undo` and `redo` refuse any other thread.
*/
class DesktopUndoHistory
{
public:
    static constexpr int maximumStoredUnits = 30000;
    static constexpr int minimumStoredTransactions = 100;
    static constexpr int maximumListedSteps = 100;
    /** 512 MiB, in the snapshot steps' units of one KiB. */
    static constexpr int defaultMemoryCeilingUnits = 512 * 1024;

    explicit DesktopUndoHistory (int memoryCeilingUnits = defaultMemoryCeilingUnits);

    DesktopUndoHistory (const DesktopUndoHistory&) = delete;
    DesktopUndoHistory& operator= (const DesktopUndoHistory&) = delete;

    /** Called after every change of the step-name lists. */
    std::function<void()> onChanged;

    /**
        Runs and records one action. With `asNewTransaction` it lands in a transaction of its
        own named `stepName` and nothing joins it afterwards; otherwise it joins the current
        transaction (or the one a `beginNewTransaction` opened), which a non-empty name
        renames. False, destroying the action, off the message thread, during an undo or redo,
        for a null action or when the action refuses to perform.
    */
    bool perform (std::unique_ptr<juce::UndoableAction> action, const juce::String& stepName, bool asNewTransaction);

    /** One step back or forward. Needs a listed step to undo (redo); false otherwise. */
    bool undo();
    bool redo();

    /** Undoes the newest steps down to and including the one at `index` of the newest-first
        list, with any unlisted transactions among them. False for an index outside the list. */
    bool undoToStep (int index);

    bool canUndo() const;
    bool canRedo() const;

    /** Opens a transaction that the next perform without `asNewTransaction` lands in. */
    void beginNewTransaction (const juce::String& name = {});
    bool isPerformingUndoRedo() const { return manager.isPerformingUndoRedo(); }

    /** Oldest first; the next undo is the last entry. */
    const std::vector<juce::String>& getUndoStepNames() const noexcept { return undoStepNames; }
    /** The next redo is the last entry. */
    const std::vector<juce::String>& getRedoStepNames() const noexcept { return redoStepNames; }
    std::vector<juce::String> getUndoStepNamesNewestFirst() const;

    /** Forgets every step, then `onChanged`. */
    void clearHistory();

    int getStoredUnits() const { return manager.getNumberOfUnitsTakenUpByStoredCommands(); }
    int getMemoryCeilingUnits() const noexcept { return memoryCeilingUnits; }
    /** Transactions kept on the undo side, named or not. */
    int getUndoTransactionCount() const { return manager.getUndoDescriptions().size(); }

private:
    bool rebuildStepNames();
    void notifyChanged();
    void releaseSetAsideSteps();
    bool undoOneTransaction();

    juce::UndoManager manager{maximumStoredUnits, minimumStoredTransactions};
    const int memoryCeilingUnits;
    juce::String pendingTransactionName;
    std::vector<juce::String> undoStepNames;
    std::vector<juce::String> redoStepNames;
};

} // namespace qo::desktop
