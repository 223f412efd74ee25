#pragma once

#include "runtime/ProjectSession.h"
#include "ui/pads/PadCellComponent.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/pads/PadInteraction.h"
#include "ui/pads/PadMode.h"
#include "ui/pads/PadRequests.h"
#include "ui/pads/PadTimelineRenderDrag.h"
#include "ui/platform/InputEventTime.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qo::ui
{

/**
    The 4 x 4 block of pad cells on the pads page. In PADS mode it shows the
    sixteen pads of the session's selected group: a press selects and
    auditions a pad, a Shift press (or a press with the SHIFT latch) arms a
    drag that copies the pad onto another, or, dragged out of the grid and
    the page, onto the song timeline. In NOTES, CHORDS, LEVELS and SLICES the
    cells become note, chord, velocity or slice triggers of one pad.

    Presses and releases become requests handed to the owner through the
    callbacks; the only project edits the grid makes itself are the pad
    selection and the pad copy, both through the session. It listens to the
    session and rebinds every cell after a selection, pad or project change.

    Message thread only. Empty callbacks are simply not called.
*/
class PadGridComponent : public juce::Component, private runtime::ProjectSession::Listener
{
public:
    /** A press whose release is still owed to the host. */
    struct HeldAudition
    {
        domain::PadTrackId padTrackId;
        int key = 0;

        bool operator== (const HeldAudition&) const = default;
    };

    /** Starts a drag from the grid in the window's drag container (see `PadSongDragStarter`). */
    using DragStarter = PadSongDragStarter;

    /** Movement that starts a drag on the desktop platform. */
    static constexpr float dragStartDistance = 7.0f;
    /** Hold time that starts a drag on the touch platforms. */
    static constexpr int dragStartHoldMs = 420;
    /** Width of the song drag image. */
    static constexpr int songDragImageWidth = 168;

    PadGridComponent (ThemeSettings& theme, runtime::ProjectSession& session, PadInteractionPlatform platform);
    /** Drops a running drag without telling the owner. */
    ~PadGridComponent() override;

    //==============================================================================
    // Callbacks to the owner

    /** The release of an armed press that did not drag (PADS). */
    std::function<void (const PadContextRequest&)> onPadContextRequest;
    /** Every audition press and release. */
    std::function<void (const PadAuditionRequest&)> onPadAuditionRequest;
    /** SLICES presses. */
    std::function<void (const PadChopSliceTriggerRequest&)> onPadChopSliceTrigger;
    /** Just before the session selects a pressed pad. */
    std::function<void (domain::PadTrackId)> onPadPressed;
    /** Begins the undoable edit of a pad copy; the text is its name. */
    std::function<void (juce::String)> onPadCopyBegin;
    std::function<void()> onPadCopyCommit;
    /** The session refused the copy: the owner abandons the edit it began. */
    std::function<void()> onPadCopyCancel;
    /** During a drag: whether a point (grid coordinates) is over the owner's own area. */
    std::function<bool (juce::Point<int>)> isPadDragInsideOwner;
    /** A pressed or running pad drag ended or was cancelled. */
    std::function<void()> onPadDragEnded;

    //==============================================================================
    // Setters; each does nothing when the value is unchanged (setShiftActive excepted)

    void setMode (PadMode mode);
    void setPadsInverted (bool inverted);
    /** The on-screen SHIFT latch; always cancels a press or drag. */
    void setShiftActive (bool active);
    void setStretchCells (bool stretch);
    void setNoteOctave (int octave);
    void setChordOctave (int octave);
    void setSliceBank (int bank);
    void setSliceSourcePad (std::optional<domain::PadTrackId> pad);
    void setLevelSourcePad (std::optional<domain::PadTrackId> pad);
    void setChordSourcePad (std::optional<domain::PadTrackId> pad);
    void setSelectedSlice (std::optional<int> slice);
    void setSelectedChordCell (std::optional<int> cell);
    void setSelectedLevelCell (std::optional<int> cell);
    void setOfferNextSlice (bool offer);
    /** Marks every cell showing that pad (no rebinding). */
    void setHighlightedPad (std::optional<domain::PadTrackId> pad);
    /** Updates the playing cells when the list differs. */
    void setActivePadVoices (std::vector<PadVoiceIndication> voices);
    /** Replaces how drags start (see `DragStarter`). */
    void setDragStarter (DragStarter starter);

    //==============================================================================
    // Queries

    /** True while a pad drag runs; the owner runs a drag timer meanwhile. */
    bool isDragging() const noexcept { return dragging; }
    /** The pad of the first cell containing the point (grid coordinates), if any. */
    std::optional<domain::PadTrackId> padTrackIdAt (juce::Point<int> point) const;
    /** The owner's drop of a pad drag released over its own area, at a point in grid coordinates. */
    void dropDraggedPadAt (juce::Point<int> point);

    PadMode getMode() const noexcept { return mode; }
    PadCellComponent& getCell (int index) noexcept { return *cells[static_cast<size_t> (index)]; }
    const std::vector<HeldAudition>& getHeldAuditions() const noexcept { return heldAuditions; }
    bool isPressed() const noexcept { return pressed; }
    bool isArmed() const noexcept { return armed; }
    std::optional<int> getSelectedNoteCell() const noexcept { return selectedNoteCell; }
    std::optional<int> getSelectedChordCell() const noexcept { return selectedChordCell; }
    std::optional<int> getSelectedLevelCell() const noexcept { return selectedLevelCell; }

    /** The group's pad position a cell shows: the cell, or with inverted pads (except in CHORDS
        and LEVELS) the cell with its rows flipped, so pad 1 sits bottom left. */
    int padIndexForCell (int cell) const noexcept;
    /** The selected group's pad at that position, or null. */
    domain::PadTrack* padTrackForCell (int cell);

    /** "GROUP A PAD 01": the group letter (1 A .. 8 H) and the two-digit pad number of an id. */
    static juce::String padCopyLabel (const domain::PadTrackId& padTrackId);
    /** A sample, a complete instrument plug-in or a MIDI instrument with an output. */
    static bool isPadPlayable (const domain::PadTrack& padTrack);
    /** A sample stored in the package, an instrument plug-in or a MIDI instrument. */
    static bool isPadDraggable (const domain::PadTrack& padTrack);

    void resized() override;

private:
    void selectionChanged (runtime::ProjectSession&) override;
    void padTrackChanged (runtime::ProjectSession&, domain::PadTrackId) override;
    void projectChanged (runtime::ProjectSession&) override;

    void layoutPadCells();
    void refreshCells();
    /** Whether every cell is bound to the pad it would show now (same group, same pads). */
    bool cellsShowTheSelectedGroup();
    void updateSelectionMarks();
    void refreshSliceCells();
    void refreshSourcePadCells (const std::optional<domain::PadTrackId>& sourcePad);
    void bindCell (int index, const domain::PadTrack* padTrack);
    void updateHighlights();
    void updateDragMarks();
    void updatePlayingCells();
    int noteOctaveArgument() const noexcept;
    const PadVoiceIndication* findVoice (const std::optional<domain::PadTrackId>& pad) const noexcept;
    domain::PadTrack* findPlayablePad (const std::optional<domain::PadTrackId>& pad);

    void handleCellMouseDown (int index, const juce::MouseEvent& event);
    void handleCellMouseDrag (int index, const juce::MouseEvent& event);
    void handleCellMouseUp (int index, const juce::MouseEvent& event);
    void pressPadCell (int index, const juce::MouseEvent& event);
    void pressNoteCell (int index);
    void pressChordCell (int index);
    void pressLevelCell (int index);
    void releasePadCell (int index, const juce::MouseEvent& event);
    void selectCell (std::optional<int>& selection, int index);

    void sendAudition (const PadAuditionRequest& request);
    void holdAudition (const PadAuditionRequest& request);
    bool releaseHeldAudition (const domain::PadTrackId& padTrackId, int key);
    void releaseAllHeldAuditions();

    void updateDropTarget (juce::Point<int> point);
    bool startSongDrag (const domain::PadTrack& source, const juce::MouseEvent& event);
    void dropDraggedPad (juce::Point<int> point);
    void copyPad (const domain::PadTrackId& source, const domain::PadTrackId& target);
    void resetDrag (bool tellOwner);
    void cancelPress();

    ThemeSettings& theme;
    runtime::ProjectSession& session;
    const PadInteractionPlatform platform;
    DragStarter dragStarter;

    PadMode mode = PadMode::pads;
    int noteOctave = 3;
    int chordOctave = 0;
    std::optional<domain::PadTrackId> sliceSourcePad;
    std::optional<int> selectedSlice;
    int sliceBank = 1;
    bool offerNextSlice = true;
    std::optional<domain::PadTrackId> levelSourcePad;
    std::optional<domain::PadTrackId> chordSourcePad;
    std::optional<int> selectedNoteCell;
    std::optional<int> selectedLevelCell;
    std::optional<int> selectedChordCell;
    std::vector<PadVoiceIndication> voices;
    bool shiftActive = false;
    bool padsInverted = false;
    bool stretchCells = false;

    domain::PadTrackId dragSource = domain::PadTrackId::fromGroupAndPad (0, 0);
    std::optional<domain::PadTrackId> dropTarget;
    bool dragging = false;
    bool pressed = false;
    bool armed = false;
    bool dragOccurred = false;
    std::optional<domain::PadTrackId> highlightedPad;
    std::vector<HeldAudition> heldAuditions;
    /** While a mouse event is handled: when it was played, stamped on every request it sends. */
    std::optional<double> eventPlayedAt;
    // Keeps the lead of event stamps current from every mouse event, not only the pads' own.
    InputEventStampWatch stampWatch;

    std::array<std::unique_ptr<PadCellComponent>, 16> cells;
    /** The id of each cell's bound pad, kept beside the cell's pointer so marks and lookups never
        read a pad that a project change may have freed before this grid heard of it. */
    std::array<std::optional<domain::PadTrackId>, 16> cellPadIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadGridComponent)
};

} // namespace qo::ui
