/*
 * Splits the pads page and its overlays into rectangles using integer arithmetic alone, with no
 * state kept between calls. Each function derives sizes from the space given, limits them to a
 * preferred maximum or to what is left, and then places the parts from those sizes. Division
 * remainders are either spread over the leading buttons, given to the last one or left unused at
 * the edge.
 */
#include "ui/pads/PadsWorkspaceLayout.h"

#include <algorithm>

namespace qo::ui
{

std::vector<juce::Rectangle<int>> computePadsNavButtonRow (juce::Rectangle<int> row, int count)
{
    std::vector<juce::Rectangle<int>> buttons;

    if (count <= 0)
        return buttons;

    constexpr int gap = 4;
    // A row of 200 with 4 buttons gives (200 - 12) / 4 = 47 each and fills it exactly; at 201 the
    // width is still 47 and one pixel stays empty on the right.
    const auto width = (row.getWidth() - gap * (count - 1)) / count;
    auto x = row.getX();

    for (int i = 0; i < count; ++i)
    {
        const auto left = std::max (0, row.getRight() - x);
        const auto w = std::clamp (width, 0, left);
        buttons.emplace_back (x, row.getY(), w, row.getHeight());
        x += w;
        // The gap shrinks to the space left, so x never passes the right edge and a narrow row
        // still returns `count` rectangles, some of zero width.
        x += std::min (gap, std::max (0, row.getRight() - x));
    }

    return buttons;
}

std::vector<juce::Rectangle<int>> computePadsModeButtonRow (juce::Rectangle<int> row, int count)
{
    std::vector<juce::Rectangle<int>> buttons;

    if (count <= 0)
        return buttons;

    const auto width = row.getWidth();
    const auto gap = count > 1 ? std::min (4, width / 40) : 0;
    const auto base = (width - (count - 1) * gap) / count;
    // Pixels lost to the division. Width 100 with 5 buttons: gap 2, base 18, extra 2, so the
    // widths are 19, 19, 18, 18, 18 and the row is filled.
    auto extra = width - count * base - (count - 1) * gap;
    auto x = row.getX();

    for (int i = 0; i < count; ++i)
    {
        auto w = base + (extra > 0 ? 1 : 0);
        --extra;
        w = std::clamp (w, 0, std::max (0, row.getRight() - x));
        buttons.emplace_back (x, row.getY(), w, row.getHeight());
        x += w;
        x += std::min (gap, std::max (0, row.getRight() - x));
    }

    return buttons;
}

CompactPadsWorkspaceLayout computeCompactPadsWorkspaceLayout (juce::Rectangle<int> bounds)
{
    CompactPadsWorkspaceLayout layout;
    const auto side = bounds.getWidth() < 360 ? 10 : 14;
    auto area = bounds.reduced (side, 6);
    area.setSize (std::max (0, area.getWidth()), std::max (0, area.getHeight()));

    const auto w = area.getWidth();
    const auto h = area.getHeight();
    const auto c = w < 260 ? 18 : 24;
    const auto cell = std::max (0, (w - c) / 4);
    // Four square cells plus their spacing, and 40 for the control row (34) and the gap under it
    // (6).
    const auto gridHeight = c + 4 * cell + 40;
    const auto wide = w >= 500;

    int detailsHeight = 0;

    // When not clamped, 364 leaves 320 for the grid after the gaps of 4 and 6 and the control row
    // of 34: height 600 gives details of 236.
    if (wide)
        detailsHeight = std::clamp (h - 364, 190, 320);
    else
        detailsHeight = std::clamp (h - gridHeight - 4, w < 340 ? 112 : 144, 224);

    layout.details = area.removeFromTop (std::min (detailsHeight, area.getHeight()));
    area.removeFromTop (std::min (4, area.getHeight()));

    // Narrow pages pin controls and grid to the bottom; spare height stays empty above them. At
    // 390 x 800 the details take 224, the grid with its controls 400, and 160 lies between.
    if (! wide)
        area = area.removeFromBottom (std::min (gridHeight, area.getHeight()));

    layout.controlRow = area.removeFromTop (std::min (34, area.getHeight()));
    area.removeFromTop (std::min (6, area.getHeight()));
    layout.grid = area;
    layout.stretchCells = wide;

    auto row = layout.controlRow;
    const auto half = row.getWidth() / 2;
    auto left = row.removeFromLeft (half);
    const auto g = half < 130 ? 4 : 6;
    const auto buttonWidth = (half - 3 * g) / 4;
    // Leftover pixels go to the first buttons: a half of 181 gives widths 41, 41, 41, 40 with gaps
    // of 6.
    auto remainder = half - 3 * g - 4 * buttonWidth;

    for (auto& button : layout.navButtons)
    {
        const auto bw = buttonWidth + (remainder-- > 0 ? 1 : 0);
        button = left.removeFromLeft (std::min (bw, left.getWidth()));
        left.removeFromLeft (std::min (g, left.getWidth()));
    }

    row.removeFromLeft (std::min (g, row.getWidth()));
    const auto r = row.getWidth();
    const auto gap2 = r < 130 ? 4 : 8;
    layout.modeSelector = row.removeFromLeft (std::max (0, (r - gap2) / 2));
    row.removeFromLeft (std::min (gap2, row.getWidth()));
    // SHIFT takes whatever remains, including an odd pixel.
    layout.shiftButton = row;
    return layout;
}

PadContextModalLayout computePadContextModalLayout (int width, int height)
{
    const auto pw = std::max (0, std::min (width - 28, 360));
    const auto ph = std::max (0, std::min (height - 28, 300));
    const juce::Rectangle<int> panel ((width - pw) / 2, (height - ph) / 2, pw, ph);

    const auto iw = std::max (0, pw - 32);
    const auto ih = std::max (0, ph - 32);
    const auto bw = std::min (iw, 110);
    const auto bh = std::min (ih, 38);
    // The button sits in the bottom right corner inside a padding of 16. For 390 x 800 the panel
    // is at (15, 250) and the button at (249, 496).
    return {panel, {panel.getX() + 16 + iw - bw, panel.getY() + 16 + ih - bh, bw, bh}};
}

PadRenameOverlayLayout computePadRenameOverlayLayout (int width, int height)
{
    PadRenameOverlayLayout layout;
    const auto cw = std::max (0, std::min (width - 28, 340));
    layout.card = {(width - cw) / 2, (height - 196) / 2, cw, 196};
    const auto x = layout.card.getX() + 18;
    const auto y = layout.card.getY();
    const auto iw = std::max (cw - 36, 0);

    layout.title = {x, y + 18, iw, 30};
    layout.caption = {x, y + 56, iw, 18};
    layout.editor = {x, y + 76, iw, 36};

    const auto renameWidth = std::min (iw, 112);
    layout.renameButton = {x + iw - renameWidth, y + 142, renameWidth, 36};
    const auto gap = std::min (8, iw - renameWidth);
    // The rename button gets its width first and cancel yields: at width 200 the inner width is
    // 136, so rename keeps 112, the gap 8 and cancel 16.
    const auto cancelWidth = std::min (96, iw - renameWidth - gap);
    layout.cancelButton = {layout.renameButton.getX() - gap - cancelWidth, y + 142, cancelWidth, 36};
    return layout;
}

PadResampleOverlayLayout computePadResampleOverlayLayout (int width, int height)
{
    PadResampleOverlayLayout layout;
    const auto cw = std::max (0, std::min (width - 36, 420));
    layout.card = {(width - cw) / 2, (height - 178) / 2, cw, 178};
    const auto y = layout.card.getY();
    layout.title = {layout.card.getX() + 18, y + 14, std::max (cw - 36, 0), 30};
    layout.message = {layout.card.getX() + 18, y + 44, std::max (cw - 36, 0), 72};

    const auto iw = std::max (cw - 32, 0);
    const auto x = layout.card.getX() + 16;
    // Half of the width without the gap, rounded down; the resample button takes the rest. An
    // inner width of 333 gives 161 and 162.
    const auto cancelWidth = std::max (0, std::min ((iw - 10) / 2, iw));
    const auto gap = std::min (iw - cancelWidth, 10);
    layout.cancelButton = {x, y + 124, cancelWidth, 38};
    layout.resampleButton = {x + cancelWidth + gap, y + 124, std::max (0, iw - cancelWidth - gap), 38};
    return layout;
}

} // namespace qo::ui
