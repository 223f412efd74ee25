/*
 * Writes JSON-RPC 2.0 answers by appending text, so a finished result goes straight into its
 * envelope without being parsed again. `appendEnvelopeStart` leaves the object open after the id,
 * and each writer adds its result or error member and the closing brace. The two `write...Answer`
 * functions clear and refill strings owned by the caller, which lets repeated answers use the same
 * storage.
 */
#include "mcp/JsonRpcText.h"

#include "sequencer/JsonDocumentText.h"

#include <algorithm>

namespace qo::mcp
{

namespace
{
    void appendEnvelopeStart (std::string& text, const juce::var& id)
    {
        text += R"({"jsonrpc": "2.0", "id": )";
        sequencer::appendJsonText (text, id, true);
    }

    /** `written` as a JSON string's content. What the writer wrote is ASCII without control
        characters, so JUCE's string writer would put a backslash before its quotes and
        backslashes only. */
    void appendEscapedWrittenText (std::string& text, std::string_view written)
    {
        const auto isSpecial = [] (char c) { return c == '"' || c == '\\'; };
        const auto specials = static_cast<std::size_t> (std::count_if (written.begin(), written.end(), isSpecial));
        const auto start = text.size();
        // Counting first lets the string grow once to its exact length: {"a": 1} has 8 characters
        // and 2 quotes, so it takes 10.
        text.resize (start + written.size() + specials);
        auto* out = text.data() + start;

        for (const auto c : written)
        {
            if (isSpecial (c))
                *out++ = '\\';

            *out++ = c;
        }
    }
} // namespace

std::string jsonRpcValueText (const juce::var& value)
{
    return sequencer::writeJsonText (value, true, 15);
}

std::string jsonRpcResultText (const juce::var& id, std::string_view resultText)
{
    std::string text;
    // The fixed text takes 38 characters, which leaves 10 for the id before the string has to
    // grow.
    text.reserve (resultText.size() + 48);
    writeResultAnswer (text, id, resultText);
    return text;
}

void writeResultAnswer (std::string& answer, const juce::var& id, std::string_view resultText)
{
    // `resultText` must not point into `answer`, which is emptied before it is read. It is
    // inserted unchanged, so it has to be one complete JSON value.
    answer.clear();
    appendEnvelopeStart (answer, id);
    answer += R"(, "result": )";
    answer += resultText;
    answer += '}';
}

std::string jsonRpcErrorText (const juce::var& id, int code, const juce::String& message)
{
    auto* error = new juce::DynamicObject();
    error->setProperty ("code", code);
    error->setProperty ("message", message);

    std::string text;
    appendEnvelopeStart (text, id);
    text += R"(, "error": )";
    sequencer::appendJsonText (text, juce::var (error), true);
    text += '}';
    return text;
}

void writeToolCallAnswer (std::string& answer, std::string& scratch, const juce::var& id, const juce::var& result,
                          bool isError)
{
    // The result is serialized once and used twice, escaped inside the text content and raw as
    // `structuredContent`. `scratch` and `answer` must therefore be different strings.
    scratch.clear();
    sequencer::appendJsonText (scratch, result, true);

    answer.clear();
    appendEnvelopeStart (answer, id);
    answer += R"(, "result": {"content": [{"type": "text", "text": ")";
    appendEscapedWrittenText (answer, scratch);
    answer += R"("}], "structuredContent": )";
    answer += scratch;
    answer += R"(, "isError": )";
    answer += isError ? "true" : "false";
    answer += "}}";
}

} // namespace qo::mcp
