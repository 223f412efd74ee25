#pragma once

#include "desktop/undo/ProjectSnapshot.h"
#include "desktop/undo/SequencerChangeNames.h"
#include "desktop/workspace/Page.h"
#include "runtime/ProjectSessionListener.h"
#include "runtime/SequencerStateText.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qo::desktop
{

class DesktopUndoHistory;

/**
    The bracketed edits of the controller: a project edit records the whole
    project before and after as one undo step, a sequencer edit the engine's
    sequencer state, and the waveform gesture groups a pad's waveform drags
    into one transaction.

        transactions.beginProjectEdit ("Change PAN for GROUP A PAD 01");
        if (session.setPadTrackMix (pad, mix)) transactions.commitProjectEdit ({});
        else transactions.cancelProjectEdit();

    A begin while an edit of the same kind is open joins it (the outer bracket
    absorbs the inner ones); a commit or cancel without an open edit does
    nothing; nothing opens during an undo or redo.

    Owned edits: an operation that keeps its edit open for long (recording
    MIDI, a chain of tempo stretches, held recorded hits) opens it with
    `beginOwnedProjectEdit` or `beginOwnedSequencerEdit` and gets an owner id.
    While an owner holds the edit, other begins join it and other commits and
    cancels leave it open, unrenamed; only its owners close it, the last one
    to commit (or cancel) closing it. An owned begin while a plain edit is open
    takes that edit over.

    A sequencer edit keeps copies of the patterns and sequences it began with;
    its step is named after the first difference from them (or by the name
    its caller gave). The lower workspace's page decides whether an unnamed
    sequencer edit counts at all (only on STEPS, PIANO and SEQUENCE) and
    whether its name speaks of notes (PIANO) or steps.

    Message thread only; the session, the engine and the history outlive it.
*/
class DesktopEditTransactions final : private runtime::ProjectSessionListener
{
public:
    using OwnerId = std::uint64_t;

    DesktopEditTransactions (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                             DesktopUndoHistory& history, std::shared_ptr<UndoSnapshotRegistry> registry);
    ~DesktopEditTransactions() override;

    DesktopEditTransactions (const DesktopEditTransactions&) = delete;
    DesktopEditTransactions& operator= (const DesktopEditTransactions&) = delete;

    /** The lower workspace's current page; PADS when unset. */
    std::function<Page()> currentPage;
    /** The verb of the sequencer write under way ("Record" while a recorded hit is written);
        empty when unset. */
    std::function<juce::String()> currentEventVerb;
    /** After an edit closed by a commit, recorded or not: the owner refreshes its baselines of
        pads and sequencer state. */
    std::function<void()> onEditCommitted;
    /** After a project edit was cancelled: the owner ends gestures that opened it. */
    std::function<void()> onProjectEditCancelled;
    /** Writes into the project what lives outside it (the hosted plug-ins' own states); true
        when that changed the project. Called before a project edit takes its picture of the
        project and before its step is undone, so that undo and redo give back the plug-ins as
        they were, not as they were last saved. Unset: nothing lives outside the project. */
    std::function<bool()> writeLiveState;

    /** Runs `writeLiveState` as part of no step (before a save, say): the history stays as it
        is. True when the project changed. */
    bool writeLiveStateIntoProject();

    //==============================================================================
    void beginProjectEdit (const juce::String& name);
    /** Records the open edit; a non-empty name replaces the one given at the beginning. */
    void commitProjectEdit (const juce::String& name = {});
    /** Closes the open edit without recording; the changes stay in the project. */
    void cancelProjectEdit();
    /** Closes the open edit without recording and puts back the project it began with, as an
        undo of it would: for an edit refused halfway. True when it put the project back. An
        edit that changed nothing is only closed, so the project keeps its generation and its
        saved state; with no plain edit open nothing is done (an owned edit is left to its
        owners). */
    bool revertProjectEdit();

    /** 0 when nothing can open (an undo or redo runs). */
    OwnerId beginOwnedProjectEdit (const juce::String& name);
    void commitOwnedProjectEdit (OwnerId owner, const juce::String& name = {});
    void cancelOwnedProjectEdit (OwnerId owner);

    bool isProjectEditOpen() const noexcept { return project.open; }
    bool isProjectEditOwned() const noexcept { return ! project.owners.empty(); }
    const juce::String& getProjectEditName() const noexcept { return project.name; }

    //==============================================================================
    /** With an empty name the step is named after what changed. */
    void beginSequencerEdit (const juce::String& name);
    void commitSequencerEdit();
    OwnerId beginOwnedSequencerEdit (const juce::String& name);
    void commitOwnedSequencerEdit (OwnerId owner);

    bool isSequencerEditOpen() const noexcept { return sequencer.open; }

    //==============================================================================
    /** Opens the transaction "Edit waveform for " + the pad's name (or "Edit pad waveform"
        without one) unless a gesture is active or an undo or redo runs. */
    void beginWaveformGesture (const juce::String& padName);
    /** Ends the gesture; the next edit starts a step of its own. */
    void endWaveformGesture();
    bool isWaveformGestureActive() const noexcept { return waveformGestureActive; }

    //==============================================================================
    /** Closes every open edit and the gesture without recording and forgets their owners:
        for a project operation or a project replaced from outside. */
    void dropAll();

    /** The project now, shared with the last snapshot taken when nothing changed since. */
    SharedProjectSnapshot captureProjectSnapshot();
    /** The engine's serialized sequencer state now, shared with the last text taken when
        nothing changed since. */
    std::shared_ptr<const std::string> currentSequencerState() { return sequencerText.of (engine); }

    Page currentPageNow() const;
    /** What a sequencer step name is derived with besides the copies: the given name, the
        current event verb and the page. */
    SequencerChangeContext sequencerChangeContext (const juce::String& givenName) const;

private:
    // A replaced project or sequencer state may have restored the engine's stores.
    void projectChanged (runtime::ProjectSession&) override;
    void sequencerStateChanged (runtime::ProjectSession&) override;

    struct Bracket
    {
        bool open = false;
        juce::String name;
        std::vector<OwnerId> owners;

        void close();
        /** True when `owner` held the bracket and no other owner is left. */
        bool release (OwnerId owner);
    };

    bool canOpen() const;
    void openProjectEdit (const juce::String& name);
    void closeProjectEdit (bool record, const juce::String& name);
    void openSequencerEdit (const juce::String& name);
    void closeSequencerEdit();

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    DesktopUndoHistory& history;
    std::shared_ptr<UndoSnapshotRegistry> registry;
    runtime::SequencerStateText sequencerText;

    Bracket project;
    SharedProjectSnapshot projectBefore;
    std::weak_ptr<const ProjectSnapshot> lastSnapshot;

    Bracket sequencer;
    /** The event verb of a write made while the sequencer edit was open: a recorded hit held
        across its release closes its edit after the verb is gone. */
    juce::String sequencerVerbSeen;
    std::shared_ptr<const std::string> sequencerBefore;
    PatternSummaries sequencerBeforePatterns;
    SequenceSummaries sequencerBeforeSequences;

    bool waveformGestureActive = false;
    OwnerId nextOwner = 1;
};

} // namespace qo::desktop
