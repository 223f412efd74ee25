// How the AI tools read a MIDI mapping's control and target from their
// arguments, and how they show the project's mappings and the saved mapping
// presets.
//
// The readers throw `qo::mcp::ToolError` with the exact text the client is
// shown, checking in a fixed order before anything changes. Message thread:
// they read the session and the preset folder.
#pragma once

#include "domain/MidiMapping.h"
#include "runtime/ProjectSession.h"

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/** "controller", "pitch_wheel", "channel_pressure", "note_pressure"; an unknown kind reads
    "controller". */
juce::String midiMappingSourceKindWord (domain::MidiMappingSourceKind kind);

/** "pad", "group", "current_pad", "current_group", "audio_track", "send_a", "send_b",
    "master". */
juce::String midiMappingTargetKindWord (domain::MidiMappingTargetKind kind);

/**
    The control of "sourceKind" (one of the four words in any case), "sourceChannel" 1..16
    and "sourceNumber" 0..127. The pitch wheel and channel pressure take number 0 only
    ("sourceNumber must be 0 for pitch_wheel and channel_pressure"); a control the model
    refuses gives "MIDI control source is invalid".
*/
domain::MidiMappingSource parseMidiMappingSourceArguments (const juce::var& arguments);

/**
    The mapped parameter of "targetKind", "parameterId" (as sent), the optional labels
    "parameterLabel" (the id when absent) and "targetLabel", then what the kind needs: a pad
    by "groupIndex" 1..26 and "padIndex" 1..128 that must exist, a group by "groupIndex"
    1..26 that must exist ("No group at groupIndex " + n), an audio track by "audioTrackId"
    1..2147483647 that must exist ("No audio track with id " + id). An empty target label
    becomes the kind's own ("GROUP B PAD 3", "GROUP B", "PADS CURRENT PAD", "AUDIO TRACK 7",
    "SEND A", "MASTER" ...); a parameter the model refuses gives "MIDI mapped parameter is
    invalid".
*/
domain::MidiMappedParameter parseMidiMappedParameterArgument (const runtime::ProjectSession& session,
                                                              const juce::var& arguments);

/** {"targetKind", "parameterId", "targetLabel", "parameterLabel"} and "padTrackId",
    "groupIndex" or "audioTrackId" for the kinds that name one. */
juce::var midiMappedParameterToJson (const domain::MidiMappedParameter& parameter);

/** {"ok": true, "modelGeneration", "mappings": [{"source": {"kind", "channel", "number"},
    "parameter"}]} in list order. */
juce::var midiMappingsToJson (const runtime::ProjectSession& session);

/** {"ok": true, "presetDirectory", "presets": [{"name", "path"}]}: the folder's
    "*.qomidimap" and "*.json" files (no sub-folders), by name ignoring case; the folder is
    not created, and a missing one lists none. */
juce::var midiMappingPresetsToJson (const juce::File& presetFolder);

} // namespace qo::desktop
