#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/**
    Layout arithmetic of the MCP / AI SERVER modal, in the modal's own
    coordinates, shared by its layout and its painting. The panel is centred,
    at most 660 x 520 with 18 px around it; below the title row three cards
    share the height from the top down (status up to 112 px, connect up to
    152, token the rest, 12 px gaps, a 22 px bottom margin), so a short modal
    loses the token card first. Nothing is ever negative: an element without
    room is empty. Pure functions; any thread.
*/
struct McpModalLayout
{
    /** One card: its frame, the interior (inset 16 left and right, 12 top and bottom) and
        the heading row at the interior's top. */
    struct Card
    {
        juce::Rectangle<int> frame;
        juce::Rectangle<int> interior;
        juce::Rectangle<int> heading;
    };

    /** A label in the first 76 px of a row and its text field in the rest. */
    struct FieldRow
    {
        juce::Rectangle<int> label;
        juce::Rectangle<int> field;
    };

    juce::Rectangle<int> panel;
    juce::Rectangle<int> title;
    juce::Rectangle<int> closeButton;

    Card status;
    juce::Rectangle<int> statusLine;
    juce::Rectangle<int> statusSubLine;
    juce::Rectangle<int> onButton;
    juce::Rectangle<int> offButton;

    Card connect;
    FieldRow url;
    juce::Rectangle<int> feedbackLine;
    juce::Rectangle<int> copyClaudeButton;
    juce::Rectangle<int> copyCodexButton;

    Card token;
    FieldRow tokenRow;
    juce::Rectangle<int> tokenNote;
    juce::Rectangle<int> regenerateButton;
};

McpModalLayout computeMcpModalLayout (int width, int height) noexcept;

} // namespace qo::desktop
