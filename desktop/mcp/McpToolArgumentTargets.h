// Argument checks of the AI tools that look up what the arguments address in
// the open project: a pad by its group and pad numbers, and a mixer channel
// (or the channel of an automation lane) given as a "target" object.
//
// Each returns the value or throws `qo::mcp::ToolError` with the exact text
// the client is shown; the checks run in a fixed order and the first failure
// wins, before anything is changed. Message thread: they read the session.
#pragma once

#include "domain/PadTrack.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/ProjectSession.h"

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/** The session's pad at group 1..8, pad 1..16; "No pad at groupIndex " + group + ", padIndex "
    + pad when there is none. The reference lives until the project's pad lists change. */
const domain::PadTrack& requirePad (const runtime::ProjectSession& session, juce::int64 groupIndex,
                                    juce::int64 padIndex);

/**
    The mixer channel named by the object argument "target", in this order:
    "target" present and an object; its "kind" present and a string, compared
    exactly; then per kind "pad" (groupIndex 1..8, padIndex 1..16, the pad must
    exist), "group" (groupIndex 1..8, "No group at groupIndex " + n),
    "audio_track" (audioTrackId 1..9223372036854775807, "No audio track with
    id " + id), "send_a", "send_b", "master" (nothing more); any other kind:
    "target.kind must be pad, group, audio_track, send_a, send_b, or master".
*/
runtime::MixerInsertTarget parseMixerTarget (const runtime::ProjectSession& session, const juce::var& arguments);

/** `parseMixerTarget` of the argument `name`, read as if it were "target" (so its texts
    name "target"); "Missing required argument: " + name when absent. */
runtime::MixerInsertTarget parseMixerTargetArgument (const runtime::ProjectSession& session, const juce::var& arguments,
                                                     const juce::String& name);

/** `parseMixerTarget` limited to the channels that keep automation (pad, group, audio
    track); "Automation target.kind must be pad, group, or audio_track" for the buses. */
runtime::MixerInsertTarget parseAutomationTarget (const runtime::ProjectSession& session, const juce::var& arguments);

} // namespace qo::desktop
