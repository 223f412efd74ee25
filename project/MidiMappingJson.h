#pragma once

#include "domain/MidiMapping.h"

#include <juce_core/juce_core.h>

/*
    The MIDI mapping list of "project.json" ("midiMappings"), which the MIDI
    mapping preset files carry as well: an array of {"source", "parameter"}
    objects binding a MIDI control to a mixer, pad or insert parameter.

    Only valid mappings are written and only valid ones come back from a
    read, each dropped on its own; the project list's own setter removes
    duplicates afterwards. Kind texts are compared exactly. Stateless; any
    thread.
*/
namespace qo::project
{

/** The valid mappings in list order; possibly an empty array. */
juce::var writeMidiMappings (const domain::MidiMappingList& mappings);
/** The valid mappings in array order; a value that is not an array gives none. */
domain::MidiMappingList readMidiMappings (const juce::var& value);

/** {"targetKind", "parameterId", "targetLabel", "parameterLabel"} plus the id key its kind uses. */
juce::var writeMidiMappedParameter (const domain::MidiMappedParameter& parameter);
/** Unknown kind texts read as master; not an object: master with empty texts. */
domain::MidiMappedParameter readMidiMappedParameter (const juce::var& value);

/** Unknown kind texts read as controller; not an object: controller, channel 1, number 0. */
domain::MidiMappingSource readMidiMappingSource (const juce::var& value);

} // namespace qo::project
