#pragma once

#include "desktop/settings/DesktopTimelineSettingsLink.h"

#include <functional>
#include <map>

namespace qo::desktop
{

/**
    The song timeline's side of the setting changes while the application has
    no timeline page: it keeps the waveform detail switches it was given and
    each audio track's input source, and offers the device's stored input
    range as the default source. No track is armed here, so no device input
    needs opening. The timeline page takes over with a link of its own.

    Message thread only.
*/
class TimelineSettingsStandIn
{
public:
    /** `defaultSource` gives the source of a track with none stored (may be empty). */
    explicit TimelineSettingsStandIn (std::function<juce::String()> defaultSource);

    /** A link whose members reach this object; it must outlive the link's use. */
    DesktopTimelineSettingsLink makeLink();

    const TimelineWaveformLodSwitches& getWaveformLodSwitches() const noexcept { return switches; }
    /** How often the switches were set (the timeline's refresh requests). */
    int getWaveformLodRefreshCount() const noexcept { return refreshCount; }

private:
    std::function<juce::String()> defaultSource;
    TimelineWaveformLodSwitches switches;
    int refreshCount = 0;
    std::map<std::uint64_t, juce::String> trackSources;
};

} // namespace qo::desktop
