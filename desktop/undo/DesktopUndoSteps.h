#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::domain
{
class PadTrackId;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopEditTransactions;
class DesktopUndoHistory;
class DesktopUndoHistoryModal;
class PadUndoRecorder;
class SequencerUndoBaseline;
class UndoSnapshotRegistry;

/**
    The player's undo steps as the menu, the keys, the history modal and the tools take them:
    Undo and Redo, history markers, GO TO STEP, and the refresh of the views after a step was
    undone or redone. It keeps the baselines against which changes made outside an edit become
    named steps: the pads' (a pad's change) and the sequencer's (a page's pattern or sequence
    change).

    Message thread only; what the context references outlives it.
*/
class DesktopUndoSteps
{
public:
    struct Context
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        DesktopUndoHistory& undoHistory;
        DesktopUndoHistoryModal& historyModal;
        DesktopEditTransactions& editTransactions;
        std::shared_ptr<UndoSnapshotRegistry> snapshotRegistry;
        /** Where the history modal shows. */
        std::function<juce::Rectangle<int>()> playerBounds;
        /** The views brought in line with a project an undo or redo put back. */
        std::function<void()> refreshViews;
        /** After anything that changes which menu commands are available. */
        std::function<void()> commandStateChanged;
    };

    explicit DesktopUndoSteps (Context context);
    ~DesktopUndoSteps();

    /** The pad and sequencer baselines, once the pages whose changes they name exist. */
    void createBaselines();

    /** One step back or forward, then the refresh after undo and redo; handled in every case. */
    bool undo();
    bool redo();
    /** A named history entry that changes nothing; an empty name adds none. */
    void addHistoryMarker (const juce::String& name);
    /** The history modal's GO TO STEP: undoes down to that row, then refreshes. */
    void goToHistoryStep (int index);
    /** Brings the baselines and the views in line with a project an undo or redo put back. */
    void refreshAfterUndoRedo();
    void showUndoHistory();

    /** The pad baselines from every pad as the session holds it now (none before they exist). */
    void rebuildPadBaselines();
    /** The sequencer baseline from the engine's state now: later changes outside an edit are
        named and recorded against it. */
    void resetSequencerUndoBaseline();
    /** A pad's change outside an edit, as a named step against its baseline. */
    void recordPadTrackUndo (const domain::PadTrackId& pad);
    /** A page's pattern or sequence change, as a named step against the baseline. */
    void captureSequencerChange();

private:
    Context context;
    std::unique_ptr<PadUndoRecorder> padUndoRecorder;
    std::unique_ptr<SequencerUndoBaseline> sequencerUndoBaseline;

    JUCE_DECLARE_NON_COPYABLE (DesktopUndoSteps)
};

} // namespace qo::desktop
