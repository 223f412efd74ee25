#pragma once

#include "desktop/mcp/McpToolArguments.h"
#include "mcp/ToolSchema.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

/*
    What the pattern, sequence, phrase, event and step tools share: the bounds
    their handlers check, the schema fragments they publish (the readers of optional
    arguments are in McpToolArguments.h). Schemas publish a pattern id up to the 32-bit
    limit clients handle; the pattern, phrase and event handlers accept the
    whole positive 64-bit range of the store's ids, the sequence clip tools the
    published one. Message thread, like the handlers.
*/
namespace qo::desktop::sequencer_tools
{

inline constexpr juce::int64 largestStoreId = std::numeric_limits<juce::int64>::max();
inline constexpr juce::int64 largestPublishedId = 2147483647;
inline constexpr juce::int64 largestTick = 2147483647;
inline constexpr juce::int64 largestStepIndex = 1023;

/** The 0..127 global index of pad 1..16 of group 1..8. */
inline int globalPadIndexOf (juce::int64 groupIndex, juce::int64 padIndex) noexcept
{
    return static_cast<int> ((groupIndex - 1) * 16 + (padIndex - 1));
}

inline juce::var patternIdProperty (const juce::String& description)
{
    return mcp::makeIntegerProperty (1, largestPublishedId, description);
}

inline juce::var groupIndexProperty (const juce::String& description = "Pad group 1-8")
{
    return mcp::makeIntegerProperty (1, 8, description);
}

inline juce::var padIndexProperty()
{
    return mcp::makeIntegerProperty (1, 16, "Pad 1-16 within the group");
}

inline juce::var tickProperty (const juce::String& description)
{
    return mcp::makeIntegerProperty (0, largestTick, description);
}

/** {"type": "boolean"} with no description. */
inline juce::var plainBooleanProperty()
{
    return makeJsonObject ({{"type", "boolean"}});
}

} // namespace qo::desktop::sequencer_tools
