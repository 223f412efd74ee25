/*
 * Pins down how tool arguments, given as parsed JSON, are read and refused, including the exact
 * wording of each refusal. The plain accessors fall back to a default on a wrong type, whereas the
 * require functions throw a ToolError whose text is compared here. Most tests are tables: parse()
 * turns a literal into arguments, a check runs inside refusal(), and the text that comes back is
 * compared with the expected one. Changing a message or the order of two checks therefore breaks a
 * row.
 */
#include "mcp/ToolArguments.h"

#include <gtest/gtest.h>

#include <functional>

namespace qo::mcp
{
namespace
{
    // JUCE gives a void var for malformed JSON instead of throwing, so a typo in a literal shows
    // up as a wrong result further on.
    juce::var parse (const char* json)
    {
        return juce::JSON::parse (juce::String::fromUTF8 (json));
    }

    // Turns the outcome of a check into text, so that accepted and refused cases fit in one table.
    // Only ToolError is caught; another exception type escapes and fails the test.
    std::string refusal (const std::function<void()>& check)
    {
        try
        {
            check();
        }
        catch (const ToolError& error)
        {
            return error.what();
        }
        // Angle brackets keep this marker apart from the real messages.
        return "<accepted>";
    }

    TEST (ToolArgumentsTest, AccessorsNeverFail)
    {
        // The values cover conversions that could go wrong: fractions of both signs, a number just
        // above 32 bits, one far beyond 64 bits, and a null.
        const auto arguments = parse (
            R"({"flag":true,"real":2.9,"negative":-2.9,"big":4294967297,"huge":1e300,"text":"a","number":5,"nothing":null})");
        // Fractions are cut towards zero, so -2.9 gives -2. 4294967297 is 2^32 + 1 and keeps its
        // low 32 bits, giving 1, while 1e300 is clamped to the largest int. A boolean or a text
        // reads as 0, and a number does not become a text.
        const struct
        {
            const char* name;
            int integer;
            const char* text;
            // A null member counts as present; only a name that is not there is absent.
            bool present;
        } cases[] = {
            {"flag", 0, "", true},   {"real", 2, "", true},          {"negative", -2, "", true},
            {"big", 1, "", true},    {"huge", 2147483647, "", true}, {"text", 0, "a", true},
            {"number", 5, "", true}, {"nothing", 0, "", true},       {"absent", 0, "", false},
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ (getIntProperty (arguments, c.name), c.integer) << c.name;
            EXPECT_EQ (getStringProperty (arguments, c.name), c.text) << c.name;
            EXPECT_EQ (hasJsonProperty (arguments, c.name), c.present) << c.name;
        }
        // An array has no named members, so the text 0 is not taken as an index.
        EXPECT_FALSE (hasJsonProperty (parse ("[1]"), "0"));
        EXPECT_TRUE (getProperty (juce::var (3), "x").isVoid());
    }

    TEST (ToolArgumentsTest, ScalarValidatorsReportInCheckOrder)
    {
        const auto arguments =
            parse (R"({"bpm":320.5,"count":7.9,"flag":1,"name":5,"nothing":null,"word":"on","truth":true})");
        // A missing argument is reported before a wrong type, and a wrong type before a range.
        // requireProperty accepts null because the member exists, whereas requireString refuses it
        // as a wrong type. Nothing is converted: 1 and the text on are not booleans, and true is
        // not an integer. Bounds of requireNumberInRange are printed in short form, so 1000000
        // appears as 1e+06, while those of requireIntegerInRange keep all their digits.
        const struct
        {
            // The lambdas capture arguments by reference, so it has to outlive the table.
            std::function<void()> check;
            const char* message;
        } cases[] = {
            {[&] { requireProperty (arguments, "missing"); }, "Missing required argument: missing"},
            {[&] { requireProperty (arguments, "nothing"); }, "<accepted>"},
            {[&] { requireString (arguments, "missing"); }, "Missing required argument: missing"},
            {[&] { requireString (arguments, "name"); }, "name must be a string"},
            {[&] { requireString (arguments, "nothing"); }, "nothing must be a string"},
            {[&] { requireBoolean (arguments, "flag"); }, "flag must be a boolean"},
            {[&] { requireBoolean (arguments, "word"); }, "word must be a boolean"},
            {[&] { requireBoolean (arguments, "truth"); }, "<accepted>"},
            {[&] { requireNumberInRange (arguments, "word", 20, 320); }, "word must be a number"},
            {[&] { requireNumberInRange (arguments, "bpm", 20, 320); }, "bpm must be between 20 and 320"},
            {[&] { requireNumberInRange (arguments, "bpm", 0, 1000000); }, "<accepted>"},
            {[&] { requireNumberInRange (arguments, "count", 0.25, 1e6 - 1); }, "<accepted>"},
            {[&] { requireNumberInRange (arguments, "bpm", 0.25, 0.5); }, "bpm must be between 0.25 and 0.5"},
            {[&] { requireNumberInRange (arguments, "count", 0, 1e-7); }, "count must be between 0 and 1e-07"},
            {[&] { requireNumberInRange (parse (R"({"beat":-1})"), "beat", 0, 1000000); },
             "beat must be between 0 and 1e+06"},
            {[&] { requireIntegerInRange (arguments, "truth", 1, 8); }, "truth must be an integer"},
            {[&] { requireIntegerInRange (arguments, "count", 1, 6); }, "count must be between 1 and 6"},
            {[&] { requireIntegerInRange (parse (R"({"id":1e300})"), "id", 1, 9223372036854775807LL); },
             "id must be between 1 and 9223372036854775807"},
        };
        for (const auto& c : cases)
            EXPECT_EQ (refusal (c.check), c.message);

        // The fraction is dropped, not rounded: 7.9 gives 7, which is also why the range 1 to 6
        // refuses it above.
        EXPECT_EQ (requireIntegerInRange (arguments, "count", 1, 8), 7);
        // -7 and not -8: the cut goes towards zero, not down.
        EXPECT_EQ (requireIntegerInRange (parse (R"({"n":-7.9})"), "n", -8, 8), -7);
        // The number variant keeps the fraction.
        EXPECT_DOUBLE_EQ (requireNumberInRange (arguments, "count", 0, 10), 7.9);
    }

    TEST (ToolArgumentsTest, OneOfTrimsAndLowerCases)
    {
        const juce::StringArray allowed{"linear", "exponential"};
        // The result is the normalised text, so callers can compare it directly with the allowed
        // values, which are lower case here.
        EXPECT_EQ (requireOneOf (" Linear ", allowed, "curve"), "linear");
        EXPECT_EQ (refusal ([&] { requireOneOf ("log", allowed, "curve"); }),
                   "curve must be one of: linear, exponential");
    }

    TEST (ToolArgumentsTest, StringArraysMustHoldNonBlankTexts)
    {
        // The checks go from the outside in: the argument exists, is an array, has an element, and
        // holds only texts that are not blank.
        const struct
        {
            const char* json;
            const char* message;
        } cases[] = {
            {R"({"tags":"a"})", "tags must be an array of strings"},
            {R"({"tags":[]})", "tags must contain at least one string"},
            {R"({"tags":["a",1]})", "tags must contain only strings"},
            {R"({"tags":["a","  "]})", "tags must not contain empty strings"},
            {R"({})", "Missing required argument: tags"},
        };
        for (const auto& c : cases)
            EXPECT_EQ (refusal ([&] { requireStringArray (parse (c.json), "tags"); }), c.message) << c.json;

        // Trimming only decides whether a text is blank; the leading space of the first element
        // survives in the result.
        EXPECT_EQ (requireStringArray (parse (R"({"tags":[" a","b"]})"), "tags"), (juce::StringArray{" a", "b"}));
    }

    TEST (ToolArgumentsTest, IdArraysAreSortedDistinctAndPositive)
    {
        // 3.9 is cut to 3 and merges with the 3 already there, and the set puts 1 first.
        EXPECT_EQ (requireIdArray (parse (R"({"ids":[3,1,3.9]})"), "ids"), (std::set<juce::int64>{1, 3}));
        // Unlike a string array, an id array may be absent or empty; both give an empty set.
        EXPECT_TRUE (requireIdArray (parse (R"({})"), "ids").empty());
        EXPECT_TRUE (requireIdArray (parse (R"({"ids":[]})"), "ids").empty());

        // 0.5 is cut to 0 before the sign is checked, so it is refused as not positive. Elements
        // are checked in turn, so in the row with -1 and a text the -1 decides the message. A null
        // is not treated as absent but as a wrong type.
        const struct
        {
            const char* json;
            const char* message;
        } cases[] = {
            {R"({"ids":[0]})", "ids ids must be positive"},       {R"({"ids":[0.5]})", "ids ids must be positive"},
            {R"({"ids":["1"]})", "ids must contain integer ids"}, {R"({"ids":[-1,"1"]})", "ids ids must be positive"},
            {R"({"ids":"1"})", "ids must be an array of ids"},    {R"({"ids":null})", "ids must be an array of ids"},
        };
        for (const auto& c : cases)
            EXPECT_EQ (refusal ([&] { requireIdArray (parse (c.json), "ids"); }), c.message) << c.json;
    }

    TEST (ToolArgumentsTest, IntegerArraysAreRangeCheckedBeforeNarrowing)
    {
        // 2.5 is cut to 2 and the repeated 1 collapses.
        EXPECT_EQ (requireIntegerArray (parse (R"({"pads":[16,1,1,2.5]})"), "pads", 1, 16), (std::set<int>{1, 2, 16}));
        EXPECT_TRUE (requireIntegerArray (parse (R"({})"), "pads", 1, 16).empty());

        // 4294967297 would become 1 if it were narrowed to int first, and would then pass as a
        // valid value between 1 and 16. An object is refused even when empty, and true does not
        // count as 1.
        const struct
        {
            const char* json;
            const char* message;
        } cases[] = {
            {R"({"pads":[17]})", "pads values must be between 1 and 16"},
            {R"({"pads":[4294967297]})", "pads values must be between 1 and 16"},
            {R"({"pads":[true]})", "pads must contain integers"},
            {R"({"pads":{}})", "pads must be an array of integers"},
        };
        for (const auto& c : cases)
            EXPECT_EQ (refusal ([&] { requireIntegerArray (parse (c.json), "pads", 1, 16); }), c.message) << c.json;
    }

    TEST (ToolArgumentsTest, ExpectedGenerationGuardsAgainstStaleEdits)
    {
        const char* stale = "Stale expectedGeneration: the project is now at generation 12. Re-read state "
                            "(qo_get_project_state) and retry.";
        // The guard is optional: absent and null both skip it. 12.7 is cut to 12, and 4294967308
        // is 2^32 + 12, whose low 32 bits are 12, so both match the current generation. A text is
        // refused for its type even if its digits match.
        const struct
        {
            const char* json;
            const char* message;
        } cases[] = {
            {R"({})", "<accepted>"},
            {R"({"expectedGeneration":null})", "<accepted>"},
            {R"({"expectedGeneration":12})", "<accepted>"},
            {R"({"expectedGeneration":12.7})", "<accepted>"},
            {R"({"expectedGeneration":4294967308})", "<accepted>"},
            {R"({"expectedGeneration":"12"})", "expectedGeneration must be an integer"},
            {R"({"expectedGeneration":11})", stale},
        };
        for (const auto& c : cases)
            EXPECT_EQ (refusal ([&] { checkExpectedGeneration (parse (c.json), 12); }), c.message) << c.json;
        // Arguments that are not an object have no such member, so this counts as absent and
        // passes.
        EXPECT_EQ (refusal ([] { checkExpectedGeneration (juce::var ("x"), 0); }), "<accepted>");
    }

    TEST (ToolArgumentsTest, ErrorResultsCarryOkFalseFirst)
    {
        // Compared as text and not as parsed values, because only that shows the order of the
        // members.
        EXPECT_EQ (juce::JSON::toString (makeToolErrorResult ("Folder is not available"), true),
                   R"({"ok": false, "error": "Folder is not available"})");
    }

} // namespace
} // namespace qo::mcp
