#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

/*
    The three switches of the song timeline's waveform level of detail: on
    timeline movement (on unless set), while editing audio clips and during
    song playback (both off unless set). The settings file is their only
    store; the timeline and the settings modal show what was last pushed to
    them. Pure functions; message thread (the settings file is the desktop's).
*/
namespace qo::desktop
{

enum class TimelineWaveformLodSwitch
{
    onMovement,
    onAudioClipEdit,
    onPlay,
};

inline constexpr std::array<TimelineWaveformLodSwitch, 3> allTimelineWaveformLodSwitches{
    TimelineWaveformLodSwitch::onMovement, TimelineWaveformLodSwitch::onAudioClipEdit,
    TimelineWaveformLodSwitch::onPlay};

struct TimelineWaveformLodSwitches
{
    bool onMovement = true;
    bool onAudioClipEdit = false;
    bool onPlay = false;

    bool operator== (const TimelineWaveformLodSwitches&) const = default;

    bool get (TimelineWaveformLodSwitch which) const noexcept;
    void set (TimelineWaveformLodSwitch which, bool on) noexcept;
};

/** "desktop.timeline.waveformLodOnMovement", "...OnAudioClipEdit", "...OnPlay". */
const char* timelineWaveformLodKey (TimelineWaveformLodSwitch which) noexcept;

/** What each undo step's name ends with after "Enable" or "Disable":
    " waveform LOD on timeline movement", " waveform LOD while editing timeline audio clips",
    " waveform LOD during song playback". */
const char* timelineWaveformLodStepEnding (TimelineWaveformLodSwitch which) noexcept;

/** The stored switches, each with its default when absent; all defaults without a file. */
TimelineWaveformLodSwitches readTimelineWaveformLodSwitches (const juce::PropertiesFile* settings);

} // namespace qo::desktop
