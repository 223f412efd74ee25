/*
 * Checks the shared argument parsers and JSON builders of the tools against literal tables. Parser
 * tests turn text or a hand-built object into a juce::var, call parsePluginDescriptionArgument or
 * parsePatternTimingGrid, and compare the value or, through toolRefusal, the refusal text. Builder
 * tests compare one-line JSON, so key order and number format count as well as content. The schema
 * test joins the two sides by feeding the words a schema offers back into the parser.
 */
#include "desktop/mcp/McpToolArguments.h"

#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace qo::desktop
{
namespace
{
    using qo::test::oneLineJson;
    using qo::test::parseToolArguments;
    using qo::test::toolRefusal;

    TEST (McpToolArgumentsTest, PluginDescriptorReadsEveryFieldAndKeepsTheNoteInRange)
    {
        const auto plugin = parsePluginDescriptionArgument (
            parseToolArguments (R"({"plugin":{"name":"Dexed","descriptiveName":"Dexed FM","formatName":"VST3",
                "identifier":"VST3-Dexed-1","fileOrIdentifier":"/usr/lib/vst3/Dexed.vst3","manufacturerName":"Digital Suburban",
                "category":"Instrument|Synth","version":"0.9.6","stateBase64":"AAAA","sharedInstanceId":"shared-1",
                "uniqueId":4294967295,"deprecatedUid":12.9,"padNoteMidi":64,"extra":true}})"),
            "plugin");
        EXPECT_EQ (plugin.name, "Dexed");
        EXPECT_EQ (plugin.descriptiveName, "Dexed FM");
        EXPECT_EQ (plugin.formatName, "VST3");
        EXPECT_EQ (plugin.identifier, "VST3-Dexed-1");
        EXPECT_EQ (plugin.fileOrIdentifier, "/usr/lib/vst3/Dexed.vst3");
        EXPECT_EQ (plugin.manufacturerName, "Digital Suburban");
        EXPECT_EQ (plugin.category, "Instrument|Synth");
        EXPECT_EQ (plugin.version, "0.9.6");
        EXPECT_EQ (plugin.stateBase64.str(), "AAAA");
        EXPECT_EQ (plugin.sharedInstanceId, "shared-1");
        // An unsigned 32-bit id keeps its bit pattern.
        EXPECT_EQ (plugin.uniqueId, -1);
        // 12.9 loses its fraction; it is neither rounded to 13 nor refused. The unknown member
        // "extra" in the same input changes nothing.
        EXPECT_EQ (plugin.deprecatedUid, 12);
        EXPECT_EQ (plugin.padNoteMidi, 64);

        // The note is held within 36 to 96, with 60 standing in when it is absent or not a number.
        // 12 and -5 rise to 36 and 127 drops to 96, but 0 gives 60: it is treated like a missing
        // note and not clamped.
        const struct
        {
            // A piece of JSON that begins with its own comma, since it is spliced in after the
            // identifier member; the empty one leaves padNoteMidi out.
            const char* note;
            int expected;
        } notes[] = {{"", 60},
                     {R"(,"padNoteMidi":0)", 60},
                     {R"(,"padNoteMidi":12)", 36},
                     {R"(,"padNoteMidi":127)", 96},
                     {R"(,"padNoteMidi":"70")", 60},
                     {R"(,"padNoteMidi":-5)", 36}};
        for (const auto& c : notes)
        {
            // The closing "}}" ends the descriptor and then the outer object, so the row with 12
            // ends in "identifier":"a","padNoteMidi":12}}.
            const auto json = juce::String (R"({"p":{"name":"A","formatName":"VST3","identifier":"a")") + c.note + "}}";
            EXPECT_EQ (parsePluginDescriptionArgument (juce::JSON::parse (json), "p").padNoteMidi, c.expected)
                << c.note;
        }
    }

    // There are two stages. A missing argument or a wrong shape is refused with the argument's own
    // name, here instrument; an object with unusable contents is refused with a text that says
    // plugin whatever the argument is called. The last row shows that name, formatName and
    // identifier suffice; the rows before it show that an absent or numeric identifier and an
    // empty name do not.
    TEST (McpToolArgumentsTest, PluginDescriptorRefusals)
    {
        const struct
        {
            const char* arguments;
            const char* message;
        } cases[] = {
            {R"({})", "Missing required argument: instrument"},
            {R"({"instrument":null})", "instrument must be an external plugin descriptor object"},
            {R"({"instrument":"Dexed"})", "instrument must be an external plugin descriptor object"},
            {R"({"instrument":[{"name":"A"}]})", "instrument must be an external plugin descriptor object"},
            {R"({"instrument":{}})", "plugin must contain a valid external plugin descriptor"},
            {R"({"instrument":{"name":"A","formatName":"VST3"}})",
             "plugin must contain a valid external plugin descriptor"},
            {R"({"instrument":{"name":"A","formatName":"VST3","identifier":7}})",
             "plugin must contain a valid external plugin descriptor"},
            {R"({"instrument":{"name":"","formatName":"VST3","identifier":"a"}})",
             "plugin must contain a valid external plugin descriptor"},
            {R"({"instrument":{"name":"A","formatName":"VST3","identifier":"a"}})", "<accepted>"},
        };
        for (const auto& c : cases)
            EXPECT_EQ (
                toolRefusal ([&] { parsePluginDescriptionArgument (parseToolArguments (c.arguments), "instrument"); }),
                c.message)
                << c.arguments;
    }

    // From 0 to 7 the even numbers are straight grids and the odd number after each is its
    // triplet, so eighth is 2 and eighth_triplet 3; 8 means no grid. Case is ignored and space at
    // the ends is trimmed, as "  Eighth_Triplet \n" giving 3 shows.
    TEST (McpToolArgumentsTest, TimingGridAcceptsNamesAliasesAndEngineLabelsInAnyCase)
    {
        const struct
        {
            const char* word;
            int timing;
        } cases[] = {
            {"quarter", 0},
            {"1/4", 0},
            {"quarter_triplet", 1},
            {"1/4t", 1},
            {"eighth", 2},
            {"1/8", 2},
            {"eighth_triplet", 3},
            {"1/8T", 3},
            {"sixteenth", 4},
            {"1/16", 4},
            {"sixteenth_triplet", 5},
            {"1/16t", 5},
            {"thirty_second", 6},
            {"1/32", 6},
            {"thirty_second_triplet", 7},
            {"1/32t", 7},
            {"no", 8},
            {"none", 8},
            {"off", 8},
            {"NO", 8},
            {"  Eighth_Triplet \n", 3},
            {"OFF", 8},
        };
        for (const auto& c : cases)
        {
            // The var takes a counted reference to the new object and frees it when the temporary
            // goes, so there is no delete. Setting the property directly lets in the word with a
            // newline without JSON escaping.
            auto* arguments = new juce::DynamicObject();
            arguments->setProperty ("grid", c.word);
            EXPECT_EQ (parsePatternTimingGrid (juce::var (arguments), "grid"), c.timing) << c.word;
        }
    }

    // Missing and non-string values are refused with the argument's name, while an unknown word
    // gets the long text, which says timing even though the argument is grid. Null is present but
    // not a string. The space in "thirty second" is not taken for an underscore.
    TEST (McpToolArgumentsTest, TimingGridRefusalsUseTheOneFixedText)
    {
        const char* fixed = "timing must be no, quarter, quarter_triplet, eighth, eighth_triplet, sixteenth, "
                            "sixteenth_triplet, thirty_second, thirty_second_triplet, or the engine labels NO, 1/4, "
                            "1/4t, 1/8, 1/8t, 1/16, 1/16t, 1/32, 1/32t";
        const struct
        {
            const char* arguments;
            const char* message;
        } cases[] = {
            {R"({})", "Missing required argument: grid"},
            {R"({"grid":4})", "grid must be a string"},
            {R"({"grid":null})", "grid must be a string"},
            {R"({"grid":""})", fixed},
            {R"({"grid":"1/2"})", fixed},
            {R"({"grid":"1/64"})", fixed},
            {R"({"grid":"thirty second"})", fixed},
            {R"({"grid":"triplet"})", fixed},
        };
        for (const auto& c : cases)
            EXPECT_EQ (toolRefusal ([&] { parsePatternTimingGrid (parseToolArguments (c.arguments), "grid"); }),
                       c.message)
                << c.arguments;
    }

    TEST (McpToolArgumentsTest, JsonObjectKeepsListOrderAndReplacesARepeatedKeyInPlace)
    {
        // 320.0 is a double and prints with its decimal point; 12 is an int and prints without.
        EXPECT_EQ (oneLineJson (makeJsonObject ({{"ok", true}, {"modelGeneration", 12}, {"tempoBpm", 320.0}})),
                   R"({"ok": true, "modelGeneration": 12, "tempoBpm": 320.0})");
        // The second "ok" overwrites the value and keeps the first slot, so true comes out ahead
        // of jobId.
        EXPECT_EQ (
            oneLineJson (makeJsonObject ({{"ok", false}, {"jobId", "job-1"}, {"ok", true}, {"status", "running"}})),
            R"({"ok": true, "jobId": "job-1", "status": "running"})");
        // An empty list still gives an object, not null.
        EXPECT_EQ (oneLineJson (makeJsonObject ({})), "{}");
    }

    TEST (McpToolArgumentsTest, SchemaFragmentsMatchTheValidators)
    {
        EXPECT_EQ (
            oneLineJson (makeGridNameSchema()),
            R"({"type": "string", "enum": ["quarter", "quarter_triplet", "eighth", "eighth_triplet", "sixteenth", )"
            R"("sixteenth_triplet", "thirty_second", "thirty_second_triplet", "no", "none", "off", "NO", "1/4", "1/4t", )"
            R"("1/8", "1/8t", "1/16", "1/16t", "1/32", "1/32t"], "description": "Pattern timing grid. Accepts readable )"
            R"(names, no quantize aliases, or engine labels."})");

        // Every word the schema offers is one the parser takes. The schema is held: a range over
        // a temporary's array would read it after it is freed.
        const auto schema = makeGridNameSchema();
        for (const auto& word : *schema["enum"].getArray())
        {
            auto* arguments = new juce::DynamicObject();
            // The word is handed over as the var the schema holds, so the check covers what a
            // client would copy from the enum.
            arguments->setProperty ("timing", word);
            EXPECT_EQ (toolRefusal ([&] { parsePatternTimingGrid (juce::var (arguments), "timing"); }), "<accepted>")
                << word.toString();
        }

        // The bounds and the description belong to the element, not to the array; the maximum is
        // the largest signed 32-bit integer.
        EXPECT_EQ (oneLineJson (makePositiveIntegerArraySchema ("Audio clip ids")),
                   R"({"type": "array", "items": {"type": "integer", "minimum": 1, "maximum": 2147483647, )"
                   R"("description": "Audio clip ids"}})");
    }

} // namespace
} // namespace qo::desktop
