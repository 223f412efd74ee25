#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** Where the problem overlay's parts go in its local bounds. */
struct ProblemOverlayLayout
{
    juce::Rectangle<int> panel;
    /** The column the texts and the button share: 28 px inside the panel, full panel height. */
    juce::Rectangle<int> content;
    juce::Rectangle<int> title, heading, message, okButton;
};

/** Panel min(width - 36, 520) (never below 0) x 236, centred with integer halves; content
    max(panel - 56, 0) wide from 28 px inside; title at panel top + 24 (16 high), heading + 40
    (34), message + 82 (74); OK min(content, 112) x 38, right-aligned in the
    content at panel top + 174. Pure; any thread. */
ProblemOverlayLayout computeProblemOverlayLayout (juce::Rectangle<int> bounds) noexcept;

} // namespace qo::desktop
