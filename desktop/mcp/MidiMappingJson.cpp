/*
 * Translates MIDI mappings between tool arguments, the domain model and JSON, and lists saved
 * presets. Two word tables drive both directions: a word's position becomes the enum value when
 * reading, and the enum value becomes a position when writing. The two parsers fill a domain value
 * step by step, refuse bad input by throwing, and hand the value back only after its own isValid
 * has passed. The session and the preset folder are only read.
 */
#include "desktop/mcp/MidiMappingJson.h"

#include "desktop/mcp/McpToolArgumentTargets.h"
#include "desktop/mcp/McpToolArguments.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    // A word's position must equal the numeric value of its enum kind, for the lookups as well as
    // the parsers. Reordering a table or its enum alone would silently swap kinds, and a new kind
    // needs its word at the matching position.
    constexpr const char* sourceKindWords[] = {"controller", "pitch_wheel", "channel_pressure", "note_pressure"};
    constexpr const char* targetKindWords[] = {"pad",         "group",  "current_pad", "current_group",
                                               "audio_track", "send_a", "send_b",      "master"};

    juce::StringArray mappingWordsOf (const auto& words)
    {
        juce::StringArray list;

        for (const auto* word : words)
            list.add (word);

        return list;
    }

    /** An optional label: absent gives `fallback`, anything but a string is refused. */
    juce::String readOptionalLabel (const juce::var& arguments, const juce::String& name, const juce::String& fallback)
    {
        if (! hasJsonProperty (arguments, name))
            return fallback;

        return requireString (arguments, name);
    }

    /** "A" for group 1 ... "Z" for group 26. */
    juce::String mappedGroupLetter (juce::int64 groupIndex)
    {
        return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + groupIndex - 1));
    }

    std::string mappingText (const juce::String& text)
    {
        return text.toStdString();
    }
} // namespace

juce::String midiMappingSourceKindWord (domain::MidiMappingSourceKind kind)
{
    const auto index = static_cast<std::size_t> (kind);
    return index < std::size (sourceKindWords) ? sourceKindWords[index] : sourceKindWords[0];
}

juce::String midiMappingTargetKindWord (domain::MidiMappingTargetKind kind)
{
    // A kind beyond the last word would read outside the table, so it is shown as "pad" instead.
    const auto index = static_cast<std::size_t> (kind);
    return index < std::size (targetKindWords) ? targetKindWords[index] : targetKindWords[0];
}

domain::MidiMappingSource parseMidiMappingSourceArguments (const juce::var& arguments)
{
    const auto words = mappingWordsOf (sourceKindWords);
    const auto kindWord = requireOneOf (requireString (arguments, "sourceKind"), words, "sourceKind");
    // Both numbers pass their range checks before the narrowing casts below, so the casts can't
    // change a value.
    const auto channel = requireIntegerInRange (arguments, "sourceChannel", 1, 16);
    const auto number = requireIntegerInRange (arguments, "sourceNumber", 0, 127);

    domain::MidiMappingSource source;
    // indexOf compares case-sensitively and gives -1 without a match, so kindWord has to be
    // spelled as in the table here. "channel_pressure" is at position 2 and becomes the kind with
    // value 2.
    source.kind = static_cast<domain::MidiMappingSourceKind> (words.indexOf (kindWord));
    source.channel = static_cast<std::int32_t> (channel);
    source.number = static_cast<std::uint32_t> (number);

    // sourceNumber is read for every kind, so these two refuse a non-zero number rather than drop
    // it: a client that sends 7 with "pitch_wheel" gets an error, not a mapping that ignores the
    // 7.
    const auto takesNoNumber = source.kind == domain::MidiMappingSourceKind::pitchWheel ||
                               source.kind == domain::MidiMappingSourceKind::channelPressure;

    if (takesNoNumber && number != 0)
        throw mcp::ToolError ("sourceNumber must be 0 for pitch_wheel and channel_pressure");

    if (! source.isValid())
        throw mcp::ToolError ("MIDI control source is invalid");

    return source;
}

domain::MidiMappedParameter parseMidiMappedParameterArgument (const runtime::ProjectSession& session,
                                                              const juce::var& arguments)
{
    using Kind = domain::MidiMappingTargetKind;

    const auto words = mappingWordsOf (targetKindWords);
    const auto kindWord = requireOneOf (requireString (arguments, "targetKind"), words, "targetKind");
    const auto parameterId = requireString (arguments, "parameterId");
    // The labels are read before the target is looked up, so a label of the wrong type is reported
    // ahead of a missing pad, group or track.
    const auto parameterLabel = readOptionalLabel (arguments, "parameterLabel", parameterId);
    auto targetLabel = readOptionalLabel (arguments, "targetLabel", {});

    domain::MidiMappedParameter parameter;
    parameter.targetKind = static_cast<Kind> (words.indexOf (kindWord));
    parameter.parameterId = mappingText (parameterId);
    parameter.parameterLabel = mappingText (parameterLabel);

    juce::String defaultLabel;

    // A case stores just the id its kind needs and prepares the label for it. The kinds without an
    // id read no further arguments, so a groupIndex sent with "master" has no effect.
    switch (parameter.targetKind)
    {
    case Kind::pad:
    {
        const auto groupIndex = requireIntegerInRange (arguments, "groupIndex", 1, 26);
        const auto padIndex = requireIntegerInRange (arguments, "padIndex", 1, 128);
        // The mapping keeps the pad's track id; the two indices serve only for the lookup and the
        // label, where group 2 and pad 3 give "GROUP B PAD 3".
        parameter.padTrackId = requirePad (session, groupIndex, padIndex).id();
        defaultLabel = "GROUP " + mappedGroupLetter (groupIndex) + " PAD " + juce::String (padIndex);
        break;
    }
    case Kind::group:
    {
        const auto groupIndex = requireIntegerInRange (arguments, "groupIndex", 1, 26);

        // The range check has already passed, so the cast to 16 bits keeps the number and the
        // letter stays within A..Z. Existence is a separate question: a number in range may still
        // have no group.
        if (session.findGroup (static_cast<std::uint16_t> (groupIndex)) == nullptr)
            throw mcp::ToolError (("No group at groupIndex " + juce::String (groupIndex)).toStdString());

        parameter.groupId = static_cast<std::uint16_t> (groupIndex);
        defaultLabel = "GROUP " + mappedGroupLetter (groupIndex);
        break;
    }
    case Kind::audioTrack:
    {
        const auto trackId = requireIntegerInRange (arguments, "audioTrackId", 1, 2147483647);
        const auto& tracks = session.getProject().audioTracks();

        // trackId is at least 1 here, so the cast to unsigned can't turn a negative number into a
        // huge id.
        if (std::none_of (tracks.begin(), tracks.end(),
                          [trackId] (const auto& track) { return track.id() == static_cast<std::uint64_t> (trackId); }))
            throw mcp::ToolError (("No audio track with id " + juce::String (trackId)).toStdString());

        parameter.audioTrackId = static_cast<std::uint64_t> (trackId);
        defaultLabel = "AUDIO TRACK " + juce::String (trackId);
        break;
    }
    case Kind::currentPad:
        defaultLabel = "PADS CURRENT PAD";
        break;
    case Kind::currentGroup:
        defaultLabel = "PADS CURRENT GROUP";
        break;
    case Kind::sendA:
        defaultLabel = "SEND A";
        break;
    case Kind::sendB:
        defaultLabel = "SEND B";
        break;
    case Kind::master:
        defaultLabel = "MASTER";
        break;
    }

    // Absent and empty count the same for this label, since its fallback above is an empty string.
    if (targetLabel.isEmpty())
        targetLabel = defaultLabel;

    parameter.targetLabel = mappingText (targetLabel);

    if (! parameter.isValid())
        throw mcp::ToolError ("MIDI mapped parameter is invalid");

    return parameter;
}

juce::var midiMappedParameterToJson (const domain::MidiMappedParameter& parameter)
{
    auto json = makeJsonObject ({{"targetKind", midiMappingTargetKindWord (parameter.targetKind)},
                                 {"parameterId", juce::String (parameter.parameterId)},
                                 {"targetLabel", juce::String (parameter.targetLabel)},
                                 {"parameterLabel", juce::String (parameter.parameterLabel)}});
    // The pointer refers to the object that `json` holds, so properties set through it appear in
    // the returned value.
    auto* object = json.getDynamicObject();

    // A pad is shown by the text of its track id, whereas the parser takes groupIndex and
    // padIndex, so a pad's object can't be sent back unchanged as arguments.
    switch (parameter.targetKind)
    {
    case domain::MidiMappingTargetKind::pad:
        object->setProperty ("padTrackId", juce::String (parameter.padTrackId.text()));
        break;
    case domain::MidiMappingTargetKind::group:
        object->setProperty ("groupIndex", parameter.groupId);
        break;
    case domain::MidiMappingTargetKind::audioTrack:
        object->setProperty ("audioTrackId", static_cast<juce::int64> (parameter.audioTrackId));
        break;
    case domain::MidiMappingTargetKind::currentPad:
    case domain::MidiMappingTargetKind::currentGroup:
    case domain::MidiMappingTargetKind::sendA:
    case domain::MidiMappingTargetKind::sendB:
    case domain::MidiMappingTargetKind::master:
        break;
    }

    return json;
}

juce::var midiMappingsToJson (const runtime::ProjectSession& session)
{
    juce::Array<juce::var> mappings;

    for (const auto& mapping : session.getMidiMappings())
        mappings.add (makeJsonObject (
            {{"source", makeJsonObject ({{"kind", midiMappingSourceKindWord (mapping.source.kind)},
                                         {"channel", mapping.source.channel},
                                         {"number", static_cast<juce::int64> (mapping.source.number)}})},
             {"parameter", midiMappedParameterToJson (mapping.parameter)}}));

    return makeJsonObject ({{"ok", true}, {"modelGeneration", session.getModelGeneration()}, {"mappings", mappings}});
}

juce::var midiMappingPresetsToJson (const juce::File& presetFolder)
{
    juce::Array<juce::File> files;

    // Extensions in any letter case, as the file systems the presets come from treat them: a
    // preset saved as "Live.QOMIDIMAP" is listed here too.
    if (presetFolder.isDirectory())
        for (const auto& file : presetFolder.findChildFiles (juce::File::findFiles, false))
            if (file.getFileExtension().equalsIgnoreCase (".qomidimap") ||
                file.getFileExtension().equalsIgnoreCase (".json"))
                files.add (file);

    // Names that differ only in letter case or extension compare equal, and the stable sort leaves
    // them in the order of the folder listing: "Live.json" and "live.qomidimap" are such a pair,
    // told apart by their paths.
    std::stable_sort (
        files.begin(), files.end(),
        [] (const juce::File& a, const juce::File& b)
        { return a.getFileNameWithoutExtension().compareIgnoreCase (b.getFileNameWithoutExtension()) < 0; });

    juce::Array<juce::var> presets;

    for (const auto& file : files)
        presets.add (makeJsonObject ({{"name", file.getFileNameWithoutExtension()}, {"path", file.getFullPathName()}}));

    return makeJsonObject ({{"ok", true}, {"presetDirectory", presetFolder.getFullPathName()}, {"presets", presets}});
}

} // namespace qo::desktop
