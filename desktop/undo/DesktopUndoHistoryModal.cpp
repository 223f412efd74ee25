/*
 * Draws the undo steps as a scrolling list over the window and turns mouse input into a selected
 * row, a scroll offset or a go-to request. Painting, hit-testing and scrolling each recompute the
 * layout from the component's current size, so they agree on where a row lies. They share the
 * names, the selected index and the offset: showSteps resets the last two, while setSteps keeps
 * what still fits the new list. Wheel and thumb movements both end in setScrollOffset, which holds
 * the offset in range. The undo itself is left to the onGoToStep callback.
 */
#include "desktop/undo/DesktopUndoHistoryModal.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

using Role = ui::ThemeColourRole;

//==============================================================================
DesktopUndoHistoryModal::DesktopUndoHistoryModal (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , goToStepButton (themeToUse, "GO TO STEP")
    , closeButton (themeToUse, "Close history")
{
    // The button's enabled state follows selectedRow, so each place that sets or clears the
    // selection must update both.
    goToStepButton.setEnabled (false);
    goToStepButton.onClick = [this]
    {
        // The index goes out by value, so the callback may lead back into setSteps and clear
        // selectedRow while it runs.
        if (selectedRow.has_value() && onGoToStep != nullptr)
            onGoToStep (*selectedRow);
    };
    closeButton.setTooltip ("Close history");
    closeButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (goToStepButton);
    addAndMakeVisible (closeButton);
    theme.addListener (this);
    setVisible (false);
}

DesktopUndoHistoryModal::~DesktopUndoHistoryModal()
{
    // The theme outlives the modal and would otherwise keep calling a destroyed listener.
    theme.removeListener (this);
}

void DesktopUndoHistoryModal::showSteps (std::vector<juce::String> stepsNewestFirst)
{
    steps = std::move (stepsNewestFirst);
    selectedRow.reset();
    scrollOffset = 0;
    goToStepButton.setEnabled (false);
    setVisible (true);
    toFront (true);
    // JUCE calls resized by itself only when the size changes, so reopening at the same bounds
    // needs this call to place the buttons.
    resized();
    repaint();
}

// The selection is an index, not a particular step: when a new step arrives on top, row 2 stays
// selected but now shows what row 1 showed before. With row 4 selected, a new list of four names
// (rows 0 to 3) clears it.
void DesktopUndoHistoryModal::setSteps (std::vector<juce::String> stepsNewestFirst)
{
    steps = std::move (stepsNewestFirst);

    if (selectedRow.has_value() && *selectedRow >= static_cast<int> (steps.size()))
        selectedRow.reset();

    // Must follow the assignment of the new names, because maximumScroll reads their count.
    scrollOffset = std::clamp (scrollOffset, 0, maximumScroll());
    goToStepButton.setEnabled (selectedRow.has_value());
    repaint();
}

int DesktopUndoHistoryModal::maximumScroll() const noexcept
{
    return maximumUndoHistoryScroll (static_cast<int> (steps.size()), getLayout().list.getHeight());
}

void DesktopUndoHistoryModal::setScrollOffset (int offset)
{
    scrollOffset = std::clamp (offset, 0, maximumScroll());
    repaint();
}

//==============================================================================
void DesktopUndoHistoryModal::resized()
{
    const auto layout = getLayout();
    closeButton.setBounds (layout.closeButton);
    goToStepButton.setBounds (layout.goToStepButton);
}

void DesktopUndoHistoryModal::paint (juce::Graphics& g)
{
    const auto layout = getLayout();

    // Dims the whole component, leaving 18 percent of the window behind it visible.
    g.fillAll (theme.getColour (Role::appBackground).withAlpha (0.82f));

    const auto panel = layout.panel.toFloat();
    g.setColour (theme.getColour (Role::modalBackground));
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (theme.getColour (Role::modalBorder));
    // A 1 px stroke is centred on its path, so the half pixel inset keeps it inside the panel.
    g.drawRoundedRectangle (panel.reduced (0.5f), 8.0f, 1.0f);

    g.setColour (theme.getColour (Role::primaryText));
    ui::drawSpacedTextLeft (g, "HISTORY", layout.titleBand, ui::makeUiFont (18.0f, juce::Font::bold), 1.0f);
    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawSpacedTextLeft (g, "UNDO STEPS", layout.subtitleBand, ui::makeUiFont (10.5f, juce::Font::bold), 1.0f);

    g.setColour (theme.getColour (Role::appBackground));
    g.fillRect (layout.list);
    g.setColour (theme.getColour (Role::panelBorder));
    g.drawRect (layout.list, 1);

    if (steps.empty())
    {
        g.setColour (theme.getColour (Role::secondaryText));
        ui::drawSpacedText (g, "NO HISTORY", layout.list, ui::makeUiFont (12.0f, juce::Font::bold), 1.0f);
    }
    else
    {
        paintRows (g, layout);
    }

    const auto thumb = computeUndoHistoryScrollThumb (layout, static_cast<int> (steps.size()), scrollOffset);

    if (thumb.visible)
    {
        g.setColour (theme.getColour (Role::panelBorder).withAlpha (0.5f));
        g.fillRect (thumb.track);
        g.setColour (theme.getColour (Role::accent).withAlpha (0.42f));
        g.fillRect (thumb.track.withY (thumb.top).withHeight (thumb.height));
    }
}

void DesktopUndoHistoryModal::paintRows (juce::Graphics& g, const UndoHistoryModalLayout& layout)
{
    // Restores the clip region on return, so the scroll bar that paint draws next is not cut off
    // at the list's edge.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (layout.list);

    const auto list = layout.list;
    // Normally 42 px, less on a narrow list: a width of 50 gives 26, and 24 or less gives 0.
    const auto numberWidth = std::min (std::max (list.getWidth() - 24, 0), 42);
    const auto numberFont = ui::makeUiFont (10.5f, juce::Font::bold);
    const auto nameFont = ui::makeUiFont (12.0f, juce::Font::bold);

    for (int index = 0; index < static_cast<int> (steps.size()); ++index)
    {
        // At offset 40 with 34 px rows, row 0 spans -40 to -6 from the list's top and is skipped
        // below, while row 1 starts at -6 and is drawn clipped.
        const juce::Rectangle<int> row{list.getX(),
                                       list.getY() - scrollOffset + index * UndoHistoryModalLayout::rowHeight,
                                       list.getWidth(), UndoHistoryModalLayout::rowHeight};

        if (! row.intersects (list))
            continue;

        // An empty optional equals no index, so without a selection no row is highlighted.
        const auto selected = selectedRow == index;

        if (selected)
        {
            g.setColour (theme.getColour (Role::selectedControlBackground).withAlpha (0.72f));
            g.fillRect (row);
        }
        else if (index % 2 == 1)
        {
            g.setColour (theme.getColour (Role::inactiveControlBackground).withAlpha (0.42f));
            g.fillRect (row);
        }

        const juce::Rectangle<int> numberArea{row.getX() + 12, row.getY(), numberWidth, row.getHeight()};
        g.setColour (theme.getColour (selected ? Role::selectedControlText : Role::secondaryText));
        ui::drawSpacedTextLeft (g, undoHistoryRowNumber (index), numberArea, numberFont, 1.0f);

        const auto nameLeft = numberArea.getRight() + 12;
        // With a 42 px number column the name starts 66 px from the list's left edge; a list 300
        // px wide leaves 222 px for it, and a very narrow one 0 rather than a negative width.
        const juce::Rectangle<int> nameArea{nameLeft, row.getY(), std::max (0, row.getRight() - 12 - nameLeft),
                                            row.getHeight()};
        g.setColour (theme.getColour (selected ? Role::selectedControlText : Role::primaryText));
        ui::drawSpacedTextLeft (g, steps[static_cast<std::size_t> (index)], nameArea, nameFont, 1.0f);
    }
}

//==============================================================================
void DesktopUndoHistoryModal::mouseDown (const juce::MouseEvent& event)
{
    const auto layout = getLayout();
    const auto position = event.getPosition();
    const auto count = static_cast<int> (steps.size());
    const auto thumb = computeUndoHistoryScrollThumb (layout, count, scrollOffset);

    // Tested before the list and left with a return, so a press on the scroll bar cannot also
    // select a row.
    if (thumb.visible && layout.scrollBar.contains (position))
    {
        draggingThumb = true;
        const auto y = static_cast<float> (position.y);
        const auto onThumb = y >= thumb.top && y < thumb.top + thumb.height;
        // Remembers where the thumb was gripped so that it doesn't jump under the pointer. For a
        // thumb at 100 with height 40, a press at 110 stores 10; a press at 200 misses it and
        // stores 20, which centres the thumb on the pointer.
        thumbGrabOffset = onThumb ? juce::roundToInt (y - thumb.top) : juce::roundToInt (thumb.height / 2.0f);
        scrollThumbTo (position.y);
        return;
    }

    if (count == 0 || ! layout.list.contains (position))
        return;

    const auto row = undoHistoryRowAt (layout, count, scrollOffset, position);

    // A negative index means no row was hit; the earlier selection stays.
    if (row < 0)
        return;

    selectedRow = row;
    goToStepButton.setEnabled (true);
    repaint (layout.list);
}

void DesktopUndoHistoryModal::mouseDrag (const juce::MouseEvent& event)
{
    // The flag is set only by a press on the scroll bar, so a drag begun on a row scrolls nothing,
    // and a thumb drag goes on when the pointer leaves the bar.
    if (draggingThumb)
        scrollThumbTo (event.getPosition().y);
}

void DesktopUndoHistoryModal::mouseUp (const juce::MouseEvent&)
{
    draggingThumb = false;
}

// Maps the thumb's wanted top edge to a scroll offset in proportion to its free travel. With a
// track of 140, a thumb of 40 and a scroll range of 200, the travel is 100, so moving the thumb 50
// px down gives offset 100.
void DesktopUndoHistoryModal::scrollThumbTo (int pointerY)
{
    const auto layout = getLayout();
    const auto thumb = computeUndoHistoryScrollThumb (layout, static_cast<int> (steps.size()), scrollOffset);

    // setSteps can shorten the list during a drag until no thumb is left.
    if (! thumb.visible)
        return;

    const auto range = maximumScroll();
    // The minimum of 1 prevents a division by zero when the thumb fills the track.
    const auto travel = std::max (thumb.track.getHeight() - thumb.height, 1.0f);
    const auto offset = static_cast<float> (pointerY - thumbGrabOffset - (layout.scrollBar.getY() + 5)) *
                        static_cast<float> (range) / travel;
    setScrollOffset (juce::roundToInt (offset));
}

void DesktopUndoHistoryModal::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto layout = getLayout();
    const auto position = event.getPosition();

    if (! layout.list.contains (position) && ! layout.scrollBar.contains (position))
        return;

    // A positive deltaY means wheel up, hence the subtraction: 0.5 moves the list 46 px back
    // towards the newest step.
    setScrollOffset (scrollOffset - juce::roundToInt (wheel.deltaY * 92.0f));
}

} // namespace qo::desktop
