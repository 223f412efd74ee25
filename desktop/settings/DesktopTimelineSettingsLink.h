#pragma once

#include "desktop/settings/TimelineWaveformLodSettings.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace qo::desktop
{

/** What the timeline's input recorder is doing, as the device supervision reads it. */
struct TimelineInputRecordingState
{
    /** A timeline recording runs. */
    bool recording = false;
    /** ... and at least one of its inputs is a device input (not system audio). */
    bool recordsDeviceInput = false;
};

/**
    What the controller needs of the song timeline (a page of its own): its
    waveform detail switches, the recording input of each audio track, the
    armed tracks and what its recorder does, which decide the device inputs
    the controller opens and whether audio should run, and the instrument
    track armed for MIDI, which takes every played note. The controller starts
    with `TimelineSettingsStandIn`'s link (nothing armed, nothing recording)
    and the timeline replaces it with its own once it exists; every member
    may stay empty.

    The timeline calls back into the controller when arming changes
    (`DesktopPlayerComponent::Impl::timelineArmingChanged`) and for its
    hardware input refresh (`refreshTimelineHardwareInputs`).

    Message thread only.
*/
struct DesktopTimelineSettingsLink
{
    /** The switches the track area draws with. */
    std::function<TimelineWaveformLodSwitches()> waveformLodSwitches;
    /** Sets all three switches, raises the track area's refresh flag and repaints it. */
    std::function<void (const TimelineWaveformLodSwitches&)> setWaveformLodSwitches;

    /** The input source id stored for a track, if one is. */
    std::function<std::optional<juce::String> (std::uint64_t trackId)> trackInputSource;
    /** The source of a track with none stored; may be empty. */
    std::function<juce::String()> defaultInputSource;
    /** Stores a track's input source id (already checked) and repaints. */
    std::function<void (std::uint64_t trackId, const juce::String& sourceId)> setTrackInputSource;

    /** The record-armed audio track ids, ascending. */
    std::function<std::set<std::uint64_t>()> armedTrackIds;
    /** The input recorder's state now. */
    std::function<TimelineInputRecordingState()> inputRecording;
    /** A live MIDI bounce runs (it records from the device). */
    std::function<bool()> liveMidiBounceInProgress;

    /** The instrument track armed for MIDI recording, if any. */
    std::function<std::optional<std::uint64_t>()> midiArmedTrack;
    /** Plays a note on that track (recording it while the song records, when its source
        matches the track's MIDI input, where it was played when that moment is known); false
        when no instrument track is armed or the note is above 127. */
    std::function<bool (int note, int velocity, bool isNoteOn, const juce::String& source,
                        std::optional<double> playedAtSeconds)>
        routeMidiNoteToRecordingTrack;
};

} // namespace qo::desktop
