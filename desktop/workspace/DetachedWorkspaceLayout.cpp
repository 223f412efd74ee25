/*
 * Works out where the parts of the detached workspace window go, turns a splitter drag into a
 * split ratio and picks the rectangle the window opens at. The layout function takes the footer
 * off the height first, then divides what is left between the top pane, the splitter and the
 * bottom pane. The drag function divides by the same span, panes less splitter, so a ratio it
 * returns puts the splitter back at the dragged position as long as the pane minimums allow it.
 * Nothing is kept between calls.
 */
#include "desktop/workspace/DetachedWorkspaceLayout.h"

#include "desktop/app/MainWindowBounds.h"
#include "desktop/workspace/DesktopWorkspaceWindowState.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    juce::Rectangle<int> placeholderIn (int width, int height)
    {
        return {18, 14, std::max (width - 36, 0), std::max (height - 28, 0)};
    }
} // namespace

DetachedWorkspaceLayout computeDetachedWorkspaceLayout (juce::Rectangle<int> bounds, float splitRatio)
{
    using Layout = DetachedWorkspaceLayout;
    Layout layout;
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = std::max (bounds.getWidth(), 0);
    const auto h = std::max (bounds.getHeight(), 0);

    const auto footer = std::min (h, Layout::footerHeight);
    const auto panes = h - footer;
    layout.footer = {x, y + h - footer, w, footer};

    // At least 1, so the sums below also hold for a content with no room for panes. For 800 px:
    // footer 58, panes 742, space 734; a ratio of 0.5 gives top 367, splitter 8, bottom 367.
    const auto space = std::max (panes - Layout::splitterHeight, 1);
    const auto minimum = std::min (space / 2, Layout::maximumMinimumPaneHeight);
    const auto wanted = static_cast<int> (std::lround (static_cast<double> (space) * splitRatio));
    // With less than 440 px of space the minimum is half of it, so both limits meet and the ratio
    // hardly matters: space 234 at 0.75 wants 176 but gets 117.
    auto top = wanted < minimum ? minimum : std::min (wanted, std::max (space - minimum, minimum));
    // With no panes, space is still 1 and top may come out as 1; this brings it back to 0 so the
    // bottom height can't go negative.
    top = std::min (top, panes);

    const auto splitter = std::min (panes - top, Layout::splitterHeight);
    const auto bottom = panes - top - splitter;
    layout.topPane = {x, y, w, top};
    layout.topPlaceholder = placeholderIn (w, top);
    layout.splitter = {x, y + top, w, splitter};
    layout.bottomPane = {x, y + top + splitter, w, bottom};
    layout.bottomPlaceholder = placeholderIn (w, bottom);

    // A width of 1000 gives 300, raised to 360; 1600 gives 480; 2000 gives 600, cut to 520.
    const auto transportWidth = std::clamp (static_cast<int> (std::lround (w * 0.3)), 360, 520);
    const auto offset = (w - transportWidth) / 2;
    layout.transportFooter = {x + offset, layout.footer.getY(), transportWidth, footer};
    layout.transportGap = {offset, 0, transportWidth, footer};
    return layout;
}

float splitRatioForDetachedSplitterDrag (int y, int contentHeight, int splitterHeight)
{
    const auto panes = std::max (contentHeight - DetachedWorkspaceLayout::footerHeight, 0);
    const auto span = std::max (1, panes - splitterHeight);
    return clampWorkspaceSplitRatio (static_cast<float> (y) / static_cast<float> (span));
}

juce::Rectangle<int> detachedWindowBounds (juce::Rectangle<int> stored,
                                           const juce::Array<juce::Rectangle<int>>& displayUserAreas)
{
    const auto sized = stored.getWidth() > 0 && stored.getHeight() > 0;

    if (displayUserAreas.isEmpty())
        return sized ? stored : juce::Rectangle<int> (80, 80, 1280, 760);

    if (sized && ui::isWindowBoundsVisible (stored, displayUserAreas))
        return stored;

    return juce::Rectangle<int> (1280, 760).withCentre (displayUserAreas.getFirst().reduced (80).getCentre());
}

} // namespace qo::desktop
