/*
 * Places the modal's parts by cutting strips off shrinking rectangles. The panel is sized and
 * centred first, its inset content is then consumed from the top (title row, status card, connect
 * card), and what is left becomes the token card. Each card's own rows are cut from below its
 * heading and its buttons from its bottom edge. Because every cut moves the start of the next one,
 * the order of the statements is the order on screen. The result depends on the two sizes passed
 * in and on nothing else.
 */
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

    // The insets are capped at half the frame so that the interior of a tiny card stays inside it:
    // a frame 10 wide is inset by 5, not 16, and gives an empty interior at its middle.
    McpModalLayout::Card makeCard (juce::Rectangle<int> frame)
    {
        McpModalLayout::Card card;
        card.frame = frame;
        card.interior = frame.reduced (std::min (16, frame.getWidth() / 2), std::min (12, frame.getHeight() / 2));
        auto rest = card.interior;
        card.heading = rest.removeFromTop (headingHeight);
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
        fieldRow.label = row.removeFromLeft (labelWidth);
        fieldRow.field = row;
        return fieldRow;
    }

    /** The band of buttons along the bottom of the card's interior. */
    juce::Rectangle<int> buttonBand (const McpModalLayout::Card& card)
    {
        // Cuts a copy, so the band does not shorten the rows that are cut from the top of the same
        // interior.
        auto interior = card.interior;
        return interior.removeFromBottom (buttonHeight);
    }
} // namespace

McpModalLayout computeMcpModalLayout (int width, int height) noexcept
{
    McpModalLayout layout;

    // A 700 x 560 modal leaves 664 x 524 inside the margins, capped to 660 x 520 and placed at
    // (20, 20). A width of 30 would give -6 and is raised to 0.
    const auto panelWidth = std::clamp (width - 2 * margin, 0, maximumPanelWidth);
    const auto panelHeight = std::clamp (height - 2 * margin, 0, maximumPanelHeight);
    layout.panel = {(width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight};

    // JUCE's trims stop at an empty rectangle, so a tiny panel gives empty rows, not negative ones.
    auto content = layout.panel.withTrimmedLeft (panelSideInset)
                       .withTrimmedRight (panelSideInset)
                       .withTrimmedTop (panelTopInset)
                       .withTrimmedBottom (panelBottomInset);

    layout.title = content.removeFromTop (titleHeight);
    // The button is cut from a copy, so the title keeps the full width and contains the close
    // button.
    auto titleRow = layout.title;
    layout.closeButton = titleRow.removeFromRight (closeWidth);

    content.removeFromTop (cardGap);
    layout.status = makeCard (content.removeFromTop (statusCardHeight));
    content.removeFromTop (cardGap);
    layout.connect = makeCard (content.removeFromTop (connectCardHeight));
    content.removeFromTop (cardGap);
    // At full height the content is 476 high, and 38 + 112 + 152 plus three gaps of 12 leave 138
    // for this card.
    layout.token = makeCard (content);

    auto statusRest = belowHeading (layout.status);
    layout.statusLine = statusRest.removeFromTop (28);
    statusRest.removeFromTop (4);
    layout.statusSubLine = statusRest.removeFromTop (22);
    auto statusButtons = buttonBand (layout.status);
    // Buttons are cut from the right edge inwards, so the rightmost comes first. In a 572 wide
    // interior "off" takes 504..572 and "on" 428..496.
    layout.offButton = statusButtons.removeFromRight (68);
    statusButtons.removeFromRight (8);
    layout.onButton = statusButtons.removeFromRight (68);

    auto connectRest = belowHeading (layout.connect);
    layout.url = makeFieldRow (connectRest.removeFromTop (fieldRowHeight));
    layout.feedbackLine = connectRest.removeFromTop (22);
    auto copyButtons = buttonBand (layout.connect);
    layout.copyCodexButton = copyButtons.removeFromRight (132);
    copyButtons.removeFromRight (10);
    layout.copyClaudeButton = copyButtons.removeFromRight (146);

    auto tokenRest = belowHeading (layout.token);
    layout.tokenRow = makeFieldRow (tokenRest.removeFromTop (fieldRowHeight));
    layout.tokenNote = tokenRest.removeFromTop (44);
    auto regenerateBand = buttonBand (layout.token);
    layout.regenerateButton = regenerateBand.removeFromRight (132);

    return layout;
}

} // namespace qo::desktop
