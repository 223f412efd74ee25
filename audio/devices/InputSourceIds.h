#pragma once

#include "audio/devices/AudioDeviceChoices.h"

#include <juce_core/juce_core.h>

#include <vector>

/*
    Input source ids name a track's recording input everywhere (timeline
    tracks, engine routing, undo steps, tools):
      "device:" + n       the stereo pair of device input channels n and n + 1
      "device-mono:" + n  the single device input channel n (0-based)
      "system:audio"      the system's own playback
    Any other text names no device channel.

    Also here: the order in which device input channels are offered. Single
    channels come before pairs and ordinary channels before ADAT channels;
    inside a group, channels sort by the number in their name, so "ADAT 2"
    follows "ADAT 1" wherever the interface puts it.

    Pure functions; any thread.
*/
namespace qo::audio
{

inline constexpr const char* deviceSourcePrefix = "device:";
inline constexpr const char* deviceMonoSourcePrefix = "device-mono:";
inline constexpr const char* systemAudioSourceId = "system:audio";

/** The first channel of a device source id (negative numbers read as 0); -1 for any other id. */
int parseInputSourceChannel (const juce::String& sourceId);

/** 1 for a "device-mono:" id, 2 for a "device:" id, 0 otherwise. */
int inputSourceChannelCount (const juce::String& sourceId);

/** "device-mono:" n for a count below 2, else "device:" n; negative channels become 0. */
juce::String makeInputSourceId (int firstChannel, int channelCount);

/** The value of the number starting at the first decimal digit of `text`, or `fallback` without a digit. */
int firstNumberInText (const juce::String& text, int fallback);

/** The channel name of a choice: its label after the first " - ", else the whole label. */
juce::String channelChoiceName (const AudioChannelChoice& choice);

/** The choice's channel name contains "ADAT" in any letter case. */
bool isAdatChannelChoice (const AudioChannelChoice& choice);

/** The number a choice sorts by inside its group (see the header comment). */
int channelChoiceSortNumber (const AudioChannelChoice& choice);

/** Stable sort of input channel choices into the order they are offered in. */
void sortInputChannelChoices (std::vector<AudioChannelChoice>& choices);

} // namespace qo::audio
