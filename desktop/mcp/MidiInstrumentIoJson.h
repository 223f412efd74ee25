#pragma once

#include "ui/pads/details/PadInstrumentSteppers.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <vector>

/*
    What a MIDI Instrument pad can be routed to, as the AI tools list it and
    the pads page's AUDIO IN stepper offers it: the MIDI outputs, and the
    input device's channels taken in pairs (a last odd channel alone). Pure
    functions of the lists given; the controller reads the device.
*/
namespace qo::desktop
{

/** The input channels in pairs from the first: "1/2", followed by " - " + the first name +
    " / " + the second when the device names either; a last odd channel "3 (MONO)", followed
    by " - " + its name when named. `firstChannel` is 0-based. */
std::vector<ui::PadAudioInputChoice> audioInputPairChoices (const juce::StringArray& inputChannelNames);

/** The device's input channel names; none without a device. */
juce::StringArray inputChannelNamesOf (juce::AudioIODevice* device);

/** {"ok": true, "midiOutputs": [{"identifier", "displayName"}], "audioInputs": [{"firstChannel",
    "channelCount", "displayName"}]}. */
juce::var makeMidiInstrumentIoJson (const std::vector<ui::PadMidiOutputChoice>& outputs,
                                    const juce::StringArray& inputChannelNames);

} // namespace qo::desktop
