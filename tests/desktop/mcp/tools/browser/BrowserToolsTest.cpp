/*
 * Replaces the host's browser hook with a lambda that logs each command and returns a prepared
 * answer, then calls the tools by name through the fixture's base class. One test walks a table of
 * tool names and command words, then feeds in answers of different shapes to see which of them
 * turn into errors. The other reads the service's catalogue and calls no tool, so it needs no
 * prepared answer. The log is shared by the hook and the test body, which is why it has to be
 * emptied before each call whose command is compared.
 */
#include "desktop/mcp/tools/browser/BrowserTools.h"

#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

// The browser tools hand their command word and arguments to the host's page and pass its
// answer on; the page's refusal becomes the tool's error.

namespace qo::test
{
namespace browser_tools
{
    class BrowserToolsTest : public McpToolTestHost
    {
    protected:
        // Starts from fresh recording hooks each time, so a later call fully replaces the earlier
        // answer. The lambda outlives this method and therefore holds the answer by value.
        void answerWith (juce::var answer)
        {
            auto hooks = recordingHooks();
            hooks.runBrowserTool = [this, answer] (const juce::String& command, const juce::var& arguments)
            {
                // Word and arguments become one string that can be compared whole: a get_state
                // call with a query logs get_state {"query": "kick"}. The true keeps the JSON on
                // one line.
                commands.add (command + " " + juce::JSON::toString (arguments, true));
                return answer;
            };
            useHooks (std::move (hooks));
        }

        juce::StringArray commands;
    };

    TEST_F (BrowserToolsTest, EachToolHandsItsWordAndArgumentsOverAndARefusalBecomesItsError)
    {
        // Has to run before answerWith, while the fixture's starting hooks are in place;
        // afterwards the prepared answer would be returned instead of this refusal.
        EXPECT_EQ (refusal ("qo_browser_get_state", "{}"), "Browser workspace is not available");

        answerWith (juce::JSON::parse (R"({"ok": true, "items": []})"));
        const std::pair<const char*, const char*> words[] = {
            {"qo_browser_get_state", "get_state"},
            {"qo_browser_list_current_folder", "list_current_folder"},
            {"qo_browser_list_instruments", "list_instruments"},
            {"qo_browser_open_folder", "open_folder"},
            {"qo_browser_search", "search"},
            {"qo_browser_set_tag_filters", "set_tag_filters"},
            {"qo_browser_assign_tags_to_audio", "assign_tags_to_audio"},
            {"qo_browser_analyze_tags", "analyze_tags"},
            {"qo_browser_get_analyze_status", "get_analyze_status"},
            {"qo_browser_preview_audio", "preview_audio"},
            {"qo_browser_stop_preview", "stop_preview"},
            {"qo_browser_list_folder_slots", "list_folder_slots"},
            {"qo_browser_assign_folder_slot", "assign_folder_slot"},
            {"qo_browser_clear_folder_slot", "clear_folder_slot"},
            {"qo_browser_add_tag", "add_tag"},
            {"qo_browser_remove_tag", "remove_tag"},
            {"qo_browser_prune_missing_tags", "prune_missing_tags"},
            {"qo_browser_find_samples", "find_samples"},
        };

        for (const auto& [tool, word] : words)
        {
            // The comparison expects exactly one entry, so from the second row on it would fail if
            // the earlier words were still in the log.
            commands.clear();
            // Every tool gets the same query, even get_state, whose schema admits no properties.
            // The arguments therefore reach the page as sent, not filtered by the schema.
            EXPECT_EQ (oneLineJson (call (tool, R"({"query": "kick"})")), R"({"ok": true, "items": []})") << tool;
            EXPECT_EQ (commands, juce::StringArray (juce::String (word) + R"( {"query": "kick"})")) << tool;
        }

        EXPECT_TRUE (steps.calls.empty()) << "browser commands are no project edits";

        // An "ok" of false makes the answer a refusal. Its error text is used when there is one; a
        // missing and an empty text both fall back to the general message.
        const std::pair<const char*, std::string> refusals[] = {
            {R"({"ok": false, "error": "Folder is not available"})", "Folder is not available"},
            {R"({"ok": false})", "Browser tool failed"},
            {R"({"ok": false, "error": ""})", "Browser tool failed"},
        };

        for (const auto& [answer, text] : refusals)
        {
            answerWith (juce::JSON::parse (answer));
            EXPECT_EQ (refusal ("qo_browser_open_folder", R"({"index": 2})"), text) << answer;
        }

        answerWith (juce::JSON::parse (R"({"count": 0})"));
        EXPECT_EQ (oneLineJson (call ("qo_browser_list_instruments", "{}")), R"({"count": 0})")
            << "an answer without ok is the result as it is";
    }

    TEST_F (BrowserToolsTest, TheReadersAreReadOnlyAndTheSchemasPublishTheLocation)
    {
        juce::StringArray readOnly;

        for (const auto& entry : service->getCatalogue())
            if (entry.definition.name.startsWith ("qo_browser_") && entry.definition.readOnly)
                readOnly.add (entry.definition.name);

        // Comparing the joined names pins their order in the catalogue as well as the set, so a
        // reader registered at another place fails here too.
        EXPECT_EQ (readOnly.joinIntoString (" "),
                   "qo_browser_get_state qo_browser_list_current_folder qo_browser_list_instruments "
                   "qo_browser_get_analyze_status qo_browser_list_folder_slots qo_browser_find_samples");

        EXPECT_EQ (oneLineJson (tool ("qo_browser_get_state").inputSchema),
                   R"({"type": "object", "additionalProperties": false})");
        EXPECT_EQ (
            oneLineJson (tool ("qo_browser_open_folder").inputSchema),
            R"({"type": "object", "properties": {"path": {"type": "string", "description": "A filesystem path"}, )"
            R"("index": {"type": "integer", "minimum": 0, "maximum": 2147483647, "description": "An index into )"
            R"(the Browser's visible list"}}, "additionalProperties": false})");
        EXPECT_EQ (oneLineJson (tool ("qo_browser_search").inputSchema["required"]), R"(["query"])");
        // With no mandatory argument the schema leaves "required" out altogether instead of
        // publishing an empty list.
        EXPECT_FALSE (tool ("qo_browser_find_samples").inputSchema.hasProperty ("required"));
        EXPECT_EQ (oneLineJson (tool ("qo_browser_find_samples").inputSchema["properties"]["tags"]),
                   R"({"type": "array", "items": {"type": "string"}})");
    }
} // namespace browser_tools
} // namespace qo::test
