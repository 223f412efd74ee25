/*
 * Describes a mixer channel and its mix values as JSON and as label text. The target's kind
 * decides which of its ids is read, in the label and in the object alike, so an id that belongs to
 * another kind is left alone. The object embeds the text of the label function, which keeps the
 * name in a tool's answer equal to the one used elsewhere.
 */
#include "desktop/mcp/MixerJson.h"

#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/ProjectStateJson.h"

namespace qo::desktop
{
namespace
{
    juce::String groupLetter (int groupNumber)
    {
        // Groups count from 1: group 3 gives 'A' + 3 - 1, which is "C". The number has to be in
        // 1..26 for the result to be a letter A..Z.
        return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + groupNumber - 1));
    }
} // namespace

juce::var mixStateToJson (const domain::MixState& mix)
{
    return makeJsonObject ({{"levelDecibels", mix.levelDecibels},
                            {"pan", mix.pan},
                            {"sendALevel", mix.sendALevel},
                            {"sendBLevel", mix.sendBLevel},
                            {"muted", mix.muted},
                            {"soloed", mix.soloed}});
}

juce::String mixerTargetLabel (const runtime::MixerInsertTarget& target)
{
    using Kind = runtime::MixerInsertTarget::Kind;

    switch (target.kind)
    {
    case Kind::pad:
        return padLabel (target.padTrackId.group(), target.padTrackId.pad());
    case Kind::group:
        return "GROUP " + groupLetter (target.groupId);
    case Kind::audioTrack:
        // jsonId also produces the "audioTrackId" field of the target object, so the id in the
        // label matches the one a client reads there.
        return "AUDIO TRACK " + juce::String (jsonId (target.audioTrackId));
    case Kind::sendA:
        return "SEND A";
    case Kind::sendB:
        return "SEND B";
    case Kind::master:
        return "MASTER";
    default:
        return "MIXER";
    }
}

juce::var mixerTargetToJson (const runtime::MixerInsertTarget& target)
{
    using Kind = runtime::MixerInsertTarget::Kind;
    const auto label = mixerTargetLabel (target);

    switch (target.kind)
    {
    case Kind::pad:
        return makeJsonObject ({{"kind", "pad"},
                                {"groupIndex", static_cast<int> (target.padTrackId.group())},
                                {"padIndex", static_cast<int> (target.padTrackId.pad())},
                                {"label", label}});
    case Kind::group:
        return makeJsonObject (
            {{"kind", "group"}, {"groupIndex", static_cast<int> (target.groupId)}, {"label", label}});
    case Kind::audioTrack:
        return makeJsonObject (
            {{"kind", "audio_track"}, {"audioTrackId", jsonId (target.audioTrackId)}, {"label", label}});
    case Kind::sendA:
        return makeJsonObject ({{"kind", "send_a"}, {"label", label}});
    case Kind::sendB:
        return makeJsonObject ({{"kind", "send_b"}, {"label", label}});
    case Kind::master:
        return makeJsonObject ({{"kind", "master"}, {"label", label}});
    default:
        // Still an object and not a void value, so a caller that looks for "kind" finds no such
        // property; the label is left out as well.
        return juce::var (new juce::DynamicObject());
    }
}

} // namespace qo::desktop
