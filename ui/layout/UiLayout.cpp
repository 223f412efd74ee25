/*
 * Cuts a bounds rectangle into the nested pixel rectangles of three screens, keeping no state
 * between calls. Columns, panes and bars are sized in turn: a part gets the smaller of its wanted
 * size and what earlier parts left, so the order of the steps decides which part shrinks first in
 * a small window. Wanted sizes come from the bounds, clamped to ranges, and from defaults in the
 * layout structs, which therefore act as input as well as result. The split ratio is limited
 * first, turned into pixels, and handed back as the ratio that the pane minimums allowed.
 */
#include "ui/layout/UiLayout.h"

#include <algorithm>
#include <cmath>

namespace qo::ui
{

namespace
{

    // The centred panel of modals: at most 760 x 780 inside the bounds inset by
    // 18 on every side. Widths and heights stay non-negative in tiny windows.
    juce::Rectangle<int> computePanelArea (juce::Rectangle<int> bounds)
    {
        // A 1000 x 700 window gives a 760 x 664 panel at (120, 18): the width is capped and
        // centred, the height is below its cap.
        const auto insetWidth = std::max (0, bounds.getWidth() - 36);
        const auto insetHeight = std::max (0, bounds.getHeight() - 36);
        const auto width = std::min (insetWidth, 760);
        const auto height = std::min (insetHeight, 780);

        return {bounds.getX() + 18 + (insetWidth - width) / 2, bounds.getY() + 18 + (insetHeight - height) / 2, width,
                height};
    }

    // Splits `total` into the given buttons side by side from x, the first
    // (total mod count) one pixel wider so the row fills its width exactly.
    template <size_t count>
    void divideRow (std::array<juce::Rectangle<int>, count>& areas, int x, int y, int total, int height)
    {
        // With 100 px and eight buttons, `each` is 12 and `extra` is 4: four buttons of 13, then
        // four of 12.
        const auto n = static_cast<int> (count);
        const auto each = total / n;
        const auto extra = total % n;

        for (int i = 0; i < n; ++i)
        {
            const auto width = each + (i < extra ? 1 : 0);
            areas[static_cast<size_t> (i)] = {x, y, width, height};
            x += width;
        }
    }

} // namespace

PadsWorkspaceLayout computePadsWorkspaceLayout (juce::Rectangle<int> bounds, bool compact)
{
    // The fresh struct supplies the row heights, gaps and minimums used below. `columnGap` and
    // `padGap` must be replaced before the pad size is worked out, as the sums read them from
    // here.
    PadsWorkspaceLayout layout;
    layout.bounds = bounds;

    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    if (compact)
        layout.rightColumnWidth = 176;

    layout.columnGap = w < 1180 ? 10 : 14;
    layout.padGap = (w < 1180 || h < 330) ? 6 : 8;

    // Height left for one pad once the pad gaps, both rows and their gaps are taken off. It can be
    // negative in a low window; the minimum then decides. At 1200 x 400 this is 314 / 4 = 78, the
    // width cap is 58, and the grid becomes 24 + 232 = 256.
    const auto padFromHeight = (h - 3 * layout.padGap - layout.topRowHeight - layout.gapBelowTopRow -
                                layout.gapAboveBottomRow - layout.bottomRowHeight) /
                               4;
    const auto padFromWidth = w < 1320 ? 58 : (w < 1800 ? 66 : 72);
    const auto padSize = std::min (padFromHeight, padFromWidth);
    layout.padSize =
        padSize < layout.minimumPadSize ? layout.minimumPadSize : std::min (padSize, layout.maximumPadSize);

    layout.gridSize = 3 * layout.padGap + 4 * layout.padSize;
    layout.gridColumn = {x, y, std::min (w, layout.gridSize), h};

    const auto gridWidth = layout.gridColumn.getWidth();
    // A window narrower than the grid gives it the whole width, so this gap and both other columns
    // come out as zero.
    const auto firstGap = std::min (layout.columnGap, w - gridWidth);
    const auto remaining = w - gridWidth - firstGap;
    const auto nextX = x + gridWidth + firstGap;

    int rightTarget = 0;

    // Too little room for the middle's minimum, the right column and the gap: the right column
    // gets at most a third. At 500 x 400, 240 px remain, so the right column is 80, the gap 10 and
    // the middle 150, below its minimum of 300.
    if (remaining < layout.minimumMiddleWidth + layout.rightColumnWidth + layout.columnGap)
        rightTarget = std::min (remaining / 3, layout.rightColumnWidth);
    else if (compact)
        rightTarget = layout.rightColumnWidth;
    else
    {
        // Of 930 remaining px this takes 316, leaving 600 for the middle after a 14 px gap. The
        // upper limit cannot fall below `rightColumnWidth`, because the first test already ensured
        // room for that width beside the middle's minimum.
        const auto proportional = juce::roundToInt (remaining * 0.34);
        rightTarget = proportional < layout.rightColumnWidth
                          ? layout.rightColumnWidth
                          : std::min (proportional, remaining - layout.minimumMiddleWidth - layout.columnGap);
    }

    // The right column is whatever the middle and the gap leave, so the three widths add up to
    // `remaining` exactly.
    const auto middleWidth = std::min (std::max (0, remaining - rightTarget - layout.columnGap), remaining);
    const auto secondGap = std::min (layout.columnGap, remaining - middleWidth);
    layout.middleColumn = {nextX, y, middleWidth, h};
    layout.rightColumn = {nextX + middleWidth + secondGap, y, remaining - middleWidth - secondGap, h};

    // The grid column is filled from its top; what does not fit is cut from
    // the bottom, so the top row always shows first.
    auto left = h;
    auto rowY = y;
    // Calls must run from top to bottom, since each moves `rowY` and uses up `left`; gaps are
    // taken the same way with their result dropped. At height 200 the 186 px grid gets only 170
    // after the top row and its gap, and the bottom row gets none.
    const auto take = [&] (int wanted)
    {
        const auto taken = std::min (wanted, std::max (0, left));
        const juce::Rectangle<int> area{x, rowY, gridWidth, taken};
        left -= taken;
        rowY += taken;
        return area;
    };

    layout.topRowArea = take (layout.topRowHeight);
    take (layout.gapBelowTopRow);
    layout.padGridArea = take (layout.gridSize);
    take (layout.gapAboveBottomRow);
    layout.bottomRowArea = take (layout.bottomRowHeight);

    const auto right = layout.rightColumn;
    // Two halves around a 34 px band, with 90 kept for the upper one: height 400 gives 183, 34 and
    // 183, height 100 gives 90, 10 and 0.
    const auto upperHeight = std::min (h, std::max (90, (h - 34) / 2));
    const auto band = std::min (34, h - upperHeight);
    layout.rightUpperArea = {right.getX(), y, right.getWidth(), upperHeight};
    layout.rightLowerArea = {right.getX(), y + upperHeight + band, right.getWidth(), h - upperHeight - band};

    return layout;
}

SettingsModalLayout computeSettingsModalLayout (juce::Rectangle<int> bounds)
{
    SettingsModalLayout layout;
    layout.bounds = bounds;

    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    // Height goes to the header first, then to the page bar, then to the footer, and the content
    // gets the rest, although it sits above the footer. A height of 700 gives 50, 58, 52 and 540.
    const auto header = std::min (h, juce::jlimit (48, 58, h / 14));
    layout.headerArea = {x, y, w, header};

    const auto pageBar = std::min (h - header, juce::jlimit (52, 64, h / 12));
    const auto between = h - header - pageBar;
    layout.pageBarArea = {x, y + header + between, w, pageBar};

    const auto footer = std::min (between, 52);
    layout.footerArea = {x, y + header + between - footer, w, footer};
    layout.contentArea = {x, y + header, w, between - footer};

    // The row is inset by 12 at the sides and 6 above and below; a bar cut to 12 px or less yields
    // buttons of zero height.
    divideRow (layout.pageButtonAreas, x + 12, layout.pageBarArea.getY() + 6, std::max (0, w - 24),
               std::max (0, pageBar - 12));

    // Margins follow the window within limits: a width of 1380 gives 30, one of 1000 would give 21
    // and is raised to 24.
    const auto insetX = juce::jlimit (24, 42, w / 46);
    const auto insetY = juce::jlimit (24, 36, h / 32);
    const auto content = layout.contentArea;
    layout.innerContentArea = {content.getX() + insetX, content.getY() + insetY,
                               std::max (0, content.getWidth() - 2 * insetX),
                               std::max (0, content.getHeight() - 2 * insetY)};

    layout.panelArea = computePanelArea (bounds);
    return layout;
}

MainWindowLayout computeMainWindowLayout (juce::Rectangle<int> bounds, float splitRatio, bool onePane)
{
    MainWindowLayout layout;
    layout.bounds = bounds;

    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    const auto headerHeight = juce::jlimit (48, 58, h / 14);
    const auto footerHeight = juce::jlimit (50, 58, h / 14);
    const auto leftColumnWidth = juce::jlimit (184, 260, w / 5);
    const auto minimumUpper = layout.minimumUpperPaneHeight;
    const auto minimumLower = layout.minimumLowerPaneHeight;

    const auto header = std::min (h, headerHeight);
    const auto footer = std::min (h - header, footerHeight);
    const auto middleHeight = h - header - footer;
    layout.headerArea = {x, y, w, header};
    layout.footerArea = {x, y + h - footer, w, footer};

    const auto available = onePane ? middleHeight : middleHeight - 8;
    // At least 218 + 278 = 496, so the two limits in the clamp cannot cross and the division by
    // `span` cannot meet zero.
    const auto span = std::max (available, minimumUpper + minimumLower);
    auto upper = juce::roundToInt (sanitizeSplitRatio (splitRatio) * static_cast<float> (span));
    upper = upper < minimumUpper ? minimumUpper : std::min (upper, span - minimumLower);

    // A window too short for both minimums shrinks the upper pane first,
    // down to 164.
    if (available < minimumUpper + minimumLower)
        upper = upper < 164 ? 164 : std::min (upper, std::max (164, available - minimumLower));

    // Can differ from the ratio asked for: with a middle of 686 px, 0.64 asks for 434 of 678, is
    // held to 400 so the lower pane keeps 278, and is reported as about 0.59.
    layout.effectiveSplitRatio = static_cast<float> (upper) / static_cast<float> (span);

    if (onePane)
    {
        layout.effectiveSplitRatio = 1.0f;
        layout.upperPaneArea = {x, y + header, w, middleHeight};
    }
    else
    {
        // The lower pane's minimum and the 8 px splitter are reserved before the upper pane gets
        // its height. A middle of 402 leaves 116 for the upper pane; one below 286 leaves it
        // nothing.
        const auto upperHeight = std::min ({middleHeight, upper, std::max (0, middleHeight - minimumLower - 8)});
        const auto splitter = std::min (8, middleHeight - upperHeight);
        layout.upperPaneArea = {x, y + header, w, upperHeight};
        layout.splitterArea = {x, y + header + upperHeight, w, splitter};
        layout.lowerPaneArea = {x, y + header + upperHeight + splitter, w, middleHeight - upperHeight - splitter};
    }

    const auto pane = layout.upperPaneArea;
    // The bar is served first, then the strip: a pane of 60 px shows 42 and 18 and has no body.
    const auto bar = std::min (42, pane.getHeight());
    const auto strip = std::min (26, pane.getHeight() - bar);
    layout.upperBarArea = {pane.getX(), pane.getY(), pane.getWidth(), bar};
    layout.upperStripArea = {pane.getX(), pane.getY() + bar, pane.getWidth(), strip};
    layout.upperBodyArea = {pane.getX(), pane.getY() + bar + strip, pane.getWidth(), pane.getHeight() - bar - strip};

    const auto body = layout.upperBodyArea;
    const auto leftWidth = std::min (body.getWidth(), leftColumnWidth);
    layout.upperLeftColumnArea = body.withWidth (leftWidth);
    layout.upperRightArea = body.withTrimmedLeft (leftWidth);

    const auto footerArea = layout.footerArea;
    const auto fx = footerArea.getX();
    const auto fy = footerArea.getY();
    const auto innerX = fx + 12;
    const auto innerWidth = std::max (0, footerArea.getWidth() - 24);
    const auto footerInnerHeight = std::max (0, footerArea.getHeight());

    // The 34 px button sits in a 42 px slot at the right end, 4 px from either side of it.
    const auto squareSlot = std::min (42, innerWidth);
    layout.footerSquareButtonArea = {innerX + innerWidth - squareSlot + (squareSlot - 34) / 2,
                                     fy + (footerInnerHeight - 34) / 2, 34, 34};

    // Width left of the slot after a gap of up to 8 px. A 1600 px window has 1526 here, so the
    // transport is raised to its lower limit of 372 and starts at 589.
    const auto usable = innerWidth - squareSlot - std::min (8, innerWidth - squareSlot);
    const auto transportWidth = juce::jlimit (372, 520, juce::roundToInt (usable * 0.24));
    const auto transportX = innerX + (usable - transportWidth) / 2;
    layout.transportArea = {transportX, fy, transportWidth, footerArea.getHeight()};

    const auto rightX = transportX + transportWidth + 10;
    const auto rightWidth = std::max (0, innerX + usable - rightX);
    // 368 is eight buttons at their minimum of 46. With less room right of the transport, the row
    // is measured against the whole usable width but stays right-aligned. At 1600 px there are 567
    // px on the right, so eight buttons of 55 start at 1098.
    const auto chosenX = rightWidth >= 368 ? rightX : innerX;
    const auto chosenWidth = rightWidth >= 368 ? rightWidth : usable;

    const auto buttonWidth = juce::jlimit (46, 78, juce::roundToInt (usable * 0.036));
    const auto buttonsTotal = std::min ({8 * buttonWidth, std::max (368, usable - transportWidth - 10), chosenWidth});
    divideRow (layout.footerButtonAreas, chosenX + chosenWidth - buttonsTotal, fy, buttonsTotal,
               footerArea.getHeight());

    // The four utility toggles are as wide as a page button, left-aligned before the
    // transport; the MIDI monitor takes the rest up to 10 px before the transport.
    const auto utilitySpace = std::max (0, transportX - 10 - innerX);
    // The quarter makes all four fit before the transport; at 1600 px it is 141, so the page
    // button's 55 is used and the monitor runs from 242 for 337 px.
    const auto utilityWidth = std::min (buttonsTotal / 8, utilitySpace / 4);

    for (size_t i = 0; i < layout.footerUtilityButtonAreas.size(); ++i)
        layout.footerUtilityButtonAreas[i] = {innerX + static_cast<int> (i) * utilityWidth, fy, utilityWidth,
                                              footerArea.getHeight()};

    const auto monitorX = std::min (innerX + 4 * utilityWidth + 10, transportX);
    layout.midiMonitorArea = {monitorX, fy, std::max (0, transportX - 10 - monitorX), footerArea.getHeight()};

    // Four gaps of 8 px make the 32. A transport of 372 divides exactly into five buttons of 68;
    // one of 520 gives 97 each and leaves 3 px at the right end.
    const auto transportButtonWidth = (std::max (0, transportWidth) - 32) / 5;
    auto buttonX = transportX;

    for (auto& area : layout.transportButtonAreas)
    {
        const auto width = std::min (transportButtonWidth, std::max (0, transportX + transportWidth - buttonX));
        area = {buttonX, fy + 7, width, std::max (0, footerInnerHeight - 14)};
        buttonX += width + 8;
    }

    layout.panelArea = computePanelArea (bounds);
    return layout;
}

float sanitizeSplitRatio (float ratio) noexcept
{
    // Must come before the limiting: NaN fails both comparisons in `jlimit` and would pass
    // through, and an infinity would land on an end of the range instead of the middle.
    if (! std::isfinite (ratio))
        return 0.5f;

    return juce::jlimit (0.36f, 0.64f, ratio);
}

// Repeats the default of `MainWindowLayout::minimumLowerPaneHeight`, which is the value the layout
// itself reads, so both numbers have to change together.
int minimumLowerPaneHeight() noexcept
{
    return 278;
}

} // namespace qo::ui
