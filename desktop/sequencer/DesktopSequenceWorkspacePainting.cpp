#include "desktop/sequencer/DesktopSequenceWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/PatternBlockPainting.h"
#include "desktop/sequencer/PatternPreview.h"
#include "sequencer/Pattern.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/GroupPalette.h"

namespace qo::desktop
{

// The page's drawing: title, lanes with their blocks, the palette, the dragged pattern and the
// selector popup's panel; the children (pads, buttons, steppers, playhead) draw over it.

namespace
{
    // The dragged pattern follows the pointer as a block this size, centred on it.
    constexpr int ghostWidth = 168;
    constexpr int ghostHeight = 74;

    // Shared by the tracks and thumbs of the palette's horizontal bar and of the column bars, so
    // all have the same corner radius.
    void drawScrollBarPiece (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (area, 1.5f);
    }
} // namespace

void DesktopSequenceWorkspace::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::desktopLowerWorkspaceBackground));

    g.setColour (theme.getColour (ui::ThemeColourRole::desktopWorkspacePrimaryText));
    ui::drawSpacedTextLeft (g, sequenceTitle(), header.title, ui::makeUiFont (14.0f, juce::Font::bold), 1.0f);

    drawSequenceLanes (g);
    drawPalette (g);

    // A pointer at (300, 200) puts the block's top left corner at (216, 163). The same drawing
    // serves dragged tiles and moved slots, whose original block stays visible in the lanes until
    // the drop.
    if (drag.patternId != 0)
        drawTile (g, {drag.point.x - ghostWidth / 2, drag.point.y - ghostHeight / 2, ghostWidth, ghostHeight},
                  drag.patternId, drag.group, true);

    if (popupOpen)
    {
        // A translucent black copy two pixels lower serves as the shadow, so it has to be filled
        // before the panel itself.
        const auto panel = popupBounds.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (panel.translated (0.0f, 2.0f), 6.0f);
        g.setColour (theme.getColour (ui::ThemeColourRole::modalBackground));
        g.fillRoundedRectangle (panel, 6.0f);
        g.setColour (theme.getColour (ui::ThemeColourRole::modalBorder));
        g.drawRoundedRectangle (panel, 6.0f, 1.0f);
    }
}

void DesktopSequenceWorkspace::drawTile (juce::Graphics& g, juce::Rectangle<int> bounds, std::uint64_t patternId,
                                         int group, bool ghost)
{
    // The pointer is used only within this call and never stored, because patterns can come and go
    // between paints.
    const auto* pattern = engine != nullptr ? engine->getPatternEngine().findPattern (patternId) : nullptr;

    if (pattern == nullptr)
    {
        // Without a pattern the tile still appears, as one bar of 4/4 with no notes.
        drawPatternPreview (g, bounds, "PATTERN", 1, 4, 4, group, {}, theme, ghost);
        return;
    }

    drawPatternPreview (g, bounds, patternBlockTitle (engine, patternId), pattern->bars, pattern->signatureNumerator,
                        pattern->signatureDenominator, group, collectPatternPreviewNotes (*pattern), theme, ghost);
}

void DesktopSequenceWorkspace::drawPalette (juce::Graphics& g)
{
    const auto palette = header.palette;

    if (! palette.isEmpty())
    {
        // Cuts off columns scrolled partly out of view. The saved state ends with this block, so
        // the scroll bar below is drawn without the clip.
        juce::Graphics::ScopedSaveState paletteClip (g);
        g.reduceClipRegion (palette);

        for (int i = 0; i < sequencer::groupCount; ++i)
            drawPaletteColumn (g, i);
    }

    // No thumb means that the track is left out too.
    if (const auto thumb = paletteScrollThumb (header.scrollBar, palette.getWidth(), paletteScroll))
    {
        drawScrollBarPiece (g, header.scrollBar.toFloat().reduced (0.5f, 1.0f),
                            theme.getColour (ui::ThemeColourRole::border).withAlpha (0.34f));
        drawScrollBarPiece (g, *thumb, theme.getColour (ui::ThemeColourRole::accent).withAlpha (0.8f));
    }
}

void DesktopSequenceWorkspace::drawPaletteColumn (juce::Graphics& g, int i)
{
    const auto column = columns[static_cast<size_t> (i)];

    // Columns scrolled wholly out of the palette are skipped before any of their tiles are looked
    // up.
    if (column.isEmpty() || ! column.intersects (header.palette))
        return;

    const auto box = column.toFloat();
    g.setColour (theme.getColour (ui::ThemeColourRole::panelBackground).withAlpha (0.38f));
    g.fillRoundedRectangle (box, 7.0f);
    g.setColour (ui::groupColour (i).withAlpha (0.72f));
    g.drawRoundedRectangle (box.reduced (0.5f), 7.0f, 0.9f);

    // Inset by 8 pixels and at most 18 high: a column 120 wide gives a label of 104. The lower
    // limit of 0 keeps a very small column from producing negative sizes.
    const juce::Rectangle<int> label{column.getX() + 8, column.getY() + 8, std::max (0, column.getWidth() - 16),
                                     std::min (std::max (0, column.getHeight() - 16), 18)};
    g.setColour (theme.getColour (ui::ThemeColourRole::desktopWorkspaceSecondaryText));
    // Group 0 reads "GROUP A", group 7 "GROUP H".
    ui::drawSpacedTextLeft (g, "GROUP " + juce::String::charToString (static_cast<juce::juce_wchar> ('A' + i)), label,
                            ui::makeUiFont (10.0f, juce::Font::bold), 1.0f);

    const auto list = paletteColumnListArea (column);
    {
        // Narrows the palette clip still in force, so tiles scrolled past the list's edge do not
        // cover the label. It ends before the column's scroll bar is drawn.
        juce::Graphics::ScopedSaveState listClip (g);
        g.reduceClipRegion (list);

        // The item list holds the tiles of all groups together, hence the group test; tiles
        // outside the list are skipped to save the pattern lookup.
        for (const auto& item : paletteItems)
            if (item.group == i && item.bounds.intersects (list))
                drawTile (g, item.bounds, item.patternId, item.group, false);
    }

    if (const auto bar =
            paletteColumnScrollBar (column, patternCountInGroup (i), columnScrolls[static_cast<size_t> (i)]))
    {
        drawScrollBarPiece (g, bar->track, theme.getColour (ui::ThemeColourRole::border).withAlpha (0.34f));
        drawScrollBarPiece (g, bar->thumb, ui::groupColour (i).withAlpha (0.8f));
    }
}

void DesktopSequenceWorkspace::drawSequenceLanes (juce::Graphics& g)
{
    if (laneArea.isEmpty())
        return;

    // Half a pixel inwards, so that the one pixel outline falls wholly inside the lane area.
    const auto frame = laneArea.toFloat().reduced (0.5f);
    g.setColour (theme.getColour (ui::ThemeColourRole::panelBackground).withAlpha (0.46f));
    g.fillRoundedRectangle (laneArea.toFloat(), 7.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::panelBorder));
    g.drawRoundedRectangle (frame, 7.0f, 1.0f);

    const auto lanes = laneGeometry();
    const auto top = static_cast<float> (laneArea.getY() + 6);
    const auto bottom = top + static_cast<float> (lanes.innerHeight());
    g.setColour (theme.getColour (ui::ThemeColourRole::padBorder).withAlpha (0.42f));

    // Starts at 1 because only the boundaries between bars get a line: four bars give three.
    for (int i = 1; i < lanes.bars; ++i)
        g.drawVerticalLine (lanes.barLineX (i), top, bottom);

    for (int group = 0; group < sequencer::groupCount; ++group)
    {
        const auto row = lanes.rowBounds (group);
        g.setColour (theme.getColour (ui::ThemeColourRole::desktopWorkspaceSecondaryText));
        ui::drawSpacedText (g, juce::String::charToString (static_cast<juce::juce_wchar> ('A' + group)),
                            {laneArea.getX() + 9, row.getY(), 18, row.getHeight()},
                            ui::makeUiFont (10.0f, juce::Font::bold), 1.0f);
        g.setColour (theme.getColour (ui::ThemeColourRole::padBorder).withAlpha (0.36f));
        g.drawRoundedRectangle (row.toFloat(), 4.0f, 0.8f);
    }

    // The frame, bar lines and rows above need no engine and show regardless; only the blocks
    // depend on it.
    if (engine == nullptr)
        return;

    for (const auto& slot : slotItems)
    {
        const auto* pattern = engine->getPatternEngine().findPattern (slot.patternId);
        // A slot whose pattern is not found is drawn as one bar without notes, still at its own
        // bounds, so it remains visible and can be removed.
        drawPatternBlock (
            g, slot.bounds, patternBlockTitle (engine, slot.patternId), pattern != nullptr ? pattern->bars : 1,
            pattern != nullptr ? collectPatternPreviewNotes (*pattern) : std::vector<PatternPreviewNote>{}, slot.group,
            lanes.barTicks, {false, true}, theme);
    }
}

} // namespace qo::desktop
