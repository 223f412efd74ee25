/*
 * Exercises the conversion of MIDI mappings to and from JSON. The list reader drops invalid
 * elements, while the readers for a single source or parameter replace unknown values with
 * defaults and leave validity to the list level. The writer also skips invalid mappings, and what
 * it writes must survive a trip through text and back. Small helpers build either a domain mapping
 * or the JSON of a one-element list, so that each case varies one detail.
 */
#include "project/MidiMappingJson.h"

#include "tests/project/ProjectJsonTestSupport.h"

#include <gtest/gtest.h>

using qo::test::keysOf;
using qo::test::parseJson;
namespace domain = qo::domain;
namespace project = qo::project;

namespace
{
// Fills both labels, because a mapping without a target label is dropped. The group, pad and audio
// track ids keep their defaults, so a caller that picks one of those target kinds has to set the
// matching id itself.
domain::MidiMapping mapping (domain::MidiMappingSourceKind kind, std::int32_t channel, std::uint32_t number,
                             domain::MidiMappingTargetKind target, std::string parameterId = "mix.levelDecibels")
{
    domain::MidiMapping result;
    result.source = {kind, channel, number};
    result.parameter.targetKind = target;
    result.parameter.parameterId = std::move (parameterId);
    result.parameter.targetLabel = "TARGET";
    result.parameter.parameterLabel = "LEVEL";
    return result;
}

/** One mapping element with the given source and parameter bodies. */
std::string mappingJson (const std::string& source, const std::string& parameter)
{
    // Both bodies are pasted in as raw JSON, so a case can also pass an array or a string where an
    // object belongs. The list has a single element, which makes the result size either 0 or 1.
    return "[{\"source\": " + source + ", \"parameter\": " + parameter + "}]";
}

// Complete and valid, so a case that pairs it with a bad source can fail only because of that
// source. The controller source below plays the same part for the parameter cases.
const std::string masterParameter =
    R"({"targetKind": "master", "parameterId": "mix.levelDecibels", "targetLabel": "MASTER", "parameterLabel": "LEVEL"})";
const std::string controllerSource = R"({"kind": "controller", "channel": 1, "number": 7})";
} // namespace

// On the source side, channels 0 and 17 and numbers -1 and 128 cause a drop, while number 127 is
// kept. A pitch wheel has no number of its own, so 0 is accepted and 5 is not. Missing fields do
// not invalidate a source: one with only a number, or an empty array in its place, is read with
// defaults that are valid.
TEST (MidiMappingJson, InvalidMappingsAreDroppedOneByOne)
{
    struct Case
    {
        std::string json;
        bool kept;
    };

    // On the parameter side, a missing label counts like an empty one. Group, pad and audio track
    // targets need their own id, while master and currentPad do not. Group 65539 is 65536 + 3, so
    // cutting it to 16 bits would turn it into the valid group 3; it has to be dropped instead.
    // Audio track 0 is no valid id, and 12.0 is accepted because it is a whole number.
    const Case cases[] = {
        {mappingJson (controllerSource, masterParameter), true},
        {mappingJson (R"({"kind": "controller", "channel": 0, "number": 7})", masterParameter), false},
        {mappingJson (R"({"kind": "controller", "channel": 17, "number": 7})", masterParameter), false},
        {mappingJson (R"({"kind": "controller", "channel": 16, "number": 128})", masterParameter), false},
        {mappingJson (R"({"kind": "controller", "channel": 16, "number": -1})", masterParameter), false},
        {mappingJson (R"({"kind": "notePressure", "channel": 2, "number": 127})", masterParameter), true},
        {mappingJson (R"({"kind": "pitchWheel", "channel": 1, "number": 5})", masterParameter), false},
        {mappingJson (R"({"kind": "pitchWheel", "channel": 1, "number": 0})", masterParameter), true},
        {mappingJson (R"({"kind": "channelPressure", "channel": 1})", masterParameter), true},
        {mappingJson (R"({"number": 7})", masterParameter), true},
        {mappingJson ("[]", masterParameter), true},
        {mappingJson (
             controllerSource,
             R"({"targetKind": "master", "parameterId": "mix.pan", "targetLabel": "", "parameterLabel": "PAN"})"),
         false},
        {mappingJson (controllerSource, R"({"targetKind": "master", "parameterId": "mix.pan", "targetLabel": "M"})"),
         false},
        {mappingJson (controllerSource, R"({"targetKind": "group", "parameterId": "mix.pan", "targetLabel": "G",
                                             "parameterLabel": "PAN"})"),
         false},
        {mappingJson (controllerSource, R"({"targetKind": "group", "groupId": 3, "parameterId": "mix.pan",
                                             "targetLabel": "G", "parameterLabel": "PAN"})"),
         true},
        {mappingJson (controllerSource, R"({"targetKind": "group", "groupId": 65539, "parameterId": "mix.pan",
                                             "targetLabel": "G", "parameterLabel": "PAN"})"),
         false},
        {mappingJson (controllerSource, R"({"targetKind": "pad", "parameterId": "mix.pan", "targetLabel": "P",
                                             "parameterLabel": "PAN"})"),
         false},
        {mappingJson (controllerSource,
                      R"({"targetKind": "pad", "padTrackId": "pad-track-1-2", "parameterId": "mix.pan",
                                             "targetLabel": "P", "parameterLabel": "PAN"})"),
         true},
        {mappingJson (controllerSource, R"({"targetKind": "audioTrack", "audioTrackId": 0, "parameterId": "mix.pan",
                                             "targetLabel": "T", "parameterLabel": "PAN"})"),
         false},
        {mappingJson (controllerSource, R"({"targetKind": "audioTrack", "audioTrackId": 12.0, "parameterId": "mix.pan",
                                             "targetLabel": "T", "parameterLabel": "PAN"})"),
         true},
        {mappingJson (controllerSource, R"({"targetKind": "currentPad", "parameterId": "pad.pitch",
                                             "targetLabel": "CURRENT PAD", "parameterLabel": "PITCH"})"),
         true},
        {mappingJson (controllerSource, "\"master\""), false},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (project::readMidiMappings (parseJson (testCase.json)).size(), testCase.kept ? 1u : 0u)
            << testCase.json;
}

// Matching is case-sensitive, so "Pad" is as unknown as "bus", and both become master, just like a
// missing kind or a null value. These parameters have no id or labels and would not pass as list
// elements; the single reader still returns their kind because it does not reject anything.
TEST (MidiMappingJson, KindTextsAreExactWithTheirFallbacks)
{
    struct Case
    {
        const char* parameter;
        domain::MidiMappingTargetKind targetKind;
    };

    const Case cases[] = {
        {R"({"targetKind": "sendA"})", domain::MidiMappingTargetKind::sendA},
        {R"({"targetKind": "sendB"})", domain::MidiMappingTargetKind::sendB},
        {R"({"targetKind": "currentGroup"})", domain::MidiMappingTargetKind::currentGroup},
        {R"({"targetKind": "Pad"})", domain::MidiMappingTargetKind::master},
        {R"({"targetKind": "bus"})", domain::MidiMappingTargetKind::master},
        {R"({})", domain::MidiMappingTargetKind::master},
        {"null", domain::MidiMappingTargetKind::master},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (project::readMidiMappedParameter (parseJson (testCase.parameter)).targetKind, testCase.targetKind)
            << testCase.parameter;

    EXPECT_EQ (project::readMidiMappingSource (parseJson (R"({"kind": "PitchWheel"})")).kind,
               domain::MidiMappingSourceKind::controller);
    // Compares the whole source, so channel and number must fall back to their defaults along with
    // the kind.
    EXPECT_EQ (project::readMidiMappingSource (parseJson ("null")), domain::MidiMappingSource{});
}

TEST (MidiMappingJson, PadIdsThatDoNotFollowThePatternKeepTheirText)
{
    // The group and audio track ids are present on purpose: with a pad target they must be
    // ignored, and both stay 0 below.
    const auto parameter = project::readMidiMappedParameter (
        parseJson (R"({"targetKind": "pad", "padTrackId": "kick", "groupId": 4, "audioTrackId": 9})"));

    // The text is kept as it was, so an unfamiliar id is not lost. Group and pad read 0 because
    // "kick" has no numbers to take them from, unlike an id such as "pad-track-1-2".
    EXPECT_EQ (parameter.padTrackId.text(), "kick");
    EXPECT_EQ (parameter.padTrackId.group(), 0);
    EXPECT_EQ (parameter.padTrackId.pad(), 0);
    // Ids of other kinds are not read.
    EXPECT_EQ (parameter.groupId, 0);
    EXPECT_EQ (parameter.audioTrackId, 0u);
}

TEST (MidiMappingJson, OnlyValidMappingsAreWrittenEachWithItsKindsIdKey)
{
    auto pad = mapping (domain::MidiMappingSourceKind::controller, 1, 10, domain::MidiMappingTargetKind::pad);
    pad.parameter.padTrackId = domain::PadTrackId::fromGroupAndPad (2, 5);
    auto group = mapping (domain::MidiMappingSourceKind::notePressure, 3, 60, domain::MidiMappingTargetKind::group);
    group.parameter.groupId = 2;
    auto track = mapping (domain::MidiMappingSourceKind::pitchWheel, 4, 0, domain::MidiMappingTargetKind::audioTrack);
    // 2 to the power of 40 does not fit in 32 bits, so the read-back at the end would expose an id
    // that was narrowed on the way.
    track.parameter.audioTrackId = 1ull << 40;
    const auto send =
        mapping (domain::MidiMappingSourceKind::channelPressure, 5, 0, domain::MidiMappingTargetKind::sendB);
    auto unlabelled = mapping (domain::MidiMappingSourceKind::controller, 1, 11, domain::MidiMappingTargetKind::master);
    unlabelled.parameter.targetLabel.clear();

    // The mapping without a target label stands second, not last, so the writer has to skip it and
    // go on. From there the indexes shift: group is at 2 in this list but at 1 in the output.
    const domain::MidiMappingList list{pad, unlabelled, group, track, send};
    const auto value = project::writeMidiMappings (list);

    // Stops the test here if the count is wrong, since the checks below index the elements
    // directly.
    ASSERT_EQ (value.size(), 4);
    EXPECT_EQ (keysOf (value[0]), (std::vector<std::string>{"source", "parameter"}));
    EXPECT_EQ (keysOf (value[0]["source"]), (std::vector<std::string>{"kind", "channel", "number"}));

    // Keys are compared as vectors, so their order counts too: the id key comes after these four.
    // A send target has no id and must write exactly these.
    const std::vector<std::string> common{"targetKind", "parameterId", "targetLabel", "parameterLabel"};
    auto withKey = [&common] (const char* key)
    {
        // Works on a copy, so one call's id key does not leak into the next.
        auto keys = common;
        keys.push_back (key);
        return keys;
    };
    EXPECT_EQ (keysOf (value[0]["parameter"]), withKey ("padTrackId"));
    EXPECT_EQ (keysOf (value[1]["parameter"]), withKey ("groupId"));
    EXPECT_EQ (keysOf (value[2]["parameter"]), withKey ("audioTrackId"));
    EXPECT_EQ (keysOf (value[3]["parameter"]), common);
    EXPECT_EQ (value[1]["source"]["kind"].toString(), "notePressure");
    EXPECT_EQ (value[3]["parameter"]["targetKind"].toString(), "sendB");

    // Goes through text and the parser instead of handing the tree straight back, so number
    // formatting and parsing are covered as well.
    const auto readBack = project::readMidiMappings (parseJson (qo::test::jsonText (value)));
    // The loop below runs to the size of the list read back, so a longer list would run past the
    // four expected entries without this stop.
    ASSERT_EQ (readBack.size(), 4u);
    const domain::MidiMapping expected[] = {pad, group, track, send};
    for (size_t index = 0; index < readBack.size(); ++index)
    {
        EXPECT_EQ (readBack[index].source, expected[index].source) << index;
        EXPECT_TRUE (readBack[index].parameter == expected[index].parameter) << index;
        // Labels are compared separately, so the test does not depend on the parameter's equality
        // covering them.
        EXPECT_EQ (readBack[index].parameter.targetLabel, expected[index].parameter.targetLabel) << index;
        EXPECT_EQ (readBack[index].parameter.parameterLabel, expected[index].parameter.parameterLabel) << index;
    }
}

TEST (MidiMappingJson, AListOfOnlyInvalidMappingsIsWrittenAsAnEmptyArray)
{
    // Channel 0 is the only thing wrong here; the number, target and labels would all pass.
    auto invalid = mapping (domain::MidiMappingSourceKind::controller, 0, 1, domain::MidiMappingTargetKind::master);
    EXPECT_EQ (qo::test::jsonText (project::writeMidiMappings ({invalid})), "[]");
}

TEST (MidiMappingJson, AValueThatIsNotAnArrayHoldsNoMappings)
{
    // The third text is an object shaped like one mapping. Without an array around it, it is not
    // taken as a list of one.
    for (const auto* json : {"null", "{}", R"({"source": {}, "parameter": {}})", "\"midi\""})
        EXPECT_TRUE (project::readMidiMappings (parseJson (json)).empty()) << json;
}
