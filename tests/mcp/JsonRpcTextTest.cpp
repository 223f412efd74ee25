/*
 * Compares the JSON-RPC texts made by the writers under test, byte for byte, with what
 * `juce::JSON::toString` gives for the same envelope. The helpers build that envelope as a tree of
 * `juce::var` and turn it into the expected text. A set of results with awkward content is run
 * through the tool-call writer with several ids and both error flags.
 */
#include "mcp/JsonRpcText.h"

#include <gtest/gtest.h>

namespace qo::mcp
{
namespace
{
    // Properties keep the order of the list, which is also their order in the text, so callers
    // must list them as the writer emits them. The returned `juce::var` takes shared ownership of
    // the new object.
    juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* object = new juce::DynamicObject();

        for (const auto& [name, value] : properties)
            object->setProperty (name, value);

        return object;
    }

    juce::String juceText (const juce::var& value)
    {
        // All on one line, with at most 15 decimal places; a different setting would change the
        // expected bytes.
        return juce::JSON::toString (value, true, 15);
    }

    /** Results that reach the escaping and layout rules: quotes and backslashes in names and
        values, control characters, text beyond ASCII (one and two UTF-16 units), numbers of each
        kind, nesting, empty containers. */
    std::vector<juce::var> resultsOfEveryShape()
    {
        juce::Array<juce::var> rows;
        rows.add (objectOf ({{"name", "808 \"Kick\" C:\\Hard.wav"}, {"tags", juce::Array<juce::var>{"KICK"}}}));
        rows.add (objectOf ({{"name", juce::String::fromUTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb5\ttab\nline\x01")},
                             {"empty", juce::Array<juce::var>{}},
                             {"nothing", juce::var()}}));

        // `big` is 1099511627776, too large for a 32-bit integer, and 1e300 is beyond any integer
        // type.
        return {
            objectOf ({}),
            objectOf ({{"ok", true}, {"bpm", 120}, {"gain", 0.1}, {"big", juce::int64 (1) << 40}, {"neg", -2.5}}),
            objectOf ({{"ok", false}, {"error", "Folder \"x\\y\" is not available"}}),
            objectOf ({{"items", rows}, {"nested", objectOf ({{"a", objectOf ({{"b", 1e300}})}})}}),
        };
    }

    TEST (JsonRpcText, ToolCallAnswersAreTheBytesJuceWritesForTheSameEnvelope)
    {
        const juce::var ids[] = {juce::var (7), juce::var ("call \"x\""), juce::var()};
        std::string answer;
        std::string scratch;

        for (const auto& id : ids)
        {
            for (const auto& result : resultsOfEveryShape())
            {
                for (const auto isError : {false, true})
                {
                    auto* content = new juce::DynamicObject();
                    content->setProperty ("type", "text");
                    // The result's JSON becomes a string value here, so its quotes are escaped
                    // again in the envelope: `{"ok": true}` turns into `"{\"ok\": true}"`.
                    content->setProperty ("text", juceText (result));
                    const auto answerObject = objectOf ({{"content", juce::Array<juce::var>{juce::var (content)}},
                                                         {"structuredContent", result},
                                                         {"isError", isError}});
                    const auto envelope = objectOf ({{"jsonrpc", "2.0"}, {"id", id}, {"result", answerObject}});

                    // Written twice into the same buffers, as a worker answers again.
                    for (int pass = 0; pass < 2; ++pass)
                    {
                        // The buffers also carry over from one result to the next, so text left
                        // from an earlier, longer answer must be gone; appending would fail on the
                        // second pass.
                        writeToolCallAnswer (answer, scratch, id, result, isError);
                        EXPECT_EQ (juce::String (answer), juceText (envelope)) << juceText (result);
                    }
                }
            }
        }
    }

    TEST (JsonRpcText, ResultsAndErrorsAreTheBytesJuceWritesForTheSameEnvelope)
    {
        const auto error = objectOf ({{"code", -32602}, {"message", "Unknown tool: \"q\\o\""}});
        // The last result is the nested one that contains the rows with quotes, control characters
        // and empty values.
        const auto result = resultsOfEveryShape().back();

        EXPECT_EQ (juce::String (jsonRpcErrorText (juce::var (3), -32602, "Unknown tool: \"q\\o\"")),
                   juceText (objectOf ({{"jsonrpc", "2.0"}, {"id", 3}, {"error", error}})));
        // The result is passed as finished JSON text, so it must go in as it is, without being
        // quoted or escaped again.
        EXPECT_EQ (juce::String (jsonRpcResultText ("r", jsonRpcValueText (result))),
                   juceText (objectOf ({{"jsonrpc", "2.0"}, {"id", "r"}, {"result", result}})));
    }

} // namespace
} // namespace qo::mcp
