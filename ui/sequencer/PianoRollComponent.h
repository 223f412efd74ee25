#pragma once

#include "ui/sequencer/PianoRollGeometry.h"
#include "ui/sequencer/PianoRollNote.h"
#include "ui/sequencer/PianoRollNoteSprites.h"
#include "ui/sequencer/PianoRollPlayheadOverlay.h"
#include "ui/sequencer/PianoRollSelection.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace qo::ui::sequencer
{

/**
    The note editor shared by the PIANO page and the song's MIDI clip editor:
    a key column, a bar ruler, a note grid, two scroll bars and a playhead.

    It never edits a model. Every change it wants goes out through a callback
    and the owner answers by pushing the refreshed list back with `setNotes`.
    Each gesture that may change notes is bracketed by exactly one
    `onEditStarted` / `onEditFinished` pair (a refused creation included),
    which the owner turns into one undo step. During a drag the roll moves
    its own copy of the notes for feedback and sends the final values on
    release; a `setNotes` arriving mid-drag keeps the dragged copies, and a
    list equal to the shown one repaints nothing.

    The owner sets the key range, the time range and the notes after
    construction and after every model change; the velocity lane under the
    roll copies the horizontal view (lengthTicks, snapTicks, ticksPerBar,
    scrollTick, pixelsPerTick) after every `onViewChanged`.

    Message thread only.
*/
class PianoRollComponent : public juce::Component, private ThemeListener
{
public:
    /** The edit tool; the numbers are fixed (the toolbar sends them). */
    enum class Tool
    {
        draw = 0,
        erase = 1,
        select = 2,
        move = 3,
        length = 4
    };

    explicit PianoRollComponent (ThemeSettings& theme);
    ~PianoRollComponent() override;

    /** Cleans the list (see `cleanPianoRollNotes`), keeps the local copies of notes being dragged,
        and repaints only when the result differs from the shown notes; selected ids that no longer
        exist are dropped. */
    void setNotes (std::vector<PianoRollNote> notes);
    /** lowKey = min(a, b), highKey = max(a, b), both within 0..127; a change centres the rows. */
    void setKeyRange (int a, int b);
    /** Length and bar raised to at least 1, the snap kept as given (0 or less: none). A change
        clamps the scroll and calls `onViewChanged`. */
    void setTimeline (std::int64_t lengthTicks, std::int64_t snapTicks, std::int64_t ticksPerBar);
    void setTool (Tool tool);
    /** None, a non-finite or a negative tick hides the playhead. */
    void setPlayheadTick (std::optional<double> tick);
    /** FIT, 1, 2, 4, FIT again. */
    void cycleZoom();
    /** Along the ladder FIT, 1, 2, 4 from the entry nearest to the current zoom. */
    void stepZoom (int delta);
    /** "FIT", or the factor followed by "x". */
    juce::String getZoomLabel() const;

    Tool getTool() const noexcept { return tool; }
    /** 0 is FIT. */
    double getZoom() const noexcept { return view.zoom; }
    std::int64_t getLengthTicks() const noexcept { return view.lengthTicks; }
    std::int64_t getSnapTicks() const noexcept { return view.snapTicks; }
    std::int64_t getTicksPerBar() const noexcept { return view.ticksPerBar; }
    std::int64_t getScrollTick() const noexcept { return view.scrollTick; }
    int getScrollRows() const noexcept { return view.scrollRows; }
    int getLowKey() const noexcept { return view.lowKey; }
    int getHighKey() const noexcept { return view.highKey; }
    double getPixelsPerTick() const noexcept;
    std::optional<double> getPlayheadTick() const noexcept { return playheadTick; }
    /** The notes as shown, including the local copies of a drag in progress. */
    const std::vector<PianoRollNote>& getNotes() const noexcept { return notes; }
    /** Selected ids in selection order. */
    std::span<const std::uint64_t> getSelectedIds() const noexcept { return selection.getIds(); }
    /** The roll's areas at its current size (the owner places the lane toggle in `corner`). */
    PianoRollLayout getLayout() const noexcept;
    PianoRollPlayheadOverlay& getPlayheadOverlay() noexcept { return playheadOverlay; }

    /** Draw tool on empty grid: the owner creates the note with its own length and velocity, calls
        `setNotes` before returning and returns the new id, or 0 to refuse. */
    std::function<std::uint64_t (std::int64_t startTick, int key)> onCreateNote;
    std::function<void (std::uint64_t id)> onDeleteNote;
    /** A single-note move ended. */
    std::function<void (std::uint64_t id, std::int64_t startTick, int key)> onMoveNote;
    /** A creation drag or an end-edge drag ended. */
    std::function<void (std::uint64_t id, std::int64_t lengthTicks)> onResizeNote;
    /** A start-edge drag ended. */
    std::function<void (std::uint64_t id, std::int64_t startTick, std::int64_t lengthTicks)> onSetNoteSpan;
    /** A selection move ended with a non-zero offset; the ids in selection order. */
    std::function<void (const std::uint64_t* ids, int count, std::int64_t deltaTicks, int deltaKeys)> onMoveNotes;
    /** A gesture that may change notes begins (draw, erase, move, edge drag). */
    std::function<void()> onEditStarted;
    /** That gesture ended; also right after a refused creation. */
    std::function<void()> onEditFinished;
    /** The horizontal view changed: zoom, time range, scrolling by bar drag or wheel. */
    std::function<void()> onViewChanged;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;

private:
    enum class DragState
    {
        idle,
        horizontalScroll,
        verticalScroll,
        moveOne,
        moveSelection,
        create,
        erase,
        select,
        resizeStart,
        resizeEnd
    };

    struct Drag
    {
        DragState state = DragState::idle;
        juce::Point<int> press;
        std::int64_t startScrollTick = 0;
        int startScrollRows = 0;
        std::uint64_t noteId = 0;
        std::int64_t grabOffset = 0;
        std::int64_t anchorStart = 0;
        int anchorKey = 0;
        std::int64_t appliedTicks = 0;
        int appliedKeys = 0;
        std::int64_t minStart = 0;
        std::int64_t maxEnd = 0;
        int minKey = 0;
        int maxKey = 0;
        /** The edge a resize keeps: the end for a start drag, the start for an end drag. */
        std::int64_t fixedEdge = 0;
        /** A creation drag follows the pointer once it has left the press by 8 px. */
        bool creationFollowing = false;
    };

    void themeChanged() override;

    PianoRollGeometry geometry() const noexcept;
    /** Stores the view with its scroll clamped and moves the playhead with it. */
    void applyView (const PianoRollView& newView);
    void updatePlayheadOverlay();
    void zoomAboutPointer (double factor, int pointerX);
    void viewChangedAndRepaint();

    PianoRollNote* findNote (std::uint64_t id) noexcept;
    /** The topmost drawn note under the point, or none. */
    PianoRollNote* noteAt (juce::Point<int> point) noexcept;
    void pressInGrid (juce::Point<int> point);
    void pressWithLengthTool (juce::Point<int> point, PianoRollNote* hit);
    void beginSelectionMove (const PianoRollNote& hit);
    void dragMoveOne (juce::Point<int> point);
    void dragMoveSelection (juce::Point<int> point);
    void dragResizeStart (juce::Point<int> point);
    void dragCreate (juce::Point<int> point);
    void finishDrag();
    void startEdit();
    void finishEdit();
    /** A drag that moves local copies of notes is in progress. */
    bool isDraggingNotes() const noexcept;
    bool isDraggingNote (std::uint64_t id) const noexcept;

    void paintGrid (juce::Graphics& g, const PianoRollGeometry& geo) const;
    void paintNotes (juce::Graphics& g, const PianoRollGeometry& geo) const;
    void paintLengthHandles (juce::Graphics& g, const PianoRollGeometry& geo) const;
    void paintKeyColumn (juce::Graphics& g, const PianoRollGeometry& geo) const;
    void paintRuler (juce::Graphics& g, const PianoRollGeometry& geo) const;
    void paintScrollBars (juce::Graphics& g, const PianoRollGeometry& geo) const;

    ThemeSettings& theme;
    PianoRollPlayheadOverlay playheadOverlay;
    Tool tool = Tool::draw;
    PianoRollView view;
    double wheelTickRemainder = 0.0;
    double wheelRowRemainder = 0.0;
    bool centred = false;
    std::optional<double> playheadTick;
    std::vector<PianoRollNote> notes;
    PianoRollSelection selection;
    Drag drag;
    // Filled while painting; the colours they were drawn in live until the theme changes.
    mutable PianoRollNoteSprites noteSprites;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollComponent)
};

} // namespace qo::ui::sequencer
