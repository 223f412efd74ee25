/*
 * Implements a clickable row with a check box, a title, an optional description and an ON or OFF
 * text. Its state is its own flag, separate from the toggle state of the JUCE button; a click
 * flips it and reports the new value through onToggle, whereas setOn changes it without a report.
 * Painting computes the columns from the current bounds, so a resize needs no layout step.
 */
#include "desktop/settings/SettingsToggleRow.h"

#include "desktop/settings/SettingsText.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

SettingsToggleRowLayout layoutSettingsToggleRow (juce::Rectangle<int> bounds, bool hasDescription)
{
    const auto x0 = bounds.getX() + 12;
    const auto contentWidth = std::max (0, bounds.getWidth() - 24);
    // The width is handed out in the order check box, gap, state, text, each limited to what is
    // left, so a narrow row loses its text first. A row 300 wide at x 0 has 276 of content: the
    // box column starts at 12, the text at 42 with 194, the state at 236 with 52.
    const auto boxColumn = std::min (contentWidth, 20);
    const auto gap = std::min (contentWidth - boxColumn, 10);
    const auto stateColumn = std::min (contentWidth - boxColumn - gap, 52);
    const auto textX = x0 + boxColumn + gap;
    const auto textWidth = std::max (0, contentWidth - boxColumn - gap - stateColumn);
    const auto contentY = bounds.getY() + 6;
    const auto contentHeight = std::max (0, bounds.getHeight() - 12);

    SettingsToggleRowLayout layout;
    layout.checkBox = juce::Rectangle<int> (15, 15).withCentre ({x0 + boxColumn / 2, contentY + contentHeight / 2});
    layout.state = {x0 + contentWidth - stateColumn, contentY, stateColumn, contentHeight};

    if (hasDescription)
    {
        // A row 52 high has 40 of content, 22 for the title and 18 for the description; at 34 or
        // less nothing is left for the description.
        const auto titleHeight = std::min (contentHeight, 22);
        layout.title = {textX, contentY, textWidth, titleHeight};
        layout.description = {textX, contentY + titleHeight, textWidth, contentHeight - titleHeight};
    }
    else
    {
        layout.title = {textX, contentY, textWidth, contentHeight};
    }

    return layout;
}

SettingsToggleRow::SettingsToggleRow (ui::ThemeSettings& themeToUse, const juce::String& rowTitle,
                                      const juce::String& rowDescription)
    : juce::Button (rowTitle)
    , theme (themeToUse)
    , title (rowTitle)
    , description (rowDescription)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
    // The row uses onClick itself, so assigning another handler there would stop the toggling;
    // users of the row set onToggle.
    onClick = [this]
    {
        on = ! on;

        if (onToggle != nullptr)
            onToggle (on);

        repaint();
    };
}

SettingsToggleRow::~SettingsToggleRow()
{
    theme.removeListener (this);
}

void SettingsToggleRow::setOn (bool shouldBeOn)
{
    if (on != shouldBeOn)
    {
        on = shouldBeOn;
        repaint();
    }
}

void SettingsToggleRow::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using Role = ui::ThemeColourRole;
    const auto accent = theme.getColour (Role::accent);
    auto fill = theme.getColour (Role::groupSelectorBackground);

    if (highlighted)
        fill = fill.interpolatedWith (accent, 0.1f);

    // A pressed row is highlighted as well, so both steps apply: with opaque colours 1 - 0.9 x
    // 0.82, about 26 percent of the accent.
    if (down)
        fill = fill.interpolatedWith (accent, 0.18f);

    const auto bounds = getLocalBounds();
    g.setColour (fill);
    g.fillRect (bounds.reduced (3, 1));
    g.setColour (theme.getColour (Role::panelBorder).withMultipliedAlpha (0.72f));
    g.fillRect (0, bounds.getBottom() - 1, bounds.getWidth(), std::min (1, bounds.getHeight()));

    const auto layout = layoutSettingsToggleRow (bounds, description.trim().isNotEmpty());
    const auto boxColour = accent.withMultipliedAlpha (on ? 0.92f : 0.34f);
    g.setColour (boxColour);
    g.drawRect (layout.checkBox, 1);

    if (on)
        g.fillRect (layout.checkBox.reduced (3));

    g.setColour (theme.getColour (Role::primaryText));
    drawSettingsTextLeft (g, title, layout.title, ui::makeUiFont (12.0f, juce::Font::bold));

    // The rectangle is empty without a description and also in a row too low to hold one.
    if (! layout.description.isEmpty())
    {
        g.setColour (theme.getColour (Role::secondaryText));
        drawSettingsTextLeft (g, description, layout.description, ui::makeUiFont (10.5f));
    }

    juce::Graphics::ScopedSaveState state (g);
    // This text is not fitted to its width, so the clip keeps it inside a narrowed state column.
    g.reduceClipRegion (layout.state);
    g.setColour (on ? accent : theme.getColour (Role::secondaryText));
    g.setFont (ui::makeUiFont (10.5f, juce::Font::bold).withHorizontalScale (1.06f));
    ui::drawTextLine (g, on ? "ON" : "OFF", layout.state, juce::Justification::centredRight, false);
}

} // namespace qo::desktop
