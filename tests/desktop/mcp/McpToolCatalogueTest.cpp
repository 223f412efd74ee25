#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

// What tools/list publishes of the registered tools: the catalogue order, the read-only
// hints, and schemas whose members and bounds match the handlers' checks.

namespace qo::desktop
{
namespace
{
    class McpToolCatalogueTest : public test::McpToolTestHost
    {
    protected:
        juce::String schemaOf (const juce::String& name) const { return test::oneLineJson (tool (name).inputSchema); }

        /** "name:type" per property in order, with "!" for required ones. */
        juce::String propertyShape (const juce::String& name) const
        {
            const auto schema = tool (name).inputSchema;
            juce::StringArray required;
            if (const auto* list = schema["required"].getArray())
                for (const auto& entry : *list)
                    required.add (entry.toString());

            juce::StringArray shape;
            if (auto* properties = schema["properties"].getDynamicObject())
                for (const auto& property : properties->getProperties())
                    shape.add (property.name.toString() + ":" + property.value["type"].toString() +
                               (required.contains (property.name.toString()) ? "!" : ""));
            return shape.joinIntoString (" ");
        }
    };

    TEST_F (McpToolCatalogueTest, TheToolsAreListedInCatalogueOrderWithTheirReadOnlyHints)
    {
        juce::StringArray names;
        juce::StringArray readOnly;
        for (const auto& tool : service->getTools())
        {
            names.add (tool.name);
            if (tool.readOnly)
                readOnly.add (tool.name);
            EXPECT_TRUE (static_cast<bool> (tool.handler)) << tool.name;
            EXPECT_FALSE (static_cast<bool> (tool.inputSchema["additionalProperties"])) << tool.name;
        }

        EXPECT_EQ (names.joinIntoString (" "), "qo_get_project_state qo_load_project qo_transport qo_set_metronome "
                                               "qo_set_tempo qo_set_signature qo_get_job_status");
        EXPECT_EQ (readOnly.joinIntoString (" "), "qo_get_project_state qo_get_job_status");
    }

    TEST_F (McpToolCatalogueTest, SchemasMatchTheChecksOfTheirHandlers)
    {
        EXPECT_EQ (schemaOf ("qo_transport"),
                   R"({"type": "object", "properties": {"action": {"type": "string", "enum": ["play", "pause", )"
                   R"("stop", "record_arm", "panic"]}}, "required": ["action"], "additionalProperties": false})");
        EXPECT_EQ (schemaOf ("qo_get_job_status"),
                   R"({"type": "object", "properties": {"jobId": {"type": "string"}}, "required": ["jobId"], )"
                   R"("additionalProperties": false})");
        EXPECT_TRUE (schemaOf ("qo_set_tempo")
                         .startsWith (R"({"type": "object", "properties": {"bpm": {"type": "number", "minimum": 30.0, )"
                                      R"("maximum": 320.0}, "expectedGeneration": {"type": "integer", "minimum": 0, )"
                                      R"("maximum": 2147483647, "description": )"))
            << schemaOf ("qo_set_tempo");

        EXPECT_EQ (propertyShape ("qo_load_project"),
                   "path:string! allowDiscardUnsaved:boolean expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_set_signature"),
                   "numerator:integer! denominator:integer! expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_set_metronome"),
                   "division:string type:string countIn:string barAccent:number quarterAccent:number "
                   "eighthAccent:number sixteenthAccent:number expectedGeneration:integer");
        EXPECT_FALSE (tool ("qo_set_metronome").inputSchema.hasProperty ("required")) << "every argument is optional";
        EXPECT_EQ (test::oneLineJson (tool ("qo_set_metronome").inputSchema["properties"]["type"]),
                   R"({"type": "string", "enum": ["REC", "PLAY", "PLAY + REC", "NO METRONOME"]})");
        EXPECT_EQ (test::oneLineJson (tool ("qo_set_metronome").inputSchema["properties"]["countIn"]["enum"]),
                   R"(["4 BEATS", "8 BEATS", "NO COUNT IN"])");
        EXPECT_EQ (tool ("qo_set_metronome").inputSchema["properties"]["barAccent"]["maximum"], juce::var (1.0));
        EXPECT_EQ (tool ("qo_set_signature").inputSchema["properties"]["numerator"]["maximum"], juce::var (16));
        EXPECT_EQ (tool ("qo_get_project_state").inputSchema.getDynamicObject()->getProperties().size(), 2);
    }

} // namespace
} // namespace qo::desktop
