#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*
    The value records the device settings store hands to pages, tool handlers
    and the recording input rules: one buffer or block size choice, one device
    channel choice, and the device snapshot. Plain values, copied freely.
*/
namespace qo::audio
{

/** One size a user may choose, in samples; 0 stands for the automatic process block size. */
struct AudioSizeChoice
{
    int value = 0;
    juce::String label;

    bool operator== (const AudioSizeChoice&) const = default;
};

/** One device channel choice: a single channel (`channelCount` 1) or a stereo pair (2). */
struct AudioChannelChoice
{
    int firstChannel = 0;
    int channelCount = 2;
    juce::String label;

    bool operator== (const AudioChannelChoice&) const = default;
};

/** A MIDI port the platform offers: its identifier and the name shown. */
struct MidiPortChoice
{
    juce::String identifier;
    juce::String name;

    bool operator== (const MidiPortChoice&) const = default;
};

/**
    What the device offers and does, and what is stored, at one moment.
    Facts of the open device are zero or empty when no device is open.
*/
struct AudioDeviceSnapshot
{
    juce::StringArray inputDeviceNames;
    juce::StringArray outputDeviceNames;
    std::vector<AudioChannelChoice> inputChannelChoices;
    std::vector<AudioChannelChoice> outputChannelChoices;
    std::vector<AudioSizeChoice> bufferSizeChoices;
    std::vector<AudioSizeChoice> processBlockSizeChoices;
    std::vector<MidiPortChoice> midiInputs;
    std::vector<MidiPortChoice> midiOutputs;
    juce::String inputDeviceName;
    juce::String outputDeviceName;
    int inputChannelStart = 0;
    int inputChannelCount = 2;
    int outputChannelStart = 0;
    juce::String midiInputIdentifier;
    juce::String midiInputName;

    juce::String deviceName;
    double sampleRate = 0.0;
    int bufferSize = 0;
    int inputLatencySamples = 0;
    int outputLatencySamples = 0;
    double inputLatencyMs = 0.0;
    double outputLatencyMs = 0.0;

    int processBlockSize = 0;
    int effectiveProcessBlockSize = 0;
    int processLatencySamples = 0;
    double processLatencyMs = 0.0;

    /** Filled by callers that know the hosted plug-ins' compensation. */
    int pluginCompensationSamples = 0;
    double pluginCompensationMs = 0.0;
    bool pluginCompensationKnown = false;

    bool audioDeviceOpen = false;
};

} // namespace qo::audio
