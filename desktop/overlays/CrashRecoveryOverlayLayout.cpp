/*
 * Computes the crash prompt's rectangles by cutting rows off the top of a shrinking column, and
 * its button widths by spending a horizontal budget from left to right. Sizes are clamped at zero
 * throughout, so a tiny overlay yields empty rectangles rather than negative ones.
 */
#include "desktop/overlays/CrashRecoveryOverlayLayout.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{
namespace
{
    /** Takes at most `height` from the top of `space`. */
    juce::Rectangle<int> takeRow (juce::Rectangle<int>& space, int height)
    {
        // Shrinks the caller's rectangle, so the order of the calls is the order of the rows, and
        // a call whose result is dropped makes a gap.
        return space.removeFromTop (std::min (height, space.getHeight()));
    }
} // namespace

CrashRecoveryOverlayLayout computeCrashRecoveryOverlayLayout (juce::Rectangle<int> overlay)
{
    const auto width = overlay.getWidth();
    const auto height = overlay.getHeight();
    const auto panelWidth = std::min (width - 36, 820);
    const auto panelHeight = std::min (height - 32, 336);

    CrashRecoveryOverlayLayout layout;
    // An overlay of 1000 x 700 gives a panel of 820 x 336 at (90, 182). The position uses the
    // unclamped size, so in an overlay narrower than 36 the empty panel still starts 18 from the
    // left.
    layout.panel = {overlay.getX() + (width - panelWidth) / 2, overlay.getY() + (height - panelHeight) / 2,
                    std::max (panelWidth, 0), std::max (panelHeight, 0)};

    juce::Rectangle<int> column (layout.panel.getX() + 34, layout.panel.getY() + 24,
                                 std::max (layout.panel.getWidth() - 68, 0),
                                 std::max (layout.panel.getHeight() - 48, 0));

    // The rows and gaps add up to 268. A full panel leaves a column of 288, so 20 stay unused
    // under the buttons.
    layout.title = takeRow (column, 36);
    layout.message = takeRow (column, 44);
    layout.reportBox = takeRow (column, 96);
    takeRow (column, 10);
    layout.statusStrip = takeRow (column, 24);
    layout.separatorY = takeRow (column, 10).getBottom();
    takeRow (column, 14);
    layout.buttonRow = takeRow (column, 34);
    return layout;
}

std::array<juce::Rectangle<int>, 5> layoutCrashRecoveryButtons (juce::Rectangle<int> row)
{
    constexpr int nominalWidths[] = {188, 104, 142, 150};
    constexpr int nominalTotal = 696;

    auto budget = std::min (row.getWidth(), 736);
    // The 40 set aside are the four gaps of 10. At the full 736 this leaves 696: 584 for the four
    // fixed buttons and 112 for the last one.
    const auto scaledTotal = std::max (budget - 40, 0);

    std::array<juce::Rectangle<int>, 5> buttons;
    auto x = row.getX();

    for (size_t index = 0; index < 4; ++index)
    {
        auto width = nominalWidths[index];

        // A row of 388 leaves 348, half of 696, so the widths are 94, 52, 71 and 75 and the last
        // button gets 56.
        if (scaledTotal < nominalTotal)
            width = std::max ((int)std::lround ((double)scaledTotal * width / nominalTotal), 0);

        // Rounding or a very small row must not spend more than is left, or a later button would
        // run past the row's end.
        width = std::min (budget, width);
        buttons[index] = {x, row.getY(), width, row.getHeight()};
        budget -= width;

        const auto gap = std::min (budget, 10);
        x += width + gap;
        budget -= gap;
    }

    buttons[4] = {x, row.getY(), std::max (budget, 0), row.getHeight()};
    return buttons;
}

CrashRecoveryReportRows computeCrashRecoveryReportRows (juce::Rectangle<int> reportBox)
{
    juce::Rectangle<int> inner (reportBox.getX() + 18, reportBox.getY() + 11, std::max (reportBox.getWidth() - 36, 0),
                                std::max (reportBox.getHeight() - 22, 0));

    CrashRecoveryReportRows rows;
    rows.reportLabel = takeRow (inner, 16);
    rows.reportId = takeRow (inner, 21);
    takeRow (inner, 3);
    rows.markerLabel = takeRow (inner, 14);
    // Whatever remains after the fixed rows: a full box of 96 has 74 inside, of which 54 are used,
    // leaving 20.
    rows.markerText = inner;
    return rows;
}

} // namespace qo::desktop
