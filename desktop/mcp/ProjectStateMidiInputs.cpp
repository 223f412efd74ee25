/*
 * Turns a list of MIDI ports into the source list a client chooses from, and a source id back into
 * the name to show for it. Both ways share the same two fixed labels and deviceLabel, so a source
 * reads the same wherever it appears.
 */
#include "desktop/mcp/ProjectStateMidiInputs.h"

#include "project/ProjectValueJson.h"

namespace qo::desktop
{
namespace
{
    const juce::String allMidiInputsLabel ("ALL MIDI + KEYBOARD");
    const juce::String internalKeyboardLabel ("INTERNAL KEYBOARD");

    juce::String deviceLabel (const audio::MidiPortChoice& device)
    {
        // A port with an empty name is shown by its identifier.
        return device.name.isEmpty() ? device.identifier : device.name;
    }

    juce::var sourceToJson (const juce::String& identifier, const juce::String& displayName, bool internalKeyboard)
    {
        return project::JsonObjectWriter()
            .set ("identifier", identifier)
            .set ("displayName", displayName)
            .setBoolean ("internalKeyboard", internalKeyboard)
            .toVar();
    }
} // namespace

juce::var midiInputSourcesToJson (const std::vector<audio::MidiPortChoice>& devices)
{
    juce::Array<juce::var> sources;
    sources.add (sourceToJson (allMidiInputsSourceId, allMidiInputsLabel, false));
    sources.add (sourceToJson (internalKeyboardSourceId, internalKeyboardLabel, true));

    for (const auto& device : devices)
        sources.add (sourceToJson (device.identifier, deviceLabel (device), false));

    return sources;
}

juce::String midiInputSourceLabel (const juce::String& sourceId, const std::vector<audio::MidiPortChoice>& devices)
{
    // The two fixed ids are compared before the devices, so a port that reported one of them as
    // its identifier could not take over its label.
    if (sourceId.isEmpty())
        return allMidiInputsLabel;

    if (sourceId == internalKeyboardSourceId)
        return internalKeyboardLabel;

    for (const auto& device : devices)
        if (device.identifier == sourceId)
            return deviceLabel (device);

    // An id that no listed device has, such as that of an unplugged one, is shown as it stands.
    return sourceId;
}

} // namespace qo::desktop
