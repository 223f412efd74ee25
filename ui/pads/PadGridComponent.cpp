/*
 * Binds sixteen cells to project pads and keeps their labels, marks and playing state in step with
 * the mode, the setters and the session. A change of mode, source, octave, bank or selected cell
 * runs refreshCells, which rebinds the cells in the way the mode needs and then calls
 * updatePlayingCells. bindCell writes a cell's pad pointer and its id in cellPadIds together;
 * highlights, drag marks and selection marks compare those ids, so they must run after the
 * binding. Mode, inversion and project changes first release held auditions, while the old mapping
 * from cells to pads and keys still holds.
 */
#include "ui/pads/PadGridComponent.h"

#include "ui/pads/PadCellTables.h"
#include "ui/widgets/AssignIfChanged.h"

#include <algorithm>
#include <cstdlib>

namespace qo::ui
{
namespace
{
    // An index outside 0..15 becomes no selection instead of being limited, so 16 marks nothing
    // rather than wrongly marking cell 15.
    std::optional<int> validCell (std::optional<int> cell) noexcept
    {
        if (cell.has_value() && (*cell < 0 || *cell >= padCellCount))
            return std::nullopt;

        return cell;
    }
} // namespace

PadGridComponent::PadGridComponent (ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                    PadInteractionPlatform platformToUse)
    : theme (themeToUse)
    , session (sessionToUse)
    , platform (platformToUse)
{
    // The default way to start a drag passes the grid itself as an extra argument; setDragStarter
    // can replace it.
    dragStarter = [this] (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image,
                          const juce::MouseEvent& event)
    { startPadSongDrag (container, description, image, *this, event); };

    for (int index = 0; index < padCellCount; ++index)
    {
        auto cell = std::make_unique<PadCellComponent> (theme);
        // The index is captured by value, since these handlers run long after the loop has ended.
        // The grid owns the cells, so `this` outlives them.
        cell->onMouseDown = [this, index] (const juce::MouseEvent& event) { handleCellMouseDown (index, event); };
        cell->onMouseDrag = [this, index] (const juce::MouseEvent& event) { handleCellMouseDrag (index, event); };
        cell->onMouseUp = [this, index] (const juce::MouseEvent& event) { handleCellMouseUp (index, event); };
        addAndMakeVisible (*cell);
        // addAndMakeVisible with a reference does not take ownership, so the array is what keeps
        // the cell alive.
        cells[static_cast<size_t> (index)] = std::move (cell);
    }

    // Comes after the loop because both the session callbacks and refreshCells dereference every
    // cell.
    session.addListener (this);
    refreshCells();
}

PadGridComponent::~PadGridComponent()
{
    resetDrag (false);
    // The session knows this grid by address from the constructor on, so it must outlive the grid
    // and be told before the members go.
    session.removeListener (this);
}

//==============================================================================
void PadGridComponent::setMode (PadMode newMode)
{
    if (newMode == mode)
        return;

    // Every held trigger is released, a PADS hit included: its release would otherwise be
    // looked up under the new mode's keys and never sent, leaving the pad sounding.
    releaseAllHeldAuditions();
    mode = newMode;
    cancelPress();
    refreshCells();
}

void PadGridComponent::setPadsInverted (bool inverted)
{
    if (inverted == padsInverted)
        return;

    // The flip changes which pad or slice a cell stands for, so held triggers and a running press
    // end before `padsInverted` changes.
    releaseAllHeldAuditions();
    cancelPress();
    padsInverted = inverted;
    refreshCells();
}

void PadGridComponent::setShiftActive (bool active)
{
    shiftActive = active;
    cancelPress();
}

void PadGridComponent::setStretchCells (bool stretch)
{
    // Stretching affects only the geometry, so the cells are laid out again without being rebound.
    if (assignIfChanged (stretchCells, stretch))
        layoutPadCells();
}

void PadGridComponent::setNoteOctave (int octave)
{
    // Limiting comes before the comparison: with the octave at 6, a request for 9 becomes 6 and
    // causes no refresh.
    if (assignIfChanged (noteOctave, std::clamp (octave, 0, 6)))
        refreshCells();
}

void PadGridComponent::setChordOctave (int octave)
{
    // A shift in octaves around MIDI note 48, not an absolute octave as in setNoteOctave.
    if (assignIfChanged (chordOctave, std::clamp (octave, -2, 2)))
        refreshCells();
}

void PadGridComponent::setSliceBank (int bank)
{
    if (assignIfChanged (sliceBank, std::clamp (bank, 1, 4)))
        refreshCells();
}

void PadGridComponent::setSliceSourcePad (std::optional<domain::PadTrackId> pad)
{
    // The source is stored in every mode but read only in SLICES, so it can be set before the mode
    // is switched.
    if (assignIfChanged (sliceSourcePad, pad))
        refreshCells();
}

void PadGridComponent::setLevelSourcePad (std::optional<domain::PadTrackId> pad)
{
    if (assignIfChanged (levelSourcePad, pad))
        refreshCells();
}

void PadGridComponent::setChordSourcePad (std::optional<domain::PadTrackId> pad)
{
    if (assignIfChanged (chordSourcePad, pad))
        refreshCells();
}

void PadGridComponent::setSelectedSlice (std::optional<int> slice)
{
    // This is a slice number, not a cell index, so validCell does not apply; a number outside the
    // shown bank simply marks no cell.
    if (assignIfChanged (selectedSlice, slice))
        refreshCells();
}

void PadGridComponent::setSelectedChordCell (std::optional<int> cell)
{
    if (assignIfChanged (selectedChordCell, validCell (cell)))
        refreshCells();
}

void PadGridComponent::setSelectedLevelCell (std::optional<int> cell)
{
    if (assignIfChanged (selectedLevelCell, validCell (cell)))
        refreshCells();
}

void PadGridComponent::setOfferNextSlice (bool offer)
{
    if (assignIfChanged (offerNextSlice, offer))
        refreshCells();
}

void PadGridComponent::setHighlightedPad (std::optional<domain::PadTrackId> pad)
{
    if (assignIfChanged (highlightedPad, pad))
        updateHighlights();
}

void PadGridComponent::setActivePadVoices (std::vector<PadVoiceIndication> newVoices)
{
    // The comparison includes the order of the list; an equal list leaves the cells untouched.
    if (newVoices == voices)
        return;

    voices = std::move (newVoices);
    updatePlayingCells();
}

void PadGridComponent::setDragStarter (DragStarter starter)
{
    dragStarter = std::move (starter);
}

//==============================================================================
std::optional<domain::PadTrackId> PadGridComponent::padTrackIdAt (juce::Point<int> point) const
{
    // A point between cells and a cell without a pad both give no id. In the modes that show one
    // source pad, the cells bound to it return that pad.
    for (size_t index = 0; index < cells.size(); ++index)
        if (cells[index]->getBounds().contains (point))
            return cellPadIds[index];

    return std::nullopt;
}

int PadGridComponent::padIndexForCell (int cell) const noexcept
{
    // In CHORDS and LEVELS the cell number itself picks the chord or velocity, so the rows are not
    // flipped.
    if (! padsInverted || mode == PadMode::chords || mode == PadMode::levels)
        return cell;

    // Only the flipped path limits the index; an unflipped one is returned as given, and
    // padTrackForCell checks its range.
    cell = std::clamp (cell, 0, padCellCount - 1);
    // Row 3 becomes row 0 and the column stays: cell 12 gives 0, cell 3 gives 15.
    return (3 - cell / 4) * 4 + cell % 4;
}

domain::PadTrack* PadGridComponent::padTrackForCell (int cell)
{
    auto* group = session.findSelectedGroup();

    if (group == nullptr)
        return nullptr;

    // A group with fewer pads than cells gives null for the surplus positions, and those cells are
    // bound to no pad.
    const auto position = padIndexForCell (cell);
    auto& pads = group->padTracks();
    return position >= 0 && position < static_cast<int> (pads.size()) ? &pads[static_cast<size_t> (position)] : nullptr;
}

juce::String PadGridComponent::padCopyLabel (const domain::PadTrackId& padTrackId)
{
    const auto group = padTrackId.group();
    // Group 3 reads "C"; a group outside 1..26 has no letter and is written as its number.
    const auto letter = group >= 1 && group <= 26
                            ? juce::String::charToString (static_cast<juce::juce_wchar> ('A' + group - 1))
                            : juce::String (group);
    return "GROUP " + letter + " PAD " + juce::String (padTrackId.pad()).paddedLeft ('0', 2);
}

bool PadGridComponent::isPadPlayable (const domain::PadTrack& padTrack)
{
    const auto& source = padTrack.source();
    return source.audioSample.has_value() || (source.plugin.has_value() && source.plugin->isValid()) ||
           (source.midiInstrument.has_value() && ! source.midiInstrument->midiOutputIdentifier.empty());
}

bool PadGridComponent::isPadDraggable (const domain::PadTrack& padTrack)
{
    // Goes by the source kind where isPadPlayable goes by the contents, so a MIDI instrument
    // without an output can be dragged but not played.
    const auto& source = padTrack.source();

    if (source.audioSample.has_value())
    {
        const auto& asset = source.audioSample->asset;

        // A sample lacking its id or package path does not end the test; the kind checked below
        // can still allow the drag.
        if (! asset.assetId.empty() && ! asset.packageRelativeAssetPath.empty())
            return true;
    }

    return source.kind == domain::PadTrackSourceKind::instrumentPlugin ||
           source.kind == domain::PadTrackSourceKind::midiInstrument;
}

//==============================================================================
void PadGridComponent::selectionChanged (runtime::ProjectSession&)
{
    // A click on another pad of the shown group moves only the selection mark: the two cells whose
    // mark changes repaint, not all sixteen (a click's repaint is what the window answers with).
    if (mode == PadMode::pads && cellsShowTheSelectedGroup())
        updateSelectionMarks();
    else
        refreshCells();
}

bool PadGridComponent::cellsShowTheSelectedGroup()
{
    // The pointers are compared without being followed. Null matches null, so empty positions do
    // not force a full refresh.
    for (int index = 0; index < padCellCount; ++index)
        if (cells[static_cast<size_t> (index)]->getPadTrack() != padTrackForCell (index))
            return false;

    return true;
}

void PadGridComponent::updateSelectionMarks()
{
    const auto* selectedPad = session.findSelectedPadTrack();
    const auto selectedId =
        selectedPad != nullptr ? std::optional<domain::PadTrackId> (selectedPad->id()) : std::nullopt;

    // The has_value test matters because two empty optionals compare equal: without it, having no
    // selection would mark every empty cell.
    for (size_t index = 0; index < cells.size(); ++index)
        cells[index]->setSelected (selectedId.has_value() && cellPadIds[index] == selectedId);
}

void PadGridComponent::padTrackChanged (runtime::ProjectSession&, domain::PadTrackId)
{
    // The changed pad's id is ignored, so a change to any pad ends a running press or drag. Held
    // auditions are not released here, unlike in projectChanged.
    if (pressed || dragging || armed)
        cancelPress();

    refreshCells();
}

void PadGridComponent::projectChanged (runtime::ProjectSession&)
{
    releaseAllHeldAuditions();
    cancelPress();
    // The highlight names a pad of the project as it was. It is reset directly because the refresh
    // below rebuilds the cells anyway.
    highlightedPad.reset();
    refreshCells();
}

//==============================================================================
void PadGridComponent::resized()
{
    layoutPadCells();
}

void PadGridComponent::layoutPadCells()
{
    const auto layout = computePadGridLayout (getLocalBounds(), stretchCells);

    for (size_t index = 0; index < cells.size(); ++index)
    {
        auto& cell = *cells[index];
        cell.setBounds (layout.cells[index]);
        // Read after setBounds, so the size class follows the width the cell has just received.
        cell.setSizeClass (padCellSizeClassForWidth (cell.getWidth()));
    }
}

void PadGridComponent::bindCell (int index, const domain::PadTrack* padTrack)
{
    cells[static_cast<size_t> (index)]->setPadTrack (padTrack);
    // A null pad clears the id as well, so no mark or voice can match a cell that shows nothing.
    cellPadIds[static_cast<size_t> (index)] =
        padTrack != nullptr ? std::optional<domain::PadTrackId> (padTrack->id()) : std::nullopt;
}

int PadGridComponent::noteOctaveArgument() const noexcept
{
    // Inversion raises the octave by one so the bottom-left cell takes the root: at octave 3, cell
    // 12 has offset -12, and with 4 passed instead it has 12 + 0 - 12 = 0.
    return padsInverted ? noteOctave + 1 : noteOctave;
}

void PadGridComponent::refreshCells()
{
    switch (mode)
    {
    case PadMode::slices:
        refreshSliceCells();
        break;

    case PadMode::levels:
    case PadMode::chords:
        // Both modes bind one source pad to every cell and differ only in the label and the
        // selected cell.
        refreshSourcePadCells (mode == PadMode::levels ? levelSourcePad : chordSourcePad);
        break;

    case PadMode::pads:
    case PadMode::notes:
    {
        const auto* selectedPad = session.findSelectedPadTrack();
        const auto selectedId =
            selectedPad != nullptr ? std::optional<domain::PadTrackId> (selectedPad->id()) : std::nullopt;
        // Once a note cell has been picked, the mark follows that cell; until then NOTES marks the
        // selected pad's cell, as PADS does.
        const auto byNoteCell = mode == PadMode::notes && selectedNoteCell.has_value();

        for (int index = 0; index < padCellCount; ++index)
        {
            auto& cell = *cells[static_cast<size_t> (index)];
            bindCell (index, padTrackForCell (index));
            cell.setUnavailable (false);
            cell.setLabel (mode == PadMode::notes ? noteLabelForCell (index, noteOctaveArgument()) : juce::String());
            cell.setSelected (byNoteCell
                                  ? index == *selectedNoteCell
                                  : selectedId.has_value() && cellPadIds[static_cast<size_t> (index)] == selectedId);
        }

        // Both calls compare cellPadIds, which the loop has just rewritten, so they cannot move
        // above it.
        updateHighlights();
        updateDragMarks();
        break;
    }
    }

    // Comes last because PADS looks up voices by the ids bound above.
    updatePlayingCells();
}

void PadGridComponent::refreshSliceCells()
{
    // The pad is looked up by id on each refresh. If it is gone or has no sample, the count is 0
    // and every cell becomes unavailable.
    const auto* source = sliceSourcePad.has_value() ? session.findPadTrack (*sliceSourcePad) : nullptr;
    const auto sliceCount = source != nullptr && source->source().audioSample.has_value()
                                ? static_cast<int> (source->source().audioSample->chop.cueCount)
                                : 0;

    for (int index = 0; index < padCellCount; ++index)
    {
        auto& cell = *cells[static_cast<size_t> (index)];
        const auto slice = sliceNumberForCell (index, sliceBank, padsInverted);
        cell.setLabel (juce::String (slice));
        // Clears marks left by an earlier PADS or NOTES refresh, as this path runs neither
        // updateHighlights nor updateDragMarks.
        cell.setDragSource (false);
        cell.setDropTarget (false);
        cell.setHighlighted (false);

        if (slice > sliceCount)
        {
            // With 5 slices the cell for slice 6 still gets the source pad, though it stays marked
            // unavailable, while slice 7 gets none. At 64 slices there is no next one to offer.
            const auto offered = offerNextSlice && slice == sliceCount + 1 && sliceCount < 64;
            bindCell (index, offered ? source : nullptr);
            cell.setUnavailable (true);
            cell.setSelected (false);
        }
        else
        {
            bindCell (index, source);
            cell.setUnavailable (false);
            // An empty selectedSlice never equals a number, so no cell is marked then.
            cell.setSelected (selectedSlice == slice);
        }
    }
}

void PadGridComponent::refreshSourcePadCells (const std::optional<domain::PadTrackId>& sourcePad)
{
    const auto* pad = sourcePad.has_value() ? session.findPadTrack (*sourcePad) : nullptr;
    const auto unavailable = pad == nullptr || ! isPadPlayable (*pad);
    // A pitch of 3 with chord octave 1 gives 3 + 12 + 48 = 63, so cell 1 reads "D#4 MIN". Without
    // a pad the pitch counts as 0.
    const auto root = std::clamp ((pad != nullptr ? pad->pitchSemitones() : 0) + chordOctave * 12 + 48, 0, 127);
    const auto rootText = noteNameForMidiNote (root);

    for (int index = 0; index < padCellCount; ++index)
    {
        auto& cell = *cells[static_cast<size_t> (index)];
        bindCell (index, pad);
        cell.setUnavailable (unavailable);
        cell.setDragSource (false);
        cell.setDropTarget (false);
        cell.setHighlighted (false);

        // refreshCells calls this for LEVELS and CHORDS only, so the other branch is CHORDS.
        if (mode == PadMode::levels)
        {
            cell.setLabel (levelLabelForCell (index));
            cell.setSelected (selectedLevelCell == index);
        }
        else
        {
            cell.setLabel (rootText + " " + chordTypeShortName (index));
            cell.setSelected (selectedChordCell == index);
        }
    }
}

void PadGridComponent::updateHighlights()
{
    // Without the has_value test an empty highlight would equal the empty ids and light every cell
    // that has no pad.
    for (size_t index = 0; index < cells.size(); ++index)
        cells[index]->setHighlighted (highlightedPad.has_value() && cellPadIds[index] == highlightedPad);
}

void PadGridComponent::updateDragMarks()
{
    // dragSource holds an id even when no drag runs, so this flag decides whether it counts.
    const auto marking = pressed || dragging;

    for (size_t index = 0; index < cells.size(); ++index)
    {
        const auto& id = cellPadIds[index];
        cells[index]->setDragSource (marking && id.has_value() && *id == dragSource);
        cells[index]->setDropTarget (marking && id.has_value() && id == dropTarget);
    }
}

const PadVoiceIndication* PadGridComponent::findVoice (const std::optional<domain::PadTrackId>& pad) const noexcept
{
    if (! pad.has_value())
        return nullptr;

    // The first voice listed for a pad wins. The pointer returned below leads into `voices` and is
    // valid only until that list is replaced.
    const auto found = std::find_if (voices.begin(), voices.end(),
                                     [&pad] (const PadVoiceIndication& voice) { return voice.padTrackId == *pad; });
    return found != voices.end() ? &*found : nullptr;
}

void PadGridComponent::updatePlayingCells()
{
    // Starts all false, so with no voices the loop at the end switches every cell off.
    std::array<bool, padCellCount> playing{};

    if (! voices.empty())
    {
        switch (mode)
        {
        case PadMode::pads:
            for (size_t index = 0; index < playing.size(); ++index)
                playing[index] = findVoice (cellPadIds[index]) != nullptr;
            break;

        case PadMode::notes:
        {
            const auto* selectedPad = session.findSelectedPadTrack();

            if (const auto* voice = selectedPad != nullptr ? findVoice (selectedPad->id()) : nullptr)
            {
                for (int index = 0; index < padCellCount; ++index)
                {
                    // The sixteen offsets all differ, so at most one cell matches. At octave 3
                    // without inversion they run from 3 down to -12: note 60 lights cell 0 and
                    // note 57 lights cell 5.
                    if (noteOffsetForCell (index, noteOctaveArgument()) + 60 == voice->note)
                    {
                        playing[static_cast<size_t> (index)] = true;
                        break;
                    }
                }
            }
            break;
        }

        case PadMode::chords:
            if (const auto* voice = findVoice (chordSourcePad))
            {
                // Keys base + 1 to base + 16 stand for cells 0 to 15; a key outside that range
                // lights no cell.
                const auto cell = voice->triggerKey - padAuditionKeyChordsBase - 1;

                if (cell >= 0 && cell < padCellCount)
                    playing[static_cast<size_t> (cell)] = true;
            }
            break;

        case PadMode::levels:
            if (const auto* voice = findVoice (levelSourcePad))
            {
                auto closest = 0;

                // Picks the cell nearest in velocity, so a voice lights one cell even between two
                // steps. The strict comparison keeps the lower index on a tie: velocity 5 lies 4
                // from both cell 12 (1) and cell 13 (9), and cell 12 wins.
                for (int index = 1; index < padCellCount; ++index)
                    if (std::abs (levelVelocityForCell (index) - voice->velocity) <
                        std::abs (levelVelocityForCell (closest) - voice->velocity))
                        closest = index;

                playing[static_cast<size_t> (closest)] = true;
            }
            break;

        case PadMode::slices:
            // Slices count from 1, so 0 or less names no slice. Slice 20 lights cell 3 in bank 2
            // without inversion, and nothing in bank 1.
            if (const auto* voice = findVoice (sliceSourcePad); voice != nullptr && voice->slice > 0)
                for (int index = 0; index < padCellCount; ++index)
                    playing[static_cast<size_t> (index)] =
                        sliceNumberForCell (index, sliceBank, padsInverted) == voice->slice;
            break;
        }
    }

    for (size_t index = 0; index < cells.size(); ++index)
        cells[index]->setPlaying (playing[index]);
}
} // namespace qo::ui
