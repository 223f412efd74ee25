#include "desktop/browser/BrowserWorkspaceLayout.h"

#include "ui/layout/UiLayout.h"

#include <algorithm>

namespace qo::desktop
{

std::vector<juce::Rectangle<int>> computeBrowserTabRow (juce::Rectangle<int> row, int count)
{
    std::vector<juce::Rectangle<int>> tabs;

    if (count <= 0)
        return tabs;

    const auto width = std::max (0, (row.getWidth() - 6 * (count - 1)) / count);
    auto x = row.getX();

    for (int i = 0; i < count; ++i)
    {
        const auto left = std::max (0, row.getRight() - x);
        tabs.emplace_back (x, row.getY(), std::min (width, left), row.getHeight());
        x += width + 6;
    }

    return tabs;
}

BrowserWorkspaceLayout computeBrowserWorkspaceLayout (juce::Rectangle<int> bounds, int tabCount)
{
    BrowserWorkspaceLayout layout;
    const auto content = bounds.withTrimmedLeft (14).withTrimmedRight (14).withTrimmedTop (12).withTrimmedBottom (12);
    const auto pads = ui::computePadsWorkspaceLayout (content, false);

    layout.padsColumn = pads.gridColumn;
    layout.padsPage = bounds.withPosition (-pads.gridColumn.getPosition());

    auto middle = pads.middleColumn.withTrimmedLeft (2).withTrimmedRight (2);
    const auto tabHeight = std::min (middle.getHeight(), pads.topRowArea.getHeight());
    layout.tabs = computeBrowserTabRow (middle.removeFromTop (tabHeight), tabCount);
    middle.removeFromTop (12);

    auto searchRow = middle.removeFromTop (28);
    const auto searchWidth = std::min (searchRow.getWidth(), std::clamp (searchRow.getWidth() / 3, 124, 188));
    layout.searchBox = searchRow.removeFromRight (searchWidth);
    layout.header = searchRow.withTrimmedRight (10);
    middle.removeFromTop (8);
    layout.list = middle;

    auto right = pads.rightColumn.withTrimmedLeft (2).withTrimmedRight (2);
    layout.previewPanel = right.removeFromTop (std::clamp (right.getHeight() - 86, 0, 198));
    right.removeFromTop (14);
    layout.tagsLabel = right.removeFromTop (16);
    right.removeFromTop (10);
    layout.tagViewport = right;
    return layout;
}

//==============================================================================
juce::Rectangle<int> browserRowBounds (int index, int contentWidth, int contentHeight)
{
    const auto top = 8 + browserRowPitch * index;
    const auto innerBottom = contentHeight - 4;
    return {4, top, std::max (0, contentWidth - 8), std::clamp (innerBottom - top, 0, browserRowHeight)};
}

int browserListContentHeight (int entryCount, int viewportHeight)
{
    return std::max (viewportHeight, entryCount * browserRowPitch + 8);
}

std::pair<int, int> browserVisibleRowRange (int entryCount, int visibleTop, int visibleHeight, int margin)
{
    if (entryCount <= 0)
        return {0, 0};

    const auto top = visibleTop - margin;
    const auto bottom = visibleTop + std::max (0, visibleHeight) + margin;
    // Row i spans 8 + 42 i up to 42 + 42 i: the first row ending below the top.
    const auto firstEnd = 8 + browserRowHeight;
    const auto first = top < firstEnd ? 0 : std::min (entryCount, (top - firstEnd) / browserRowPitch + 1);
    auto last = first;

    while (last < entryCount && 8 + browserRowPitch * last < bottom)
        ++last;

    return {first, last};
}

std::optional<int> browserScrollTopToShowRow (int index, int visibleTop, int visibleHeight)
{
    if (visibleHeight <= 0)
        return std::nullopt;

    const auto slotTop = index * browserRowPitch;

    if (slotTop + 4 < visibleTop)
        return slotTop + 4;

    if (visibleTop + visibleHeight < slotTop + 46)
        return slotTop + 46 - visibleHeight;

    return std::nullopt;
}

int browserRowPillWidth (const juce::String& tag)
{
    return std::clamp (7 * tag.length() + 18, 46, 76);
}

int browserRowTagAreaWidth (const juce::StringArray& tags, int textWidth)
{
    auto sum = 0;

    for (const auto& tag : tags)
        sum += browserRowPillWidth (tag) + 6;

    return std::clamp (sum, 0, std::max (0, textWidth));
}

std::vector<juce::Rectangle<float>> browserRowPillRects (juce::Rectangle<int> area, const juce::StringArray& tags)
{
    std::vector<juce::Rectangle<float>> pills;
    auto left = area.getWidth();

    for (int i = tags.size(); --i >= 0;)
    {
        const auto width = std::min (browserRowPillWidth (tags[i]), left);

        if (width <= 0)
            break;

        pills.emplace_back (static_cast<float> (area.getX() + left - width) + 0.5f,
                            static_cast<float> (area.getY()) + static_cast<float> (area.getHeight()) / 2.0f - 10.0f +
                                0.5f,
                            static_cast<float> (width - 1), 19.0f);
        left -= std::min (left, width + 6);
    }

    return pills;
}

//==============================================================================
int browserTagChipWidth (const juce::String& tag)
{
    return std::clamp (8 * tag.length() + 28, 68, 112);
}

BrowserTagBarLayout layoutBrowserTagBar (const juce::StringArray& tags, bool addChipEditing, int width,
                                         int viewportHeight)
{
    BrowserTagBarLayout layout;
    layout.width = std::max (1, width);
    int x = 0;
    int y = 0;

    const auto place = [&] (int chipWidth)
    {
        if (x > 0 && x + chipWidth > layout.width)
        {
            x = 0;
            y += browserTagRowPitch;
        }

        const juce::Rectangle<int> chip (x, y, chipWidth, browserTagChipHeight);
        x += chipWidth + 8;
        return chip;
    };

    for (const auto& tag : tags)
        layout.chips.push_back (place (browserTagChipWidth (tag)));

    layout.addChip = place (addChipEditing ? 98 : 34);
    layout.height = std::max (viewportHeight, y + browserTagChipHeight);
    return layout;
}

int browserTagPanelChipWidth (const juce::String& tag)
{
    return std::clamp (8 * tag.length() + 30, 62, 108);
}

juce::Rectangle<int> browserTagPanelSize (const juce::StringArray& tags)
{
    constexpr int flowWidth = browserTagPanelWidth - 16;
    int rows = 1;
    int left = flowWidth;

    for (const auto& tag : tags)
    {
        const auto chipWidth = browserTagPanelChipWidth (tag);

        if (left < chipWidth)
        {
            ++rows;
            left = flowWidth;
        }

        left = std::max (0, left - chipWidth - 8);
    }

    return {0, 0, browserTagPanelWidth, rows * browserTagRowPitch + 8};
}

std::vector<juce::Rectangle<int>> layoutBrowserTagPanelChips (const juce::StringArray& tags,
                                                              juce::Rectangle<int> bounds)
{
    std::vector<juce::Rectangle<int>> chips;
    const auto area = bounds.reduced (8);
    auto x = area.getX();
    auto y = area.getY();
    auto rowHeight = std::min (area.getHeight(), browserTagChipHeight);

    for (const auto& tag : tags)
    {
        const auto width = std::min (browserTagPanelChipWidth (tag), area.getWidth());

        if (width > area.getRight() - x)
        {
            const auto below = std::max (0, area.getBottom() - (y + rowHeight));
            y += rowHeight + std::min (below, 8);
            rowHeight = std::clamp (area.getBottom() - y, 0, browserTagChipHeight);
            x = area.getX();
        }

        chips.emplace_back (x, y, width, rowHeight);
        x += width;
        x += std::min (std::max (0, area.getRight() - x), 8);
    }

    return chips;
}

} // namespace qo::desktop
