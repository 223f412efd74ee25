/*
 * Paints one pattern as a block in a sequence lane and works out the title to show on it. The
 * drawing goes from back to front: background and outline, title, bar count, note preview and, if
 * asked for, the mark square. The title and bar areas are measured first, and the preview takes
 * what is left between them, so it is the first part to go when the block is low. Dimming only
 * lowers opacities and leaves the geometry as it is.
 */
#include "desktop/sequencer/PatternBlockPainting.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/SequencePageLayout.h"
#include "desktop/sequencer/SequencerDisplayNames.h"
#include "sequencer/Pattern.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/GroupPalette.h"

#include <algorithm>
#include <vector>

namespace qo::desktop
{

namespace
{
    // The list must hold at least one note, because the row height is the area's height divided by
    // the number of distinct pads. The caller checks this.
    void drawMiniPreview (juce::Graphics& g, juce::Rectangle<int> area, int bars,
                          const std::vector<PatternPreviewNote>& notes, sequencer::Tick barTicks, juce::Colour colour)
    {
        std::vector<int> pads;

        for (const auto& note : notes)
            pads.push_back (note.padIndex);

        // Sorting and removing duplicates gives each used pad one row, lowest pad on top: notes on
        // pads 5, 3 and 5 give pad 3 row 0 and pad 5 row 1.
        std::sort (pads.begin(), pads.end());
        pads.erase (std::unique (pads.begin(), pads.end()), pads.end());

        // A length of at least 1 tick keeps the divisions below from dividing by zero.
        const auto length =
            static_cast<float> (std::max<sequencer::Tick> (1, sequencer::ticksForBars (bars, barTicks)));
        const auto rowHeight = static_cast<float> (area.getHeight()) / static_cast<float> (pads.size());
        // Two pads in an area 20 px high get rows of 10 px and bars of 4.8 px; the limits keep
        // bars visible with many pads and slim with few.
        const auto noteHeight = std::clamp (rowHeight * 0.48f, 3.0f, 9.0f);
        const auto width = static_cast<float> (area.getWidth());

        // The clip cuts off notes that run past the bars, and the 4 px minimum width at the right
        // edge. The saved state ends with this function, so later drawing is not clipped.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);
        g.setColour (colour);

        for (const auto& note : notes)
        {
            // The search always finds an exact match, since the row list was built from these same
            // notes.
            const auto row = std::lower_bound (pads.begin(), pads.end(), note.padIndex) - pads.begin();
            const auto centre = static_cast<float> (area.getY()) + (static_cast<float> (row) + 0.5f) * rowHeight;
            const auto left = width * static_cast<float> (note.startTick) / length;
            const auto span = std::max (4.0f, width * static_cast<float> (note.lengthTicks) / length);
            g.fillRect (juce::Rectangle<float>{static_cast<float> (area.getX()) + left, centre - noteHeight / 2.0f,
                                               span, noteHeight});
        }
    }

    void drawMarkSquare (juce::Graphics& g, juce::Rectangle<int> square, bool dimmed, const ui::ThemeSettings& theme)
    {
        const auto box = square.toFloat();
        g.setColour (theme.getColour (ui::ThemeColourRole::appBackground).withAlpha (dimmed ? 0.35f : 0.62f));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText).withAlpha (dimmed ? 0.55f : 0.92f));
        g.drawRoundedRectangle (box, 3.0f, 1.0f);

        // A small bin: lid, handle, two sides and the bottom.
        const auto s = box.reduced (box.getWidth() * 0.28f);
        const auto lid = s.getY() + s.getHeight() * 0.18f;
        const auto inset = s.getWidth() * 0.16f;
        const juce::Line<float> lines[] = {
            {s.getX(), lid, s.getRight(), lid},
            {s.getCentreX() - inset, s.getY(), s.getCentreX() + inset, s.getY()},
            {s.getX() + inset, lid, s.getX() + inset * 1.5f, s.getBottom()},
            {s.getRight() - inset, lid, s.getRight() - inset * 1.5f, s.getBottom()},
            {s.getX() + inset * 1.5f, s.getBottom(), s.getRight() - inset * 1.5f, s.getBottom()},
        };

        for (const auto& line : lines)
            g.drawLine (line, 1.1f);
    }
} // namespace

juce::String patternBlockTitle (const audio::PadAuditionEngine* engine, std::uint64_t patternId)
{
    const auto* pattern = engine != nullptr ? engine->getPatternEngine().findPattern (patternId) : nullptr;

    if (pattern == nullptr)
        return "PATTERN";

    // The default title comes from the pattern's present place in its group, so the title of an
    // unnamed pattern can change when that place does.
    const auto defaultTitle =
        juce::String (sequencer::defaultPatternName (currentPatternIndexInGroup (engine, patternId) + 1));
    const auto name = juce::String (pattern->name);
    return name.isNotEmpty() && name != defaultTitle ? name : defaultTitle;
}

void drawPatternBlock (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title, int bars,
                       const std::vector<PatternPreviewNote>& notes, int groupIndex, sequencer::Tick barTicks,
                       PatternBlockLook look, const ui::ThemeSettings& theme)
{
    // Half a pixel of inset keeps the outline's stroke inside the bounds.
    const auto box = bounds.toFloat().reduced (0.5f);
    const auto dimmed = look.dimmed;
    g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBackground).withAlpha (dimmed ? 0.68f : 1.0f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (ui::groupColour (groupIndex).withAlpha (dimmed ? 0.82f : 0.98f));
    g.drawRoundedRectangle (box, 3.0f, 0.9f);

    const auto tall = bounds.getHeight() > 51;
    const auto textArea =
        juce::Rectangle<int>{bounds.getX() + 8, bounds.getY() + 4, std::max (0, bounds.getWidth() - 16),
                             std::max (0, bounds.getHeight() - 8)};
    const auto titleArea = textArea.withHeight (std::min (textArea.getHeight(), 14));
    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText).withAlpha (dimmed ? 0.82f : 1.0f));
    ui::drawSpacedTextLeft (g, title, titleArea, ui::makeUiFont (tall ? 10.5f : 9.5f, juce::Font::bold), 1.0f);

    const auto square = blockMarkSquare (bounds);
    const auto barsHeight = std::min (textArea.getHeight(), 13);
    // Moving the top down to the last 13 px pins the bar count to the bottom of the text area,
    // whatever the block's height.
    auto barsArea = textArea.withTop (textArea.getBottom() - barsHeight);

    // The text gives up the square's width and 8 px more, so the two do not overlap.
    if (look.markSquare)
        barsArea.setWidth (std::max (0, barsArea.getWidth() - square.getWidth() - 8));

    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText).withAlpha (dimmed ? 0.7f : 1.0f));
    ui::drawSpacedTextLeft (g, ui::barCountText (bars), barsArea, ui::makeUiFont (tall ? 9.5f : 8.5f, juce::Font::bold),
                            1.0f);

    // A block 60 px high at y 0 has its title at 4 to 18 and its bars at 43 to 56, which leaves
    // the preview 20 to 41.
    const auto preview = juce::Rectangle<int>::leftTopRightBottom (textArea.getX(), titleArea.getBottom() + 2,
                                                                   textArea.getRight(), barsArea.getY() - 2);

    // In a low block the bottom edge can lie above the top one, giving a negative height; the
    // minimum of 8 px rules that out too. A block therefore needs 47 px of height to show its
    // notes.
    if (! notes.empty() && preview.getHeight() >= 8 && preview.getWidth() > 0)
        drawMiniPreview (g, preview, bars, notes, barTicks,
                         theme.getColour (ui::ThemeColourRole::primaryText).withAlpha (dimmed ? 0.5f : 0.72f));

    if (look.markSquare)
        drawMarkSquare (g, square, dimmed, theme);
}

} // namespace qo::desktop
