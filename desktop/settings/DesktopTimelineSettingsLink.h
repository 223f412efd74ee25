#pragma once

#include "desktop/settings/TimelineWaveformLodSettings.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace qo::desktop
{

/**
    What the controller's setting changes need of the song timeline (a page
    of its own): its waveform detail switches and the recording input of
    each audio track. The controller starts with `TimelineSettingsStandIn`'s
    link and the timeline replaces it with its own once it exists.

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
    /** Opens or closes the device inputs the armed tracks need after a track's source or the
        device input channels changed. */
    std::function<void()> updateHardwareInputs;
};

} // namespace qo::desktop
