/*
 * Draws one pad button from flags its owner sets, and passes mouse events on to that owner.
 * Setters store a value and ask for a repaint, and painting then derives colours and texts afresh
 * from the stored fields and the theme, so no drawn state has to be kept in step. `paintButton`
 * draws fill, outline and rings before the texts, and `paintTexts` takes its wording and
 * rectangles from `getShownTexts`, so asking for the shown texts gives the same result as
 * painting. The cell listens to the theme for its whole life.
 */
#include "ui/pads/PadCellComponent.h"

#include "ui/pads/PadTimelineRenderDrag.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/widgets/AssignIfChanged.h"

#include <algorithm>

namespace qo::ui
{
namespace
{
    constexpr float textTracking = 1.0f;
    /** How far a cell's texts shrink before they are shortened. */
    constexpr float smallestTextFraction = 0.76f;

    // Wraps a line that is already fitted as a label of one line, so number, name and the two-line
    // fallback share one type and one drawing call.
    FittedLabel oneLineLabel (const FittedLine& line)
    {
        return {line.font, line.text, juce::StringArray (line.text), line.shortened};
    }
} // namespace

PadCellComponent::PadCellComponent (ThemeSettings& themeToUse)
    : juce::Button ("Pad")
    , theme (themeToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

// The theme is held by reference and used here, so it must outlive the cell.
PadCellComponent::~PadCellComponent()
{
    theme.removeListener (this);
}

// Repaints without comparing pointers, because the same pad object may have a new name or source.
// The title is a copy made at this moment, so a later rename reaches it only through another call.
void PadCellComponent::setPadTrack (const domain::PadTrack* newPadTrack)
{
    padTrack = newPadTrack;

    if (padTrack != nullptr)
    {
        const auto state = padTrack->sourceKind() != domain::PadTrackSourceKind::empty ? "Loaded" : "Empty";
        setTitle ("Pad " + padNumberText (*padTrack) + ", " + juce::String (padTrack->name()) + ", " + state);
    }

    repaint();
}

void PadCellComponent::setSelected (bool newSelected)
{
    // An unchanged value leaves both the accessible description and the picture alone.
    if (! assignIfChanged (selected, newSelected))
        return;

    setDescription (selected ? "Selected" : "");
    repaint();
}

void PadCellComponent::setDragSource (bool value)
{
    if (assignIfChanged (dragSource, value))
        repaint();
}

void PadCellComponent::setDropTarget (bool value)
{
    if (assignIfChanged (dropTarget, value))
        repaint();
}

void PadCellComponent::setHighlighted (bool value)
{
    if (assignIfChanged (highlighted, value))
        repaint();
}

void PadCellComponent::setPlaying (bool value)
{
    if (assignIfChanged (playing, value))
        repaint();
}

void PadCellComponent::setUnavailable (bool value)
{
    if (assignIfChanged (unavailable, value))
        repaint();
}

void PadCellComponent::setLabel (const juce::String& value)
{
    if (assignIfChanged (label, value))
        repaint();
}

void PadCellComponent::setSizeClass (int value)
{
    if (assignIfChanged (sizeClass, value))
        repaint();
}

void PadCellComponent::mouseDown (const juce::MouseEvent& event)
{
    juce::Button::mouseDown (event);

    // The callback is copied before the call, so a handler may replace or clear `onMouseDown`
    // while it runs without destroying the function being executed. The drag and up handlers do
    // the same.
    if (auto callback = onMouseDown)
        callback (event);
}

void PadCellComponent::mouseDrag (const juce::MouseEvent& event)
{
    juce::Button::mouseDrag (event);

    if (auto callback = onMouseDrag)
        callback (event);
}

void PadCellComponent::mouseUp (const juce::MouseEvent& event)
{
    juce::Button::mouseUp (event);

    if (auto callback = onMouseUp)
        callback (event);
}

void PadCellComponent::themeChanged()
{
    repaint();
}

// Each blend starts from the result of the one before, so the order affects the colour. An
// unselected cell that is hovered and pressed ends about 21% of the way to the selected accent: 1
// - 0.92 x 0.86. Hover is left out for a selected cell, while press still shows.
juce::Colour PadCellComponent::fillColour (bool hovered, bool down) const noexcept
{
    const auto selectedAccent = theme.getColour (ThemeColourRole::desktopPadSelectedAccent);
    const auto accent = theme.getColour (ThemeColourRole::accent);
    auto fill = theme.getColour (selected ? ThemeColourRole::padSelectedBackground : ThemeColourRole::padBackground);

    if (hovered && ! selected)
        fill = fill.interpolatedWith (selectedAccent, 0.08f);

    if (down)
        fill = fill.interpolatedWith (selectedAccent, 0.14f);

    if (dragSource)
        fill = fill.interpolatedWith (selectedAccent, 0.18f);

    if (playing)
        fill = fill.interpolatedWith (accent, selected ? 0.10f : 0.14f);

    // The two states share one blend, so a highlighted drop target is not tinted twice.
    if (dropTarget || highlighted)
        fill = fill.interpolatedWith (accent, 0.16f);

    return fill;
}

void PadCellComponent::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = getLocalBounds().toFloat();
    // The half-pixel inset centres a 1 px outline on the edge pixels: a 60 px cell has a frame
    // from 0.5 to 59.5, and the stroke stays inside the component.
    const auto frame =
        juce::Rectangle<float> (bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (bounds.getWidth() - 1.0f, 0.0f),
                                std::max (bounds.getHeight() - 1.0f, 0.0f));
    const auto accent = theme.getColour (ThemeColourRole::accent);

    g.setColour (fillColour (shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillRoundedRectangle (frame, 6.0f);

    auto outline = theme.getColour (selected ? ThemeColourRole::desktopPadSelectedAccent : ThemeColourRole::padBorder);

    // The accent replaces even the selection's outline colour, but a selected cell keeps its
    // thicker line.
    if (dropTarget || highlighted)
        outline = accent;

    g.setColour (outline);
    g.drawRoundedRectangle (frame, 6.0f, selected ? 1.5f : 1.0f);

    // Sets no colour of its own: `outline` is the accent whenever `highlighted` is set, so this
    // must stay ahead of the next `setColour`.
    if (highlighted)
        g.drawRoundedRectangle (frame.reduced (2.5f), 5.0f, 1.5f);

    if (playing)
    {
        g.setColour (accent.withAlpha (selected ? 0.34f : 0.26f));
        g.drawRoundedRectangle (frame.reduced (2.0f), 5.0f, 1.4f);
    }

    // With neither pad nor label only the frame is drawn; the dash of large cells is skipped too,
    // as it belongs to `paintTexts`.
    if (padTrack == nullptr && label.isEmpty())
        return;

    paintTexts (g);
}

void PadCellComponent::paintTexts (juce::Graphics& g) const
{
    const auto emptyText = theme.getColour (ThemeColourRole::desktopPadEmptyText);
    const auto numberColour = unavailable ? emptyText
                                          : theme.getColour (selected ? ThemeColourRole::padSelectedIndexText
                                                                      : ThemeColourRole::desktopPadSourceText);
    auto nameColour = theme.getColour (ThemeColourRole::desktopWorkspacePrimaryText);

    // First match wins: unavailable beats selected, and selected beats empty, so a selected empty
    // pad has its name in the selected text colour.
    if (unavailable)
        nameColour = emptyText;
    else if (selected)
        nameColour = theme.getColour (ThemeColourRole::padSelectedText);
    else if (padTrack != nullptr && padTrack->sourceKind() == domain::PadTrackSourceKind::empty)
        nameColour = emptyText;

    const auto shown = getShownTexts();
    g.setColour (numberColour);
    drawFittedLabel (g, shown.number, shown.numberArea, shown.numberJustification);

    if (shown.nameShown)
    {
        g.setColour (nameColour);
        drawFittedLabel (g, shown.name, shown.nameArea, juce::Justification::centred);
    }

    const auto bounds = getLocalBounds();

    // Only large cells have the dash. Its area starts 18 px below the middle, so a 72 px cell
    // leaves the lowest 18 px for it.
    if (sizeClass == 0)
    {
        const auto top = bounds.getY() + getHeight() / 2 + 18;
        const auto dashArea = juce::Rectangle<int> (bounds.getX() + 8, top, std::max (bounds.getWidth() - 16, 0),
                                                    std::max (bounds.getBottom() - top, 0));
        g.setColour (selected ? theme.getColour (ThemeColourRole::padSelectedIndexText) : emptyText);
        drawSpacedText (g, "-", dashArea, makeUiFont (12.0f), textTracking);
    }
}

// Fits number and name separately, each on one line, and tries the whole text area only when a
// label would lose characters that way. Pad names and numbers do not get this second attempt.
PadCellComponent::ShownTexts PadCellComponent::getShownTexts() const
{
    ShownTexts shown;
    const auto bounds = getLocalBounds();
    const auto small = sizeClass == 2;
    const auto margin = small ? 6 : 8;
    const auto hasLabel = label.isNotEmpty();
    // A label feeds both texts, so it normally appears twice, on the number line and in the
    // centre. Without label or pad both are empty.
    const auto numberText = hasLabel ? label : padTrack != nullptr ? padNumberText (*padTrack) : juce::String();
    const auto nameText = hasLabel ? label : padTrack != nullptr ? juce::String (padTrack->name()) : juce::String();

    // The number line is at most 16 px high: a medium cell of 58 px has a margin of 8 and gets 42
    // x 16.
    shown.numberArea = {bounds.getX() + margin, bounds.getY() + margin, std::max (bounds.getWidth() - 2 * margin, 0),
                        std::max (std::min (bounds.getHeight() - 2 * margin, 16), 0)};
    const auto numberFont = makeUiFont (small ? 10.0f : 11.0f, juce::Font::bold);
    shown.number = oneLineLabel (fitTextToWidth (
        numberFont, numberText, static_cast<float> (shown.numberArea.getWidth()), smallestTextFraction));

    shown.nameShown = ! (small && getWidth() < 46);
    shown.nameArea = bounds.reduced (margin);
    const auto nameFont = makeUiFont (sizeClass == 0 ? 14.0f : 12.0f, juce::Font::bold);
    shown.name = oneLineLabel (
        fitTextToWidth (nameFont, nameText, static_cast<float> (shown.nameArea.getWidth()), smallestTextFraction));

    // The name is fitted even when it is hidden, so its shortening counts only if it would be
    // drawn.
    if (hasLabel && (shown.number.shortened || (shown.nameShown && shown.name.shortened)))
    {
        const auto textArea = bounds.reduced (margin);
        const auto fitted =
            fitLabelToArea (shown.nameShown ? nameFont : numberFont, label, textArea.toFloat(), smallestTextFraction);

        // If the label is too long even for the whole area, the two shortened lines stay as they
        // are. Otherwise the number takes over the area, and the name is switched off so the label
        // is not drawn over itself.
        if (! fitted.shortened)
        {
            shown.numberArea = textArea;
            shown.number = fitted;
            shown.numberJustification = juce::Justification::centred;
            shown.nameShown = false;
        }
    }

    return shown;
}

} // namespace qo::ui
