/*
 * Shows and drives the toolbar strip: the edit tools are child buttons, while the song grid and
 * zoom controls are painted by hand and hit-tested on release. `resized` stores the rectangles
 * that `paint` and `mouseUp` both read, so what is drawn and what reacts stay aligned. The current
 * tool lives in the shared view state, and `syncToolButtons` brings the buttons in line with it.
 * The grid name and the zoom are read afresh on each paint.
 */
#include "desktop/timeline/toolbar/TimelineToolbarStrip.h"

#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"

namespace qo::desktop
{

namespace
{
    // A text's position is also its tool's enum value and its slot in the layout's `tools`, so the
    // three orders must change together.
    const char* const toolTexts[] = {"SELECT", "CUT", "ERASE", "LISTEN", "BEND", "DRAW"};

    juce::Font stripFont (float height)
    {
        return ui::makeUiFont (height, juce::Font::bold).withHorizontalScale (1.06f);
    }
} // namespace

TimelineToolbarStrip::TimelineToolbarStrip (ui::ThemeSettings& themeToUse, TimelineViewState& viewToUse)
    : theme (themeToUse)
    , view (viewToUse)
{
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i] = std::make_unique<SettingsUnderlineButton> (theme, toolTexts[i]);
        buttons[i]->setTracking (1.0f);
        // `i` is captured by value, so each button keeps its own index after the loop has ended.
        buttons[i]->onClick = [this, i] { selectTool (static_cast<TimelineEditTool> (i)); };
        addAndMakeVisible (*buttons[i]);
    }

    theme.addListener (this);
    syncToolButtons();
}

TimelineToolbarStrip::~TimelineToolbarStrip()
{
    // The theme outlives the strip and would otherwise go on calling a destroyed listener.
    theme.removeListener (this);
}

void TimelineToolbarStrip::selectTool (TimelineEditTool tool)
{
    if (view.editTool == tool)
        return;

    // Stored before the callback runs, so a listener that reads the view state already finds the
    // new tool.
    view.editTool = tool;
    syncToolButtons();
    repaint();

    if (onEditToolChanged != nullptr)
        onEditToolChanged (tool);
}

void TimelineToolbarStrip::syncToolButtons()
{
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        const auto selected = static_cast<std::size_t> (view.editTool) == i;

        if (buttons[i]->isActive() != selected)
        {
            buttons[i]->setActive (selected);
            buttons[i]->repaint();
        }
    }
}

float TimelineToolbarStrip::gridButtonTextAlpha (int delta) const
{
    return canShiftSongGrid == nullptr || canShiftSongGrid (delta) ? 1.0f : 0.34f;
}

void TimelineToolbarStrip::themeChanged()
{
    syncToolButtons();
    repaint();
}

void TimelineToolbarStrip::resized()
{
    layout = computeTimelineToolbarLayout (getLocalBounds());

    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (layout.tools[i]);
}

void TimelineToolbarStrip::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineToolbarBackground));
    g.fillRect (bounds);
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineToolbarBorder));
    // Moving the top edge to one pixel above the bottom leaves the last row as the border: with a
    // height of 42, y 41 and height 1.
    g.fillRect (bounds.withTop (bounds.getBottom() - 1));

    g.setFont (stripFont (10.0f));
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText).withAlpha (0.72f));
    ui::drawTextLine (g, getSongGridLabel != nullptr ? getSongGridLabel() : juce::String ("1/16"), layout.gridLabel,
                      juce::Justification::centred, false);
    // The alpha is either 1 or 0.34, so comparing it with 0.5 turns it back into the yes or no
    // that `drawSmallButton` takes.
    drawSmallButton (g, layout.gridDown, "-", gridButtonTextAlpha (-1) > 0.5f);
    drawSmallButton (g, layout.gridUp, "+", gridButtonTextAlpha (1) > 0.5f);

    // Set again because `drawSmallButton` leaves its own font and colour in the graphics context.
    g.setFont (stripFont (10.0f));
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText).withAlpha (0.72f));
    ui::drawTextLine (g, timelineZoomFactorText (view.pixelsPerBar) + "x", layout.zoomLabel,
                      juce::Justification::centred, false);
    drawSmallButton (g, layout.zoomOut, "-", true);
    drawSmallButton (g, layout.zoomIn, "+", true);
}

void TimelineToolbarStrip::drawSmallButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                            bool enabled) const
{
    if (area.isEmpty())
        return;

    g.setColour (theme.getColour (ui::ThemeColourRole::groupSelectorBackground));
    g.fillRect (area);
    g.setColour (theme.getColour (ui::ThemeColourRole::groupSelectorSelectedText).withAlpha (0.16f));
    g.fillRect (area.withTop (area.getBottom() - 1));
    g.setColour (theme.getColour (ui::ThemeColourRole::groupSelectorText).withAlpha (enabled ? 1.0f : 0.34f));
    g.setFont (stripFont (15.0f));
    ui::drawTextLine (g, text, area.withTrimmedLeft (2).withTrimmedRight (2).withTrimmedBottom (1),
                      juce::Justification::centred, false);
}

void TimelineToolbarStrip::mouseUp (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();

    if (layout.zoomOut.contains (point))
    {
        if (onZoomOut != nullptr)
            onZoomOut();

        return;
    }

    if (layout.zoomIn.contains (point))
    {
        if (onZoomIn != nullptr)
            onZoomIn();

        return;
    }

    // Whether the step is possible is asked again at the release, so a dimmed button does nothing
    // even though its area is hit.
    for (const auto delta : {-1, 1})
        if ((delta < 0 ? layout.gridDown : layout.gridUp).contains (point) && onShiftSongGrid != nullptr &&
            (canShiftSongGrid == nullptr || canShiftSongGrid (delta)))
            onShiftSongGrid (delta);

    // Makes the grid label and the dimming of both grid buttons be read again after a step.
    repaint();
}

} // namespace qo::desktop
