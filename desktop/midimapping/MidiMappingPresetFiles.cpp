/*
 * Turns preset names into file paths and moves mapping lists between files and memory. A wanted
 * name passes through the sanitiser before it becomes a path, so two names that clean up alike
 * mean the same file. Reading is a chain of checks, from file status to the parser, in which the
 * first failure writes `error` and ends the call; on success `error` keeps its old content.
 * Choosing a copy name uses that reader to compare contents, so it touches the disk. No state is
 * kept between calls.
 */
#include "desktop/midimapping/MidiMappingPresetFiles.h"

#include "project/AtomicFileWriter.h"
#include "project/MidiMappingPresetJson.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace qo::desktop
{

juce::String sanitiseMidiMappingPresetName (const juce::String& name)
{
    auto result = name.trim();

    // Tested after the trim, so a name of nothing but spaces gets the default too.
    if (result.isEmpty())
        result = "MIDI Mapping Preset";

    // Characters are swapped one for one, so "A/B" and "A:B" both become "A_B" and share a file.
    for (const auto c : juce::String ("\\/:*?\"<>|"))
        result = result.replaceCharacter (c, '_');

    return result.trim();
}

juce::File midiMappingPresetFolder (const juce::File& settingsFolder)
{
    return settingsFolder.getChildFile (midiMappingPresetFolderName);
}

juce::File midiMappingPresetFile (const juce::File& folder, const juce::String& name)
{
    auto fileName = sanitiseMidiMappingPresetName (name);

    if (! fileName.endsWithIgnoreCase (midiMappingPresetExtension))
        fileName += midiMappingPresetExtension;

    return folder.getChildFile (fileName);
}

std::optional<domain::MidiMappingList> readMidiMappingPresetFile (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName().toStdString();
    std::error_code code;
    // The overload with an error code reports a failed lookup instead of throwing. Links are
    // followed, so a link to a regular file passes the checks below.
    const auto status = std::filesystem::status (path, code);

    if (code || ! std::filesystem::exists (status))
    {
        error = "MIDI mapping preset file does not exist";
        return std::nullopt;
    }

    // A FIFO or a device would block the read or never end.
    if (! std::filesystem::is_regular_file (status))
    {
        error = "MIDI mapping preset file is not a regular file";
        return std::nullopt;
    }

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
    {
        error = "Could not read MIDI mapping preset";
        return std::nullopt;
    }

    // One byte more than allowed tells a file that grew past the limit from one that fits.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (largestPresetFileBytes + 1));

    // Exactly 4194304 bytes still pass; the 4194305th byte fails the file, and no more than that
    // is read however large it is.
    if (static_cast<juce::int64> (bytes.getSize()) > largestPresetFileBytes)
    {
        error = "MIDI mapping preset file is too large";
        return std::nullopt;
    }

    // The parser's exceptions end here, so callers see a failure only as an empty result with
    // `error` set.
    try
    {
        return project::readMidiMappingPreset (
            std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return std::nullopt;
    }
}

bool writeMidiMappingPresetFile (const juce::File& file, const domain::MidiMappingList& mappings, juce::String& error)
{
    // An existing folder counts as success, so this can run before each write.
    if (! file.getParentDirectory().createDirectory())
    {
        error = "Could not create preset folder";
        return false;
    }

    const auto text = project::writeMidiMappingPreset (mappings);

    if (! project::writeTextFileAtomically (file, juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()))))
    {
        error = "Could not write MIDI mapping preset";
        return false;
    }

    return true;
}

juce::StringArray listMidiMappingPresetNames (const juce::File& folder)
{
    juce::StringArray names;

    if (! folder.isDirectory())
        return names;

    // Extensions in any letter case: a name saved as "Live.QOMIDIMAP" keeps that file name.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        if (file.getFileExtension().equalsIgnoreCase (midiMappingPresetExtension) ||
            file.getFileExtension().equalsIgnoreCase (".json"))
            names.add (file.getFileNameWithoutExtension());

    // Names equal but for case keep the order in which the search found them.
    std::stable_sort (names.begin(), names.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });
    return names;
}

juce::String chooseMidiMappingPresetCopyName (const juce::File& folder, const juce::String& name,
                                              const domain::MidiMappingList& mappings, const juce::File& chosenFile)
{
    // A name is free when its file is absent, is the chosen file itself, or already holds equal
    // mappings. A file that cannot be read counts as taken, since its content cannot be compared.
    const auto taken = [&] (const juce::String& candidate)
    {
        const auto existing = midiMappingPresetFile (folder, candidate);

        if (! existing.exists() || existing == chosenFile)
            return false;

        juce::String ignored;
        const auto held = readMidiMappingPresetFile (existing, ignored);
        return ! held.has_value() || *held != mappings;
    };

    if (! taken (name))
        return name;

    // Here mere existence rules a name out, whatever the file holds: with "Live" taken and "Live
    // 2" present, the result is "Live 3".
    for (int number = 2;; ++number)
    {
        const auto candidate = name + " " + juce::String (number);

        if (! midiMappingPresetFile (folder, candidate).exists())
            return candidate;
    }
}

} // namespace qo::desktop
