#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/MidiInstrumentSource.h"
#include "domain/Project.h"
#include "ui/pads/details/PadParameterPages.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace qo::ui
{

/*
    The stepper row of a pad that plays an instrument instead of a sample.
    An instrument plug-in pad chooses which of the project's loaded
    instrument instances it plays (INSTRUMENT) and the note it sends (PAD
    NOTE); an external MIDI instrument pad chooses its MIDI output (MIDI
    OUT), root note (ROOT NOTE), the audio input its sound returns on (AUDIO
    IN) and a latency compensation (LATENCY, typed or stepped). No pages.
    Pure functions of the pad's part and the host's choice lists; message
    thread.
*/

/** A MIDI output the host offers. */
struct PadMidiOutputChoice
{
    juce::String identifier;
    juce::String name;
};

/** An audio input the host offers, by its first channel. */
struct PadAudioInputChoice
{
    int firstChannel = -1;
    juce::String name;
};

/** The key under which pads share one plug-in instance: the sharedInstanceId, else the identifier. */
std::string instrumentInstanceKey (const domain::ExternalPluginInsertState& plugin);

/**
    The INSTRUMENT choices: first "no instrument" (an empty optional), then,
    over the groups and their pads in order, the first complete plug-in state
    of every instance key not seen before.
*/
std::vector<std::optional<domain::ExternalPluginInsertState>> sharedInstrumentChoices (const domain::Project& project);

/** Slots 1 INSTRUMENT and 2 PAD NOTE of an instrument plug-in pad; the pad's complete plug-in, if
    any, and the number of distinct instances in the project. */
PadStepperViews makeInstrumentPluginStepperViews (const std::optional<domain::ExternalPluginInsertState>& plugin,
                                                  int instanceCount);

/** Slots 1..4 of an external MIDI instrument pad; slot 4 is editable when the pad has its part. */
PadStepperViews makeMidiInstrumentStepperViews (const std::optional<domain::MidiInstrumentSource>& source,
                                                bool outputProviderSet, bool inputProviderSet);

/** MIDI OUT stepped through NONE and the choices (limited at both ends); nothing when unchanged. */
std::optional<domain::MidiInstrumentSource> steppedMidiOutput (const domain::MidiInstrumentSource& source,
                                                               const std::vector<PadMidiOutputChoice>& choices,
                                                               int delta);

/** AUDIO IN stepped through NONE and the choices; nothing when unchanged. */
std::optional<domain::MidiInstrumentSource> steppedMidiAudioInput (const domain::MidiInstrumentSource& source,
                                                                   const std::vector<PadAudioInputChoice>& choices,
                                                                   int delta);

} // namespace qo::ui
