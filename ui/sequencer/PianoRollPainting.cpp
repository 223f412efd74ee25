/*
 * Draws the piano roll from the component's view, notes, selection and tool. paint builds one
 * geometry and passes it to the helpers, so grid, notes, keys and ruler are placed by the same
 * conversions. The helpers also read the component's own view for scroll, range and snap, so it
 * has to agree with the view inside that geometry. Grid and notes are drawn under a clip limited
 * to the grid, while the other helpers keep to their regions by their own arithmetic.
 */
#include "ui/sequencer/PianoRollComponent.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>

// The piano roll's drawing, back to front: backgrounds, key rows, grid lines,
// the area past the range end, notes, length handles, key column, ruler,
// scroll bars and the outline. Every region is tested against the clip first,
// so a playhead strip or a small invalidated area costs little. Message thread.

namespace qo::ui::sequencer
{
namespace
{
    // Spacing of the beat-coloured lines; a 384-tick bar holds four of these steps. It does not
    // follow ticksPerBar.
    constexpr std::int64_t ticksPerBeat = 96;
    constexpr float thumbCornerRadius = 4.0f;
    constexpr float labelTracking = 1.0f;

    bool isBlackKey (int key) noexcept
    {
        // The remainder is the key's place in the octave with C at 0, so 1, 3, 6, 8 and 10 are the
        // sharps.
        switch (key % 12)
        {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
        }
    }

    juce::Font labelFont()
    {
        // Key labels go through plain drawText, so their tracking is applied as a horizontal scale
        // of the font; the ruler hands the same tracking to drawSpacedTextLeft instead.
        return makeUiFont (10.0f, juce::Font::bold).withHorizontalScale (spacedTextHorizontalScale (labelTracking));
    }

    void fillVerticalLine (juce::Graphics& g, int x, int top, int height)
    {
        g.fillRect (x, top, 1, height);
    }
} // namespace

void PianoRollComponent::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    const auto& layout = geo.getLayout();

    // With no grid area the method leaves before any fill, so not even the background or the
    // outline is drawn.
    if (layout.grid.getWidth() <= 0 || layout.grid.getHeight() <= 0)
        return;

    g.fillAll (theme.getColour (ThemeColourRole::headerBackground));

    if (g.clipRegionIntersects (layout.grid))
    {
        // The scope ends before the length handles are drawn, because they may reach 2 px above
        // and below the grid and this clip would cut them.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (layout.grid);
        paintGrid (g, geo);
        paintNotes (g, geo);
    }

    paintLengthHandles (g, geo);

    if (g.clipRegionIntersects (layout.keyColumn))
        paintKeyColumn (g, geo);

    if (g.clipRegionIntersects (layout.ruler))
        paintRuler (g, geo);

    paintScrollBars (g, geo);

    g.setColour (theme.getColour (ThemeColourRole::border));
    g.drawRect (getLocalBounds().toFloat().reduced (0.5f), 1.0f);
}

void PianoRollComponent::paintGrid (juce::Graphics& g, const PianoRollGeometry& geo) const
{
    const auto& grid = geo.getGrid();
    g.setColour (theme.getColour (ThemeColourRole::panelBackground));
    g.fillRect (grid);

    const auto blackRow = theme.getColour (ThemeColourRole::padBackground).withAlpha (0.55f);
    const auto rowLine = theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.36f);

    // The <= adds one row beyond the whole ones for the strip left at the bottom: a 354 px grid
    // has 19 whole rows and 12 px of a twentieth. The clip set in paint trims the excess.
    for (int row = 0; row <= geo.getVisibleRows(); ++row)
    {
        const auto key = geo.getTopKey() - row;

        // Keys fall as rows go down, so the first one below the range ends the loop.
        if (key < view.lowKey)
            break;

        const auto top = grid.getY() + row * pianoRollRowHeight;

        if (isBlackKey (key))
        {
            g.setColour (blackRow);
            g.fillRect (grid.getX(), top, grid.getWidth(), pianoRollRowHeight);
        }

        g.setColour (rowLine);
        g.fillRect (grid.getX(), top, grid.getWidth(), 1);
    }

    // Without a snap the lines fall on bars only. ticksPerBar must be above 0 here, as it is both
    // a step and a divisor, and the geometry corrects only its own copy.
    const auto step = view.snapTicks > 0 ? view.snapTicks : view.ticksPerBar;
    const auto lastTick = std::min (view.lengthTicks, view.scrollTick + geo.getVisibleTicks());
    const auto barColour = theme.getColour (ThemeColourRole::border);
    const auto beatColour = theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.62f);
    const auto stepColour = theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.36f);

    // Starting at the multiple at or before the left edge keeps lines on the musical grid while
    // scrolling: scroll 100 with step 24 starts at 96, not 100.
    for (auto tick = snapTickDown (view.scrollTick, step); tick <= lastTick; tick += step)
    {
        const auto x = geo.xForTick (tick);

        if (x < grid.getX() || x > grid.getRight())
            continue;

        // The bar test has to come first, since tick 384 is a multiple of both 384 and 96 and
        // would otherwise get the beat colour.
        g.setColour (tick % view.ticksPerBar == 0 ? barColour : (tick % ticksPerBeat == 0 ? beatColour : stepColour));
        fillVerticalLine (g, x, grid.getY(), grid.getHeight());
    }

    // When the range end lies beyond the right edge, xEnd becomes that edge: nothing is shaded,
    // and the end line falls just outside the clip.
    const auto xEnd = std::clamp (geo.xForTick (view.lengthTicks), grid.getX(), grid.getRight());

    if (xEnd < grid.getRight())
    {
        g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground).withAlpha (0.52f));
        g.fillRect (xEnd, grid.getY(), grid.getRight() - xEnd, grid.getHeight());
    }

    g.setColour (theme.getColour (ThemeColourRole::border).withAlpha (0.82f));
    fillVerticalLine (g, xEnd, grid.getY(), grid.getHeight());
}

void PianoRollComponent::paintNotes (juce::Graphics& g, const PianoRollGeometry& geo) const
{
    const auto& grid = geo.getGrid();
    // Both time limits are half-open: a note ending exactly at firstTick or starting exactly at
    // lastTick is skipped.
    const auto firstTick = view.scrollTick;
    const auto lastTick = view.scrollTick + geo.getVisibleTicks();
    const auto topKey = std::min (view.highKey, geo.getTopKey());
    const auto bottomKey = std::max (view.lowKey, geo.getTopKey() - geo.getVisibleRows());
    const auto fill = theme.getColour (ThemeColourRole::accent);
    const auto selectedFill = theme.getColour (ThemeColourRole::primaryText);
    const auto outline = theme.getColour (ThemeColourRole::panelBorder);

    for (const auto& note : notes)
    {
        // Rows above the top or below the last partly shown row lie outside the grid.
        if (note.key > topKey || note.key < bottomKey || note.startTick >= lastTick ||
            note.startTick + note.lengthTicks <= firstTick)
            continue;

        // A note cut by the grid edge is drawn as a smaller complete shape, rounded at the cut.
        // The cut width also decides about the cache: a 200 px note with 30 px showing is drawn as
        // a 30 px sprite.
        const auto area = geo.noteRectangle (note).getIntersection (grid);

        if (area.isEmpty() || ! g.clipRegionIntersects (area))
            continue;

        const auto selected = selection.contains (note.id);
        // The sprite cache is keyed by size and the selected flag, not by colour, so the fill must
        // depend on that flag alone; a third colour would need its own key.
        noteSprites.draw (g, area, selected, selected ? selectedFill : fill, outline);
    }
}

void PianoRollComponent::paintLengthHandles (juce::Graphics& g, const PianoRollGeometry& geo) const
{
    // Handles need exactly one selected note, which also makes reading the first id below valid.
    if (tool != Tool::length || selection.size() != 1)
        return;

    const auto id = selection.getIds()[0];
    const auto found =
        std::find_if (notes.begin(), notes.end(), [id] (const PianoRollNote& note) { return note.id == id; });

    // The key is tested against the whole range, not the visible rows; a note scrolled off
    // vertically is dropped later, when its handles do not meet the limits.
    if (found == notes.end() || found->key > view.highKey || found->key < view.lowKey ||
        found->startTick >= view.scrollTick + geo.getVisibleTicks() ||
        found->startTick + found->lengthTicks <= view.scrollTick)
        return;

    const auto& grid = geo.getGrid();
    const auto area = geo.noteRectangle (*found);
    // The extra 2 px above and below match the handle's overhang past the note. Left and right
    // stop at the grid, so a handle scrolled off to the side does not appear over the key column.
    const juce::Rectangle<int> limits (grid.getX(), grid.getY() - 2, grid.getWidth(), grid.getHeight() + 4);

    // Each handle is centred on an edge of the uncut note: a note from x 100 to 120 gets handles
    // at 96..104 and 116..124, each 20 px high.
    for (const auto edgeX : {area.getX(), area.getRight()})
    {
        const auto handle =
            juce::Rectangle<int> (edgeX - 4, area.getY() - 2, 8, area.getHeight() + 4).getIntersection (limits);

        if (handle.isEmpty() || ! g.clipRegionIntersects (handle))
            continue;

        g.setColour (theme.getColour (ThemeColourRole::primaryText));
        g.fillRect (handle);
        g.setColour (theme.getColour (ThemeColourRole::panelBorder));
        g.drawRect (handle.toFloat().reduced (0.5f), 1.0f);
    }
}

void PianoRollComponent::paintKeyColumn (juce::Graphics& g, const PianoRollGeometry& geo) const
{
    const auto& column = geo.getLayout().keyColumn;
    g.setColour (theme.getColour (ThemeColourRole::headerBackground));
    g.fillRect (column);

    const auto blackKey = theme.getColour (ThemeColourRole::inactiveControlBackground).darker (0.5f);
    const auto whiteKey = theme.getColour (ThemeColourRole::elevatedPanelBackground);
    const auto font = labelFont();

    // One row fewer than paintGrid draws: no clip confines the keys to the column, so a partly
    // shown key would spill below it.
    for (int row = 0; row < geo.getVisibleRows(); ++row)
    {
        const auto key = geo.getTopKey() - row;

        if (key < view.lowKey)
            break;

        const auto rowY = column.getY() + row * pianoRollRowHeight;
        g.setColour (isBlackKey (key) ? blackKey : whiteKey);
        // The key takes the same vertical span as a note in that row, 1 px down and 16 px high,
        // which leaves 2 px between neighbouring keys.
        g.fillRect (column.getX() + 1, rowY + 1, column.getWidth() - 2, pianoRollNoteHeight);

        const auto label = pianoRollKeyLabel (key);

        if (label.isEmpty())
            continue;

        const juce::Rectangle<int> labelArea (column.getX() + 2, rowY, column.getWidth() - 6, pianoRollRowHeight);
        // Restoring the state after each label is essential: clip reductions add up, so the next
        // label's area would otherwise meet an already reduced clip and vanish.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (labelArea);
        g.setColour (theme.getColour (ThemeColourRole::primaryText));
        g.setFont (font);
        g.drawText (label, labelArea, juce::Justification::centredRight, false);
    }
}

void PianoRollComponent::paintRuler (juce::Graphics& g, const PianoRollGeometry& geo) const
{
    const auto& ruler = geo.getLayout().ruler;
    const auto& grid = geo.getGrid();
    g.setColour (theme.getColour (ThemeColourRole::headerBackground));
    g.fillRect (ruler);

    // The same clamped end as in paintGrid, so the shaded part of the ruler starts right above the
    // shaded part of the grid.
    const auto xEnd = std::clamp (geo.xForTick (view.lengthTicks), grid.getX(), grid.getRight());

    if (xEnd < ruler.getRight())
    {
        g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground).withAlpha (0.48f));
        g.fillRect (xEnd, ruler.getY(), ruler.getRight() - xEnd, ruler.getHeight());
    }

    const auto lastTick = std::min (view.lengthTicks, view.scrollTick + geo.getVisibleTicks());
    const auto font = makeUiFont (10.0f, juce::Font::bold);

    for (auto tick = snapTickDown (view.scrollTick, view.ticksPerBar); tick <= lastTick; tick += view.ticksPerBar)
    {
        const auto x = geo.xForTick (tick);

        // A bar line up to 2 px left of the grid still gets its number, whose text starts 4 px to
        // the right of the line and so inside the ruler.
        if (x < grid.getX() - 2 || x > ruler.getRight())
            continue;

        g.setColour (theme.getColour (ThemeColourRole::border));
        fillVerticalLine (g, x, ruler.getY(), ruler.getHeight());
        g.setColour (theme.getColour (ThemeColourRole::primaryText));
        // Bars count from 1: tick 768 with 384 ticks per bar is labelled 3.
        drawSpacedTextLeft (g, juce::String (tick / view.ticksPerBar + 1), {x + 4, ruler.getY(), 42, ruler.getHeight()},
                            font, labelTracking);
    }
}

void PianoRollComponent::paintScrollBars (juce::Graphics& g, const PianoRollGeometry& geo) const
{
    const auto& layout = geo.getLayout();
    g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground).darker (0.35f));
    g.fillRect (layout.horizontalScrollBar);
    g.fillRect (layout.verticalScrollBar);

    const auto totalRows = std::max (1, view.highKey - view.lowKey + 1);
    g.setColour (theme.getColour (ThemeColourRole::inactiveControlBorder));
    // Capping the visible part at the total matters when the grid shows more than the range: 1000
    // visible of 768 ticks would make the thumb longer than its track.
    g.fillRoundedRectangle (pianoRollScrollThumb (layout.horizontalScrollBar, true, view.lengthTicks,
                                                  std::min (view.lengthTicks, geo.getVisibleTicks()), view.scrollTick)
                                .toFloat(),
                            thumbCornerRadius);
    // scrollRows counts down from the highest key, so 0 puts the thumb at the top of the bar.
    g.fillRoundedRectangle (pianoRollScrollThumb (layout.verticalScrollBar, false, totalRows,
                                                  std::min (totalRows, geo.getVisibleRows()), view.scrollRows)
                                .toFloat(),
                            thumbCornerRadius);
}

} // namespace qo::ui::sequencer
