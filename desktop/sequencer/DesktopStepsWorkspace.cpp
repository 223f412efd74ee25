/*
 * Turns a grid of step cells into an editor for the current pattern: rows are pads, columns are
 * the steps of the shown page. Clicks and long presses come in through the cells' callbacks, edits
 * go out through the session, and the cells are then filled again from the engine's events. page
 * and rowOffset map a cell to a step and a pad, so paging or switching halves drops the selection.
 * A chosen function makes a click open the value popup instead of toggling the step. Between
 * refreshes a timer moves only the playhead marks.
 */
#include "desktop/sequencer/DesktopStepsWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/PatternPlayheadStep.h"
#include "desktop/sequencer/PatternStepRules.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "ui/pads/PadCellTables.h"
#include "ui/pads/PadMode.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

// Construction, grid addressing, the click, the step move and the refreshes. Drawing has a
// file of its own.

namespace
{
    // The order matters: a clicked index between the page and the half button is cast straight to
    // StepFunction.
    constexpr std::array<const char*, DesktopStepsWorkspace::functionButtonCount> functionCaptions{
        "PAGE 1", "VEL", "PAN", "NUDGE", "KEY", "LENGTH", "SLICE", "1-8"};

    // Timing NO places events freely; its steps are still sixteenths.
    constexpr int unquantizedStepTiming = 8;
} // namespace

DesktopStepsWorkspace::DesktopStepsWorkspace (ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                              ui::UiClockFactory clocks)
    : PatternEditorFrame (themeToUse, sessionToUse, clocks)
{
    setName ("STEPS");

    for (size_t i = 0; i < functionButtons.size(); ++i)
    {
        functionButtons[i] = std::make_unique<DesktopStepsFunctionButton> (theme, functionCaptions[i]);
        functionButtons[i]->onClick = [this, index = static_cast<int> (i)] { functionButtonClicked (index); };
        addAndMakeVisible (*functionButtons[i]);
    }

    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            auto cell = std::make_unique<DesktopStepCellButton> (theme, row, column, clocks);
            cell->onStepClicked = [this, row, column] { handleStepClick (row, column); };
            cell->onLongPress = [this, row, column] { return beginStepMove (row, column); };
            cell->onLongPressDrag = [this] (const juce::MouseEvent& event)
            { updateStepMove (event.getEventRelativeTo (this).getPosition()); };
            cell->onLongPressEnd = [this] (const juce::MouseEvent& event)
            { finishStepMove (event.getEventRelativeTo (this).getPosition()); };
            cell->onLongPressCancel = [this] { cancelStepMove(); };
            addAndMakeVisible (*cell);
            // Stored row by row, the same order getCell computes.
            cells[static_cast<size_t> (row * columns + column)] = std::move (cell);
        }
    }

    valuePopup = DesktopStepValueEditorPopup::create (theme, clocks);
    valuePopup->onStep = [this] (int delta)
    {
        // The text is read back after the edit and the refresh, so the popup shows what the
        // pattern holds and not merely the requested step.
        applyValueStep (delta);
        refreshFromProject();
        refreshValuePopup();
    };
    valuePopup->onStepGestureBegin = [this]
    {
        if (beginSequencerEdit)
            beginSequencerEdit();
    };
    valuePopup->onStepGestureEnd = [this]
    {
        if (commitSequencerEdit)
            commitSequencerEdit();
    };
    // Added after the cells so that it lies above them, and left hidden until a step is chosen.
    addChildComponent (*valuePopup);

    // Runs once the buttons, cells and popup exist, since refreshPage and resized dereference them
    // without a check.
    finishConstruction();
}

DesktopStepsWorkspace::~DesktopStepsWorkspace()
{
    stopTimer();
}

void DesktopStepsWorkspace::setPageActive (bool active)
{
    PatternEditorFrame::setPageActive (active);
    getPads().setWorkspaceVisible (active && isShowing() && engine != nullptr);
    updateTimerState();
}

//==============================================================================
int DesktopStepsWorkspace::globalPadIndexForRow (int row) const
{
    // With rowOffset 8, row 2 is the pad 10 places after the group's first. A row outside the grid
    // is pulled to the nearest edge row.
    return selectedGroupIndex() * sequencer::padsPerGroup + rowOffset + std::clamp (row, 0, rows - 1);
}

const domain::PadTrack* DesktopStepsWorkspace::padTrackForRow (int row) const
{
    // Index 0 stands for no selected group here, so there is no pad to look up.
    if (session.getSelectedGroupIndex() == 0)
        return nullptr;

    // Track ids count groups and pads from 1 while the global index counts from 0, hence the + 1
    // on both the quotient and the remainder.
    const auto pad = globalPadIndexForRow (row);
    return session.findPadTrack (
        domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (pad / sequencer::padsPerGroup + 1),
                                             static_cast<std::uint16_t> (pad % sequencer::padsPerGroup + 1)));
}

int DesktopStepsWorkspace::stepCount() const
{
    const auto* pattern = currentPattern();
    return pattern != nullptr ? pattern->geometry().stepCount : columns;
}

int DesktopStepsWorkspace::pageCount() const
{
    const auto* pattern = currentPattern();
    // Without a pattern the fallback rounds the column count up to whole pages of sixteen, and
    // gives at least one page.
    return pattern != nullptr ? pattern->geometry().pageCount : std::max (1, (stepCount() + 15) / 16);
}

// The last page may be only partly filled: its columns past the step count are drawn as outside
// the pattern and take no event.
bool DesktopStepsWorkspace::isStepInPattern (int column) const
{
    const auto step = column + page * columns;
    return column >= 0 && column < columns && step < stepCount();
}

// Finds the one event that stands for a step. On a timing grid the engine names it by id, 0
// meaning none. With unquantized timing several events can fall to the same step, so the one
// nearest to it wins, and on a tie the first in the phrase stays.
std::optional<sequencer::PhraseEvent> DesktopStepsWorkspace::findStepEvent (int globalPadIndex, int step) const
{
    const auto* pattern = currentPattern();

    if (pattern == nullptr || step < 0)
        return std::nullopt;

    const auto& patterns = engine->getPatternEngine();
    const auto* phrase = patterns.findPadPhrase (currentPatternId, globalPadIndex);

    if (phrase == nullptr)
        return std::nullopt;

    if (pattern->timing != unquantizedStepTiming)
    {
        const auto id = patterns.eventIdAtStep (currentPatternId, globalPadIndex, step);

        for (const auto& event : phrase->events)
            if (id != 0 && event.eventId == id)
                return event;

        return std::nullopt;
    }

    const auto geometry = pattern->geometry();
    const sequencer::PhraseEvent* best = nullptr;
    sequencer::Tick bestDistance = 0;

    for (const auto& event : phrase->events)
    {
        if (unquantizedStepOfTick (event.startTick, geometry.lengthTicks, geometry.stepTicks, geometry.stepCount) !=
            step)
            continue;

        const auto distance = circularStepDistance (event.startTick, step, geometry.lengthTicks, geometry.stepTicks);

        if (best == nullptr || distance < bestDistance)
        {
            best = &event;
            bestDistance = distance;
        }
    }

    return best != nullptr ? std::optional (*best) : std::nullopt;
}

// Callers get nothing for a cell outside the pattern or without an engine, so they can ask about
// any cell of the grid without checking first.
std::optional<sequencer::PhraseEvent> DesktopStepsWorkspace::eventAtCell (int row, int column) const
{
    const auto step = column + page * columns;

    if (engine == nullptr || column < 0 || step < 0 || step >= stepCount())
        return std::nullopt;

    return findStepEvent (globalPadIndexForRow (row), step);
}

bool DesktopStepsWorkspace::isStepOn (int row, int column) const
{
    const auto event = eventAtCell (row, column);
    return event.has_value() && event->eventId != 0;
}

// Returns -1 when the selected pad is not on the grid. With rowOffset 8, pad 11 has index 10 and
// lands on row 2. The last comparison uses the global index because the pad number alone does not
// tell its group.
int DesktopStepsWorkspace::rowOfSelectedPad() const
{
    const auto& pad = session.getSelectedPadTrackId();
    const auto index = static_cast<int> (pad.pad()) - 1;

    if (index < rowOffset || index >= rowOffset + rows)
        return -1;

    const auto row = index - rowOffset;
    return pad.toGlobalPadIndex() == globalPadIndexForRow (row) ? row : -1;
}

// Falls back in order: the selected pad if its row shows, then the row of the selected step, then
// the first shown pad of the selected group, and rowOffset alone when no group is selected.
int DesktopStepsWorkspace::targetGlobalPadIndex() const
{
    if (const auto row = rowOfSelectedPad(); row >= 0)
        return globalPadIndexForRow (row);

    if (selectedRow >= 0)
        return globalPadIndexForRow (selectedRow);

    if (session.getSelectedGroupIndex() > 0)
        return selectedGroupIndex() * sequencer::padsPerGroup + rowOffset;

    return rowOffset;
}

bool DesktopStepsWorkspace::hasEditableSelection() const
{
    return function != StepFunction::none && selectedRow >= 0 && isStepOn (selectedRow, selectedColumn);
}

//==============================================================================
void DesktopStepsWorkspace::handleStepClick (int row, int column)
{
    if (! ensureGroupPattern())
        return;

    const auto step = column + page * columns;

    if (step < 0 || step >= stepCount())
        return;

    // A click while the value popup shows only closes it.
    if (valuePopup->isVisible())
    {
        hideValuePopup();
        return;
    }

    const auto on = isStepOn (row, column);

    if (function == StepFunction::none)
    {
        if (on)
            removeStepEvents (row, step);
        else
            insertStepEvents (row, step);
    }
    else if (! on)
    {
        insertStepEvents (row, step);
    }

    // Set before the refresh so that the cells are redrawn with the new selection.
    selectedRow = row;
    selectedColumn = column;
    refreshFromProject();

    // Asked after the edit and the refresh, as the insertion may have failed. A pass also means
    // that selectedEvent below has a value to dereference.
    if (! hasEditableSelection())
        return;

    const auto event = selectedEvent();
    // The popup must cover the page from its origin, so that the cell's bounds and the popup's
    // share the same parent coordinates.
    valuePopup->setBounds (getLocalBounds());
    valuePopup->showForCell (getCell (row, column).getBounds(), stepFunctionCaption (function),
                             stepValueText (function, *event, valueContext()), canStepSelectedValue (-1),
                             canStepSelectedValue (1));
}

// Builds what a new step will hold from the pad grid's current mode. The list is never empty: a
// mode with nothing selected, or a chord without tones, falls through to one event with velocity
// 100, key 60 and a length of one step.
std::vector<sequencer::PhraseEventSettings> DesktopStepsWorkspace::makeStepEventTemplates()
{
    sequencer::PhraseEventSettings base;
    base.velocity = 100;
    base.key = 60;
    base.lengthTicks = stepTicks();

    auto& padsPage = getPads();
    auto& padGrid = padsPage.getPadGrid();
    // Clamped before the cast, since a key such as 130 would otherwise be stored as it is and a
    // negative one would wrap round in the unsigned byte.
    const auto keyFrom = [] (int key) { return static_cast<std::uint8_t> (std::clamp (key, 0, 127)); };

    switch (static_cast<ui::PadMode> (padsPage.getPadMode()))
    {
    case ui::PadMode::notes:
        if (const auto cell = padGrid.getSelectedNoteCell())
            base.key = keyFrom (60 + ui::noteOffsetForCell (*cell, padsPage.getNoteOctave()));
        break;

    case ui::PadMode::chords:
        if (const auto cell = padGrid.getSelectedChordCell())
        {
            const auto chord = ui::chordTypeAt (*cell);
            std::vector<sequencer::PhraseEventSettings> tones;

            for (std::uint64_t i = 0; i < chord.count && i < chord.intervals.size(); ++i)
            {
                auto tone = base;
                // Intervals 0, 4 and 7 with chord octave 1 become keys 72, 76 and 79. Each tone
                // copies the base, so they share velocity and length.
                tone.key = keyFrom (chord.intervals[static_cast<size_t> (i)] + padsPage.getChordOctave() * 12 + 60);
                tones.push_back (tone);
            }

            if (! tones.empty())
                return tones;
        }
        break;

    case ui::PadMode::levels:
        // The lower limit is 1, not 0, so a level cell does not give a velocity of zero.
        if (const auto cell = padGrid.getSelectedLevelCell())
            base.velocity = static_cast<std::uint8_t> (std::clamp (ui::levelVelocityForCell (*cell), 1, 127));
        break;

    case ui::PadMode::slices:
        if (const auto slice = padsPage.getSelectedSlice())
            base.sliceNumber = static_cast<std::uint8_t> (std::clamp (*slice, 0, 64));
        break;

    case ui::PadMode::pads:
        break;
    }

    return {base};
}

bool DesktopStepsWorkspace::insertStepEvents (int row, int step)
{
    if (engine == nullptr || currentPattern() == nullptr)
        return false;

    const auto start = engine->getPatternEngine().stepStartTick (currentPatternId, step);
    const auto pad = globalPadIndexForRow (row);
    const auto templates = makeStepEventTemplates();
    auto added = false;

    // The tones of a chord land as one change, so one undo step takes them all back.
    const auto several = templates.size() > 1;

    if (several && beginSequencerEdit)
        beginSequencerEdit();

    // The call stands to the left of || on purpose: with added first, the first success would skip
    // the remaining tones of the chord.
    for (const auto& settings : templates)
        added = session.addPatternEvent (*engine, currentPatternId, pad, start, settings) != 0 || added;

    if (several && commitSequencerEdit)
        commitSequencerEdit();

    return added;
}

// Takes away everything that belongs to the step, not just the event findStepEvent would show. On
// a timing grid that means an exact start: with steps of 240 ticks, step 3 owns only events at
// tick 720. Unquantized events are assigned by the same helper the lookup uses.
bool DesktopStepsWorkspace::removeStepEvents (int row, int step)
{
    const auto* pattern = currentPattern();

    if (pattern == nullptr)
        return false;

    const auto pad = globalPadIndexForRow (row);
    const auto* phrase = engine->getPatternEngine().findPadPhrase (currentPatternId, pad);

    if (phrase == nullptr)
        return false;

    const auto geometry = pattern->geometry();
    // The ids are gathered first because removing an event changes the phrase this loop walks
    // through.
    std::vector<std::uint64_t> doomed;

    for (const auto& event : phrase->events)
    {
        const auto belongs = pattern->timing == unquantizedStepTiming
                                 ? unquantizedStepOfTick (event.startTick, geometry.lengthTicks, geometry.stepTicks,
                                                          geometry.stepCount) == step
                                 : event.startTick == static_cast<sequencer::Tick> (step) * geometry.stepTicks;

        if (belongs)
            doomed.push_back (event.eventId);
    }

    auto removed = false;

    // As in the insertion, the call comes before || so that each id is tried even after one has
    // been removed.
    for (const auto id : doomed)
        removed = session.removePatternEvent (*engine, currentPatternId, id) || removed;

    return removed;
}

//==============================================================================
void DesktopStepsWorkspace::functionButtonClicked (int index)
{
    if (index == pageButton)
    {
        const auto count = pageCount();
        // Three pages run 0, 1, 2 and back to 0. The selection holds a column and not a step, so
        // on the next page it would point at another step.
        page = count > 1 ? (page + 1) % count : 0;
        clearSelection();
        hideValuePopup();
        refreshFromProject();
        return;
    }

    if (index == halfButton)
    {
        setRowOffset (rowOffset >= 8 ? 0 : 8);
        return;
    }

    if (index <= 0 || index >= halfButton)
        return;

    hideValuePopup();
    const auto chosen = static_cast<StepFunction> (index);
    // Choosing the active function again switches it off and brings back plain toggling.
    function = function == chosen ? StepFunction::none : chosen;
    refreshFunctionButtons();
}

void DesktopStepsWorkspace::setRowOffset (int offset)
{
    // Two halves exist, so 5 becomes 0 and 12 becomes 8. The selected row would mean another pad
    // after the change, which is why the selection goes too.
    const auto normalised = offset < 8 ? 0 : 8;

    if (normalised == rowOffset)
        return;

    rowOffset = normalised;
    clearSelection();
    hideValuePopup();
    refreshFunctionButtons();
    refreshValueSteppers();
    refreshStepCells();
    repaint();
}

void DesktopStepsWorkspace::clearSelection()
{
    selectedRow = -1;
    selectedColumn = -1;
}

void DesktopStepsWorkspace::hideValuePopup()
{
    if (valuePopup != nullptr)
        valuePopup->setVisible (false);
}

//==============================================================================
std::optional<sequencer::PhraseEvent> DesktopStepsWorkspace::selectedEvent() const
{
    // An event with id 0 is treated as no event, so callers need to test only whether there is a
    // value.
    if (selectedRow < 0 || selectedColumn < 0)
        return std::nullopt;

    const auto event = eventAtCell (selectedRow, selectedColumn);
    return event.has_value() && event->eventId != 0 ? event : std::nullopt;
}

// Gives 0 when no row is selected or the row's pad has no track or no sample, and otherwise the
// cue count held to 64.
int DesktopStepsWorkspace::sliceCountOfRowPad() const
{
    if (selectedRow < 0)
        return 0;

    const auto* track = padTrackForRow (selectedRow);
    const auto sample = track != nullptr ? track->audioSampleSource() : std::nullopt;
    return sample.has_value() ? std::clamp<int> (sample->chop.cueCount, 0, 64) : 0;
}

StepValueContext DesktopStepsWorkspace::valueContext() const
{
    const auto* pattern = currentPattern();
    StepValueContext context;
    context.stepTicks = stepTicks();
    context.patternLengthTicks = pattern != nullptr ? pattern->lengthTicks() : 0;
    context.sliceCount = sliceCountOfRowPad();
    return context;
}

bool DesktopStepsWorkspace::canStepSelectedValue (int direction) const
{
    const auto event = selectedEvent();

    if (engine == nullptr || direction == 0 || ! event.has_value())
        return false;

    return canStepValue (function, *event, direction, valueContext());
}

juce::String DesktopStepsWorkspace::selectedValueText() const
{
    const auto event = selectedEvent();
    return event.has_value() ? stepValueText (function, *event, valueContext()) : juce::String();
}

// Edits the selected event by delta and returns false when nothing changed. For the slice function
// it also sends a press request for the new slice, so the choice can be heard.
bool DesktopStepsWorkspace::applyValueStep (int delta)
{
    const auto event = selectedEvent();

    if (engine == nullptr || delta == 0 || ! event.has_value())
        return false;

    // Kept in locals so that the lookup after the edit asks for the edited cell, whatever happens
    // to the selection meanwhile.
    const auto row = selectedRow;
    const auto column = selectedColumn;

    if (! applyStepValue (session, *engine, currentPatternId, *event, function, delta, valueContext()))
        return false;

    if (function == StepFunction::slice)
    {
        // Read again because event is a copy from before the edit and still carries the old slice
        // number.
        const auto changed = eventAtCell (row, column);
        const auto* track = padTrackForRow (row);

        if (changed.has_value() && changed->sliceNumber >= 1 && track != nullptr && onPadChopSliceTrigger)
        {
            ui::PadChopSliceTriggerRequest request;
            request.padTrackId = track->id();
            request.phase = ui::padRequestPhasePress;
            request.slice = changed->sliceNumber;
            onPadChopSliceTrigger (request);
        }
    }

    return true;
}

void DesktopStepsWorkspace::refreshValuePopup()
{
    if (valuePopup == nullptr || ! valuePopup->isVisible())
        return;

    // The selected event can disappear while the popup is open, for instance through an edit made
    // elsewhere; there is then no value left to show.
    if (! hasEditableSelection())
    {
        hideValuePopup();
        return;
    }

    valuePopup->updateValue (selectedValueText(), canStepSelectedValue (-1), canStepSelectedValue (1));
}

//==============================================================================
bool DesktopStepsWorkspace::beginStepMove (int row, int column)
{
    if (! ensureGroupPattern())
        return false;

    const auto event = eventAtCell (row, column);

    if (! event.has_value() || event->eventId == 0)
        return false;

    hideValuePopup();
    move = {};
    move.active = true;
    move.sourceRow = row;
    move.sourceColumn = column;
    // Starts on the source, so a release without dragging moves nothing.
    move.targetColumn = column;
    move.globalPadIndex = globalPadIndexForRow (row);
    move.eventId = event->eventId;
    move.velocityRatio = static_cast<float> (event->velocity) / 127.0f;
    move.pointer = grid.cell (row, column).getCentre();
    selectedRow = row;
    selectedColumn = column;
    refreshStepCells();
    repaint();
    return true;
}

// Picks the column whose centre is nearest to the pointer, by x alone, so the event stays on its
// own pad however far the pointer strays up or down. With centres at 100 and 140, x 118 chooses
// the first, 18 px against 22. A tie keeps the lower column, and columns past the pattern's end
// are passed over.
void DesktopStepsWorkspace::updateStepMove (juce::Point<int> pointer)
{
    if (! move.active)
        return;

    move.pointer = pointer;
    auto target = -1;

    if (move.sourceRow >= 0)
    {
        auto bestDistance = 0;

        for (int column = 0; column < columns; ++column)
        {
            if (! isStepInPattern (column))
                continue;

            const auto distance = std::abs (grid.cell (move.sourceRow, column).getCentreX() - pointer.x);

            if (target < 0 || distance < bestDistance)
            {
                target = column;
                bestDistance = distance;
            }
        }
    }

    // The cells need a refresh only when the target changes, while the repaint below follows every
    // movement of the pointer.
    if (target != move.targetColumn)
    {
        move.targetColumn = target;
        refreshStepCells();
    }

    repaint();
}

void DesktopStepsWorkspace::finishStepMove (juce::Point<int> pointer)
{
    if (! move.active)
        return;

    // The release point may differ from the last drag, so the target is worked out once more.
    updateStepMove (pointer);
    // The move is copied and cleared before the edit, so that a refresh during or after it draws
    // no move marks.
    const auto done = move;
    move = {};

    if (engine != nullptr && done.targetColumn >= 0 && done.targetColumn != done.sourceColumn && done.eventId != 0)
    {
        const auto source = done.sourceColumn + page * columns;
        const auto target = done.targetColumn + page * columns;

        // The named form is preferred, and the plain one is used only when the owner has not set
        // it.
        if (beginNamedSequencerEdit)
            beginNamedSequencerEdit (describeStepMove (source, target, done.globalPadIndex));
        else if (beginSequencerEdit)
            beginSequencerEdit();

        const auto moved =
            session.moveEventToStep (*engine, currentPatternId, done.eventId, done.globalPadIndex, target);

        if (commitSequencerEdit)
            commitSequencerEdit();

        // The selection follows the event only if the session accepted the move; otherwise it
        // stays on the source.
        if (moved)
        {
            selectedRow = done.sourceRow;
            selectedColumn = done.targetColumn;
        }
    }

    refreshFromProject();
}

void DesktopStepsWorkspace::cancelStepMove()
{
    if (! move.active)
        return;

    move = {};
    refreshStepCells();
    repaint();
}

//==============================================================================
void DesktopStepsWorkspace::refreshPage()
{
    // A pattern that became shorter may no longer have the shown page: with two pages left, page 3
    // becomes 1. The clamp needs a page count of at least one.
    page = std::clamp (page, 0, pageCount() - 1);
    refreshFunctionButtons();
    refreshStepCells();
    refreshValuePopup();
    updateTimerState();
}

void DesktopStepsWorkspace::currentPatternReplaced()
{
    page = 0;
    clearSelection();
}

void DesktopStepsWorkspace::patternOptionStarting (int)
{
    hideValuePopup();
}

void DesktopStepsWorkspace::patternOptionDone (int optionId)
{
    // After these options the old page and selection may not fit the pattern, so the view returns
    // to the first page with nothing selected.
    if (optionId == duplicateOption || optionId == clearOption)
    {
        clearSelection();
        page = 0;
    }
}

void DesktopStepsWorkspace::selectionChanging()
{
    hideValuePopup();
}

void DesktopStepsWorkspace::refreshFunctionButtons()
{
    functionButtons[pageButton]->setButtonText ("PAGE " + juce::String (page + 1));
    // The caption names the half now shown, not the one a click would bring.
    functionButtons[halfButton]->setButtonText (rowOffset == 0 ? "1-8" : "9-16");

    for (int i = 1; i < halfButton; ++i)
        functionButtons[static_cast<size_t> (i)]->setHighlighted (static_cast<int> (function) == i);
}

// Wraps the position into the pattern, then converts it to a column of the shown page. With
// 240-tick steps and a length of 3840, position 4320 wraps to 480, which is step 2: column 2 on
// the first page and nothing on the others.
std::optional<int> DesktopStepsWorkspace::playheadColumn() const
{
    const auto* pattern = currentPattern();

    if (pattern == nullptr)
        return std::nullopt;

    const auto geometry = pattern->geometry();
    const auto position = patternPlayheadStep (session, *engine, currentPatternId);

    // Both divisors are checked, as the lines below take a remainder by one and divide by the
    // other.
    if (! position.has_value() || geometry.lengthTicks <= 0 || geometry.stepTicks <= 0)
        return std::nullopt;

    const auto column = static_cast<int> ((*position % geometry.lengthTicks) / geometry.stepTicks) - page * columns;
    return column >= 0 && column < columns ? std::optional (column) : std::nullopt;
}

// Rebuilds the full state of each cell from the pattern, the selection and a running move. This
// stays cheap to draw, because setState repaints only the cells that differ.
void DesktopStepsWorkspace::refreshStepCells()
{
    const auto playhead = playheadColumn();
    const auto padRow = rowOfSelectedPad();
    // Recorded so that refreshPlayhead later clears the column that was really marked here.
    shownPlayheadColumn = playhead;

    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            const auto event = eventAtCell (row, column);
            DesktopStepCellButton::State state;
            state.active = event.has_value() && event->eventId != 0;
            state.inPattern = isStepInPattern (column);
            state.velocity =
                state.active ? std::clamp (static_cast<float> (event->velocity) / 127.0f, 0.0f, 1.0f) : 0.0f;
            state.selected = row == selectedRow && column == selectedColumn;
            state.playhead = playhead.has_value() && *playhead == column;
            state.padRowSelected = row == padRow;

            // Until the pointer reaches another column, the source cell carries both marks.
            if (move.active && row == move.sourceRow)
            {
                state.moveTarget = column == move.targetColumn;
                state.moveSource = (column == move.targetColumn && move.targetColumn == move.sourceColumn) ||
                                   column == move.sourceColumn;
            }

            getCell (row, column).setState (state);
        }
    }
}

//==============================================================================
void DesktopStepsWorkspace::resized()
{
    regions = computePatternEditorRegions (getLocalBounds());
    layoutFrame (regions);

    const auto buttons = layoutFunctionButtonRow (regions.functionRow, functionButtonCount);

    for (size_t i = 0; i < functionButtons.size(); ++i)
        functionButtons[i]->setBounds (buttons[i]);

    // Kept as a member because the step move measures its distances against these cell rectangles.
    grid = layoutStepGrid (regions.gridArea);

    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            getCell (row, column).setBounds (grid.cell (row, column));

    valuePopup->setBounds (getLocalBounds());
}

void DesktopStepsWorkspace::visibilityChanged()
{
    // A page hidden in the middle of a move (another page chosen from the keyboard) drops it:
    // its release will never come.
    if (! isShowing())
        cancelStepMove();

    getPads().setWorkspaceVisible (pageActive && isShowing() && engine != nullptr);
    updateTimerState();
}

void DesktopStepsWorkspace::updateTimerState()
{
    // Only the page the host shows, and only while it is on screen, follows the transport.
    if (engine != nullptr && pageActive && isShowing())
    {
        // Starting a running JUCE timer again resets its countdown, so frequent refreshes could
        // keep putting off the callback.
        if (! isTimerRunning())
            startTimerHz (refreshRateHz);
    }
    else
    {
        stopTimer();
    }
}

void DesktopStepsWorkspace::timerCallback()
{
    if (pageActive && isShowing())
        refreshPlayhead();
}

void DesktopStepsWorkspace::refreshPlayhead()
{
    if (engine == nullptr)
        return;

    // The events do not change between ticks (every edit refreshes the whole page): only the
    // playhead's column can.
    const auto playhead = playheadColumn();

    if (playhead == shownPlayheadColumn)
        return;

    // The old column is cleared before the new one is marked. Either may be empty, when the
    // playhead is on another page or the position is unknown, and is then skipped.
    markPlayheadColumn (shownPlayheadColumn, false);
    markPlayheadColumn (playhead, true);
    shownPlayheadColumn = playhead;
}

void DesktopStepsWorkspace::markPlayheadColumn (std::optional<int> column, bool playhead)
{
    if (! column.has_value())
        return;

    for (int row = 0; row < rows; ++row)
    {
        auto& cell = getCell (row, *column);
        // Starts from the cell's present state so that only the playhead flag changes and the
        // other flags survive.
        auto state = cell.getState();
        state.playhead = playhead;
        cell.setState (state);
    }
}

// An index outside the grid gives the nearest edge cell instead of failing.
DesktopStepCellButton& DesktopStepsWorkspace::getCell (int row, int column)
{
    return *cells.at (
        static_cast<size_t> (std::clamp (row, 0, rows - 1) * columns + std::clamp (column, 0, columns - 1)));
}

DesktopStepsFunctionButton& DesktopStepsWorkspace::getFunctionButton (int index)
{
    // Unlike getCell this does not clamp: at() throws for an index outside the row of buttons.
    return *functionButtons.at (static_cast<size_t> (index));
}

} // namespace qo::desktop
