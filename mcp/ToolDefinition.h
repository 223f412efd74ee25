// One AI tool as the tool server publishes and runs it, and the exception its
// handler throws to refuse a call.
//
// A tool service fills an ordered std::vector<ToolDefinition> once and hands it
// to McpHttpServer, which lists the records in order and runs a record's
// handler on the message thread. A handler returns a JSON object; to refuse
// (bad argument, stale generation, rejected edit) it throws ToolError, whose
// message the client sees as an error tool result.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace qo::mcp
{

/** Thrown by a tool handler to refuse a call; the message is UTF-8 and is the
    whole text the client is shown. */
class ToolError : public std::runtime_error
{
public:
    explicit ToolError (const std::string& message)
        : std::runtime_error (message)
    {
    }
    explicit ToolError (const char* message)
        : std::runtime_error (message)
    {
    }
};

struct ToolDefinition
{
    using Handler = std::function<juce::var (const juce::var& arguments)>;

    /** Wire name, unique in the table: "qo_" and lower-case words joined by underscores. */
    juce::String name;
    juce::String title;
    /** What an assistant reads to decide when and how to call the tool. */
    juce::String description;
    /** JSON Schema of the arguments object, written out exactly as stored. */
    juce::var inputSchema;
    /** Published as the "readOnlyHint" annotation. */
    bool readOnly = false;
    /** Runs on the message thread with the call's arguments object. */
    Handler handler;
};

} // namespace qo::mcp
