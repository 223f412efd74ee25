#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

/*
    The tool server's answers as JSON text, byte for byte what juce::JSON::toString (value, true, 15)
    writes for the same envelope. A large tool result (the browser's rows of a folder of
    thousands of files) is written once, then copied into the answer twice (escaped as the text
    content, and as it stands as the structured content), instead of being laid out character
    by character through a stream three times. Any thread; no state.
*/
namespace qo::mcp
{

/** The value on one line in JUCE's layout (only ASCII: every other character is escaped). */
std::string jsonRpcValueText (const juce::var& value);

/** {"jsonrpc": "2.0", "id": id, "result": <resultText>}; `resultText` is one-line JSON. */
std::string jsonRpcResultText (const juce::var& id, std::string_view resultText);

/** `jsonRpcResultText` written into `answer` (replacing what it held, keeping its memory). */
void writeResultAnswer (std::string& answer, const juce::var& id, std::string_view resultText);

/** {"jsonrpc": "2.0", "id": id, "error": {"code": code, "message": message}}. */
std::string jsonRpcErrorText (const juce::var& id, int code, const juce::String& message);

/**
    The answer to a tools/call, written into `answer` (replacing what it held):
    {"jsonrpc": "2.0", "id": id, "result": {"content": [{"type": "text", "text": <the result's
    text as a string>}], "structuredContent": <the result>, "isError": isError}}. The result's
    text is written into `scratch` first (replacing what it held, keeping its memory for the
    next answer).
*/
void writeToolCallAnswer (std::string& answer, std::string& scratch, const juce::var& id, const juce::var& result,
                          bool isError);

} // namespace qo::mcp
