/*
 * Converts a MIDI mapping list to and from the text of a preset file, leaving the mappings
 * themselves to writeMidiMappings and readMidiMappings and wrapping them in a small identifying
 * object.
 */
#include "project/MidiMappingPresetJson.h"

#include "project/JsonTreeBound.h"
#include "project/MidiMappingJson.h"
#include "project/ProjectValueJson.h"

#include <stdexcept>

namespace qo::project
{

std::string writeMidiMappingPreset (const domain::MidiMappingList& mappings)
{
    // Reference counted: the juce::var built in the return takes ownership of this raw pointer, so
    // it needs no delete.
    auto* object = new juce::DynamicObject();
    object->setProperty ("format", midiMappingPresetFormat);
    object->setProperty ("formatMajor", 1);
    object->setProperty ("midiMappings", writeMidiMappings (mappings));
    return toJsonText (juce::var (object), true);
}

domain::MidiMappingList readMidiMappingPreset (const std::string& text)
{
    // Checked on the text, before the parse builds the tree whose size it bounds.
    if (! jsonTreeIsBounded (text))
        throw std::runtime_error (invalidMidiMappingPresetMessage);

    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    const auto* object = parsed.getDynamicObject();

    if (object == nullptr || parsed.isArray())
        throw std::runtime_error (invalidMidiMappingPresetMessage);

    auto list = object->getProperty ("midiMappings");

    if (list.isVoid() || list.isUndefined())
        list = object->getProperty ("mappings");

    return readMidiMappings (list);
}

} // namespace qo::project
