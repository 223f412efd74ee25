/*
 * Turns an insert slot into a drag description and back. The source channel is written as a kind
 * name plus the ids that kind needs, and the parser rebuilds the target from them. Both directions
 * must agree on the property names and kind names, so a change to one needs the same change in the
 * other.
 */
#include "desktop/mixer/InsertDragPayload.h"

namespace qo::desktop
{

namespace
{
    const char* targetKindName (std::int32_t kind)
    {
        switch (kind)
        {
        case runtime::MixerInsertTarget::pad:
            return "pad";
        case runtime::MixerInsertTarget::group:
            return "group";
        case runtime::MixerInsertTarget::audioTrack:
            return "audio_track";
        case runtime::MixerInsertTarget::sendA:
            return "send_a";
        case runtime::MixerInsertTarget::sendB:
            return "send_b";
        // Any kind not listed above is written as the master, and the parser reads it back as
        // such.
        default:
            return "master";
        }
    }

    int intProperty (const juce::var& object, const char* name)
    {
        // A missing property reads as 0, the value the parser rejects for groups.
        const auto value = object.getProperty (name, juce::var());
        return value.isVoid() ? 0 : static_cast<int> (value);
    }
} // namespace

juce::var makeInsertDragDescription (const runtime::MixerInsertTarget& target, const InsertSlotView& slot,
                                     int slotIndex)
{
    auto* object = new juce::DynamicObject();
    // The var takes shared ownership of the object at once; the raw pointer stays usable below
    // because the description keeps it alive.
    juce::var description (object);

    object->setProperty ("payloadType", insertDragPayloadType);
    object->setProperty ("targetKind", targetKindName (target.kind));

    if (target.kind == runtime::MixerInsertTarget::pad)
    {
        object->setProperty ("groupIndex", static_cast<int> (target.padTrackId.group()));
        object->setProperty ("padIndex", static_cast<int> (target.padTrackId.pad()));
    }
    else if (target.kind == runtime::MixerInsertTarget::group)
    {
        object->setProperty ("groupIndex", static_cast<int> (target.groupId));
    }
    else if (target.kind == runtime::MixerInsertTarget::audioTrack)
    {
        // A var holds signed 64-bit integers, so the unsigned id is cast here and cast back when
        // parsed.
        object->setProperty ("audioTrackId", static_cast<juce::int64> (target.audioTrackId));
    }

    object->setProperty ("effectId", juce::String (slot.effectId));
    object->setProperty ("name", slot.displayName);
    object->setProperty ("sourceIndex", slotIndex);
    return description;
}

std::optional<InsertDragPayload> parseInsertDragPayload (const juce::var& description)
{
    // Tested first, so drags from other sources are turned away before any other property is read.
    if (! description.isObject() || description.getProperty ("payloadType", {}).toString() != insertDragPayloadType)
        return std::nullopt;

    const auto kind = description.getProperty ("targetKind", {}).toString();
    InsertDragPayload payload;

    if (kind == "pad")
    {
        // The pad id is rebuilt from its numbers in text form: group 2 and pad 5 give
        // "pad-track-2-5".
        const auto text = "pad-track-" + juce::String (intProperty (description, "groupIndex")) + "-" +
                          juce::String (intProperty (description, "padIndex"));
        payload.sourceTarget.kind = runtime::MixerInsertTarget::pad;
        payload.sourceTarget.padTrackId = domain::PadTrackId (text.toStdString());
    }
    else if (kind == "group")
    {
        const auto group = intProperty (description, "groupIndex");

        if (group == 0)
            return std::nullopt;

        payload.sourceTarget = runtime::MixerInsertTarget::forGroup (static_cast<std::uint16_t> (group));
    }
    else if (kind == "audio_track")
    {
        const auto id = static_cast<juce::int64> (description.getProperty ("audioTrackId", juce::var (0)));

        // Covers a missing id, which reads as 0, and an id that became negative in the signed
        // form.
        if (id < 1)
            return std::nullopt;

        payload.sourceTarget.kind = runtime::MixerInsertTarget::audioTrack;
        payload.sourceTarget.audioTrackId = static_cast<std::uint64_t> (id);
    }
    else if (kind == "send_a" || kind == "send_b" || kind == "master")
    {
        payload.sourceTarget.kind = kind == "send_a"   ? runtime::MixerInsertTarget::sendA
                                    : kind == "send_b" ? runtime::MixerInsertTarget::sendB
                                                       : runtime::MixerInsertTarget::master;
    }
    else
    {
        return std::nullopt;
    }

    // An empty effect id is passed on rather than refused here; isUsable reports it.
    payload.effectId = description.getProperty ("effectId", {}).toString().toStdString();
    payload.name = description.getProperty ("name", {}).toString();
    const auto source = description.getProperty ("sourceIndex", juce::var());
    // A missing slot becomes -1, not 0, because 0 is a real slot. With -1 the payload fails
    // isUsable.
    payload.sourceIndex = source.isVoid() ? -1 : static_cast<int> (source);
    return payload;
}

} // namespace qo::desktop
