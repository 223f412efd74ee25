#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    The arithmetic of the detached workspace window: its content's panes,
    splitter and footers, the split ratio a splitter drag gives, and where the
    window opens. Pure functions; message thread (no state).
*/
struct DetachedWorkspaceLayout
{
    static constexpr int footerHeight = 58;
    static constexpr int splitterHeight = 8;
    static constexpr int maximumMinimumPaneHeight = 220;

    juce::Rectangle<int> topPane;
    /** The panes' placeholder cards, in each pane's own coordinates. */
    juce::Rectangle<int> topPlaceholder;
    juce::Rectangle<int> splitter;
    juce::Rectangle<int> bottomPane;
    juce::Rectangle<int> bottomPlaceholder;
    /** The workspace footer: the whole strip at the bottom. */
    juce::Rectangle<int> footer;
    /** The transport footer centred on the strip, 30 % of the width held in 360..520. */
    juce::Rectangle<int> transportFooter;
    /** The transport footer's place in the workspace footer's own coordinates. */
    juce::Rectangle<int> transportGap;
};

/** A footer strip of at most 58 px; the panes above share what is left less an 8 px splitter,
    the top one by the ratio but neither below min(half, 220) px unless the content is that low;
    a content lower than 8 px of panes gives the splitter what remains and the bottom pane
    nothing. */
DetachedWorkspaceLayout computeDetachedWorkspaceLayout (juce::Rectangle<int> bounds, float splitRatio);

/** The ratio for the splitter's proposed top `y` in a content `contentHeight` high: y over
    the panes' height less the splitter, clamped to 0.25..0.75 (0.5 when not finite). */
float splitRatioForDetachedSplitterDrag (int y, int contentHeight, int splitterHeight);

/** The stored bounds when they have a size and lie wholly on one of the displays' user areas
    (the primary's first, as `ui::collectDisplayUserAreas` lists them; with no display known
    they are taken as they are); otherwise a 1280 x 760 rectangle centred in the primary user
    area less 80 px on every side, or at 80, 80 when no display is known. A window stored on a
    display that is gone so opens where it can be seen. */
juce::Rectangle<int> detachedWindowBounds (juce::Rectangle<int> stored,
                                           const juce::Array<juce::Rectangle<int>>& displayUserAreas);

} // namespace qo::desktop
