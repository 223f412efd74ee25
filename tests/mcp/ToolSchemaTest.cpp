/*
 * Checks the JSON schemas that the tool declarations are built from, by comparing whole documents
 * rather than picking single members out of them. The builders return juce::var trees, and both
 * the built schema and the hand-written JSON pass through oneLine before they are compared. Layout
 * therefore makes no difference, while a changed name, bound, description or member order fails
 * the test.
 */
#include "mcp/ToolSchema.h"

#include "tests/mcp/McpTestClient.h"

#include <gtest/gtest.h>

namespace qo::mcp
{
namespace
{
    using test::oneLine;

    // DynamicObject keeps its properties in the order they were set, so the order of the
    // initializer list becomes the order in the printed JSON. The returned var takes a counted
    // reference to the object, which frees it with the last var that holds it.
    juce::var properties (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        auto* object = new juce::DynamicObject();
        for (const auto& [name, value] : members)
            object->setProperty (name, value);
        return juce::var (object);
    }

    TEST (ToolSchemaTest, ObjectSchemasWriteTheirMembersInOrder)
    {
        // The first two cases differ only in alwaysWrite: an empty property set is normally left
        // out, and that flag writes it as "properties":{}. The last case pins the number forms as
        // well: the bounds 20 and 320 of a number property print as 20.0 and 320.0, while integer
        // bounds print without a fraction.
        const struct
        {
            juce::var schema;
            const char* json;
        } cases[] = {
            {makeObjectSchema ({}), R"({"type":"object","additionalProperties":false})"},
            {makeObjectSchema ({}, {}, SchemaProperties::alwaysWrite),
             R"({"type":"object","properties":{},"additionalProperties":false})"},
            {makeObjectSchema (properties ({{"on", makeBooleanProperty ("Enable")}})),
             R"({"type":"object","properties":{"on":{"type":"boolean","description":"Enable"}},"additionalProperties":false})"},
            {makeObjectSchema (properties ({{"bpm", makeNumberProperty (20, 320, "Tempo")},
                                            {"expectedGeneration", makeExpectedGenerationProperty()}}),
                               {"bpm"}),
             R"({"type":"object","properties":{"bpm":{"type":"number","minimum":20.0,"maximum":320.0,"description":"Tempo"},)"
             R"("expectedGeneration":{"type":"integer","minimum":0,"maximum":2147483647,)"
             R"("description":"modelGeneration from a previous read; refused when stale"}},)"
             R"("required":["bpm"],"additionalProperties":false})"},
        };
        for (const auto& c : cases)
            EXPECT_EQ (oneLine (c.schema), oneLine (c.json));
    }

    TEST (ToolSchemaTest, TargetSchemasListTheirKinds)
    {
        // Both target schemas share all their text except the list of kinds and its description,
        // so those two are the parameters. The kinds come in as ready-quoted JSON, commas
        // included, because they are pasted straight between the brackets of the enum.
        const auto target = [] (const char* kinds, const char* description)
        {
            return oneLine (juce::JSON::parse (
                juce::String (R"({"type":"object","properties":{"kind":{"type":"string","enum":[)") + kinds +
                R"(],"description":")" + description + R"("},)" +
                R"("groupIndex":{"type":"integer","minimum":1,"maximum":8,"description":"Group 1-8; required for pad and group targets"},)" +
                R"("padIndex":{"type":"integer","minimum":1,"maximum":16,"description":"Pad 1-16; required for pad targets"},)" +
                R"("audioTrackId":{"type":"integer","minimum":1,"maximum":2147483647,"description":"Audio track id; required for audio_track targets"}},)" +
                R"("required":["kind"],"additionalProperties":false})"));
        };
        EXPECT_EQ (oneLine (makeAutomationTargetSchema()),
                   target (R"("pad","group","audio_track")", "Automation owner kind"));
        EXPECT_EQ (oneLine (makeMixerTargetSchema()),
                   target (R"("pad","group","audio_track","send_a","send_b","master")", "Mixer/insert target kind"));
    }

    TEST (ToolSchemaTest, EffectTypeEnumerationListsTheSixteenInsertTypes)
    {
        EXPECT_EQ (
            oneLine (makeInternalEffectTypeEnumeration()),
            oneLine (R"({"type":"string","enum":["filter-low-pass","filter-high-pass","filter-band-pass","eq-low",)"
                     R"("eq-mid","eq-high","comp","drum-compressor","limit","delay","tape-delay","flanger",)"
                     R"("phaser","reverb","ring-mod","vinyl-sim"],"description":"Internal effect type id"})"));
    }

} // namespace
} // namespace qo::mcp
