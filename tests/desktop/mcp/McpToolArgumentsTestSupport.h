#pragma once

#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

/*
    Helpers of the tool argument and job tests: arguments from JSON text, a
    result as one-line JSON text, and the text a check refuses with
    ("<accepted>" when it passes).
*/
namespace qo::test
{

inline juce::var parseToolArguments (const char* json)
{
    return juce::JSON::parse (juce::String::fromUTF8 (json));
}

/** The value as one-line JSON text, its keys in their order. */
inline juce::String oneLineJson (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}

inline std::string toolRefusal (const std::function<void()>& check)
{
    try
    {
        check();
    }
    catch (const mcp::ToolError& error)
    {
        return error.what();
    }
    return "<accepted>";
}

} // namespace qo::test
