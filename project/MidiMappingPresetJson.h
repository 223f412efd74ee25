#pragma once

#include "domain/MidiMapping.h"

#include <string>

/*
    The text of a MIDI mapping preset file (".qomidimap"): one JSON object on
    one line, {"format": "qo-midi-mapping-preset", "formatMajor": 1,
    "midiMappings": [...]}, whose list is the project document's mapping list
    (MidiMappingJson: its writer and its lenient reader). Reading checks
    neither "format" nor "formatMajor", so presets of other versions load as
    far as their mappings are readable, and it takes "mappings" when
    "midiMappings" is absent or null. Stateless; any thread.
*/
namespace qo::project
{

inline constexpr const char* midiMappingPresetFormat = "qo-midi-mapping-preset";
inline constexpr const char* invalidMidiMappingPresetMessage = "Invalid QO Studio MIDI mapping preset JSON.";

/** The file text of the valid mappings, in list order (UTF-8, no line break). */
std::string writeMidiMappingPreset (const domain::MidiMappingList& mappings);

/** The valid mappings of a preset text. Throws std::runtime_error with
    `invalidMidiMappingPresetMessage` when the text is not a JSON object (or its tree would
    take far more memory than a preset of its size can need). */
domain::MidiMappingList readMidiMappingPreset (const std::string& text);

} // namespace qo::project
