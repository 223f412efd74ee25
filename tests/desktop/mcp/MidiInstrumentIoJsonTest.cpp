/*
 * Checks how a device's input channel names become the choices offered for a pad, first as plain
 * channel and text pairs and then inside the JSON object that also lists the MIDI outputs.
 */
#include "desktop/mcp/MidiInstrumentIoJson.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

// The MIDI instrument routing a pad can use: input channels in pairs, a last odd one alone,
// named after the device's channels when it names them.

TEST (MidiInstrumentIoJson, InputChannelsPairUpAndALastOddOneIsMono)
{
    struct Case
    {
        juce::StringArray names;
        std::vector<std::pair<int, const char*>> choices;
    };

    // firstChannel counts from 0 but the text counts from 1, so channel 2 reads "3 (MONO)". The
    // name part is left out when the names of a choice are all empty; with one of two set the
    // separator stays, hence the two blanks in "1/2 -  / Right".
    const Case cases[] = {
        {{}, {}},
        {{"In L", "In R", "Mic"}, {{0, "1/2 - In L / In R"}, {2, "3 (MONO) - Mic"}}},
        {{"", "", ""}, {{0, "1/2"}, {2, "3 (MONO)"}}},
        {{"", "Right"}, {{0, "1/2 -  / Right"}}},
    };

    for (const auto& c : cases)
    {
        // Both sides become std::string, so texts are compared and not the addresses of the
        // table's char pointers.
        std::vector<std::pair<int, std::string>> got;

        for (const auto& choice : qo::desktop::audioInputPairChoices (c.names))
            got.emplace_back (choice.firstChannel, choice.name.toStdString());

        std::vector<std::pair<int, std::string>> expected;

        for (const auto& [channel, name] : c.choices)
            expected.emplace_back (channel, name);

        EXPECT_EQ (got, expected) << c.names.joinIntoString (",");
    }
}

TEST (MidiInstrumentIoJson, TheListHoldsOutputsAndInputsInTheirOrder)
{
    const auto json = qo::desktop::makeMidiInstrumentIoJson ({{"usb-1", "USB MIDI 1"}}, {"In L", "In R", "Mic"});
    EXPECT_EQ (qo::test::oneLineJson (json),
               R"({"ok": true, "midiOutputs": [{"identifier": "usb-1", "displayName": "USB MIDI 1"}], )"
               R"("audioInputs": [{"firstChannel": 0, "channelCount": 2, "displayName": "1/2 - In L / In R"}, )"
               R"({"firstChannel": 2, "channelCount": 1, "displayName": "3 (MONO) - Mic"}]})");
}
