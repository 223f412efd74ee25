/*
 * Checks how a child process finds its mode switch in a raw command line and takes the arguments
 * behind it. Each table row goes through the splitter and then the switch finder; the argument
 * list is compared as well as the answer, so a miss must leave the list empty.
 */
#include "desktop/plugins/probing/PluginChildArguments.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

TEST (PluginChildArguments, TheArgumentsAfterAnExactSwitchAreSplitAndUnquoted)
{
    struct Case
    {
        const char* commandLine;
        const char* switchName;
        bool found;
        juce::StringArray expected;
    };

    // The misses each differ from a hit in one thing: letter case, quotes that join the switch to
    // the next word, or one extra character at its end.
    const Case cases[] = {
        {"--qostudio-scan-vst3 /a/b.vst3 /tmp/out.xml", "--qostudio-scan-vst3", true, {"/a/b.vst3", "/tmp/out.xml"}},
        {"x \t--qostudio-probe-vst3\r\n\"/My Plugins/a b.vst3\" 'id' /r.xml extra",
         "--qostudio-probe-vst3",
         true,
         {"/My Plugins/a b.vst3", "id", "/r.xml", "extra"}},
        {"--qostudio-scan-vst3", "--qostudio-scan-vst3", true, {}},
        {"--QOSTUDIO-SCAN-VST3 a b", "--qostudio-scan-vst3", false, {}},
        {"\"--qostudio-scan-vst3 a\" b", "--qostudio-scan-vst3", false, {}},
        {"--qostudio-scan-vst3x a b", "--qostudio-scan-vst3", false, {}},
    };

    for (const auto& c : cases)
    {
        juce::StringArray arguments;
        EXPECT_EQ (findPluginChildSwitch (splitPluginChildArguments (c.commandLine), c.switchName, arguments), c.found)
            << c.commandLine;
        EXPECT_EQ (arguments, c.expected) << c.commandLine;
    }
}

TEST (PluginChildArguments, UnquotingRemovesOneQuoteAtEachEndOnly)
{
    EXPECT_EQ (unquotePluginChildArgument ("\"a b\""), "a b");
    EXPECT_EQ (unquotePluginChildArgument ("'a'"), "a");
    EXPECT_EQ (unquotePluginChildArgument ("\"\"a\"\""), "\"a\"");
    // A closing quote goes even when no opening one matches it.
    EXPECT_EQ (unquotePluginChildArgument ("a\""), "a");
    EXPECT_EQ (unquotePluginChildArgument ("plain"), "plain");
}
