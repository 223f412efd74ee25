/*
 * Runs a pop-up list from which one effect is picked for one pad, and paints both the list and its
 * rows. The caller stores the pad and value with setSelection(), creates the buttons with
 * rebuildRows(), which also lays everything out, and calls scrollToSelection() last, since a
 * layout puts the list back at its top. A row click hands the pad index and effect type to
 * onEffectSelected and then closes the list. The rectangles computed in resized() stay in panel
 * and title for paint() and mouseDown() to use.
 */
#include "desktop/live/EffectSelectionModal.h"

#include "desktop/live/EffectSelectionModalLayout.h"
#include "ui/text/FittedText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

using ui::ThemeColourRole;

//==============================================================================
DesktopLiveWorkspace::EffectSelectionModal::EffectRow::EffectRow (ui::ThemeSettings& themeToUse,
                                                                  const LiveEffectEntry& entryToShow, bool isSelected)
    : juce::Button (entryToShow.name)
    , theme (themeToUse)
    , entry (entryToShow)
    , selected (isSelected)
{
    // The row takes clicks without taking keyboard focus from whatever holds it.
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

juce::String DesktopLiveWorkspace::EffectSelectionModal::EffectRow::getLabelsText() const
{
    return "X: " + entry.xLabel + "   Y: " + entry.yLabel;
}

juce::String DesktopLiveWorkspace::EffectSelectionModal::EffectRow::getBadgeText() const
{
    return selected ? "SELECTED" : juce::String();
}

void DesktopLiveWorkspace::EffectSelectionModal::EffectRow::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto x = 0;
    const auto y = 0;
    const auto w = getWidth();
    const auto h = getHeight();
    // Inset by 1 px so the outline is not cut at the component's edge; the size stops at 0 for a
    // tiny row.
    const auto frame = juce::Rectangle<float> (1.0f, 1.0f, static_cast<float> (std::max (0, w - 2)),
                                               static_cast<float> (std::max (0, h - 2)));
    const auto interactive = selected || highlighted || down;
    const auto accent = theme.getColour (ThemeColourRole::accent);
    const auto primary = theme.getColour (ThemeColourRole::primaryText);

    auto fill =
        selected ? accent : theme.getColour (ThemeColourRole::modalBackground).interpolatedWith (primary, 0.035f);

    // A press wins over hovering. Hovering leaves a selected row's fill as it is, because that
    // fill is already the accent colour.
    if (down)
        fill = fill.interpolatedWith (primary, 0.14f);
    else if (highlighted && ! selected)
        fill = fill.interpolatedWith (accent, 0.12f);

    g.setColour (fill.withAlpha (interactive ? 0.92f : 0.66f));
    g.fillRoundedRectangle (frame, 5.0f);
    g.setColour (selected ? accent
                          : theme.getColour (ThemeColourRole::modalBorder).withAlpha (interactive ? 0.82f : 0.48f));
    g.drawRoundedRectangle (frame, 5.0f, 1.0f);

    const auto selectedText = accent.contrasting (0.84f);
    // Name and labels share the height left by 7 px margins: a 44 px row leaves 30, so the name
    // gets 18 and the labels 12. In lower rows the name takes the space first.
    const auto nameHeight = std::min (18, std::max (0, h - 14));
    const juce::Rectangle<int> name (x + 12, y + 7, std::max (0, w - 24), nameHeight);
    const juce::Rectangle<int> labels (x + 12, y + 7 + nameHeight, std::max (0, w - 24),
                                       std::max (0, h - 14) - nameHeight);

    g.setColour (selected ? selectedText : primary);
    ui::drawFittedTextLeft (g, entry.name, name, ui::makeUiFont (12.0f, juce::Font::bold), 0.76f);

    g.setColour (selected ? selectedText : theme.getColour (ThemeColourRole::desktopWorkspaceSecondaryText));
    ui::drawFittedTextLeft (g, getLabelsText(), labels, ui::makeUiFont (9.5f, juce::Font::bold), 0.76f);

    if (selected)
    {
        g.setColour (selectedText);
        // The badge is right-aligned over the same width the name uses, so a long name can run
        // beneath it.
        ui::drawFittedText (g, getBadgeText(), {x + 12, y + 12, std::max (0, w - 24), std::max (0, h - 24)},
                            ui::makeUiFont (9.5f, juce::Font::bold), 0.76f, juce::Justification::centredRight);
    }
}

//==============================================================================
DesktopLiveWorkspace::EffectSelectionModal::EffectSelectionModal (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , closeButton (std::make_unique<ModalCloseButton> (themeToUse, "Close live effect selector",
                                                       ModalCloseButton::LabelFit::shrink))
{
    setName ("Live effect selector");
    // Passing false keeps ownership here: the rows component is a member and must not be deleted
    // by the viewport.
    viewport.setViewedComponent (&rowsComponent, false);
    // Only vertical scrolling is allowed, and it keeps working even when the bar is not shown.
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setScrollBarThickness (14);
    // Dragging the list scrolls it with a mouse as well as by touch.
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible (viewport);

    closeButton->onClick = [this] { close(); };
    addAndMakeVisible (*closeButton);
    // Starts hidden and without a parent, so whoever shows it must both add it to a component and
    // make it visible.
    setVisible (false);
}

DesktopLiveWorkspace::EffectSelectionModal::~EffectSelectionModal()
{
    // The rows component goes before the viewport that shows it.
    viewport.setViewedComponent (nullptr, false);
}

// Only stores the two numbers. Rows that already exist keep their old mark until rebuildRows()
// runs.
void DesktopLiveWorkspace::EffectSelectionModal::setSelection (int pad, int value)
{
    padIndex = pad;
    selectedValue = value;
}

juce::String DesktopLiveWorkspace::EffectSelectionModal::getTitle() const
{
    return "PAD " + juce::String (padIndex + 1) + " EFFECT";
}

// The mark is fixed when a row is constructed, so a new selection means new rows. A selectedValue
// that matches no entry leaves every row unmarked.
void DesktopLiveWorkspace::EffectSelectionModal::rebuildRows()
{
    rows.clear();
    rowsComponent.removeAllChildren();

    for (const auto& entry : liveEffectTable())
    {
        auto row = std::make_unique<EffectRow> (theme, entry, entry.value == selectedValue);
        const auto value = entry.value;
        // The value is captured by copy, while padIndex is read at the time of the click. The
        // callback runs before close() and inside the row's own click handler, so it must neither
        // destroy the chooser nor call rebuildRows(), which would delete that row.
        row->onClick = [this, value]
        {
            if (onEffectSelected)
                onEffectSelected (padIndex, audio::live::toLiveEffectType (value));

            close();
        };
        rowsComponent.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }

    // Called directly because the chooser's size may not have changed, in which case nothing else
    // would place the new rows.
    resized();
}

// Needs the viewport's final height and the full height of the rows, so it belongs after
// rebuildRows(). The viewport itself limits a position beyond the end of the list.
void DesktopLiveWorkspace::EffectSelectionModal::scrollToSelection()
{
    viewport.setViewPosition (0, effectListScrollFor (selectedValue, viewport.getHeight()));
}

void DesktopLiveWorkspace::EffectSelectionModal::close()
{
    setVisible (false);

    // Removing detaches without deleting. There is no parent if the chooser was never shown or is
    // already closed.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void DesktopLiveWorkspace::EffectSelectionModal::mouseDown (const juce::MouseEvent& event)
{
    // The dimmed area around the panel dismisses; the panel's own margin does nothing.
    if (! panel.contains (event.getPosition()))
        close();
}

void DesktopLiveWorkspace::EffectSelectionModal::resized()
{
    const auto layout = computeEffectSelectionModalLayout (getLocalBounds());
    panel = layout.panel;
    title = layout.title;
    closeButton->setBounds (layout.closeButton);
    viewport.setBounds (layout.viewport);

    const auto meter = theme.getColour (ThemeColourRole::meterActive);

    for (auto* target :
         {static_cast<juce::Component*> (&viewport), static_cast<juce::Component*> (&viewport.getVerticalScrollBar())})
    {
        // The bar keeps these copies of the theme colours until the next layout, whereas paint()
        // reads the theme each time.
        target->setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
        target->setColour (juce::ScrollBar::trackColourId, meter.withAlpha (0.22f));
        target->setColour (juce::ScrollBar::thumbColourId, meter);
    }

    // The bounds start at 0, 0, which scrolls the list back to the top. They are set before the
    // rows because each row takes its width from this component.
    rowsComponent.setBounds (effectRowsBounds (layout.viewport, static_cast<int> (rows.size())));

    for (size_t k = 0; k < rows.size(); ++k)
        rows[k]->setBounds (effectRowBounds (rowsComponent.getWidth(), static_cast<int> (k)));
}

void DesktopLiveWorkspace::EffectSelectionModal::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ThemeColourRole::appBackground).withAlpha (0.82f));

    g.setColour (theme.getColour (ThemeColourRole::modalBackground));
    g.fillRoundedRectangle (panel.toFloat(), 8.0f);
    g.setColour (theme.getColour (ThemeColourRole::modalBorder));
    // Half a pixel inwards, the 1 px outline lies wholly inside the panel.
    g.drawRoundedRectangle (panel.toFloat().reduced (0.5f), 8.0f, 1.0f);

    if (g.clipRegionIntersects (title))
    {
        g.setColour (theme.getColour (ThemeColourRole::primaryText));
        ui::drawFittedTextLeft (g, getTitle(), title, ui::makeUiFont (15.0f, juce::Font::bold), 0.76f);
    }
}

} // namespace qo::desktop
