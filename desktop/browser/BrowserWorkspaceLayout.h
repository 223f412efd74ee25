#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/*
    Layout arithmetic of the BROWSER page: its columns and tab row, the list's
    rows and their tag pills, the tag bar's chips and the size of the per-file
    tag panel. Pure functions (integer division truncates) shared by placing,
    painting, hit-testing and scrolling; no width or height comes out negative.
*/
namespace qo::desktop
{

inline constexpr int browserTabCount = 10;
inline constexpr int browserRowPitch = 42;
inline constexpr int browserRowHeight = 34;
inline constexpr int browserTagChipHeight = 24;
inline constexpr int browserTagRowPitch = 32;
inline constexpr int browserTagPanelWidth = 230;

struct BrowserWorkspaceLayout
{
    /** The window through which the embedded pads page shows its pads column. */
    juce::Rectangle<int> padsColumn;
    /** The embedded pads page inside that window: the page's whole size, moved so that it lays
        itself out as if it filled the browser. */
    juce::Rectangle<int> padsPage;
    std::vector<juce::Rectangle<int>> tabs;
    juce::Rectangle<int> header;
    juce::Rectangle<int> searchBox;
    juce::Rectangle<int> list;
    juce::Rectangle<int> previewPanel;
    juce::Rectangle<int> tagsLabel;
    juce::Rectangle<int> tagViewport;
};

/** The page of the given local bounds with `tabCount` tabs. */
BrowserWorkspaceLayout computeBrowserWorkspaceLayout (juce::Rectangle<int> bounds, int tabCount = browserTabCount);

/** `count` tabs across the row: (width - 6 (count - 1)) / count wide, 6 px apart, each no wider
    than what is left of the row. */
std::vector<juce::Rectangle<int>> computeBrowserTabRow (juce::Rectangle<int> row, int count);

//==============================================================================
// The list

/** Row `index` of a list content W x H: (4, 8 + 42 index, W - 8, 34), shortened at the content's
    inner bottom edge (4 px in), down to 0 high. */
juce::Rectangle<int> browserRowBounds (int index, int contentWidth, int contentHeight);

/** The list content's height: the viewport's, or 42 per entry plus 8 when that is more. */
int browserListContentHeight (int entryCount, int viewportHeight);

/** The first and one-past-last rows whose 34 px lie within the visible span widened by
    `margin` on both sides (an empty range when there are no entries). */
std::pair<int, int> browserVisibleRowRange (int entryCount, int visibleTop, int visibleHeight, int margin);

/** Where the list scrolls so that row `index` shows with 4 px around its slot: a new visible top,
    or nothing when it shows already or the list has no visible height. */
std::optional<int> browserScrollTopToShowRow (int index, int visibleTop, int visibleHeight);

/** A row's pill for a tag: clamp(7 x characters + 18, 46, 76) wide. */
int browserRowPillWidth (const juce::String& tag);

/** The width the tag pills take at the right of a row's text area `textWidth` wide: each pill
    and a 6 px gap, at most the text area. */
int browserRowTagAreaWidth (const juce::StringArray& tags, int textWidth);

/** The pills in a tag area, the last tag rightmost, 6 px apart, each 19 px high around the
    area's middle and at most the width left; tags that find no room get none. */
std::vector<juce::Rectangle<float>> browserRowPillRects (juce::Rectangle<int> area, const juce::StringArray& tags);

//==============================================================================
// The tag bar and the per-file tag panel

/** A filter chip: clamp(8 x characters + 28, 68, 112) wide. */
int browserTagChipWidth (const juce::String& tag);

struct BrowserTagBarLayout
{
    std::vector<juce::Rectangle<int>> chips;
    juce::Rectangle<int> addChip;
    /** The content component's size: the flow's width (at least 1) and the viewport's height or
        the last row's top + 24 when that is more. */
    int width = 1;
    int height = 0;
};

/** Chips left to right from (0, 0), 8 px apart, 24 high; one that would end beyond the width
    starts a row 32 px lower unless it opens its row; then the add chip (98 px while editing, 34
    otherwise) by the same rule. */
BrowserTagBarLayout layoutBrowserTagBar (const juce::StringArray& tags, bool addChipEditing, int width,
                                         int viewportHeight);

/** A chip of the per-file panel: clamp(8 x characters + 30, 62, 108) wide. */
int browserTagPanelChipWidth (const juce::String& tag);

/** The per-file panel: 230 wide, 32 per row of chips flowed into 214 px, plus 8. */
juce::Rectangle<int> browserTagPanelSize (const juce::StringArray& tags);

/** The panel's chips inside its bounds less 8 px: rows up to 24 high, chips left to right with
    gaps of up to 8 px, at most the row's width; a chip wider than what is left of its row opens
    the next row, up to 8 px lower. */
std::vector<juce::Rectangle<int>> layoutBrowserTagPanelChips (const juce::StringArray& tags,
                                                              juce::Rectangle<int> bounds);

} // namespace qo::desktop
