/*
 * Edits the notes of one timeline MIDI clip through a piano roll, a velocity lane and a toolbar. A
 * gesture comes back from these children as note ids, ticks and keys; the edit methods apply it to
 * the engine's arrangement, commitEdit passes it on to the session, and refreshFromTimelineClip
 * loads the views from the clip again. The clip is kept by id and looked up when needed, and
 * without a clip or an engine the views are empty. The roll counts ticks from the start of the
 * clip's window, while notes are stored in the clip's source ticks, so edits convert between the
 * two.
 */
#include "desktop/sequencer/DesktopMidiClipEditor.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <vector>

namespace qo::desktop
{

// Construction, the clip's loading, the note and velocity edits, the toolbar, the layout and the
// playhead timer. Message thread.

DesktopMidiClipEditor::DesktopMidiClipEditor (ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse)
    : theme (themeToUse)
    , session (sessionToUse)
    , toolbar (theme, DesktopPianoRollToolbar::Variant::clipEditor)
    , pianoRoll (theme)
    , velocityLane (theme)
    , velocityToggle (theme)
{
    setName ("MIDI CLIP EDITOR");
    setWantsKeyboardFocus (true);
    addAndMakeVisible (toolbar);
    addAndMakeVisible (pianoRoll);
    // Added without being shown: resized sets its visibility from `velocityLaneVisible`.
    addChildComponent (velocityLane);
    addAndMakeVisible (velocityToggle);
    theme.addListener (this);

    wirePianoRoll();
    wireVelocityLane();
    wireToolbar();
    velocityToggle.onClick = [this] { toggleVelocityLane(); };
    velocityToggle.setExpanded (velocityLaneVisible);
    refreshFromTimelineClip();
}

// The timer and the theme both hold a way to call back into this object, so both are cut before
// its members go. The theme must outlive the editor.
DesktopMidiClipEditor::~DesktopMidiClipEditor()
{
    stopTimer();
    theme.removeListener (this);
}

//==============================================================================
void DesktopMidiClipEditor::wirePianoRoll()
{
    // The roll gets the new note's id back, or 0 when none was made.
    pianoRoll.onCreateNote = [this] (std::int64_t tick, int key) { return addNote (tick, key); };
    pianoRoll.onDeleteNote = [this] (std::uint64_t id) { removeNote (id); };
    pianoRoll.onMoveNote = [this] (std::uint64_t id, std::int64_t tick, int key) { moveNote (id, tick, key); };
    pianoRoll.onResizeNote = [this] (std::uint64_t id, std::int64_t length) { resizeNote (id, length); };
    pianoRoll.onSetNoteSpan = [this] (std::uint64_t id, std::int64_t start, std::int64_t length)
    { setNoteTiming (id, start, length); };
    pianoRoll.onMoveNotes = [this] (const std::uint64_t* ids, int count, std::int64_t ticks, int keys)
    { moveNotes (ids, count, ticks, keys); };
    // Each change within a gesture commits on its own. Start and finish mark the gesture's bounds
    // for the owner, which can then treat all its changes as one edit.
    pianoRoll.onEditStarted = [this]
    {
        if (onBeginEdit)
            onBeginEdit (notesStepName);
    };
    pianoRoll.onEditFinished = [this]
    {
        if (onEndEdit)
            onEndEdit();
    };
    // The lane's scroll and zoom are taken from the roll, so it has to follow each change of the
    // roll's view to keep its items under their notes.
    pianoRoll.onViewChanged = [this]
    {
        syncVelocityLaneView();
        syncToolbar();
    };
}

void DesktopMidiClipEditor::wireVelocityLane()
{
    velocityLane.onVelocitiesChanged = [this] (const std::uint64_t* ids, int count, int velocity)
    { setVelocities (ids, count, velocity); };
    velocityLane.onEditStarted = [this]
    {
        if (onBeginEdit)
            onBeginEdit (velocityStepName);
    };
    velocityLane.onEditFinished = [this]
    {
        if (onEndEdit)
            onEndEdit();
    };
}

void DesktopMidiClipEditor::wireToolbar()
{
    toolbar.onToolSelected = [this] (Tool tool)
    {
        // The toolbar is then set from the roll, not from the click, so it shows the tool the roll
        // really has.
        pianoRoll.setTool (tool);
        syncToolbar();
    };
    toolbar.onZoomStep = [this] (int delta)
    {
        pianoRoll.stepZoom (delta);
        syncToolbar();
    };
    toolbar.onSnapStep = [this] (int delta) { stepGrid (delta); };
    // The same test that stepGrid makes, so what the toolbar offers and what a step accepts agree.
    toolbar.canSnapStep = [this] (int delta) { return canStepMidiClipGrid (grid, delta); };
    toolbar.onBackClicked = [this]
    {
        if (onCloseRequested)
            onCloseRequested();
    };
}

//==============================================================================
void DesktopMidiClipEditor::setAuditionEngine (audio::PadAuditionEngine* newEngine)
{
    // May be null: the refresh then empties the views and the timer stops.
    engine = newEngine;
    refreshFromTimelineClip();
    updateTimerState();
}

void DesktopMidiClipEditor::setMidiClip (std::uint64_t newMidiClipId)
{
    midiClipId = newMidiClipId;
    refreshFromTimelineClip();
    updateTimerState();
}

void DesktopMidiClipEditor::closeMidiClip()
{
    // Cleared before the refresh, which then finds no clip and empties the views.
    midiClipId = 0;
    stopTimer();
    refreshFromTimelineClip();
}

// A result other than null also means that `engine` is set; the edit methods rely on this and use
// the engine without a test of their own. The pointer leads into the arrangement, so look it up
// again after an edit and do not keep it.
const sequencer::MidiClip* DesktopMidiClipEditor::findClip() const
{
    if (engine == nullptr || midiClipId == 0)
        return nullptr;

    return engine->getArrangement().findMidiClip (midiClipId);
}

sequencer::Tick DesktopMidiClipEditor::barTicks() const noexcept
{
    if (engine == nullptr)
        return sequencer::ticksPerFourFourBar;

    return sequencer::barTicksForSignature (engine->getSignatureNumerator(), engine->getSignatureDenominator());
}

void DesktopMidiClipEditor::refreshFromTimelineClip()
{
    // Done before the clip is looked up, so the toolbar is right even when there is no clip to
    // show.
    syncToolbar();
    const auto* clip = findClip();

    if (clip == nullptr)
    {
        pianoRoll.setNotes ({});
        velocityLane.setItems ({});
        pianoRoll.setPlayheadTick (std::nullopt);
        return;
    }

    pianoRoll.setKeyRange (0, 127);
    pianoRoll.setTimeline (midiClipWindowLength (clip), sequencer::songGridStepTicks (grid, barTicks()), barTicks());
    auto notes = midiClipRollNotes (*clip);
    // Built while `notes` still holds the notes: the next line moves them into the roll.
    velocityLane.setItems (midiClipVelocityItems (notes));
    pianoRoll.setNotes (std::move (notes));
    // Reads length, snap and scroll from the roll, so it comes after the roll has its new
    // timeline.
    syncVelocityLaneView();
    updatePlayhead();
}

// Called once the arrangement has changed. The session commits first, then the schedule is rebuilt
// if the song is the playback target, and the owner is told last, when both are up to date.
void DesktopMidiClipEditor::commitEdit()
{
    if (engine == nullptr)
        return;

    session.commitSequencerEdit (*engine, false);

    if (session.getActivePlaybackTarget().kind() == domain::PlaybackTargetKind::song)
        engine->rebuildTimelineSchedule();

    if (onClipEdited)
        onClipEdited();
}

//==============================================================================
std::uint64_t DesktopMidiClipEditor::addNote (sequencer::Tick localStart, int key)
{
    std::uint64_t id = 0;

    if (const auto* clip = findClip())
    {
        const auto length = midiClipNewNoteLength (grid, barTicks());
        const auto start = clampMidiClipNoteStart (localStart, length, midiClipWindowLength (clip));
        // A new note is given in song ticks, unlike the moves below, which use source ticks. For a
        // clip at song tick 3840 whose window starts at source tick 960, a local start of 240 is
        // passed here as 4080 and by moveNote as 1200.
        id = engine->getArrangement().addMidiNote (midiClipId, clip->timelineStartTick + start, length, key,
                                                   newNoteVelocity);

        if (id != 0)
            commitEdit();
    }

    // Runs even when no note was added, so the roll shows what the clip really holds.
    refreshFromTimelineClip();
    return id;
}

void DesktopMidiClipEditor::removeNote (std::uint64_t noteId)
{
    // findClip comes first because it also guards the use of `engine` after it.
    if (findClip() != nullptr && engine->getArrangement().removeMidiNote (midiClipId, noteId))
        commitEdit();

    refreshFromTimelineClip();
}

void DesktopMidiClipEditor::moveNote (std::uint64_t noteId, sequencer::Tick localStart, int key)
{
    if (const auto* clip = findClip())
    {
        // The note is looked up for its length, which the clamp of the start needs.
        const auto note = std::find_if (clip->notes.begin(), clip->notes.end(),
                                        [noteId] (const sequencer::MidiNote& n) { return n.noteId == noteId; });

        if (note != clip->notes.end())
        {
            const auto start = clampMidiClipNoteStart (localStart, note->lengthTicks, midiClipWindowLength (clip));

            // A key out of range is clamped, not refused: a drag to 130 lands on 127.
            if (engine->getArrangement().setMidiNotePosition (midiClipId, noteId, clip->sourceStartTick + start,
                                                              std::clamp (key, 0, 127)))
                commitEdit();
        }
    }

    refreshFromTimelineClip();
}

void DesktopMidiClipEditor::resizeNote (std::uint64_t noteId, sequencer::Tick length)
{
    if (const auto* clip = findClip())
    {
        const auto note = std::find_if (clip->notes.begin(), clip->notes.end(),
                                        [noteId] (const sequencer::MidiNote& n) { return n.noteId == noteId; });

        if (note != clip->notes.end())
        {
            // Already in source ticks, so the window's start is not added. It is passed back
            // unchanged: a resize moves only the note's end.
            const auto start = note->startTick;
            const auto newLength = midiClipResizedNoteLength (start, *clip, length);

            if (engine->getArrangement().setMidiNoteTiming (midiClipId, noteId, start, newLength))
                commitEdit();
        }
    }

    refreshFromTimelineClip();
}

void DesktopMidiClipEditor::setNoteTiming (std::uint64_t noteId, sequencer::Tick localStart, sequencer::Tick length)
{
    if (const auto* clip = findClip())
    {
        // The length is settled first, at 1 tick or more, because the clamp of the start depends
        // on it.
        const auto newLength = std::max<sequencer::Tick> (1, length);
        const auto start = clampMidiClipNoteStart (localStart, newLength, midiClipWindowLength (clip));

        if (engine->getArrangement().setMidiNoteTiming (midiClipId, noteId, clip->sourceStartTick + start, newLength))
            commitEdit();
    }

    refreshFromTimelineClip();
}

void DesktopMidiClipEditor::moveNotes (const std::uint64_t* noteIds, int count, sequencer::Tick tickDelta, int keyDelta)
{
    if (const auto* clip = findClip(); clip != nullptr && noteIds != nullptr)
    {
        // Read every note first: each move re-sorts the clip's notes.
        const auto window = midiClipWindowLength (clip);
        const auto windowStart = clip->sourceStartTick;
        std::vector<sequencer::MidiNote> moving;

        // Ids of 0 and ids not in the clip are dropped. An id given twice is harmless to the
        // result: both copies hold the old position and lead to the same new one.
        for (int i = 0; i < count; ++i)
            for (const auto& note : clip->notes)
                if (note.noteId == noteIds[i] && noteIds[i] != 0)
                    moving.push_back (note);

        auto landed = false;

        for (const auto& note : moving)
        {
            // With a window start of 960, a note at 1200 and a delta of 480, the local start is
            // 240 + 480 = 720, stored as 1680 if it fits the window.
            const auto start =
                clampMidiClipNoteStart (note.startTick - windowStart + tickDelta, note.lengthTicks, window);
            // Each note is clamped on its own, so a chord can lose its spacing at the edge: keys
            // 120 and 125 moved up by 5 become 125 and 127.
            const auto key = std::clamp (static_cast<int> (note.key) + keyDelta, 0, 127);
            landed = engine->getArrangement().setMidiNotePosition (midiClipId, note.noteId, windowStart + start, key) ||
                     landed;
        }

        // One commit for the whole group, made if at least one note was changed.
        if (landed)
            commitEdit();
    }

    refreshFromTimelineClip();
}

void DesktopMidiClipEditor::setVelocities (const std::uint64_t* noteIds, int count, int velocity)
{
    if (findClip() != nullptr && noteIds != nullptr)
    {
        // Copied: the refresh below replaces the lane's items, which own the ids.
        const std::vector<std::uint64_t> ids (noteIds, noteIds + std::max (0, count));
        // The lowest value is 1, because in MIDI a note-on with velocity 0 means note off.
        const auto value = std::clamp (velocity, 1, 127);
        auto landed = false;

        // The call stands left of `||` so that it runs for each id, even after one has succeeded.
        for (const auto id : ids)
            landed = engine->getArrangement().setMidiNoteVelocity (midiClipId, id, value) || landed;

        if (landed)
            commitEdit();
    }

    refreshFromTimelineClip();
}

//==============================================================================
bool DesktopMidiClipEditor::stepGrid (int delta)
{
    if (! canStepMidiClipGrid (grid, delta))
        return false;

    // Changed only after the test, so `grid` stays a step that the grid's name and tick length can
    // be asked for.
    grid += delta;
    refreshFromTimelineClip();
    return true;
}

void DesktopMidiClipEditor::syncToolbar()
{
    toolbar.setTool (pianoRoll.getTool());
    toolbar.syncButtons();
    toolbar.setLabel (DesktopPianoRollToolbar::zoomValueLabel, pianoRoll.getZoomLabel());
    toolbar.setLabel (DesktopPianoRollToolbar::snapValueLabel,
                      juce::String (std::string (sequencer::songGridName (grid))));
}

void DesktopMidiClipEditor::syncVelocityLaneView()
{
    velocityLane.setView (pianoRoll.getLengthTicks(), pianoRoll.getSnapTicks(), pianoRoll.getTicksPerBar(),
                          pianoRoll.getScrollTick(), pianoRoll.getPixelsPerTick());
}

void DesktopMidiClipEditor::toggleVelocityLane()
{
    velocityLaneVisible = ! velocityLaneVisible;
    velocityToggle.setExpanded (velocityLaneVisible);
    // Called by hand: the editor's own size does not change, so JUCE would not lay out the
    // children again.
    resized();
    repaint();
}

//==============================================================================
void DesktopMidiClipEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::timelineBackground));
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineBorder));
    g.drawRect (getLocalBounds(), 1);
}

void DesktopMidiClipEditor::resized()
{
    const auto layout = computeMidiClipEditorLayout (getLocalBounds(), velocityLaneVisible);
    toolbar.setBounds (layout.toolbar);
    pianoRoll.setBounds (layout.roll);
    velocityLane.setBounds (layout.lane);
    velocityLane.setVisible (velocityLaneVisible);
    velocityToggle.setBounds (layout.toggle);
    // Raised above its siblings so that they do not cover it; false keeps the keyboard focus where
    // it is.
    velocityToggle.toFront (false);
    // Last, because new bounds may change the roll's scroll or scale, which the lane copies.
    syncVelocityLaneView();
}

// Other keys return false, so JUCE offers them to the parent. Escape counts as used even when no
// close callback is set.
bool DesktopMidiClipEditor::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    if (onCloseRequested)
        onCloseRequested();

    return true;
}

//==============================================================================
void DesktopMidiClipEditor::updatePlayhead()
{
    const auto* clip = findClip();

    if (clip == nullptr)
    {
        pianoRoll.setPlayheadTick (std::nullopt);
        return;
    }

    // The engine's playhead is a song position; midiClipPlayhead relates it to this clip before
    // the roll gets it.
    pianoRoll.setPlayheadTick (midiClipPlayhead (engine->getPlayheadPositionTicks(), *clip));
}

void DesktopMidiClipEditor::updateTimerState()
{
    // The timer runs only while there is a clip to follow and the editor is on screen. isShowing
    // also covers hidden parents, which isVisible does not.
    if (midiClipId != 0 && engine != nullptr && isVisible() && isShowing())
    {
        // Starting a running JUCE timer resets its interval, so repeated calls leave it alone.
        if (! isTimerRunning())
            startTimerHz (timerHz);

        return;
    }

    stopTimer();
}

void DesktopMidiClipEditor::visibilityChanged()
{
    updateTimerState();
}

} // namespace qo::desktop
