/*
 * Keeps the sequence page in step with the engine and turns its steppers, menu choices and pattern
 * drops into session edits. currentSequence is the number the page works on: syncCurrentSequence()
 * follows the engine, while ensureActiveSequence() also selects or creates a sequence before an
 * edit. Menu edits and drops run inside bracketed(), stepper edits inside the gesture callbacks.
 * The session's notifications then refresh texts, palette and slots. Bar count and bar length come
 * from the current sequence and shape the lane geometry, so currentSequence has to be settled
 * before anything is measured or placed.
 */
#include "desktop/sequencer/DesktopSequenceWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/EditorPageWiring.h"
#include "desktop/sequencer/UiClockGestureTimer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Sequence.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>

namespace qo::desktop
{

// Construction, the current sequence, the steppers, the options and the edits. Mouse handling,
// painting and the playhead have files of their own.

namespace
{
    // Gives each stepper a gesture timer of its own, built from the shared clock factory.
    std::unique_ptr<ui::ValueStepperComponent> makeStepper (ui::ThemeSettings& theme, const ui::UiClockFactory& clocks,
                                                            const char* caption)
    {
        auto stepper = std::make_unique<ui::ValueStepperComponent> (
            theme, std::make_unique<UiClockGestureTimer> (ui::makeUiClock (clocks)));
        stepper->setCaption (caption);
        return stepper;
    }
} // namespace

DesktopSequenceWorkspace::DesktopSequenceWorkspace (ui::ThemeSettings& themeToUse,
                                                    runtime::ProjectSession& sessionToUse, ui::UiClockFactory clocks)
    : theme (themeToUse)
    , session (sessionToUse)
    , pads (themeToUse, sessionToUse, ui::PadsWorkspaceComponent::LayoutMode::desktop, true, clocks)
    , playheadOverlay (themeToUse)
    , selectorButton (themeToUse)
    , optionsButton (themeToUse, "...")
    , sequenceStepper (makeStepper (themeToUse, clocks, "SEQUENCE"))
    , barsStepper (makeStepper (themeToUse, clocks, "BARS"))
    , renameOverlay (themeToUse)
{
    setName ("SEQUENCE");
    theme.addListener (this);
    session.addListener (this);

    // Only the pads page's pad column shows, through its holder; the holder itself takes no
    // clicks, the pads do.
    padsHolder.setInterceptsMouseClicks (false, true);
    // The pads page is a child of the holder, so the holder's bounds clip it to the pad column.
    padsHolder.addAndMakeVisible (pads);
    addAndMakeVisible (padsHolder);
    forwardPadsPageRequests (pads, *this, sessionToUse);

    selectorButton.setTooltip ("SEQUENCE AND BARS");
    selectorButton.onClick = [this] { toggleSelectorPopup(); };
    addAndMakeVisible (selectorButton);
    optionsButton.onClick = [this] { showSequenceOptionsMenu(); };
    addAndMakeVisible (optionsButton);

    // One press of a stepper, however many steps it makes, is one edit between begin and commit.
    // The host's callbacks are looked up when the gesture happens, so they may be set after
    // construction.
    for (auto* stepper : {sequenceStepper.get(), barsStepper.get()})
    {
        stepper->onStepGestureStarted = [this]
        {
            if (onBeginSequencerEdit)
                onBeginSequencerEdit();
        };
        stepper->onStepGestureEnded = [this]
        {
            if (onCommitSequencerEdit)
                onCommitSequencerEdit();
        };
        // Added hidden; the steppers belong to the popup and are shown by toggleSelectorPopup().
        addChildComponent (*stepper);
    }

    sequenceStepper->onStep = [this] (int delta) { stepSequence (delta); };
    barsStepper->onStep = [this] (int delta) { stepBars (delta); };

    addChildComponent (renameOverlay);
    addAndMakeVisible (playheadOverlay);
    refreshValueSteppers();
    // The line has to lie above the other children, and it comes forward without taking focus.
    playheadOverlay.toFront (false);
}

DesktopSequenceWorkspace::~DesktopSequenceWorkspace()
{
    // Callbacks that reach this object are stopped first, then an open menu is closed, and last
    // the listeners are removed while session and theme still exist.
    vblank.reset();
    stopTimer();

    if (menuOverlay != nullptr)
        menuOverlay->dismiss();

    session.removeListener (this);
    theme.removeListener (this);
}

//==============================================================================
void DesktopSequenceWorkspace::setAuditionEngine (audio::PadAuditionEngine* engineToUse)
{
    engine = engineToUse;
    pads.setAuditionEngine (engineToUse);
    // The current sequence is settled first, because the stepper texts and the slot items are both
    // derived from it.
    syncCurrentSequence();
    refreshValueSteppers();
    rebuildPaletteItems();
    rebuildSlotItems();
    updateTimerState();
    repaint();
}

void DesktopSequenceWorkspace::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    // A menu open on the overlay being replaced is closed, as this page would lose its way to
    // dismiss it. Setting the same overlay again leaves its menu open.
    if (menuOverlay != nullptr && menuOverlay != overlay)
        menuOverlay->dismiss();

    menuOverlay = overlay;
    pads.setDropdownMenuOverlay (overlay);
}

void DesktopSequenceWorkspace::setPageActive (bool active)
{
    // Stored before updateTimerState() is called, so the new state is in place for the calls that
    // follow.
    pageActive = active;
    pads.setWorkspaceVisible (active && isShowing());
    updateTimerState();
    syncPlayheadOverlay (juce::Time::getMillisecondCounterHiRes() / 1000.0);
}

//==============================================================================
bool DesktopSequenceWorkspace::ensureActiveSequence (bool keepSongTarget)
{
    // Returns true once currentSequence names a sequence that can be edited. It tries the wanted
    // number, then creates a sequence if there are none, then falls back to the first in the list.
    // Unlike syncCurrentSequence(), it changes the session.
    if (engine == nullptr)
        return false;

    const auto& sequences = engine->getSequenceEngine();
    // The session's playback target decides when it is a sequence with a number; otherwise the
    // engine's active number is used.
    const auto target = session.getActivePlaybackTarget();
    const auto wanted = target.isSequence() && target.sequenceNumber().has_value()
                            ? static_cast<int> (*target.sequenceNumber())
                            : engine->getActivePlaybackSequenceNumber();

    // The sequence exists, so the answer is true whatever selectSequence() returns.
    if (sequences.containsSequence (wanted))
    {
        currentSequence = wanted;
        session.selectSequence (*engine, wanted, false, keepSongTarget);
        return true;
    }

    if (sequences.sequenceCount() == 0)
    {
        auto created = 0;
        const auto made = session.createSequence (*engine, sequencer::defaultSequenceName (1), created, keepSongTarget);

        // A failed creation leaves currentSequence as it was, and the caller sees false.
        if (made)
            currentSequence = created;

        return made;
    }

    // The wanted number is missing but others exist, so the first one listed becomes current.
    currentSequence = sequences.sequenceNumberAt (0);
    return session.selectSequence (*engine, currentSequence, true, keepSongTarget);
}

// Adjusts the page's own number without calling the session, which lets the session's listener
// callbacks use it without setting off further notifications.
void DesktopSequenceWorkspace::syncCurrentSequence()
{
    if (engine == nullptr)
        return;

    const auto& sequences = engine->getSequenceEngine();
    const auto active = engine->getActivePlaybackSequenceNumber();

    // The engine's active sequence wins. If it does not exist, the page keeps its own number as
    // long as that one does: active 5 missing and current 2 present stays at 2. After that comes
    // the first in the list, or 0 when there is none.
    if (sequences.containsSequence (active))
        currentSequence = active;
    else if (! sequences.containsSequence (currentSequence))
        currentSequence = sequences.sequenceCount() > 0 ? sequences.sequenceNumberAt (0) : 0;
}

// Without a current sequence one 4/4 bar is assumed, so lane geometry and drops have a bar length
// to work with.
sequencer::Tick DesktopSequenceWorkspace::currentBarTicks() const
{
    const auto* sequence = engine != nullptr ? engine->getSequenceEngine().findSequence (currentSequence) : nullptr;
    return sequence != nullptr ? sequence->barTicks() : sequencer::ticksPerFourFourBar;
}

int DesktopSequenceWorkspace::currentSequenceBars() const
{
    if (engine == nullptr)
        return 1;

    const auto& sequences = engine->getSequenceEngine();
    const auto* sequence = sequences.findSequence (currentSequence);

    if (sequence == nullptr)
        return 1;

    // The length measured by the engine comes first; the stored bar count is used when that length
    // is zero.
    const auto length = sequences.sequenceLengthTicks (engine->getPatternEngine(), currentSequence);
    const auto barTicks = sequence->barTicks();

    // Rounds up, so a part-filled bar counts in full: with 384 ticks per bar, 400 ticks give (400
    // + 383) / 384 = 2. The cap keeps the result within an int.
    if (length > 0)
        return static_cast<int> (std::min<sequencer::Tick> ((length + barTicks - 1) / barTicks, 1 << 20));

    // At least 1, so the lanes and the stepper have a bar to show even for a stored count of 0.
    return std::max (1, static_cast<int> (sequence->bars));
}

// Position in the engine's list, which is what the stepper moves through; sequence numbers need
// not match it. The answer is -1 when the current number is not listed.
int DesktopSequenceWorkspace::currentSequenceIndex() const
{
    if (engine == nullptr)
        return -1;

    const auto& sequences = engine->getSequenceEngine();

    for (int i = 0; i < sequences.sequenceCount(); ++i)
        if (sequences.sequenceNumberAt (i) == currentSequence)
            return i;

    return -1;
}

sequencer::Tick DesktopSequenceWorkspace::patternLengthInSequence (std::uint64_t patternId) const
{
    // A slot whose pattern cannot be found is measured as one 4/4 bar.
    const auto* pattern = engine != nullptr ? engine->getPatternEngine().findPattern (patternId) : nullptr;

    if (pattern == nullptr)
        return sequencer::ticksPerFourFourBar;

    // The pattern's own signature does not count: its bars take the sequence's bar length.
    return std::max<sequencer::Tick> (1, sequencer::patternLengthTicks (pattern->bars, currentBarTicks()));
}

juce::String DesktopSequenceWorkspace::sequenceTitle() const
{
    const auto number = currentSequence > 0 ? currentSequence : 1;
    const auto fallback = juce::String (sequencer::defaultSequenceName (number));
    const auto* sequence = engine != nullptr ? engine->getSequenceEngine().findSequence (currentSequence) : nullptr;

    if (sequence == nullptr)
        return fallback;

    // The name is trimmed, and a default name in any letter case is shown in its standard form. A
    // custom name is upper-cased, so " intro " becomes INTRO.
    const auto name = juce::String (sequence->name).trim();
    return name.isEmpty() || name.equalsIgnoreCase (fallback) ? fallback : name.toUpperCase();
}

//==============================================================================
void DesktopSequenceWorkspace::refreshValueSteppers()
{
    if (sequenceStepper == nullptr || barsStepper == nullptr)
        return;

    // Number 0 means no sequence and is shown as 1, the number the first created sequence is named
    // after.
    const auto numberText = juce::String (currentSequence > 0 ? currentSequence : 1);
    selectorButton.setButtonText (numberText);
    sequenceStepper->setValueText (numberText);

    // An index of -1 for a missing sequence also disables the step back.
    const auto index = currentSequenceIndex();
    const auto count = engine != nullptr ? engine->getSequenceEngine().sequenceCount() : 0;
    sequenceStepper->setDecrementEnabled (index > 0);
    // Next stays available to create a new sequence until 99 exist.
    sequenceStepper->setIncrementEnabled (engine == nullptr ||
                                          ! (count >= sequencer::maxSequenceNumber && index == count - 1));

    // The button limits are set from the same value that stepBars() adds its delta to.
    const auto bars = currentSequenceBars();
    barsStepper->setValueText (juce::String (bars));
    barsStepper->setDecrementEnabled (bars > 1);
    barsStepper->setIncrementEnabled (bars < sequencer::maxPatternBars);
}

void DesktopSequenceWorkspace::stepSequence (int delta)
{
    if (delta == 0 || engine == nullptr)
        return;

    const auto& sequences = engine->getSequenceEngine();

    if (sequences.sequenceCount() > 0)
    {
        // Brings the page in line with the engine first, so the step starts from the sequence that
        // is active now.
        syncCurrentSequence();
        const auto index = currentSequenceIndex();
        const auto count = sequences.sequenceCount();
        const auto target = index >= 0 ? index + delta : delta;

        // A step forward past the end creates a sequence, while a step back stops at the first.
        // With three sequences and index 2, +1 gives target 3 and takes the other branch; from
        // index 0, -1 is clamped to 0.
        if (target < count || delta <= 0)
        {
            const auto number = sequences.sequenceNumberAt (std::clamp (target, 0, count - 1));

            // currentSequence follows after the session has accepted the choice, so a refusal
            // leaves the page where it was.
            if (session.selectSequence (*engine, number, number != currentSequence, false))
                currentSequence = number;
        }
        else
        {
            auto created = 0;

            if (session.createSequence (*engine, {}, created, false))
                currentSequence = created;
        }
    }
    else
    {
        // With an empty list a step in either direction creates the first sequence.
        ensureActiveSequence (false);
    }

    refreshValueSteppers();
    repaint();
}

void DesktopSequenceWorkspace::stepBars (int delta)
{
    // ensureActiveSequence() may change currentSequence, so it runs before the number and its bar
    // count are read.
    if (engine != nullptr && ensureActiveSequence (false))
        session.setSequenceBars (*engine, currentSequence, currentSequenceBars() + delta);

    refreshValueSteppers();
    repaint();
}

// Runs the edit at once, between the host's begin and commit, and returns the edit's own result.
// Because it does not store the function, callers may capture their locals by reference. Calls are
// not meant to be nested, as each one opens and closes its own step.
bool DesktopSequenceWorkspace::bracketed (const std::function<bool()>& edit)
{
    if (onBeginSequencerEdit)
        onBeginSequencerEdit();

    const auto changed = edit();

    // A refused edit changed nothing: the commit then records no step.
    if (onCommitSequencerEdit)
        onCommitSequencerEdit();

    return changed;
}

//==============================================================================
void DesktopSequenceWorkspace::showSequenceOptionsMenu()
{
    // The popup is closed even if there is no overlay to show the menu on.
    closeSelectorPopup();

    if (menuOverlay == nullptr)
        return;

    // The menu may still be open when this page is deleted; the safe pointer then turns the choice
    // into nothing.
    showEditorOptionsMenu (*menuOverlay, optionsButton, true,
                           [safe = juce::Component::SafePointer (this)] (int id)
                           {
                               if (safe != nullptr)
                                   safe->handleSequenceOptionsMenuChoice (id);
                           });
}

void DesktopSequenceWorkspace::handleSequenceOptionsMenuChoice (int itemId)
{
    // Other ids leave before a bracket is opened. This filter is also what lets the default case
    // below stand for 5 alone.
    if (itemId != 1 && itemId != 3 && itemId != 4 && itemId != 5)
        return;

    // Renaming is handled apart from the other choices, because its edit happens later, when the
    // overlay hands over the new name. No bracket is opened until then.
    if (itemId == 1)
    {
        if (engine == nullptr || ! ensureActiveSequence (false))
            return;

        const auto* sequence = engine->getSequenceEngine().findSequence (currentSequence);
        const auto name = sequence != nullptr ? juce::String (sequence->name).trim() : juce::String();
        renameOverlay.setBounds (getLocalBounds());
        // The number is captured when the overlay opens, so the name goes to that sequence even if
        // another becomes current in the meantime.
        renameOverlay.show (
            name.isNotEmpty() ? name : sequenceTitle(),
            [safe = juce::Component::SafePointer (this), number = currentSequence] (juce::String newName)
            {
                if (safe == nullptr || safe->engine == nullptr)
                    return;

                // The sequence may have been removed while the overlay was open, so its number is
                // checked again before the rename.
                safe->bracketed (
                    [&]
                    {
                        return safe->engine->getSequenceEngine().containsSequence (number) &&
                               safe->session.renameSequence (*safe->engine, number, newName.toStdString());
                    });
                safe->refreshValueSteppers();
                safe->repaint();
            });
        return;
    }

    // ensureActiveSequence() is called inside the bracket, so a sequence it has to create belongs
    // to the same edit as the choice itself.
    bracketed (
        [this, itemId]
        {
            if (engine == nullptr || ! ensureActiveSequence (false))
                return false;

            switch (itemId)
            {
            case 3:
            {
                auto copy = 0;
                const auto done = session.duplicateSequence (*engine, currentSequence, copy);

                // The page moves on to the copy, so the edits that follow apply to it and not to
                // the original.
                if (done)
                    currentSequence = copy;

                return done;
            }
            case 4:
                return session.doubleSequence (*engine, currentSequence);
            default:
                return session.clearSequence (*engine, currentSequence);
            }
        });

    refreshValueSteppers();
    rebuildPaletteItems();
    repaint();
}

//==============================================================================
bool DesktopSequenceWorkspace::placePatternAtPoint (std::uint64_t patternId, juce::Point<int> point)
{
    // Places a pattern from the palette at a point in the lanes. The whole attempt is one bracket,
    // including a sequence created for it, and each refusal returns false.
    return bracketed (
        [&]
        {
            if (engine == nullptr || ! ensureActiveSequence (false))
                return false;

            const auto* pattern = engine->getPatternEngine().findPattern (patternId);

            if (pattern == nullptr)
                return false;

            // Bar length and lane geometry both depend on the current sequence, so they are read
            // after ensureActiveSequence() and not before.
            const auto length = sequencer::patternLengthTicks (pattern->bars, currentBarTicks());
            const auto start = dropStartTick (laneGeometry(), static_cast<float> (point.x), length);

            if (! session.assignPatternToSequence (*engine, currentSequence, patternId, start))
                return false;

            refreshValueSteppers();
            return true;
        });
}

bool DesktopSequenceWorkspace::moveSlotToPoint (int group, std::uint64_t patternId, sequencer::Tick oldStart,
                                                juce::Point<int> point)
{
    // Moves an existing clip, which the session finds by group, pattern and old start. Unlike a
    // drop from the palette it does not create or select a sequence, since the clip already
    // belongs to the current one.
    return bracketed (
        [&]
        {
            if (engine == nullptr)
                return false;

            // The same length that rebuildSlotItems() draws the block with is used here, so the
            // drop is worked out for the size seen on screen.
            const auto start =
                dropStartTick (laneGeometry(), static_cast<float> (point.x), patternLengthInSequence (patternId));

            if (! session.movePatternClipInSequence (*engine, currentSequence, group, patternId, oldStart, start))
                return false;

            // The stored block bounds still show the old position and are rebuilt after the move;
            // the bar count may have changed too, so the steppers follow.
            rebuildSlotItems();
            refreshValueSteppers();
            return true;
        });
}

//==============================================================================
void DesktopSequenceWorkspace::playbackTargetChanged (runtime::ProjectSession&)
{
    // Runs before the other refreshes, because the steppers, the slots and the playhead belong to
    // whichever sequence is current.
    syncCurrentSequence();
    refreshValueSteppers();
    rebuildSlotItems();
    syncPlayheadOverlay (juce::Time::getMillisecondCounterHiRes() / 1000.0);
    repaint();
}

void DesktopSequenceWorkspace::projectChanged (runtime::ProjectSession&)
{
    syncPlayheadOverlay (juce::Time::getMillisecondCounterHiRes() / 1000.0);
    repaint();
}

void DesktopSequenceWorkspace::sequencerStateChanged (runtime::ProjectSession&)
{
    // Patterns as well as slots may have changed here, so the palette is rebuilt too, which
    // playbackTargetChanged() leaves out.
    syncCurrentSequence();
    refreshValueSteppers();
    rebuildPaletteItems();
    rebuildSlotItems();
    syncPlayheadOverlay (juce::Time::getMillisecondCounterHiRes() / 1000.0);
    repaint();
}

//==============================================================================
void DesktopSequenceWorkspace::resized()
{
    const auto regions = computeSequencePageRegions (getLocalBounds());

    // The pads page lays itself out in the page's whole bounds; its holder shows only its pad
    // column.
    padsHolder.setBounds (regions.padColumn);
    // Shifted back by the holder's position, so both pages share one coordinate system: a holder
    // at (10, 50) puts the pads page at (-10, -50).
    pads.setBounds (getLocalBounds() - regions.padColumn.getPosition());

    // The regions are stored before the layout and slot calls, since laneGeometry() and the
    // overlay's bounds read laneArea.
    laneArea = regions.laneArea;
    upperRegion = regions.headerAndPalette;
    layoutHeaderAndPalette (upperRegion);
    rebuildSlotItems();
    playheadOverlay.setBounds (laneArea);
    renameOverlay.setBounds (getLocalBounds());
    syncPlayheadOverlay (juce::Time::getMillisecondCounterHiRes() / 1000.0);
}

void DesktopSequenceWorkspace::layoutHeaderAndPalette (juce::Rectangle<int> upper)
{
    header = computeSequenceHeaderLayout (upper);
    optionsButton.setBounds (header.optionsButton);
    selectorButton.setBounds (header.selectorButton);
    // A larger palette has less left to scroll, so the old offset is limited again before the
    // columns are placed with it.
    paletteScroll = std::clamp (paletteScroll, 0, paletteMaxScroll (header.palette));

    for (int i = 0; i < sequencer::groupCount; ++i)
        columns[static_cast<size_t> (i)] = paletteColumnBounds (header.palette, paletteScroll, i);

    // The tiles are placed inside the columns set just above, and the popup is anchored to the
    // selector button's new bounds, so both come last.
    rebuildPaletteItems();
    layoutSelectorPopup();
}

void DesktopSequenceWorkspace::layoutSelectorPopup()
{
    if (sequenceStepper == nullptr || barsStepper == nullptr)
        return;

    const auto popup = computeSelectorPopupLayout (selectorButton.getBounds(), getWidth(), getHeight());
    popupBounds = popup.popup;
    sequenceStepper->setBounds (popup.sequenceStepper);
    barsStepper->setBounds (popup.barsStepper);
}

void DesktopSequenceWorkspace::toggleSelectorPopup()
{
    popupOpen = ! popupOpen;
    // The popup is placed before its steppers are shown, so they do not appear at outdated bounds.
    layoutSelectorPopup();
    sequenceStepper->setVisible (popupOpen);
    barsStepper->setVisible (popupOpen);
    repaint();
}

void DesktopSequenceWorkspace::closeSelectorPopup()
{
    // Safe to call when the popup is already closed; it also ends a drag in progress.
    popupOpen = false;
    clearDrag();
    sequenceStepper->setVisible (false);
    barsStepper->setVisible (false);
    repaint();
}

//==============================================================================
SequenceLaneGeometry DesktopSequenceWorkspace::laneGeometry() const
{
    // Built afresh on each call, so it follows changes of the sequence's bars and bar length
    // without a cache to update.
    return {laneArea, currentSequenceBars(), currentBarTicks()};
}

int DesktopSequenceWorkspace::patternCountInGroup (int group) const
{
    if (engine == nullptr)
        return 0;

    const auto& patterns = engine->getPatternEngine().patterns();
    return static_cast<int> (
        std::count_if (patterns.begin(), patterns.end(), [group] (const auto& p) { return p.groupIndex == group; }));
}

juce::Rectangle<int> DesktopSequenceWorkspace::getPaletteColumn (int group) const
{
    // A group outside the range gives an empty rectangle, so callers may pass one unchecked.
    return group >= 0 && group < sequencer::groupCount ? columns[static_cast<size_t> (group)] : juce::Rectangle<int>{};
}

int DesktopSequenceWorkspace::getColumnScroll (int group) const
{
    return group >= 0 && group < sequencer::groupCount ? columnScrolls[static_cast<size_t> (group)] : 0;
}

void DesktopSequenceWorkspace::setColumnScroll (int group, int scroll)
{
    // Here the group must lie in 0 to groupCount - 1, because it indexes the arrays directly,
    // unlike in the two getters above.
    const auto column = columns[static_cast<size_t> (group)];
    columnScrolls[static_cast<size_t> (group)] =
        std::clamp (scroll, 0, paletteColumnMaxScroll (column.getHeight(), patternCountInGroup (group)));
}

void DesktopSequenceWorkspace::rebuildPaletteItems()
{
    paletteItems.clear();
    // Counts the tiles placed so far in each group, which gives each pattern its row: patterns of
    // groups 0, 2, 0 land in rows 0, 0 and 1.
    std::array<int, sequencer::groupCount> placed{};

    // Setting each scroll to its own value limits it again, as a group may have lost patterns or a
    // column changed height. Without an engine the pattern counts are 0.
    for (int group = 0; group < sequencer::groupCount; ++group)
        setColumnScroll (group, columnScrolls[static_cast<size_t> (group)]);

    if (engine == nullptr)
        return;

    for (const auto& pattern : engine->getPatternEngine().patterns())
    {
        const auto group = static_cast<size_t> (pattern.groupIndex);

        // A pattern whose group has no column gets no tile, which keeps the array accesses below
        // in range.
        if (group >= columns.size())
            continue;

        paletteItems.push_back ({pattern.patternId, pattern.groupIndex,
                                 paletteTileBounds (columns[group], columnScrolls[group], placed[group]++)});
    }
}

void DesktopSequenceWorkspace::rebuildSlotItems()
{
    // Cleared before the lookup, so a missing sequence leaves no blocks from the previous one.
    slotItems.clear();
    const auto* sequence = engine != nullptr ? engine->getSequenceEngine().findSequence (currentSequence) : nullptr;

    if (sequence == nullptr)
        return;

    // Taken once for all slots, since working out the bar count asks the engine for the sequence's
    // length.
    const auto lanes = laneGeometry();

    for (const auto& slot : sequence->patternSlots)
    {
        if (slot.groupIndex >= sequencer::groupCount)
            continue;

        // A slot for which no bounds come back gets no item, so slotItems may be shorter than the
        // sequence's slot list and the two must not be matched by index.
        if (const auto block =
                slotBlockBounds (lanes, slot.groupIndex, slot.startTick, patternLengthInSequence (slot.patternId)))
            slotItems.push_back ({slot.patternId, slot.groupIndex, slot.startTick, block->block, block->removeButton});
    }
}

} // namespace qo::desktop
