#pragma once

#include "audio/devices/AudioDeviceChoices.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/*
    The recording inputs a track may record from, and the rules that read a
    track's input source id against them. The choice list is rebuilt on every
    call from the device's present channels, so labels follow device changes
    at once; nothing here caches.

    The desktop controller's members for choices, labels and validity, and
    the timeline's resolution of a track's source, forward to these functions.

    Message thread (the device facts come from the device settings store).
*/
namespace qo::audio
{

/** One recording input offered to the user. */
struct RecordingInputSourceChoice
{
    juce::String sourceId;
    /** "device" for device channels, "system_audio" for the system's own playback. */
    juce::String kind;
    /** -1 for the system audio choice. */
    int firstChannel = 0;
    int channelCount = 2;
    /** "DEVICE " + `shortLabel` and, when the device names its channels, " - " and the names. */
    juce::String label;
    /** "1/2" for a pair, "3M" for a single channel, "SYSTEM" for system audio. */
    juce::String shortLabel;
    /** The input can be recorded here. */
    bool implemented = true;

    bool operator== (const RecordingInputSourceChoice&) const = default;
};

/** The device channel choices (already in offering order) as recording inputs, then the
    system audio choice, built with `implemented` false. */
std::vector<RecordingInputSourceChoice>
makeRecordingInputSourceChoices (const std::vector<AudioChannelChoice>& inputChannelChoices);

/** The list as the program offers it: the system audio choice is implemented when the
    system audio capture is supported here. */
std::vector<RecordingInputSourceChoice> withSystemAudioSupport (std::vector<RecordingInputSourceChoice> choices,
                                                                bool systemAudioSupported);

/** The first choice whose id equals `sourceId` exactly. */
std::optional<RecordingInputSourceChoice>
findRecordingInputSourceChoice (const std::vector<RecordingInputSourceChoice>& choices, const juce::String& sourceId);

/** The text shown for a track's input: its choice's label before " - " ("DEVICE 1/2",
    "SYSTEM AUDIO"); for an id not offered, the device channels it names; else the id
    upper-cased, or "INPUT" for an empty id. */
juce::String recordingInputSourceLabel (const std::vector<RecordingInputSourceChoice>& choices,
                                        const juce::String& sourceId);

/** The label of the device channel choice the id names, "3 (MONO)" or "1/2" when the
    device offers no such choice, "NOT AVAILABLE" for an id that names no device channel. */
juce::String inputChannelLabelForSource (const std::vector<AudioChannelChoice>& inputChannelChoices,
                                         const juce::String& sourceId);

/** A track's source id as recorded from: the stored id, else `defaultSourceId` when it is
    not empty, else "device:0". */
juce::String effectiveTrackInputSourceId (const juce::String& storedSourceId, const juce::String& defaultSourceId);

/** The choice a track records from: the offered choice with that id, or one built for a
    device id the device does not offer now; nothing for any other id. */
std::optional<RecordingInputSourceChoice>
resolveTrackInputSource (const std::vector<RecordingInputSourceChoice>& choices, const juce::String& sourceId);

/** An offered choice is valid when implemented; an id not offered when it names device
    channel 0..15. */
bool isValidTrackInputSource (const std::vector<RecordingInputSourceChoice>& choices, const juce::String& sourceId);

} // namespace qo::audio
