#pragma once

#include "domain/MixState.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

/*
    A mixer channel and its mix values as the AI tools show them: the pad
    reader embeds a pad's mix, the mixer, insert and automation tools name
    their channel with the target object and write its label into their undo
    step names. Pure functions of their arguments; message thread in practice.
*/
namespace qo::desktop
{

/** {"levelDecibels", "pan", "sendALevel", "sendBLevel" (numbers), "muted", "soloed"}. */
juce::var mixStateToJson (const domain::MixState& mix);

/** The channel's upper-case label: "GROUP C PAD 5" (as `padLabel` writes it), "GROUP C",
    "AUDIO TRACK " + the track's id, "SEND A", "SEND B", "MASTER"; "MIXER" for any other kind. */
juce::String mixerTargetLabel (const runtime::MixerInsertTarget& target);

/** "kind" ("pad", "group", "audio_track", "send_a", "send_b", "master"), the fields of that
    kind ("groupIndex" and "padIndex", "groupIndex", or "audioTrackId"), then "label"; an
    empty object for any other kind. */
juce::var mixerTargetToJson (const runtime::MixerInsertTarget& target);

} // namespace qo::desktop
