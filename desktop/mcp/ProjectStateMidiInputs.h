#pragma once

#include "audio/devices/AudioDeviceChoices.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/*
    The MIDI input sources an instrument track can listen to, as the AI tools
    list and name them: every input and the internal keyboard together, the
    internal keyboard alone, or one MIDI input device. The devices come from
    the host through a seam (the controller's MIDI ports), so that a test or a
    machine without a MIDI system lists none. Message thread.
*/
namespace qo::desktop
{

/** The MIDI input devices the platform offers now, in its order. */
using MidiInputDeviceList = std::function<std::vector<audio::MidiPortChoice>()>;

/** The source id of all MIDI inputs and the internal keyboard together. */
inline constexpr const char* allMidiInputsSourceId = "";
/** The source id of the on-screen keyboard alone. */
inline constexpr const char* internalKeyboardSourceId = "__internal_keyboard";

/** [{"identifier": "", "displayName": "ALL MIDI + KEYBOARD", "internalKeyboard": false},
    {"identifier": "__internal_keyboard", "displayName": "INTERNAL KEYBOARD",
    "internalKeyboard": true}], then one entry per device with its identifier, its name (the
    identifier when the name is empty) and false. */
juce::var midiInputSourcesToJson (const std::vector<audio::MidiPortChoice>& devices);

/** "ALL MIDI + KEYBOARD" for the empty id, "INTERNAL KEYBOARD" for the keyboard's id, the
    first device with that identifier's name (its identifier when the name is empty), else
    the id itself. */
juce::String midiInputSourceLabel (const juce::String& sourceId, const std::vector<audio::MidiPortChoice>& devices);

} // namespace qo::desktop
