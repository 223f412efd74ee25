#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qo::runtime
{
class ProjectSession;
}

/*
    How the controller's insert and plug-in flows name their targets and plug-ins in window
    labels, undo steps and the "insert load" log lines: "GROUP", "GROUP:1", "AUDIO TRACK DRUMS",
    "MIDI TRACK KEYS", "Test Gain format=VST3 manufacturer=... file=... id=...". Pure functions
    of the message thread (those taking the session read names from it).
*/
namespace qo::desktop
{

/** One line "QO Studio insert load: " + the event to the application log. */
void writeInsertLoadLog (const juce::String& event);

/** The window label of a target's editors: "PAD", "GROUP", a track's trimmed name upper-cased
    (else "AUDIO"), "SEND A", "SEND B", "MASTER", else "INSERT". */
juce::String insertTargetShortLabel (const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target);

/** The short label with the target's key: "PAD:pad-track-1-3", "GROUP:1", "DRUMS:7", "MASTER". */
juce::String describeInsertTargetForLog (const runtime::ProjectSession& session,
                                         const runtime::MixerInsertTarget& target);

/** The target in undo step names: "GROUP A PAD 03", "GROUP BASS", "AUDIO TRACK DRUMS" (else
    "AUDIO TRACK 7"), "SEND A", "SEND B", "MASTER", else "INSERT TARGET". */
juce::String describeInsertTargetForUndo (const runtime::ProjectSession& session,
                                          const runtime::MixerInsertTarget& target);

/** A plug-in's name in step names: the descriptive name, else the name, else the identifier,
    upper-cased. */
juce::String pluginStepName (const domain::ExternalPluginInsertState& plugin);

/** A plug-in in log lines: its descriptive name, else its name, else its identifier
    ("<unnamed>" when all three are empty), then
    " format=", " manufacturer=", " file=" and " id=" with their values. */
juce::String describePluginForLog (const domain::ExternalPluginInsertState& plugin);

/** "MIDI TRACK " and the track's name upper-cased, or the id in decimal without such a track. */
juce::String describeInstrumentTrackForLog (const runtime::ProjectSession& session, std::uint64_t trackId);

} // namespace qo::desktop
