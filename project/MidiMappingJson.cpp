/*
 * Turns the list of MIDI mappings into a JSON array and back, each element an object holding a
 * "source" and a "parameter". Kinds are stored as texts from two tables that writing and reading
 * share, so both directions agree on the spelling. Writing and reading each pass a mapping through
 * its own `isValid`, and an invalid one is left out without an error. Reading falls back to
 * defaults for missing or unknown values first, and only then does that check decide whether the
 * mapping stays.
 */
#include "project/MidiMappingJson.h"

#include "project/ProjectValueJson.h"

#include <array>
#include <string_view>
#include <utility>

namespace qo::project
{
namespace
{
    using domain::MidiMappingSourceKind;
    using domain::MidiMappingTargetKind;

    // These texts are part of the stored format: after a row is respelled, documents holding the
    // old text read as the fallback kind.
    constexpr std::array<std::pair<MidiMappingSourceKind, std::string_view>, 4> sourceKindTexts{{
        {MidiMappingSourceKind::controller, "controller"},
        {MidiMappingSourceKind::pitchWheel, "pitchWheel"},
        {MidiMappingSourceKind::channelPressure, "channelPressure"},
        {MidiMappingSourceKind::notePressure, "notePressure"},
    }};

    constexpr std::array<std::pair<MidiMappingTargetKind, std::string_view>, 8> targetKindTexts{{
        {MidiMappingTargetKind::pad, "pad"},
        {MidiMappingTargetKind::group, "group"},
        {MidiMappingTargetKind::currentPad, "currentPad"},
        {MidiMappingTargetKind::currentGroup, "currentGroup"},
        {MidiMappingTargetKind::audioTrack, "audioTrack"},
        {MidiMappingTargetKind::sendA, "sendA"},
        {MidiMappingTargetKind::sendB, "sendB"},
        {MidiMappingTargetKind::master, "master"},
    }};

    // Gives an empty text for a kind that has no row. Such a text matches no row on reading, so a
    // kind added to an enum needs its row here to survive a save and load.
    template <typename Kind, std::size_t size>
    std::string_view kindText (const std::array<std::pair<Kind, std::string_view>, size>& table, Kind kind)
    {
        for (const auto& [value, text] : table)
            if (value == kind)
                return text;
        return {};
    }

    // The match is exact, including case: "Pad" does not find "pad" and gives the fallback.
    template <typename Kind, std::size_t size>
    Kind parseKind (const std::array<std::pair<Kind, std::string_view>, size>& table, const std::string& text,
                    Kind fallback)
    {
        for (const auto& [value, name] : table)
            if (name == text)
                return value;
        return fallback;
    }

    juce::var writeMidiMappingSource (const domain::MidiMappingSource& source)
    {
        return JsonObjectWriter()
            .setText ("kind", kindText (sourceKindTexts, source.kind))
            .setInteger ("channel", source.channel)
            .setInteger ("number", source.number)
            .toVar();
    }
} // namespace

// Keeps the order of the list; an empty list, or one with only invalid mappings, gives an empty
// array.
juce::var writeMidiMappings (const domain::MidiMappingList& mappings)
{
    juce::Array<juce::var> values;
    for (const auto& mapping : mappings)
        if (mapping.isValid())
            values.add (JsonObjectWriter()
                            .set ("source", writeMidiMappingSource (mapping.source))
                            .set ("parameter", writeMidiMappedParameter (mapping.parameter))
                            .toVar());
    return values;
}

// A value that is not an array, such as a missing key, gives an empty list, and one bad element
// does not cost the others.
domain::MidiMappingList readMidiMappings (const juce::var& value)
{
    domain::MidiMappingList mappings;
    const auto* elements = value.getArray();
    if (elements == nullptr)
        return mappings;

    for (const auto& element : *elements)
    {
        // Skipped here so that a stray number or text is not read as a mapping made of defaults.
        if (! isJsonObject (element))
            continue;

        domain::MidiMapping mapping{readMidiMappingSource (jsonProperty (element, "source")),
                                    readMidiMappedParameter (jsonProperty (element, "parameter"))};
        if (mapping.isValid())
            mappings.push_back (std::move (mapping));
    }

    return mappings;
}

// The labels and the parameter id are written for each target, but an id only for the kinds that
// need one: a pad, a group or an audio track.
juce::var writeMidiMappedParameter (const domain::MidiMappedParameter& parameter)
{
    JsonObjectWriter object;
    object.setText ("targetKind", kindText (targetKindTexts, parameter.targetKind))
        .setText ("parameterId", parameter.parameterId)
        .setText ("targetLabel", parameter.targetLabel)
        .setText ("parameterLabel", parameter.parameterLabel);

    // Without a default label, a compiler that warns about unhandled enumerators can point here
    // when a target kind is added. The switch in `readMidiMappedParameter` must then get the same
    // case.
    switch (parameter.targetKind)
    {
    case MidiMappingTargetKind::pad:
        object.setText ("padTrackId", parameter.padTrackId.text());
        break;
    case MidiMappingTargetKind::group:
        object.setInteger ("groupId", parameter.groupId);
        break;
    case MidiMappingTargetKind::audioTrack:
        object.setIdentifier ("audioTrackId", parameter.audioTrackId);
        break;
    case MidiMappingTargetKind::currentPad:
    case MidiMappingTargetKind::currentGroup:
    case MidiMappingTargetKind::sendA:
    case MidiMappingTargetKind::sendB:
    case MidiMappingTargetKind::master:
        break;
    }

    return object.toVar();
}

domain::MidiMappedParameter readMidiMappedParameter (const juce::var& value)
{
    domain::MidiMappedParameter parameter;
    // Read first, because the switch below picks the id key by it. A missing or unknown text
    // becomes the master target, for which no id is read.
    parameter.targetKind =
        parseKind (targetKindTexts, readTextKey (value, "targetKind", ""), MidiMappingTargetKind::master);
    parameter.parameterId = readTextKey (value, "parameterId", "");
    parameter.targetLabel = readTextKey (value, "targetLabel", "");
    parameter.parameterLabel = readTextKey (value, "parameterLabel", "");

    switch (parameter.targetKind)
    {
    case MidiMappingTargetKind::pad:
        parameter.padTrackId = domain::PadTrackId (readTextKey (value, "padTrackId", ""));
        break;
    case MidiMappingTargetKind::group:
    {
        // A number beyond 16 bits names no group; cutting it could retarget the mapping.
        const auto groupId = readIntegerKey (value, "groupId", 0);
        // Zero stands in for a number out of range: 70000 gives 0, where a bare cast would give
        // 4464, the id of another possible group.
        parameter.groupId = groupId >= 0 && groupId <= 0xffff ? static_cast<std::uint16_t> (groupId) : 0;
        break;
    }
    case MidiMappingTargetKind::audioTrack:
        parameter.audioTrackId = readIdentifierKey (value, "audioTrackId");
        break;
    case MidiMappingTargetKind::currentPad:
    case MidiMappingTargetKind::currentGroup:
    case MidiMappingTargetKind::sendA:
    case MidiMappingTargetKind::sendB:
    case MidiMappingTargetKind::master:
        break;
    }

    return parameter;
}

// An unknown kind reads as a controller, a missing channel as 1 and a missing number as 0. No
// range is checked here; that is left to `isValid` in `readMidiMappings`. A stored number of -1
// becomes 4294967295.
domain::MidiMappingSource readMidiMappingSource (const juce::var& value)
{
    domain::MidiMappingSource source;
    source.kind = parseKind (sourceKindTexts, readTextKey (value, "kind", ""), MidiMappingSourceKind::controller);
    source.channel = readIntegerKey (value, "channel", 1);
    // A negative number wraps far beyond 127, so the mapping is dropped as invalid.
    source.number = static_cast<std::uint32_t> (readIntegerKey (value, "number", 0));
    return source;
}

} // namespace qo::project
