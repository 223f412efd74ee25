#pragma once

#include "desktop/sequencer/DesktopStepCellButton.h"
#include "desktop/sequencer/DesktopStepValueEditorPopup.h"
#include "desktop/sequencer/DesktopStepsFunctionButton.h"
#include "desktop/sequencer/PatternEditorFrame.h"
#include "desktop/sequencer/StepGridLayout.h"
#include "desktop/sequencer/StepValueFunctions.h"
#include "sequencer/PhraseEvent.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace qo::domain
{
struct PadTrack;
}

namespace qo::desktop
{

/**
    The STEPS page: a step sequencer for the current pattern. Eight pads of
    the selected group (pads 1-8 or 9-16) are its rows, sixteen steps of one
    page of the pattern its columns. A click turns a step on or off, a press
    held for 500 ms picks a step up and moves it along its row, and the
    function row switches pages, picks the value a click edits (VEL, PAN,
    NUDGE, KEY, LENGTH, SLICE) and switches the pad half. The frame around it
    (pads page, sidebar, steppers, options, card) is `PatternEditorFrame`.

    Clicks are not bracketed: they reach undo through the session's
    sequencer change, which the controller names ("Add step 05 for GROUP A
    PAD 01"). A step move is one named bracket ("Move step 01 to 03 for
    GROUP A PAD 01"). Message thread only.
*/
class DesktopStepsWorkspace final : public PatternEditorFrame, private juce::Timer
{
public:
    using StepFunction = qo::desktop::StepFunction;

    /** A step move in progress; the reset state is the default. */
    struct StepMoveDrag
    {
        bool active = false;
        int sourceRow = -1;
        int sourceColumn = -1;
        int targetColumn = -1;
        int globalPadIndex = -1;
        std::uint64_t eventId = 0;
        float velocityRatio = 1.0f;
        juce::Point<int> pointer;
    };

    enum FunctionButtonIndex
    {
        pageButton = 0,
        halfButton = 7,
        functionButtonCount = 8
    };

    static constexpr int rows = StepGridLayout::rows;
    static constexpr int columns = StepGridLayout::columns;
    static constexpr int refreshRateHz = 12;

    DesktopStepsWorkspace (ui::ThemeSettings& theme, runtime::ProjectSession& session, ui::UiClockFactory clocks = {});
    ~DesktopStepsWorkspace() override;

    /** The host shows this page (its playhead refresh runs only then). */
    void setPageActive (bool active) override;

    //==============================================================================
    // Grid addressing
    /** (selected group - 1, at least 0) x 16 + row offset + row clamped to 0..7. */
    int globalPadIndexForRow (int row) const;
    const domain::PadTrack* padTrackForRow (int row) const;
    /** The pattern's steps (16 without a pattern). */
    int stepCount() const;
    int pageCount() const;
    int getPage() const noexcept { return page; }
    bool isStepInPattern (int column) const;

    std::optional<sequencer::PhraseEvent> findStepEvent (int globalPadIndex, int step) const;
    std::optional<sequencer::PhraseEvent> eventAtCell (int row, int column) const;
    bool isStepOn (int row, int column) const;

    //==============================================================================
    // Edits
    void handleStepClick (int row, int column);
    bool insertStepEvents (int row, int step);
    bool removeStepEvents (int row, int step);
    /** The events a click adds, as the pads page's mode asks (a chord gives several). */
    std::vector<sequencer::PhraseEventSettings> makeStepEventTemplates();
    void functionButtonClicked (int index);

    bool beginStepMove (int row, int column);
    void updateStepMove (juce::Point<int> pointer);
    void finishStepMove (juce::Point<int> pointer);
    void cancelStepMove();
    const StepMoveDrag& getStepMove() const noexcept { return move; }

    //==============================================================================
    StepFunction getFunction() const noexcept { return function; }
    int getSelectedRow() const noexcept { return selectedRow; }
    int getSelectedColumn() const noexcept { return selectedColumn; }
    /** A function is chosen and the selected cell holds an event. */
    bool hasEditableSelection() const;
    /** The chop slices of the selected row's pad's sample; 0 without one. */
    int sliceCountOfRowPad() const;
    /** Whether the popup's arrow of the direction may step the selected event's value. */
    bool canStepSelectedValue (int direction) const;
    /** One arrow step of the selected event's value through the session; a changed SLICE of 1
        or more is heard (a press of that slice of the row's pad). True when the event changed. */
    bool applyValueStep (int delta);
    /** The popup's text of the selected event's value; empty without one. */
    juce::String selectedValueText() const;
    /** The row showing the session's selected pad, -1 when none does. */
    int rowOfSelectedPad() const;
    int targetGlobalPadIndex() const override;

    void refreshFunctionButtons();
    void refreshStepCells();
    /** While the popup shows: the selected event's value and arrows, or hidden without one. */
    void refreshValuePopup();

    //==============================================================================
    // For the host and tests.
    DesktopStepCellButton& getCell (int row, int column);
    DesktopStepsFunctionButton& getFunctionButton (int index);
    DesktopStepValueEditorPopup& getValuePopup() noexcept { return *valuePopup; }
    const StepGridLayout& getGridLayout() const noexcept { return grid; }
    juce::Rectangle<int> getGridArea() const noexcept { return regions.gridArea; }
    bool isRefreshTimerRunning() const noexcept { return isTimerRunning(); }
    /** The refresh timer's work: moves the playhead mark when its column changed, touching
        that column and the one it left, nothing else. */
    void refreshPlayhead();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void refreshPage() override;
    void currentPatternReplaced() override;
    void patternOptionStarting (int optionId) override;
    void patternOptionDone (int optionId) override;
    void selectionChanging() override;
    void setRowOffset (int offset) override;
    void timerCallback() override;

    void clearSelection();
    void hideValuePopup();
    void updateTimerState();
    std::optional<int> playheadColumn() const;
    void markPlayheadColumn (std::optional<int> column, bool playhead);
    StepValueContext valueContext() const;
    std::optional<sequencer::PhraseEvent> selectedEvent() const;

    PatternEditorRegions regions;
    StepGridLayout grid;
    /** The column the cells show the playhead in. */
    std::optional<int> shownPlayheadColumn;

    StepFunction function = StepFunction::none;
    int page = 0;
    int selectedRow = -1;
    int selectedColumn = -1;
    StepMoveDrag move;

    std::array<std::unique_ptr<DesktopStepsFunctionButton>, functionButtonCount> functionButtons;
    std::array<std::unique_ptr<DesktopStepCellButton>, rows * columns> cells;
    std::unique_ptr<DesktopStepValueEditorPopup> valuePopup;

    JUCE_DECLARE_NON_COPYABLE (DesktopStepsWorkspace)
};

} // namespace qo::desktop
