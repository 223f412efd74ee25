/*
 * Paints the page from state prepared elsewhere: layout, cached cards and rows, scroll offsets and
 * the current press. Nothing is rebuilt while painting, so a stale cache shows as stale bounds,
 * although names and notes are looked up in the engine at each paint. Panels go down first, then
 * their contents clipped to the visible list, then the scroll indicators, and the ghost of a
 * pressed item last so that it lies above both pools.
 */
#include "desktop/pool/DesktopPoolWorkspace.h"

#include "desktop/pool/PoolItemPainting.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/GroupPalette.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

// The page's drawing: the two panels, the group columns with their cards, the sequence rows,
// the scroll indicators and the ghost of a pressed item before the system drag takes over.

namespace
{
    void drawIndicator (juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> listArea, int content,
                        int scroll, int maximum, juce::Colour colour)
    {
        // The list's height serves as the visible length set against the content's. No result
        // means there is nothing to indicate, and neither track nor thumb is drawn.
        const auto indicator = poolScrollIndicator (listArea, content, listArea.getHeight(), scroll, maximum);

        if (! indicator)
            return;

        g.setColour (theme.getColour (ui::ThemeColourRole::border).withAlpha (0.34f));
        g.fillRoundedRectangle (indicator->track, 1.5f);
        g.setColour (colour.withAlpha (0.8f));
        g.fillRoundedRectangle (indicator->thumb, 1.5f);
    }
} // namespace

void DesktopPoolWorkspace::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::desktopLowerWorkspaceBackground));

    drawPoolPanel (g, layout.patternPool, "PATTERN POOL", theme);

    for (int group = 0; group < sequencer::groupCount; ++group)
        drawGroupColumn (g, group);

    drawPoolPanel (g, layout.sequencePool, "SEQUENCE POOL", theme);
    drawSequenceList (g);

    // The bounds are empty when no item is pressed or the system drag has taken over. Otherwise
    // exactly one of the two press ids is set, so a missing pattern id means a sequence. The ghost
    // has a fixed size, while the drag image takes the size of the pressed item.
    if (const auto ghost = getGhostBounds(); ! ghost.isEmpty())
    {
        if (press.patternId != 0)
            drawPoolPatternCard (g, ghost, engine, press.patternId, press.patternGroup, theme, true);
        else
            drawPoolSequenceRow (g, ghost, engine, press.sequenceNumber, theme, true);
    }
}

void DesktopPoolWorkspace::drawGroupColumn (juce::Graphics& g, int group)
{
    const auto column = layout.groupColumns[static_cast<size_t> (group)];

    if (column.isEmpty())
        return;

    const auto colour = ui::groupColour (group);
    g.setColour (theme.getColour (ui::ThemeColourRole::panelBackground).withAlpha (0.42f));
    g.fillRoundedRectangle (column.toFloat(), 7.0f);
    g.setColour (colour.withAlpha (0.72f));
    g.drawRoundedRectangle (column.toFloat().reduced (0.5f), 7.0f, 0.9f);

    g.setColour (theme.getColour (ui::ThemeColourRole::desktopWorkspaceSecondaryText));
    // The letter follows from the index, so group 2 reads "GROUP C". The height shrinks with the
    // column instead of going negative: a column 30 px high leaves 14 px for the title.
    ui::drawSpacedTextLeft (g, "GROUP " + juce::String::charToString (static_cast<juce::juce_wchar> ('A' + group)),
                            {column.getX() + 8, column.getY() + 8, std::max (0, column.getWidth() - 16),
                             std::min (18, std::max (0, column.getHeight() - 16))},
                            ui::makeUiFont (10.0f, juce::Font::bold), 1.0f);

    const auto cardArea = poolCardArea (column);
    {
        // The clip cuts cards that are scrolled partly out of view. It is scoped so that the
        // indicator, which is placed by the list area instead of the card area, is drawn without
        // it.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (cardArea);

        for (const auto& card : cards)
            if (card.groupIndex == group && ! card.bounds.isEmpty() && card.bounds.intersects (cardArea))
                drawPoolPatternCard (g, card.bounds, engine, card.patternId, group, theme, false);
    }

    const auto list = poolColumnListArea (column);
    drawIndicator (g, theme, list, poolColumnContentHeight (patternCountInGroup (group)), getGroupScroll (group),
                   maxGroupScroll (group), colour);
}

void DesktopPoolWorkspace::drawSequenceList (juce::Graphics& g)
{
    const auto rowArea = poolRowArea (layout.sequencePool);

    if (! rowArea.isEmpty())
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (rowArea);

        for (const auto& row : rows)
            if (! row.bounds.isEmpty() && row.bounds.intersects (rowArea))
                drawPoolSequenceRow (g, row.bounds, engine, row.sequenceNumber, theme, false);
    }

    // The content height and the maximum both derive from the cached rows, so the thumb matches
    // the rows just drawn.
    drawIndicator (g, theme, poolSequenceListArea (layout.sequencePool), sequenceListContentHeight(), sequenceScroll,
                   maxSequenceScroll(), theme.getColour (ui::ThemeColourRole::accent));
}

} // namespace qo::desktop
