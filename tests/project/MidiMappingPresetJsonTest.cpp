/*
 * Writes fixture mappings as MIDI mapping preset text and reads them back, then feeds the reader
 * hand-written JSON. The reader absorbs oddities inside an object, such as another list key,
 * another format version or a list of the wrong type, but throws std::runtime_error when the top
 * level is not an object. A small helper turns that exception into its message so that the refusal
 * test can compare text.
 */
#include "project/MidiMappingPresetJson.h"
#include "tests/support/MidiMappingFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace domain = qo::domain;
namespace project = qo::project;

namespace
{
// Gives the message of the std::runtime_error, or "no error" when the read succeeds. An exception
// of another type is not caught here.
std::string presetReadError (const std::string& text)
{
    try
    {
        project::readMidiMappingPreset (text);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }

    return "no error";
}
} // namespace

TEST (MidiMappingPresetJson, IsOneJsonLineWithTheFormatKeysFirst)
{
    auto invalid = qo::test::groupLevelMapping (9, 0); // group 0: not a valid target
    // The invalid mapping stands between two valid ones, so finding both afterwards shows that it
    // is skipped without cutting the list short.
    const auto text = project::writeMidiMappingPreset (
        {qo::test::groupLevelMapping (7, 1), invalid, qo::test::groupLevelMapping (8, 2)});

    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_NE (static_cast<unsigned char> (text[0]), 0xEF) << "no byte-order mark";
    // A backward search from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this prefix.
    EXPECT_EQ (text.rfind (R"({"format": "qo-midi-mapping-preset", "formatMajor": 1, "midiMappings": [)", 0), 0u)
        << text;

    const auto read = project::readMidiMappingPreset (text);
    ASSERT_EQ (read.size(), 2u) << "the invalid mapping is neither written nor read";
    EXPECT_EQ (read[0], qo::test::groupLevelMapping (7, 1));
    EXPECT_EQ (read[1], qo::test::groupLevelMapping (8, 2));
}

TEST (MidiMappingPresetJson, ReadsLeniently)
{
    const std::string mappingObject =
        R"({"source": {"kind": "controller", "channel": 1, "number": 7}, "parameter": {"targetKind": "group", "parameterId": "mix.levelDecibels", "targetLabel": "GROUP 1", "parameterLabel": "LEVEL", "groupId": 1}})";

    // "mappings" alone, another format version, an empty list.
    EXPECT_EQ (project::readMidiMappingPreset (R"({"mappings": [)" + mappingObject + "]}").size(), 1u);
    EXPECT_EQ (project::readMidiMappingPreset (R"({"formatMajor": 7, "midiMappings": [)" + mappingObject + "]}").size(),
               1u);
    EXPECT_EQ (project::readMidiMappingPreset (R"({"midiMappings": null, "mappings": [)" + mappingObject + "]}").size(),
               1u);
    EXPECT_TRUE (project::readMidiMappingPreset (R"({"midiMappings": []})").empty());
    EXPECT_TRUE (project::readMidiMappingPreset (R"({"midiMappings": {}})").empty());

    // A channel written as a floating-point number reads as the default channel 1.
    const auto floatChannel = project::readMidiMappingPreset (
        R"({"midiMappings": [{"source": {"kind": "controller", "channel": 3.0, "number": 7.0}, "parameter": {"targetKind": "master", "parameterId": "mix.pan", "targetLabel": "MASTER", "parameterLabel": "PAN"}}]})");
    ASSERT_EQ (floatChannel.size(), 1u);
    EXPECT_EQ (floatChannel[0].source.channel, 1);
    EXPECT_EQ (floatChannel[0].source.number, 0u);
}

TEST (MidiMappingPresetJson, RefusesWhatIsNotAnObject)
{
    // A usable preset wrapped in an array is refused as well: the reader does not look inside the
    // array for it.
    for (const auto* text : {"[]", "[{\"midiMappings\": []}]", "plain text", "", "7", "\"text\""})
        EXPECT_EQ (presetReadError (text), "Invalid QO Studio MIDI mapping preset JSON.") << text;
}
