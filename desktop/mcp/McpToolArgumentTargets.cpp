/*
 * Turns the pad and channel addresses in a tool's JSON arguments into objects or targets of the
 * open project. The shape and range of the arguments are checked before the session is searched,
 * and every failure leaves as a thrown ToolError. parseMixerTarget does the main work: the variant
 * for another argument name rewraps its input for it, and the automation variant narrows its
 * result. The session is only read.
 */
#include "desktop/mcp/McpToolArgumentTargets.h"

#include "desktop/mcp/McpToolArguments.h"

#include <algorithm>
#include <limits>

namespace qo::desktop
{
namespace
{
    // Being noreturn lets callers go on without a branch of their own: after a refusal neither a
    // null pad nor a bus without a kind can be reached.
    [[noreturn]] void refuse (const juce::String& message)
    {
        throw mcp::ToolError (message.toStdString());
    }

    bool isPadAddress (juce::int64 groupIndex, juce::int64 padIndex)
    {
        // The numbers are compared at 64 bits, before narrowing: 65537 cast to 16 bits would be 1
        // and would name a real pad.
        return groupIndex >= 1 && groupIndex <= 8 && padIndex >= 1 && padIndex <= 16;
    }
} // namespace

const domain::PadTrack& requirePad (const runtime::ProjectSession& session, juce::int64 groupIndex,
                                    juce::int64 padIndex)
{
    // Outside the address range no pad can exist; checking first also keeps a
    // huge number from wrapping onto a real pad when it is narrowed.
    const auto* pad = isPadAddress (groupIndex, padIndex)
                          ? session.findPadTrack (domain::PadTrackId::fromGroupAndPad (
                                static_cast<std::uint16_t> (groupIndex), static_cast<std::uint16_t> (padIndex)))
                          : nullptr;
    if (pad == nullptr)
        refuse ("No pad at groupIndex " + juce::String (groupIndex) + ", padIndex " + juce::String (padIndex));
    return *pad;
}

runtime::MixerInsertTarget parseMixerTarget (const runtime::ProjectSession& session, const juce::var& arguments)
{
    const auto target = requireProperty (arguments, "target");
    if (target.getDynamicObject() == nullptr)
        refuse ("target must be an object");

    const auto kind = requireString (target, "kind");
    if (kind == "pad")
    {
        // The range checks here come before the pad lookup, so a number out of range gets the
        // argument's range error and "No pad at" is left for a valid address without a pad.
        const auto groupIndex = requireIntegerInRange (target, "groupIndex", 1, 8);
        const auto padIndex = requireIntegerInRange (target, "padIndex", 1, 16);
        return runtime::MixerInsertTarget::forPad (requirePad (session, groupIndex, padIndex).id());
    }
    if (kind == "group")
    {
        const auto groupIndex = static_cast<std::uint16_t> (requireIntegerInRange (target, "groupIndex", 1, 8));
        if (session.findGroup (groupIndex) == nullptr)
            refuse ("No group at groupIndex " + juce::String (groupIndex));
        return runtime::MixerInsertTarget::forGroup (groupIndex);
    }
    if (kind == "audio_track")
    {
        // The lower bound of 1 keeps negative numbers out, so the later cast to an unsigned id
        // does not change the value.
        const auto trackId = requireIntegerInRange (target, "audioTrackId", 1, std::numeric_limits<juce::int64>::max());
        const auto& tracks = session.getProject().audioTracks();
        const bool exists =
            std::any_of (tracks.begin(), tracks.end(),
                         [trackId] (const auto& track) { return track.id() == static_cast<std::uint64_t> (trackId); });
        if (! exists)
            refuse ("No audio track with id " + juce::String (trackId));

        runtime::MixerInsertTarget result;
        result.kind = runtime::MixerInsertTarget::audioTrack;
        result.audioTrackId = static_cast<std::uint64_t> (trackId);
        return result;
    }

    // The buses need no lookup, so the kind alone completes the target.
    runtime::MixerInsertTarget bus;
    if (kind == "send_a")
        bus.kind = runtime::MixerInsertTarget::sendA;
    else if (kind == "send_b")
        bus.kind = runtime::MixerInsertTarget::sendB;
    else if (kind == "master")
        bus.kind = runtime::MixerInsertTarget::master;
    else
        refuse ("target.kind must be pad, group, audio_track, send_a, send_b, or master");
    return bus;
}

runtime::MixerInsertTarget parseMixerTargetArgument (const runtime::ProjectSession& session, const juce::var& arguments,
                                                     const juce::String& name)
{
    // For the name "source", {"source": X} becomes {"target": X}. The property is fetched under
    // its own name first, so its absence is reported as "source" while errors inside X speak of
    // "target".
    return parseMixerTarget (session, makeJsonObject ({{"target", requireProperty (arguments, name)}}));
}

runtime::MixerInsertTarget parseAutomationTarget (const runtime::ProjectSession& session, const juce::var& arguments)
{
    // The full parse runs first, so a missing pad is reported as such, and a bus, though a valid
    // mixer target, is refused only afterwards.
    auto target = parseMixerTarget (session, arguments);
    if (target.kind != runtime::MixerInsertTarget::pad && target.kind != runtime::MixerInsertTarget::group &&
        target.kind != runtime::MixerInsertTarget::audioTrack)
        refuse ("Automation target.kind must be pad, group, or audio_track");
    return target;
}

} // namespace qo::desktop
