/*
 * Pins the rectangles that computeMcpModalLayout returns for a given width and height, with no
 * component involved. One small and one large size are checked to the pixel, and some tiny sizes
 * just for the absence of negative extents. The cards stack from the top, so a changed height
 * moves everything below it.
 */
#include "desktop/mcp/McpModalLayout.h"

#include <gtest/gtest.h>

namespace qo::desktop::test
{

using Rect = juce::Rectangle<int>;

TEST (McpModalLayout, A500By400ModalKeepsTheStatusCardShortensConnectAndHasNoTokenCard)
{
    // An 18 px margin on each side leaves a 464 x 364 panel, and the cards sit 28 px inside it,
    // giving 408. The connect card ends at 360, 22 px above the panel's bottom, so no room remains
    // for a token card.
    const auto layout = computeMcpModalLayout (500, 400);

    EXPECT_EQ (layout.panel, Rect (18, 18, 464, 364));
    EXPECT_EQ (layout.title, Rect (46, 40, 408, 38));
    EXPECT_EQ (layout.closeButton, Rect (414, 40, 40, 38));

    EXPECT_EQ (layout.status.frame, Rect (46, 90, 408, 112));
    EXPECT_EQ (layout.status.heading, Rect (62, 102, 376, 20));
    EXPECT_EQ (layout.statusLine, Rect (62, 122, 376, 28));
    EXPECT_EQ (layout.statusSubLine, Rect (62, 154, 376, 22));
    EXPECT_EQ (layout.offButton, Rect (370, 156, 68, 34));
    EXPECT_EQ (layout.onButton, Rect (294, 156, 68, 34));

    EXPECT_EQ (layout.connect.frame, Rect (46, 214, 408, 146));
    EXPECT_EQ (layout.url.label, Rect (62, 246, 76, 34));
    EXPECT_EQ (layout.url.field, Rect (138, 246, 300, 34));
    EXPECT_EQ (layout.feedbackLine, Rect (62, 280, 376, 22));
    EXPECT_EQ (layout.copyCodexButton, Rect (306, 314, 132, 34));
    EXPECT_EQ (layout.copyClaudeButton, Rect (150, 314, 146, 34));

    EXPECT_TRUE (layout.token.frame.isEmpty());
    EXPECT_EQ (layout.tokenRow.field.getHeight(), 0);
    EXPECT_EQ (layout.regenerateButton.getHeight(), 0);
}

TEST (McpModalLayout, AWindowSizedModalCapsThePanelAndGivesTheTokenCardTheRest)
{
    // The panel stops at 660 x 520 and is centred: (1280 - 660) / 2 = 310 and (720 - 520) / 2 =
    // 100. With 12 px between cards, the token card starts at 460 and takes the 138 px left above
    // the bottom padding.
    const auto layout = computeMcpModalLayout (1280, 720);

    EXPECT_EQ (layout.panel, Rect (310, 100, 660, 520));
    EXPECT_EQ (layout.status.frame, Rect (338, 172, 604, 112));
    EXPECT_EQ (layout.connect.frame, Rect (338, 296, 604, 152));
    EXPECT_EQ (layout.token.frame, Rect (338, 460, 604, 138));
    EXPECT_EQ (layout.token.frame.getBottom() + 22, layout.panel.getBottom());

    EXPECT_EQ (layout.tokenRow.label, Rect (354, 492, 76, 34));
    EXPECT_EQ (layout.tokenRow.field, Rect (430, 492, 496, 34));
    EXPECT_EQ (layout.tokenNote, Rect (354, 526, 572, 44));
    EXPECT_EQ (layout.regenerateButton, Rect (794, 552, 132, 34));
    EXPECT_EQ (layout.copyClaudeButton, Rect (638, 402, 146, 34));
}

TEST (McpModalLayout, TinyModalsGiveEmptyElementsNeverNegativeOnes)
{
    // Sizes smaller than the fixed margins: a width of 30 less two margins of 18 would be -6
    // without a lower limit.
    for (const auto size : {juce::Point<int> (0, 0), {30, 30}, {80, 60}, {200, 120}})
    {
        const auto layout = computeMcpModalLayout (size.x, size.y);
        const Rect all[] = {
            layout.panel,           layout.title,          layout.closeButton,  layout.status.frame,
            layout.status.interior, layout.statusLine,     layout.onButton,     layout.offButton,
            layout.connect.frame,   layout.url.field,      layout.feedbackLine, layout.copyClaudeButton,
            layout.token.frame,     layout.tokenRow.field, layout.tokenNote,    layout.regenerateButton};

        for (const auto& rect : all)
        {
            EXPECT_GE (rect.getWidth(), 0) << size.toString();
            EXPECT_GE (rect.getHeight(), 0) << size.toString();
        }
    }
}

} // namespace qo::desktop::test
