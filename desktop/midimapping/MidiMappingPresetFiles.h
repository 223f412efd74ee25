#pragma once

#include "domain/MidiMapping.h"

#include <juce_core/juce_core.h>

#include <optional>

/*
    MIDI mapping preset files on disk: the folder "MIDI Mapping Presets" in the
    program's settings folder, the rule that turns a wanted name into a file
    name, and reading, writing and listing ".qomidimap" files.

    A file is read only when it is a regular file of at most
    `largestPresetFileBytes`, so a FIFO, a device or a huge file chosen by
    mistake can neither block nor fill memory; a file is written through a
    temporary file renamed over it, so a failed write leaves the old preset.
    Message thread (small synchronous file operations).
*/
namespace qo::desktop
{

inline constexpr const char* midiMappingPresetExtension = ".qomidimap";
inline constexpr const char* midiMappingPresetFolderName = "MIDI Mapping Presets";
inline constexpr juce::int64 largestPresetFileBytes = 4 * 1024 * 1024;

/** Trimmed ("MIDI Mapping Preset" when empty), each of \ / : * ? " < > | made "_", trimmed
    again. */
juce::String sanitiseMidiMappingPresetName (const juce::String& name);

/** The preset folder inside the settings folder; not created here. */
juce::File midiMappingPresetFolder (const juce::File& settingsFolder);

/** The sanitised name with ".qomidimap" (unless it already ends so, in any case) in `folder`. */
juce::File midiMappingPresetFile (const juce::File& folder, const juce::String& name);

/** The mappings of a preset file, or nothing with the reason in `error`: "MIDI mapping preset
    file does not exist", "MIDI mapping preset file is not a regular file", "MIDI mapping preset
    file is too large", "Could not read MIDI mapping preset" or the parser's message. */
std::optional<domain::MidiMappingList> readMidiMappingPresetFile (const juce::File& file, juce::String& error);

/** Writes the preset (creating the folder); false with "Could not create preset folder" or
    "Could not write MIDI mapping preset" in `error`. */
bool writeMidiMappingPresetFile (const juce::File& file, const domain::MidiMappingList& mappings, juce::String& error);

/** The names (file names without extension) of the folder's "*.qomidimap" and "*.json" files,
    sorted ignoring case; none for a missing folder. */
juce::StringArray listMidiMappingPresetNames (const juce::File& folder);

/** The name under which mappings read from `chosenFile` join the folder: `name` itself unless a
    preset of that name exists that is another file with other mappings; then the first of
    "name 2", "name 3" ... that names no preset, so a copy never overwrites a preset. */
juce::String chooseMidiMappingPresetCopyName (const juce::File& folder, const juce::String& name,
                                              const domain::MidiMappingList& mappings, const juce::File& chosenFile);

} // namespace qo::desktop
