#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    Layout arithmetic of the undo history modal, in the modal's own
    coordinates: the centred panel (at most 560 x 560), its close button,
    title bands, GO TO STEP button, the step list and its scroll bar, and the
    scroll bar's thumb. Pure functions; message thread (no state).
*/
struct UndoHistoryModalLayout
{
    static constexpr int rowHeight = 34;

    juce::Rectangle<int> panel;
    juce::Rectangle<int> content;
    juce::Rectangle<int> closeButton;
    juce::Rectangle<int> titleBand;
    juce::Rectangle<int> subtitleBand;
    juce::Rectangle<int> goToStepButton;
    juce::Rectangle<int> list;
    juce::Rectangle<int> scrollBar;
};

UndoHistoryModalLayout computeUndoHistoryModalLayout (int width, int height) noexcept;

/** How far the list scrolls: steps x 34 less the list height, at least 0. */
int maximumUndoHistoryScroll (int stepCount, int listHeight) noexcept;

/** The scroll bar's track and thumb; not `visible` when everything fits or the bar is too
    small (2 px wide, 10 px high or less). */
struct UndoHistoryScrollThumb
{
    bool visible = false;
    juce::Rectangle<float> track;
    float top = 0.0f;
    float height = 0.0f;
};

UndoHistoryScrollThumb computeUndoHistoryScrollThumb (const UndoHistoryModalLayout& layout, int stepCount,
                                                      int scrollOffset) noexcept;

/** The row under a list position (modal coordinates), or -1 outside the steps. */
int undoHistoryRowAt (const UndoHistoryModalLayout& layout, int stepCount, int scrollOffset,
                      juce::Point<int> position) noexcept;

/** The row's number text: index + 1 with at least two digits ("01", "12", "100"). */
juce::String undoHistoryRowNumber (int index);

} // namespace qo::desktop
