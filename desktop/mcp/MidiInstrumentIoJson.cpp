/*
 * Groups an input device's channel names into pairs and writes those pairs, together with the MIDI
 * outputs, as one JSON answer. Data runs from the device to its names, from the names to the pairs
 * and from the pairs to JSON, so the device pointer matters only in the first step. Nothing is
 * kept between calls.
 */
#include "desktop/mcp/MidiInstrumentIoJson.h"

namespace qo::desktop
{

juce::StringArray inputChannelNamesOf (juce::AudioIODevice* device)
{
    return device != nullptr ? device->getInputChannelNames() : juce::StringArray();
}

std::vector<ui::PadAudioInputChoice> audioInputPairChoices (const juce::StringArray& inputChannelNames)
{
    std::vector<ui::PadAudioInputChoice> choices;
    const auto count = inputChannelNames.size();

    // `first` is 0-based while the labels count from 1: three names give "1/2" with firstChannel
    // 0, then "3 (MONO)" with firstChannel 2. An empty list gives no choices.
    for (int first = 0; first < count; first += 2)
    {
        const auto& firstName = inputChannelNames[first];

        if (first + 1 < count)
        {
            const auto& secondName = inputChannelNames[first + 1];
            auto name = juce::String (first + 1) + "/" + juce::String (first + 2);

            if (firstName.isNotEmpty() || secondName.isNotEmpty())
                name << " - " << firstName << " / " << secondName;

            choices.push_back ({first, name});
        }
        else
        {
            auto name = juce::String (first + 1) + " (MONO)";

            if (firstName.isNotEmpty())
                name << " - " << firstName;

            choices.push_back ({first, name});
        }
    }

    return choices;
}

juce::var makeMidiInstrumentIoJson (const std::vector<ui::PadMidiOutputChoice>& outputs,
                                    const juce::StringArray& inputChannelNames)
{
    juce::Array<juce::var> midiOutputs;

    for (const auto& output : outputs)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("identifier", output.identifier);
        entry->setProperty ("displayName", output.name);
        midiOutputs.add (juce::var (entry));
    }

    juce::Array<juce::var> audioInputs;

    for (const auto& choice : audioInputPairChoices (inputChannelNames))
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("firstChannel", choice.firstChannel);
        // Works out the width again with the test that made the pair: of three names, 0 + 1 < 3
        // holds and gives 2, while 2 + 1 < 3 fails and gives 1. The two tests must stay in step.
        entry->setProperty ("channelCount", choice.firstChannel + 1 < inputChannelNames.size() ? 2 : 1);
        entry->setProperty ("displayName", choice.name);
        audioInputs.add (juce::var (entry));
    }

    auto* result = new juce::DynamicObject();
    result->setProperty ("ok", true);
    result->setProperty ("midiOutputs", midiOutputs);
    result->setProperty ("audioInputs", audioInputs);
    return juce::var (result);
}

} // namespace qo::desktop
