/*
 * Feeds parsed JSON to the readers that turn a command's arguments into numbers, strings, files,
 * slot indices and tags. A value of the wrong type counts as absent, so the outcome is the
 * default, an empty list or no value. The file and tag readers also take the current rows or the
 * available tags, which decide what an argument may name.
 */
#include "desktop/browser/BrowserToolArguments.h"

#include <gtest/gtest.h>

#include <tuple>

// The browser commands' argument readers: none refuses, each falls back to its default; a
// file is named by an absolute path or by a visible row.

namespace qo::desktop
{
namespace
{
    TEST (BrowserToolArguments, NumbersAreCutTowardZeroAndOtherValuesFallBack)
    {
        // The default -9 differs from each number passed in, so a fallback cannot be mistaken for
        // a read value. 8589934592 is 2 to the 33rd and would not survive a 32-bit integer.
        const std::pair<const char*, juce::int64> cases[] = {
            {R"({"n": 2.7})", 2},  {R"({"n": -2.7})", -2}, {R"({"n": 5})", 5},
            {R"({"n": "5"})", -9}, {R"({"n": true})", -9}, {R"({"n": null})", -9},
            {R"({})", -9},         {R"([1])", -9},         {R"({"n": 8589934592})", 8589934592},
        };

        for (const auto& [json, expected] : cases)
            EXPECT_EQ (browserIntArgument (juce::JSON::parse (json), "n", -9), expected) << json;

        EXPECT_EQ (browserStringArgument (juce::JSON::parse (R"({"s": 3})"), "s", "d"), "d");
        // Plain strings come back untrimmed, unlike the path and tag arguments below.
        EXPECT_EQ (browserStringArgument (juce::JSON::parse (R"({"s": " a "})"), "s", "d"), " a ");
        EXPECT_EQ (browserStringArrayArgument (juce::JSON::parse (R"({"t": ["a", 1, "b", null]})"), "t"),
                   juce::StringArray ({"a", "b"}));
        EXPECT_TRUE (browserStringArrayArgument (juce::JSON::parse (R"({"t": "a"})"), "t").isEmpty());
    }

    TEST (BrowserToolArguments, AFileIsAnAbsolutePathOrAVisibleRowAndSlotsAreThreeToTen)
    {
        // Three kinds of row: the parent folder, an audio file, and an instrument that has no file
        // to resolve to.
        std::vector<BrowserEntry> rows (3);
        rows[0].file = juce::File ("/music");
        rows[0].isParent = true;
        rows[1].file = juce::File ("/music/drums/kick.wav");
        rows[2].isInstrument = true;

        // A path that is not blank wins over the index; blanks alone let the index decide.
        // Relative paths and those starting with ~ give no file, and neither does an index past
        // the last row.
        const std::pair<const char*, const char*> cases[] = {
            {R"({"path": "  /music/a.wav  ", "index": 1})", "/music/a.wav"},
            {R"({"path": "   ", "index": 1})", "/music/drums/kick.wav"},
            {R"({"index": 0})", "/music"},
            {R"({"index": 2})", "<none>"},
            {R"({"index": 3})", "<none>"},
            {R"({"index": "1"})", "<none>"},
            {R"({"path": "drums/kick.wav"})", "<none>"},
            {R"({"path": "~/kick.wav"})", "<none>"},
            {R"({})", "<none>"},
        };

        for (const auto& [json, expected] : cases)
        {
            const auto file = resolveBrowserFileArgument (juce::JSON::parse (json), rows);
            EXPECT_EQ (file.has_value() ? file->getFullPathName() : juce::String ("<none>"), expected) << json;
        }

        // Zero lies outside 3 to 10, so it can stand for no value. 4.9 is cut to 4, as other
        // numbers are.
        const std::pair<const char*, int> slots[] = {{R"({"slotIndex": 3})", 3},   {R"({"slotIndex": 10})", 10},
                                                     {R"({"slotIndex": 2})", 0},   {R"({"slotIndex": 11})", 0},
                                                     {R"({"slotIndex": "4"})", 0}, {R"({"slotIndex": 4.9})", 4}};

        for (const auto& [json, expected] : slots)
            EXPECT_EQ (readBrowserSlotIndex (juce::JSON::parse (json)).value_or (0), expected) << json;
    }

    TEST (BrowserToolArguments, TagListsKeepKnownTagsOnceOrAtMostTwoForAFile)
    {
        const juce::StringArray available ({"KICK", "SNARE", "HIHAT"});
        // The first row parts the two readers: one skips "nope" and the empty name and keeps the
        // rest, the other gives the file no tags at all. Repeats are folded before the limit of
        // two applies, so snare, Snare, kick still yields both SNARE and KICK.
        const std::tuple<const char*, const char*, const char*> cases[] = {
            // arguments, the known tags among them, a file's tags
            {R"({"tags": [" kick ", "nope", "KICK", "", "hihat"]})", "KICK,HIHAT", ""},
            {R"({"tags": ["snare", "kick", "hihat"]})", "SNARE,KICK,HIHAT", "SNARE,KICK"},
            {R"({"tags": ["snare", "Snare", "kick"]})", "SNARE,KICK", "SNARE,KICK"},
            {R"({"tags": "kick"})", "", ""},
            {R"({})", "", ""},
        };

        for (const auto& [json, known, forFile] : cases)
        {
            const auto arguments = juce::JSON::parse (json);
            EXPECT_EQ (readAvailableBrowserTags (arguments, available).joinIntoString (","), known) << json;
            EXPECT_EQ (readBrowserTagList (arguments, available).joinIntoString (","), forFile) << json;
        }
    }
} // namespace
} // namespace qo::desktop
