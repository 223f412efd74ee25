/*
 * Turns the bounds of the pad details panel into rectangles for its header, buttons, content and
 * stepper row, without keeping any state. The main layout cuts off an optional column on the
 * right, then stacks header, content and steppers in the width that is left. The text part of the
 * header is computed separately, and its result is what the placement of tempo and key starts
 * from. Sizes are limited to the space available at each cut, so a tiny panel yields empty
 * rectangles instead of negative ones.
 */
#include "ui/pads/details/PadDetailsLayout.h"

#include <algorithm>

namespace qo::ui
{
namespace
{
    constexpr int headerButtonGap = 8;
    constexpr int contentGap = 4;
    constexpr int sourceTextOffset = 54;
    constexpr int headerButtonsWidth = 88;

    // Hands out parts of the header from the right end of the main width leftwards.
    class RightToLeft
    {
    public:
        RightToLeft (int leftEdge, int widthToUse, int top, int height)
            : x (leftEdge)
            , remaining (widthToUse)
            , y (top)
            , h (height)
        {
        }

        // The part lies against the right end of what is left and is narrower than asked when the
        // space runs out, down to a width of 0.
        juce::Rectangle<int> take (int width)
        {
            const auto taken = std::min (width, remaining);
            remaining -= taken;
            return {x + remaining, y, taken, h};
        }

        void skipGap() { remaining -= std::min (headerButtonGap, remaining); }

    private:
        int x;
        int remaining;
        int y;
        int h;
    };

    juce::Rectangle<int> roundedArea (float left, int top, float width, int height)
    {
        // Both edges are rounded, not the width, so neighbours meet without a gap. Left 10.4 and
        // width 5.2 give 10 to 16, and an area starting at 15.6 begins at 16 too.
        const auto x = juce::roundToInt (left);
        return {x, top, std::max (0, juce::roundToInt (left + std::max (0.0f, width)) - x), std::max (0, height)};
    }
} // namespace

PadDetailsLayout computePadDetailsLayout (juce::Rectangle<int> bounds, bool wideLayout, PadDetailsPadKind kind)
{
    PadDetailsLayout layout;
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto width = std::max (0, bounds.getWidth());
    const auto height = std::max (0, bounds.getHeight());

    const auto headerHeight = std::min (height, padDetailsHeaderHeight);
    auto restTop = y + headerHeight;
    auto restHeight = height - headerHeight;

    const auto hasColumn = wideLayout && kind != PadDetailsPadKind::empty;
    auto columnWidth = 0;
    layout.mainWidth = width;

    if (hasColumn)
    {
        // A fifth of the width, kept between 92 and 122 but never wider than the panel. A width of
        // 600 gives a column of 120 and, after the gap of 8, a main width of 472; a width of 300
        // gives 92.
        columnWidth = std::min (std::clamp (width / 5, 92, 122), width);
        layout.actionColumn = {x + width - columnWidth, y, columnWidth, height};
        layout.mainWidth = width - columnWidth - std::min (headerButtonGap, width - columnWidth);
        layout.actionButtonArea = {x + width - columnWidth, y + 2, columnWidth, std::max (0, height - 4)};
    }

    RightToLeft header (x, layout.mainWidth, y + 2, std::max (0, headerHeight - 4));

    switch (kind)
    {
    case PadDetailsPadKind::sample:
        if (! wideLayout)
            layout.optionsButton = header.take (38);
        break;

    case PadDetailsPadKind::instrument:
        if (! wideLayout)
        {
            layout.optionsButton = header.take (38);
            header.skipGap();
        }
        layout.padTypeButton = header.take (92);
        break;

    case PadDetailsPadKind::empty:
        // The order of the calls is the order from right to left. In a main width of 300, browse
        // starts at 218 and the pad type button, after the gap, at 118.
        layout.browseButton = header.take (82);
        header.skipGap();
        layout.padTypeButton = header.take (92);
        break;
    }

    const auto gap = std::min (contentGap, restHeight);
    restTop += gap;
    restHeight -= gap;

    // The stepper row takes its height before the content does, so in a low panel the waveform or
    // instrument card shrinks to nothing first.
    const auto stepperHeight = std::min (restHeight, padDetailsStepperRowHeight);
    const juce::Rectangle<int> content (x, restTop, layout.mainWidth, restHeight - stepperHeight);

    if (kind == PadDetailsPadKind::instrument)
        layout.instrumentCard = content;
    else
        layout.waveform = content;

    const auto stepperTop = restTop + restHeight - stepperHeight;
    const auto count = wideLayout ? 7 : 4;

    for (int i = 0; i < count; ++i)
    {
        // Edges are computed from the whole width, so rounding leaves no gap and the row ends
        // exactly at the main width. With 472 and 7 steppers the edges are 0, 67, 134, 202 and so
        // on.
        const auto left = x + layout.mainWidth * i / count;
        const auto right = x + layout.mainWidth * (i + 1) / count;
        layout.steppers[static_cast<size_t> (i)] = {left, stepperTop, right - left, stepperHeight};
    }

    return layout;
}

std::vector<juce::Rectangle<int>> computePadActionButtonRows (juce::Rectangle<int> area, int count)
{
    std::vector<juce::Rectangle<int>> rows;

    if (count < 1 || area.getWidth() < 1 || area.getHeight() < 1)
        return rows;

    const auto many = count >= 9;
    const auto gap = many ? 4 : 5;
    const auto minimumHeight = many ? 18 : 24;
    // The height left after the gaps is shared out, then kept between the minimum and 38. Four
    // rows in 200 give 46, cut to 38. Nine rows in 100 give 7, raised to 18, so the rows then
    // reach below the area.
    auto rowHeight = std::max (0, area.getHeight() - gap * (count - 1)) / count;
    rowHeight = rowHeight < minimumHeight ? minimumHeight : std::min (rowHeight, 38);

    for (int j = 0; j < count; ++j)
        rows.emplace_back (area.getX(), area.getY() + j * (rowHeight + gap), area.getWidth(), rowHeight);

    return rows;
}

PadDetailsHeaderLayout computePadDetailsHeader (juce::Rectangle<int> bounds)
{
    PadDetailsHeaderLayout header;
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto width = std::max (0, bounds.getWidth());
    const auto headerHeight = std::min (std::max (0, bounds.getHeight()), padDetailsHeaderHeight);

    header.textWidth = width - std::min (headerButtonsWidth, width);
    header.titleArea = {x, y, header.textWidth, std::min (headerHeight, 18)};
    // The font size goes by the full width, not by the text width left beside the buttons.
    header.titleFontSize = width < 360 ? 12.0f : 13.5f;

    const auto rowTop = y + std::min (headerHeight, 18);
    const auto rowHeight = std::max (0, std::min (headerHeight - 18, 18));
    header.sourceLabelArea = {x, rowTop, std::min (header.textWidth, sourceTextOffset), rowHeight};
    header.sourceTextArea = {x + sourceTextOffset, rowTop, std::max (0, header.textWidth - sourceTextOffset),
                             rowHeight};
    return header;
}

PadTempoKeyLayout placePadTempoAndKey (const PadDetailsHeaderLayout& header, const PadTempoKeyWidths& widths)
{
    PadTempoKeyLayout layout;
    const auto row = header.sourceTextArea;
    // Tempo and key keep at least 8 pixels from the source text. A label 30 wide gives a gap of
    // 24, one 50 wide gives 8.
    const auto gap = std::max (8.0f, static_cast<float> (sourceTextOffset) - widths.sourceLabel);
    const auto start = static_cast<float> (row.getX()) + widths.sourceText + gap;
    const auto available =
        std::max (0.0f, static_cast<float> (header.textWidth - sourceTextOffset) - widths.sourceText - gap);

    // The width needed is capped at 72, so long texts are shown in any space above that and may
    // get less than they ask for. A space exactly as wide as needed is not enough.
    if (! (std::min (widths.bpmLabel + 8.0f + widths.keyText + widths.bpmValue, 72.0f) < available))
        return layout;

    layout.shown = true;
    // Space goes to the label first, then to the value with 4 pixels extra, and the key gets the
    // rest. With 100 available, a label of 30 and a value of 25 leave 41 for the key.
    const auto labelWidth = std::min (widths.bpmLabel, available);
    const auto rest = available - labelWidth;
    const auto valueWidth = std::min (widths.bpmValue + 4.0f, rest);
    const auto valueLeft = start + labelWidth;

    layout.bpmLabelArea = roundedArea (start, row.getY(), labelWidth, row.getHeight());
    layout.bpmValueArea = roundedArea (valueLeft, row.getY(), valueWidth, row.getHeight());
    layout.bpmValueBounds = layout.bpmValueArea.withX (layout.bpmValueArea.getX() - 2)
                                .withWidth (layout.bpmValueArea.getWidth() + 4)
                                .withY (row.getY() - 1)
                                .withHeight (row.getHeight() + 2);
    layout.keyArea = roundedArea (valueLeft + valueWidth, row.getY(), rest - valueWidth, row.getHeight());
    return layout;
}

} // namespace qo::ui
