#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/ProjectStateMidiInputs.h"
#include "runtime/ProjectSession.h"

#include <juce_core/juce_core.h>

#include <functional>

/*
    The one JSON object through which an AI assistant learns the whole open
    project (what `qo_get_project_state` returns): groups and pads, patterns,
    sequences, every song timeline item, audio tracks with their clips, MIDI
    clips with their notes, loaded instruments, MIDI input sources, transport,
    selection and the model generation. Key names, order and types are what
    clients read; the object is rebuilt on every call and nothing is cached.

    Message thread only: reads the session, the project and the engine's
    sequencer stores, which that thread owns, without locks. Only reads.
*/
namespace qo::desktop
{

/** What the host adds to the project state beyond the session and the engine. An empty
    getter leaves its key out; a set one is called once per read and its object embedded as
    it is. */
struct ProjectStateSources
{
    /** The metronome settings object, embedded as "metronome". */
    std::function<juce::var()> metronome;
    /** The audio device state object, embedded as "audioDeviceSettings". */
    std::function<juce::var()> audioDeviceSettings;
    /** The audio import settings object, embedded as "audioImportSettings". */
    std::function<juce::var()> audioImportSettings;
    /** The MIDI input devices listed after the two fixed sources; empty lists none. */
    MidiInputDeviceList midiInputDevices;
};

/** "GROUP " + the group's letter (1 gives A) + " PAD " + the pad number: GROUP B PAD 12. */
juce::String padLabel (int groupNumber, int padNumber);

/** The 24 keys "ok" .. "ticksPerBar" in their fixed order, then "metronome",
    "audioDeviceSettings" and "audioImportSettings" for the sources that are set. Entries
    that cannot be found are skipped; nothing is thrown. */
juce::var projectStateToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                              const ProjectStateSources& sources);

} // namespace qo::desktop
