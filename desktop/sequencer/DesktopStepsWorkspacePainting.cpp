/*
 * Draws in two passes around the child cells, because anything painted in the first pass would be
 * hidden where a cell covers it. Both passes only read the page, the grid layout and the move
 * state, so a change to any of these shows after the next repaint.
 */
#include "desktop/sequencer/DesktopStepsWorkspace.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace qo::desktop
{

// The page's drawing: the frame, the separators and column labels under the cells, and the
// picked-up step over them while it moves.

void DesktopStepsWorkspace::paint (juce::Graphics& g)
{
    paintFrame (g);

    g.setColour (theme.getColour (ui::ThemeColourRole::padBorder).withAlpha (0.55f));

    for (const auto& separator : grid.separators)
        if (! separator.isEmpty())
            g.fillRect (separator);

    const auto labelColour = theme.getColour (ui::ThemeColourRole::desktopWorkspaceSecondaryText);
    const auto font = ui::makeUiFont (10.0f, juce::Font::bold);

    for (int column = 0; column < columns; ++column)
    {
        // Columns past the pattern's end keep their number but are dimmed. Numbering runs on
        // across pages: with 16 columns, column 0 of page 1 reads 17.
        g.setColour (labelColour.withAlpha (isStepInPattern (column) ? 1.0f : 0.34f));
        ui::drawSpacedText (g, juce::String (page * columns + column + 1),
                            grid.columnLabels[static_cast<size_t> (column)], font, 1.0f);
    }
}

void DesktopStepsWorkspace::paintOverChildren (juce::Graphics& g)
{
    if (! move.active || move.sourceRow < 0 || move.sourceColumn < 0)
        return;

    // Finds the outermost columns inside the pattern, which bound the ghost's travel; -1 means
    // none was found, and then there is no range to clamp to.
    auto first = -1;
    auto last = -1;

    for (int column = 0; column < columns; ++column)
    {
        if (isStepInPattern (column))
        {
            first = first < 0 ? column : first;
            last = column;
        }
    }

    if (first < 0)
        return;

    const auto source = grid.cell (move.sourceRow, move.sourceColumn);
    // Centres the ghost on the pointer, so a 40 pixel wide cell with the pointer at 100 starts at
    // 80. The top comes from the source cell, which keeps the ghost in its row.
    const auto x = std::clamp (move.pointer.x - source.getWidth() / 2, grid.cell (move.sourceRow, first).getX(),
                               grid.cell (move.sourceRow, last).getX());
    const auto ghost = juce::Rectangle<int> (x, source.getY(), source.getWidth(), source.getHeight())
                           .toFloat()
                           .withSizeKeepingCentre (static_cast<float> (source.getWidth() - 1),
                                                   static_cast<float> (source.getHeight() - 1));
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);

    g.setColour (juce::Colours::black.withAlpha (0.24f));
    g.fillRoundedRectangle (ghost.translated (0.0f, 2.0f), 4.0f);
    // Louder steps look more solid: the opacity runs from 0.18 at ratio 0 to 0.42 at ratio 1.
    g.setColour (accent.withAlpha (std::clamp (move.velocityRatio, 0.0f, 1.0f) * 0.24f + 0.18f));
    g.fillRoundedRectangle (ghost, 4.0f);
    g.setColour (accent.withAlpha (0.88f));
    g.drawRoundedRectangle (ghost, 4.0f, 1.8f);
}

} // namespace qo::desktop
