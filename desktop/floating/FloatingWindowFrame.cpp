/*
 * Gives a floating window its header, its header drag and its limits. Two pure functions do the
 * geometry, and the members apply them to the window's current size and to ownerArea. The title's
 * area is stored by layOutHeader and read by paintFrame, so the header has to be laid out before
 * the title can appear. A drag runs from a successful beginHeaderDrag until endHeaderDrag, with
 * draggingHeader as its only switch.
 */
#include "desktop/floating/FloatingWindowFrame.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

// At 300 x 200 the cross is (10, 6, 28, 32) and the title (54, 0, 192, 44), with 54 pixels free on
// both sides so it stays centred in the window. At a width of 40 the cross shrinks to 20 and the
// title to nothing.
FloatingHeaderLayout computeFloatingHeaderLayout (int width, int height)
{
    const auto w = std::max (0, width);
    const auto header = std::min (std::max (0, height), FloatingWindowFrame::headerHeight);
    return {{0, 0, w, header},
            {10, 6, std::max (0, std::min (w - 20, 28)), std::max (0, header - 12)},
            {54, 0, std::max (0, w - 108), header}};
}

juce::Rectangle<int> keepWithinArea (juce::Rectangle<int> bounds, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return bounds;

    // The size is cut first because the position depends on it. In an area 800 wide from 0, a
    // window 300 wide at x = 700 moves to 500, and one at -50 moves to 0.
    bounds.setSize (std::min (bounds.getWidth(), area.getWidth()), std::min (bounds.getHeight(), area.getHeight()));
    bounds.setX (std::max (area.getX(), std::min (bounds.getX(), area.getRight() - bounds.getWidth())));
    bounds.setY (std::max (area.getY(), std::min (bounds.getY(), area.getBottom() - bounds.getHeight())));
    return bounds;
}

//==============================================================================
FloatingWindowFrame::FloatingWindowFrame (ui::ThemeSettings& themeToUse, const juce::String& titleToShow)
    : theme (themeToUse)
    , closeButton (themeToUse)
    , title (titleToShow)
{
    closeButton.onClick = [this]
    {
        if (isVisible())
            closeFromHeader();
    };
    addAndMakeVisible (closeButton);
}

FloatingWindowFrame::~FloatingWindowFrame() = default;

void FloatingWindowFrame::keepWithinArea()
{
    // Qualified, because the member hides the free function of the same name.
    if (! ownerArea.isEmpty())
        setBounds (desktop::keepWithinArea (getBounds(), ownerArea));
}

// A window that already has a size keeps it and its place, as far as the area allows.
void FloatingWindowFrame::placeInArea (juce::Point<int> firstSize)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        setBounds (ownerArea.withSizeKeepingCentre (firstSize.x, firstSize.y));

    keepWithinArea();
}

bool FloatingWindowFrame::beginHeaderDrag (const juce::MouseEvent& event)
{
    if (event.getPosition().y >= headerHeight)
        return false;

    draggingHeader = true;
    toFront (true);
    dragger.startDraggingComponent (this, event);
    return true;
}

void FloatingWindowFrame::continueHeaderDrag (const juce::MouseEvent& event)
{
    // Drags that began below the header arrive here too and must not move the window.
    if (draggingHeader)
        dragger.dragComponent (this, event, nullptr);
}

void FloatingWindowFrame::layOutHeader()
{
    const auto layout = computeFloatingHeaderLayout (getWidth(), getHeight());
    closeButton.setBounds (layout.closeButton);
    titleArea = layout.title;
}

void FloatingWindowFrame::paintFrame (juce::Graphics& g, ui::ThemeColourRole body, ui::ThemeColourRole outline)
{
    const auto header = computeFloatingHeaderLayout (getWidth(), getHeight()).header;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (theme.getColour (body));
    g.fillRoundedRectangle (bounds, 5.0f);

    juce::Path headerPath;
    headerPath.addRoundedRectangle (0.0f, 0.0f, bounds.getWidth(), static_cast<float> (header.getHeight() + 5), 5.0f,
                                    5.0f, true, true, false, false);
    g.setColour (theme.getColour (ui::ThemeColourRole::desktopTransportFooterBackground));
    g.fillPath (headerPath);
    g.setColour (theme.getColour (ui::ThemeColourRole::desktopTransportFooterBorder));
    g.fillRect (0, header.getBottom() - 1, getWidth(), 1);

    g.setColour (theme.getColour (outline));
    g.drawRoundedRectangle (
        bounds.translated (0.5f, 0.5f).withSizeKeepingCentre (bounds.getWidth() - 1.0f, bounds.getHeight() - 1.0f),
        5.0f, 1.0f);

    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    ui::drawSpacedText (g, title, titleArea, ui::makeUiFont (14.5f, juce::Font::bold), 1.0f);
}

} // namespace qo::desktop
