/*
 * Switches the pads page between five modes held in padMode (0 pads, 1 notes, 2 chords, 3 levels,
 * 4 slices) and routes cell and navigation input by that value. Entering a mode sets padMode,
 * pushes the matching state into padGrid, and for slices into padDetails, then refreshes the
 * buttons. Chords, levels and slices act on a remembered source pad. A trigger becomes a request
 * handed to a callback, except that a slice trigger may instead add a cue to the session at the
 * current playback position. The button refresh repeats the limits that the step methods enforce,
 * so the two must change together.
 */
#include "ui/pads/PadCellTables.h"
#include "ui/pads/PadMode.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/widgets/DropdownMenuOverlay.h"

// The performance modes of the pads page: switching, the mode menu, the navigation and SHIFT
// buttons, the chord, level and slice triggers and the slices made while a pad plays.
namespace qo::ui
{
namespace
{
    // Menu ids are this base plus the mode, so 6004 means mode 4 and the menu callback recovers
    // the mode by subtraction.
    constexpr int modeMenuBaseId = 6000;

    // Reduces a delta of any size to a single step. Zero also yields -1, so callers reject a zero
    // delta first.
    int stepSign (int delta)
    {
        return delta > 0 ? 1 : -1;
    }
} // namespace

void PadsWorkspaceComponent::showStatus (const juce::String& text)
{
    if (padDetails != nullptr)
        padDetails->showStatusText (text);
}

// Slices are numbered from 1, so this count is also the highest existing slice number; it is 0
// when the pad has no sample.
int PadsWorkspaceComponent::sliceCueCount (const domain::PadTrackId& pad) const
{
    const auto* sample = PadDetailsComponent::findSample (session.findPadTrack (pad));
    return sample != nullptr ? sample->chop.cueCount : 0;
}

// Logs 0 for a missing track or sample, which lets callers log before they have checked that the
// pad can be sliced.
void PadsWorkspaceComponent::logChopEntry (const domain::PadTrackId& pad)
{
    const auto* track = session.findPadTrack (pad);
    const auto* sample = PadDetailsComponent::findSample (track);
    juce::Logger::writeToLog ("QO Studio CHOP entry: group=" + juce::String (session.getSelectedGroupIndex()) +
                              " pad=" + juce::String (track != nullptr ? static_cast<int> (track->index()) : 0) +
                              " chop cues in model=" + juce::String (sample != nullptr ? sample->chop.cueCount : 0));
}

// Leaves the old mode before setting up the new one. Choosing the current mode again does nothing,
// so its octave, source pad and SHIFT state survive.
void PadsWorkspaceComponent::setPadMode (int mode)
{
    if (mode == padMode)
        return;

    if (padMode == 4)
        padDetails->setChopMode (false);

    if (mode == 4)
    {
        // Entering slices can be refused, so padMode is left alone here and the current mode stays
        // in force unless enterSlicesFor is reached.
        enterSlicesFromSelection();
        return;
    }

    // The pad selected at the moment of the switch becomes the source of chords or levels. With no
    // selection the source is empty and triggerSourcePad rejects every cell.
    const auto selected = session.findSelectedPadTrack() != nullptr
                              ? std::optional<domain::PadTrackId> (session.getSelectedPadTrackId())
                              : std::nullopt;

    if (mode == 3 || mode == 2)
    {
        padMode = mode;
        // Comes after padMode is set, because releasing SHIFT refreshes the controls, which are
        // drawn from padMode.
        releaseShift();

        if (mode == 3)
        {
            levelSourcePad = selected;
            padGrid.setMode (PadMode::levels);
            padGrid.setLevelSourcePad (levelSourcePad);
        }
        else
        {
            chordSourcePad = selected;
            padGrid.setMode (PadMode::chords);
            padGrid.setChordSourcePad (chordSourcePad);
            padGrid.setChordOctave (chordOctave);
        }
    }
    else
    {
        // Read before padMode is overwritten, since the SHIFT decision below depends on the old
        // mode.
        const auto leavingNotes = padMode == 1;
        padMode = mode;

        // Notes start at octave 3 on every entry; an octave reached earlier is not kept. The chord
        // octave, by contrast, is carried over.
        if (mode == 1)
            noteOctave = 3;

        if (mode == 1 || leavingNotes)
            releaseShift();

        padGrid.setMode (mode == 1 ? PadMode::notes : PadMode::pads);
        padGrid.setNoteOctave (noteOctave);
    }

    refreshModeButtons();
    // refreshControls lays the page out itself only in the desktop layout, so the compact one
    // depends on this call.
    resized();
}

// Picks a pad that already has cues and never creates any. The selected pad comes first, then the
// last slice source; if neither has a cue, a status text is shown and the mode does not change.
void PadsWorkspaceComponent::enterSlicesFromSelection()
{
    const auto* selected = session.findSelectedPadTrack();

    if (selected != nullptr)
        logChopEntry (selected->id());

    // An instrument pad ends the attempt at once, even if an earlier slice source could still be
    // used.
    if (selected != nullptr && PadDetailsComponent::playsInstrument (*selected))
    {
        showStatus ("SLICES NEED SAMPLE");
        return;
    }

    std::optional<domain::PadTrackId> candidate;

    if (selected != nullptr && sliceCueCount (selected->id()) >= 1)
        candidate = selected->id();
    else if (sliceSourcePad.has_value() && sliceCueCount (*sliceSourcePad) >= 1)
        candidate = sliceSourcePad;

    if (! candidate.has_value())
    {
        showStatus ("NO CHOP SESSION");
        return;
    }

    // The bank is kept when returning to the same pad and reset for a different one, whose cues
    // may not reach that far.
    if (! sliceSourcePad.has_value() || sliceSourcePad->text() != candidate->text())
        sliceBank = 1;

    enterSlicesFor (*candidate);
}

// Shared last step of both ways into slices. It does not check for a sample or cues, and it leaves
// sliceBank as the caller set it.
void PadsWorkspaceComponent::enterSlicesFor (const domain::PadTrackId& pad)
{
    session.selectPadTrack (pad);
    sliceSourcePad = pad;
    selectedSlice = 1;
    padMode = 4;
    releaseShift();

    padGrid.setMode (PadMode::slices);
    padGrid.setSliceSourcePad (sliceSourcePad);
    padGrid.setSliceBank (sliceBank);
    padGrid.setSelectedSlice (selectedSlice);
    padGrid.setOfferNextSlice (chopCreationType == 0);

    padDetails->setChopMode (true);
    // The creation type is taken from the details panel once chop mode is on, so the grid has to
    // be told again whether to offer the next slice. Only type 0 offers it.
    chopCreationType = static_cast<int> (padDetails->getChopCreationType());
    padGrid.setOfferNextSlice (chopCreationType == 0);
    padDetails->setSelectedSlice (pad, selectedSlice);

    refreshModeButtons();
    resized();
}

// Entry by explicit request: unlike enterSlicesFromSelection it calls ensurePadChop for the pad
// first, so existing cues are not required. It starts at bank 1 each time.
void PadsWorkspaceComponent::handleChopRequested (const domain::PadTrackId& pad)
{
    if (PadDetailsComponent::findSample (session.findPadTrack (pad)) == nullptr)
    {
        showStatus ("LOAD SAMPLE FIRST");
        return;
    }

    logChopEntry (pad);
    session.ensurePadChop (pad);
    sliceBank = 1;
    enterSlicesFor (pad);
}

// Goes back to mode 0 from any mode. Chop mode is switched off only when leaving slices, and SHIFT
// is released only when leaving notes.
void PadsWorkspaceComponent::returnToPads()
{
    if (padMode == 4)
        padDetails->setChopMode (false);

    if (padMode == 1)
        releaseShift();

    padMode = 0;
    padGrid.setMode (PadMode::pads);
    padGrid.setNoteOctave (noteOctave);
    refreshModeButtons();
    resized();
}

void PadsWorkspaceComponent::releaseShift()
{
    // The check spares a grid update and a control refresh when SHIFT is not latched.
    if (shiftLatched)
        setShiftLatched (false);
}

void PadsWorkspaceComponent::setShiftLatched (bool latched)
{
    shiftLatched = latched;
    padGrid.setShiftActive (latched);
    refreshControls();
}

//==============================================================================
void PadsWorkspaceComponent::handleSliceRequest (const PadChopSliceTriggerRequest& request)
{
    // Only the press acts; other phases are dropped, so one tap cannot both create a slice and
    // then play it.
    if (request.phase != padRequestPhasePress)
        return;

    const auto* pad = session.findPadTrack (request.padTrackId);

    if (PadDetailsComponent::findSample (pad) == nullptr)
        return;

    const auto count = sliceCueCount (request.padTrackId);
    const auto s = request.slice;

    // An existing slice is selected and played. With 5 cues, slices 1 to 5 end here, 6 may be
    // created below and 7 is refused.
    if (s <= count)
    {
        selectedSlice = s;
        padGrid.setSelectedSlice (selectedSlice);
        padDetails->setSelectedSlice (request.padTrackId, selectedSlice);
        padDetails->revealSelectedSlice();

        if (onPadChopSliceTrigger)
            onPadChopSliceTrigger (request);

        return;
    }

    // New slices are made strictly in order, one past the last, and only with creation type 0.
    if (s > count + 1 || chopCreationType != 0)
    {
        showStatus (chopCreationType != 0 ? "MANUAL ONLY" : "CREATE NEXT SLICE FIRST");
        return;
    }

    if (count >= maxSlices)
    {
        showStatus ("MAXIMUM 64 SLICES");
        return;
    }

    const auto status = auditionEngine != nullptr ? auditionEngine->getPadPlaybackStatus (request.padTrackId)
                                                  : audio::PadPlaybackStatus{};

    // The new cue is placed at the playback position, so the pad must be sounding; without an
    // engine there is no position to use.
    if (auditionEngine == nullptr || ! status.valid || ! status.active)
    {
        showStatus ("PLAY SLICE 1 FIRST");
        return;
    }

    // Selection and bank change only after the session accepts the cue, so a rejected one leaves
    // the view as it was.
    if (! session.addPadChopCue (request.padTrackId, status.positionNormalized))
        return;

    selectedSlice = s;
    padGrid.setSelectedSlice (selectedSlice);
    padDetails->setSelectedSlice (request.padTrackId, selectedSlice);

    // Filling the last cell of a bank moves to the next: creating slice 16 in bank 1 shows bank 2,
    // where slice 17 comes next. Bank 4 is the last.
    if (s % 16 == 0 && sliceBank < 4)
    {
        ++sliceBank;
        padGrid.setSliceBank (sliceBank);
        refreshControls();
    }
}

// Common path of chord and level cells. Returns true once a request has been handed on, and false
// if the mode, cell, source pad or callback does not fit.
bool PadsWorkspaceComponent::triggerSourcePad (int cell, int phase, bool chords)
{
    const auto& source = chords ? chordSourcePad : levelSourcePad;

    if (padMode != (chords ? 2 : 3) || cell < 0 || cell >= 16 || ! source.has_value() || ! onPadAuditionRequest)
        return false;

    // The highlight follows the press before the pad is checked, so it moves even if the pad turns
    // out not to be playable.
    if (layoutMode == LayoutMode::desktop && phase == padRequestPhasePress)
    {
        if (chords)
            padGrid.setSelectedChordCell (cell);
        else
            padGrid.setSelectedLevelCell (cell);
    }

    const auto* pad = session.findPadTrack (*source);

    if (pad == nullptr || ! PadGridComponent::isPadPlayable (*pad))
        return false;

    PadAuditionRequest request;
    request.padTrackId = *source;
    request.phase = phase;

    if (chords)
    {
        // Octaves become semitones: chord octave -2 gives a transpose of -24.
        request.transpose = chordOctave * 12;
        // The key depends only on the cell, so press and release of one cell carry the same key
        // even if the octave changes in between.
        request.key = padAuditionKeyChordsBase + 1 + cell;

        // Intervals are sent with the press alone; later phases are matched by key.
        if (phase == padRequestPhasePress)
        {
            const auto chord = chordTypeAt (cell);
            request.chordIntervals = chord.intervals;
            request.chordIntervalCount = chord.count;
        }
    }
    else
    {
        request.key = padAuditionKeyLevelsBase + 1 + cell;
        request.velocity = phase == padRequestPhasePress ? levelVelocityForCell (cell) : 127;
    }

    onPadAuditionRequest (request);
    return true;
}

bool PadsWorkspaceComponent::triggerChordPad (int cell, int phase)
{
    return triggerSourcePad (cell, phase, true);
}

bool PadsWorkspaceComponent::triggerLevelPad (int cell, int phase)
{
    return triggerSourcePad (cell, phase, false);
}

// True means the cell was taken as a slice trigger, not that anything played: handleSliceRequest
// may still refuse it with a status text.
bool PadsWorkspaceComponent::triggerSlicePad (int cell)
{
    if (padMode != 4 || ! sliceSourcePad.has_value() || cell < 0 || cell > 15)
        return false;

    handleSliceRequest (
        {*sliceSourcePad, padRequestPhasePress, sliceNumberForCell (cell, sliceBank, padsInverted), {}});
    return true;
}

//==============================================================================
bool PadsWorkspaceComponent::shiftChordOctave (int delta)
{
    if (padMode != 2 || delta == 0)
        return false;

    const auto octave = std::clamp (chordOctave + stepSign (delta), -2, 2);

    // At -2 or 2 the clamp gives the same octave back, which is reported as no change.
    if (octave == chordOctave)
        return false;

    chordOctave = octave;
    padGrid.setChordOctave (chordOctave);
    refreshControls();
    return true;
}

// Also decides whether the bank buttons are enabled. Stepping back needs only a lower bank, while
// stepping forward needs something to show there.
bool PadsWorkspaceComponent::canStepSliceBank (int delta)
{
    if (padMode != 4 || delta == 0)
        return false;

    const auto bank = std::clamp (sliceBank + stepSign (delta), 1, 4);

    if (bank == sliceBank)
        return false;

    if (delta < 0)
        return true;

    if (! sliceSourcePad.has_value() ||
        PadDetailsComponent::findSample (session.findPadTrack (*sliceSourcePad)) == nullptr)
        return false;

    // The slice on offer counts as content. With 16 cues in bank 1, creation type 0 gives 17 > 16
    // and allows bank 2; any other type gives 16 > 16 and does not.
    return sliceCueCount (*sliceSourcePad) + (chopCreationType == 0 ? 1 : 0) > 16 * sliceBank;
}

bool PadsWorkspaceComponent::stepSliceBank (int delta)
{
    if (! canStepSliceBank (delta))
        return false;

    sliceBank = std::clamp (sliceBank + stepSign (delta), 1, 4);
    padGrid.setSliceBank (sliceBank);
    refreshControls();
    return true;
}

bool PadsWorkspaceComponent::canShiftChordKey (int delta)
{
    if (padMode != 2 || delta == 0 || ! chordSourcePad.has_value())
        return false;

    const auto* sample = PadDetailsComponent::findSample (session.findPadTrack (*chordSourcePad));

    if (sample == nullptr)
        return false;

    const auto pitch = sample->playback.pitchSemitones;
    // False at the end of the range: pitch 24 with a positive delta clamps back to 24.
    return std::clamp (pitch + stepSign (delta), -24, 24) != pitch;
}

// Changes the pitch of the source pad's sample itself, not just of the chords, and wraps the
// change in a project edit.
bool PadsWorkspaceComponent::shiftChordKey (int delta)
{
    if (! canShiftChordKey (delta))
        return false;

    const auto pad = *chordSourcePad;
    const auto* track = session.findPadTrack (pad);

    if (track == nullptr)
        return false;

    const auto pitch = std::clamp (track->source().audioSample->playback.pitchSemitones + stepSign (delta), -24, 24);
    // Used only for the edit's name. Pitch 1 at chord octave 0 gives note 49; pitch and octave
    // limits keep the sum between 0 and 96.
    const auto keyNote = std::clamp (pitch + chordOctave * 12 + 48, 0, 127);
    const auto name = "Change KEY to " + noteNameForMidiNote (keyNote) + " for GROUP " +
                      groupLetterForIndex (static_cast<int> (pad.group()) - 1) + " PAD " +
                      juce::String (static_cast<int> (track->index()));

    // The edit is opened before the session changes, then either committed or cancelled, so no
    // path leaves it open.
    if (beginProjectEdit)
        beginProjectEdit (name);

    if (session.setPadPitch (pad, pitch))
    {
        if (commitProjectEdit)
            commitProjectEdit();

        refreshControls();
        return true;
    }

    if (cancelProjectEdit)
        cancelProjectEdit();

    return false;
}

//==============================================================================
void PadsWorkspaceComponent::handleNavigation (int index)
{
    // The same four buttons mean different things per mode: groups in pads, octave in notes,
    // octave and key in chords, bank in slices. Levels ignore them.
    switch (padMode)
    {
    case 0:
        selectGroupAtIndex (index);
        break;

    case 1:
        // Only the first two buttons act in notes; the octave stays within 0 to 6.
        if (index <= 1)
        {
            noteOctave = std::clamp (noteOctave + (index == 0 ? -1 : 1), 0, 6);
            padGrid.setNoteOctave (noteOctave);
            refreshControls();
        }
        break;

    case 2:
        if (index <= 1)
            shiftChordOctave (index == 0 ? -1 : 1);
        else
            shiftChordKey (index == 2 ? -1 : 1);
        break;

    case 4:
        if (index <= 1)
            stepSliceBank (index == 0 ? -1 : 1);
        break;

    default:
        break;
    }
}

void PadsWorkspaceComponent::selectGroupAtIndex (int index)
{
    const auto& groups = session.getProject().groups();

    if (index >= 0 && static_cast<size_t> (index) < groups.size())
        session.selectGroup (groups[static_cast<size_t> (index)].id());
}

void PadsWorkspaceComponent::refreshModeButtons()
{
    for (auto& button : modeButtons)
        button->setSelected (button->getMode() == padMode);

    if (modeSelectorButton != nullptr)
    {
        modeSelectorButton->setLabel (padModeLabel (padMode) +
                                      juce::String::fromUTF8 (modeMenuOpen ? " \xe2\x8c\x83" : " \xe2\x8c\x84"));
        modeSelectorButton->setSelected (modeMenuOpen);
    }

    refreshControls();
}

void PadsWorkspaceComponent::refreshControls()
{
    // Mode and SHIFT changes may arrive before the buttons exist; the refreshes below index
    // navButtons 0 to 3.
    if (navButtons.empty())
        return;

    if (layoutMode == LayoutMode::desktop)
        refreshControlsDesktop();
    else
        refreshControlsCompact();
}

void PadsWorkspaceComponent::refreshControlsDesktop()
{
    groupSelector.setVisible (padMode == 0 || padMode == 3);
    // In levels the group selector stays visible but its buttons are disabled.
    groupSelector.setButtonsEnabled (padMode != 2 && padMode != 3);

    // Four buttons for chords, two for notes and slices, none for pads and levels, where the group
    // selector takes their place.
    const auto shown = padMode == 2 ? 4 : (padMode == 1 || padMode == 4 ? 2 : 0);
    const char* const labels[]{padMode == 2 ? "OCT-" : "-", padMode == 2 ? "OCT+" : "+", "KEY-", "KEY+"};

    for (int i = 0; i < 4; ++i)
    {
        auto& button = *navButtons[static_cast<size_t> (i)];
        button.setVisible (i < shown);
        button.setLabel (labels[i]);
        button.setSelected (false);
    }

    if (padMode == 4)
    {
        navButtons[0]->setEnabled (sliceBank > 1);
        navButtons[1]->setEnabled (canStepSliceBank (1));
        navButtons[2]->setEnabled (false);
        navButtons[3]->setEnabled (false);
    }
    else if (padMode == 2)
    {
        // For whole octaves, >= -1 is the same as above the lower limit of -2 in shiftChordOctave.
        navButtons[0]->setEnabled (chordOctave >= -1);
        navButtons[1]->setEnabled (chordOctave < 2);
        navButtons[2]->setEnabled (canShiftChordKey (-1));
        navButtons[3]->setEnabled (canShiftChordKey (1));
    }
    else
    {
        // Also reached in pads and levels, where the buttons are hidden and these states have no
        // visible effect.
        navButtons[0]->setEnabled (noteOctave > 0);
        navButtons[1]->setEnabled (noteOctave < 6);
        navButtons[2]->setEnabled (false);
        navButtons[3]->setEnabled (false);
    }

    resized();
}

// Here the four navigation buttons replace the group selector and are always visible, so a button
// without a use is disabled instead of hidden.
void PadsWorkspaceComponent::refreshControlsCompact()
{
    groupSelector.setVisible (false);
    const auto& groups = session.getProject().groups();

    for (int i = 0; i < 4; ++i)
    {
        auto& button = *navButtons[static_cast<size_t> (i)];
        button.setVisible (true);
        juce::String label;
        bool enabled = false;
        bool selected = false;

        if (padMode == 2)
        {
            const char* const chordLabels[]{"O-", "O+", "K-", "K+"};
            label = chordLabels[i];
            enabled = i == 0 ? chordOctave >= -1 : i == 1 ? chordOctave < 2 : canShiftChordKey (i == 2 ? -1 : 1);
        }
        else if (padMode == 1 || padMode == 4)
        {
            label = i == 0 ? "-" : (i == 1 ? "+" : "");

            if (padMode == 4)
                enabled = i == 0 ? sliceBank > 1 : (i == 1 && canStepSliceBank (1));
            else
                enabled = i == 0 ? noteOctave > 0 : (i == 1 && noteOctave < 6);
        }
        else
        {
            label = groupLetterForIndex (i);
            // Levels show the group letters too, but disabled and unselected; a letter with no
            // group behind it is disabled in pads as well.
            enabled = padMode == 0 && static_cast<int> (groups.size()) > i;
            selected = padMode == 0 && static_cast<size_t> (i) < groups.size() &&
                       groups[static_cast<size_t> (i)].id() == session.getSelectedGroupIndex();
        }

        button.setLabel (label);
        button.setEnabled (enabled);
        button.setSelected (selected);
    }

    shiftButton->setLabel (padMode == 0 ? "SHIFT" : "X");
    shiftButton->setSelected (padMode == 0 && shiftLatched);
}

void PadsWorkspaceComponent::showPadModeMenu()
{
    if (dropdownMenuOverlay == nullptr || modeSelectorButton == nullptr)
        return;

    const auto* selected = session.findSelectedPadTrack();
    // Slices are offered when no pad is selected, because the last slice source may still serve;
    // setPadMode makes the final decision.
    const auto slicesAllowed = selected == nullptr || ! PadDetailsComponent::playsInstrument (*selected);
    std::vector<DropdownMenuItem> items;

    for (int m = 0; m <= 4; ++m)
    {
        DropdownMenuItem item;
        item.id = modeMenuBaseId + m;
        item.text = padModeLabel (m);
        item.enabled = m != 4 || slicesAllowed;
        item.selected = m == padMode;
        items.push_back (item);
    }

    // Set before the refresh so that the selector button is drawn in its open state.
    modeMenuOpen = true;
    refreshModeButtons();

    const DropdownPlacementOptions placement{
        .verticalPreference = 0, .horizontalAlignment = 0, .preferredWidth = 112, .minWidth = 112, .maxWidth = 180};

    // The menu callbacks may run after this component is gone, so they hold a pointer that turns
    // null instead of a plain this.
    const juce::Component::SafePointer<PadsWorkspaceComponent> safeThis (this);
    dropdownMenuOverlay->showSimpleMenu (
        *modeSelectorButton, std::move (items),
        [safeThis] (int id)
        {
            if (safeThis == nullptr)
                return;

            if (id >= modeMenuBaseId && id <= modeMenuBaseId + 4)
                safeThis->setPadMode (id - modeMenuBaseId);

            // Refreshes even when setPadMode refused or ignored the choice, so the buttons show
            // the mode really in force.
            safeThis->refreshModeButtons();
        },
        placement,
        [safeThis]
        {
            if (safeThis == nullptr)
                return;

            safeThis->modeMenuOpen = false;
            safeThis->refreshModeButtons();
        });
}

} // namespace qo::ui
