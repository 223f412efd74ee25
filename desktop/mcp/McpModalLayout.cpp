#include "desktop/mcp/McpModalLayout.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    constexpr int margin = 18;
    constexpr int maximumPanelWidth = 660;
    constexpr int maximumPanelHeight = 520;
    constexpr int panelSideInset = 28;
    constexpr int panelTopInset = 22;
    constexpr int panelBottomInset = 22;
    constexpr int titleHeight = 38;
    constexpr int closeWidth = 40;
    constexpr int cardGap = 12;
    constexpr int statusCardHeight = 112;
    constexpr int connectCardHeight = 152;
    constexpr int headingHeight = 20;
    constexpr int fieldRowHeight = 34;
    constexpr int labelWidth = 76;
    constexpr int buttonHeight = 34;

    /** Up to `height` px from the top of the area, never more than it has. */
    juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
    {
        return area.removeFromTop (std::clamp (height, 0, area.getHeight()));
    }

    juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int width)
    {
        return area.removeFromRight (std::clamp (width, 0, area.getWidth()));
    }

    McpModalLayout::Card makeCard (juce::Rectangle<int> frame)
    {
        McpModalLayout::Card card;
        card.frame = frame;
        card.interior = frame.reduced (std::min (16, frame.getWidth() / 2), std::min (12, frame.getHeight() / 2));
        auto rest = card.interior;
        card.heading = takeTop (rest, headingHeight);
        return card;
    }

    /** The card's interior below its heading. */
    juce::Rectangle<int> belowHeading (const McpModalLayout::Card& card)
    {
        return card.interior.withTop (card.heading.getBottom());
    }

    McpModalLayout::FieldRow makeFieldRow (juce::Rectangle<int> row)
    {
        McpModalLayout::FieldRow fieldRow;
        fieldRow.label = row.removeFromLeft (std::min (labelWidth, row.getWidth()));
        fieldRow.field = row;
        return fieldRow;
    }

    /** The band of buttons along the bottom of the card's interior. */
    juce::Rectangle<int> buttonBand (const McpModalLayout::Card& card)
    {
        auto interior = card.interior;
        return interior.removeFromBottom (std::min (buttonHeight, interior.getHeight()));
    }
} // namespace

McpModalLayout computeMcpModalLayout (int width, int height) noexcept
{
    McpModalLayout layout;

    const auto panelWidth = std::clamp (width - 2 * margin, 0, maximumPanelWidth);
    const auto panelHeight = std::clamp (height - 2 * margin, 0, maximumPanelHeight);
    layout.panel = {(width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight};

    auto content = layout.panel.withTrimmedLeft (panelSideInset)
                       .withTrimmedRight (panelSideInset)
                       .withTrimmedTop (panelTopInset)
                       .withTrimmedBottom (panelBottomInset);
    content.setWidth (std::max (0, content.getWidth()));
    content.setHeight (std::max (0, content.getHeight()));

    layout.title = takeTop (content, titleHeight);
    auto titleRow = layout.title;
    layout.closeButton = takeRight (titleRow, closeWidth);

    takeTop (content, cardGap);
    layout.status = makeCard (takeTop (content, statusCardHeight));
    takeTop (content, cardGap);
    layout.connect = makeCard (takeTop (content, connectCardHeight));
    takeTop (content, cardGap);
    layout.token = makeCard (content);

    auto statusRest = belowHeading (layout.status);
    layout.statusLine = takeTop (statusRest, 28);
    takeTop (statusRest, 4);
    layout.statusSubLine = takeTop (statusRest, 22);
    auto statusButtons = buttonBand (layout.status);
    layout.offButton = takeRight (statusButtons, 68);
    takeRight (statusButtons, 8);
    layout.onButton = takeRight (statusButtons, 68);

    auto connectRest = belowHeading (layout.connect);
    layout.url = makeFieldRow (takeTop (connectRest, fieldRowHeight));
    layout.feedbackLine = takeTop (connectRest, 22);
    auto copyButtons = buttonBand (layout.connect);
    layout.copyCodexButton = takeRight (copyButtons, 132);
    takeRight (copyButtons, 10);
    layout.copyClaudeButton = takeRight (copyButtons, 146);

    auto tokenRest = belowHeading (layout.token);
    layout.tokenRow = makeFieldRow (takeTop (tokenRest, fieldRowHeight));
    layout.tokenNote = takeTop (tokenRest, 44);
    auto regenerateBand = buttonBand (layout.token);
    layout.regenerateButton = takeRight (regenerateBand, 132);

    return layout;
}

} // namespace qo::desktop
