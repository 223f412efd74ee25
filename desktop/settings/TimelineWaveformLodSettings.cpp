#include "desktop/settings/TimelineWaveformLodSettings.h"

namespace qo::desktop
{

bool TimelineWaveformLodSwitches::get (TimelineWaveformLodSwitch which) const noexcept
{
    switch (which)
    {
    case TimelineWaveformLodSwitch::onAudioClipEdit:
        return onAudioClipEdit;
    case TimelineWaveformLodSwitch::onPlay:
        return onPlay;
    case TimelineWaveformLodSwitch::onMovement:
    default:
        return onMovement;
    }
}

void TimelineWaveformLodSwitches::set (TimelineWaveformLodSwitch which, bool on) noexcept
{
    switch (which)
    {
    case TimelineWaveformLodSwitch::onAudioClipEdit:
        onAudioClipEdit = on;
        break;
    case TimelineWaveformLodSwitch::onPlay:
        onPlay = on;
        break;
    case TimelineWaveformLodSwitch::onMovement:
    default:
        onMovement = on;
        break;
    }
}

const char* timelineWaveformLodKey (TimelineWaveformLodSwitch which) noexcept
{
    switch (which)
    {
    case TimelineWaveformLodSwitch::onAudioClipEdit:
        return "desktop.timeline.waveformLodOnAudioClipEdit";
    case TimelineWaveformLodSwitch::onPlay:
        return "desktop.timeline.waveformLodOnPlay";
    case TimelineWaveformLodSwitch::onMovement:
    default:
        return "desktop.timeline.waveformLodOnMovement";
    }
}

const char* timelineWaveformLodStepEnding (TimelineWaveformLodSwitch which) noexcept
{
    switch (which)
    {
    case TimelineWaveformLodSwitch::onAudioClipEdit:
        return " waveform LOD while editing timeline audio clips";
    case TimelineWaveformLodSwitch::onPlay:
        return " waveform LOD during song playback";
    case TimelineWaveformLodSwitch::onMovement:
    default:
        return " waveform LOD on timeline movement";
    }
}

TimelineWaveformLodSwitches readTimelineWaveformLodSwitches (const juce::PropertiesFile* settings)
{
    TimelineWaveformLodSwitches switches;

    if (settings == nullptr)
        return switches;

    for (const auto which : allTimelineWaveformLodSwitches)
        switches.set (which, settings->getBoolValue (timelineWaveformLodKey (which), switches.get (which)));

    return switches;
}

} // namespace qo::desktop
