/*
 * Keeps timeline settings in memory and exposes them through a link of callbacks. All links made
 * by one object read and write the same state.
 */
#include "desktop/settings/TimelineSettingsStandIn.h"

namespace qo::desktop
{

TimelineSettingsStandIn::TimelineSettingsStandIn (std::function<juce::String()> defaultSourceToUse)
    : defaultSource (std::move (defaultSourceToUse))
{
}

DesktopTimelineSettingsLink TimelineSettingsStandIn::makeLink()
{
    DesktopTimelineSettingsLink link;
    link.waveformLodSwitches = [this] { return switches; };
    link.setWaveformLodSwitches = [this] (const TimelineWaveformLodSwitches& newSwitches)
    {
        switches = newSwitches;
        ++refreshCount;
    };
    // No value means nothing was stored for the track, which differs from a stored empty source.
    link.trackInputSource = [this] (std::uint64_t trackId) -> std::optional<juce::String>
    {
        if (const auto found = trackSources.find (trackId); found != trackSources.end())
            return found->second;

        return std::nullopt;
    };
    link.defaultInputSource = [this] { return defaultSource != nullptr ? defaultSource() : juce::String(); };
    link.setTrackInputSource = [this] (std::uint64_t trackId, const juce::String& sourceId)
    {
        // Track id 0 is ignored, so it never gets an entry.
        if (trackId != 0)
            trackSources[trackId] = sourceId;
    };
    return link;
}

} // namespace qo::desktop
