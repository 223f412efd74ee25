/*
 * Connects each waveform detail switch to its settings key, its undo wording and its field through
 * one table. Reading, writing and naming all go through the same row lookup, so a switch cannot
 * pair one row's key with another's field.
 */
#include "desktop/settings/TimelineWaveformLodSettings.h"

namespace qo::desktop
{

namespace
{
    struct SwitchFacts
    {
        const char* key;
        const char* stepEnding;
        // A pointer to member, so one get and one set serve all the switches without a case for
        // each.
        bool TimelineWaveformLodSwitches::*field;
    };

    // In the order of the enum.
    constexpr std::array<SwitchFacts, 3> switchFacts{{
        {"desktop.timeline.waveformLodOnMovement", " waveform LOD on timeline movement",
         &TimelineWaveformLodSwitches::onMovement},
        {"desktop.timeline.waveformLodOnAudioClipEdit", " waveform LOD while editing timeline audio clips",
         &TimelineWaveformLodSwitches::onAudioClipEdit},
        {"desktop.timeline.waveformLodOnPlay", " waveform LOD during song playback",
         &TimelineWaveformLodSwitches::onPlay},
    }};

    // The enum value is the row index, so both orders must match. A value outside the table, such
    // as 3, falls back to row 0, the movement switch, rather than reading past the end.
    const SwitchFacts& factsOf (TimelineWaveformLodSwitch which) noexcept
    {
        const auto index = static_cast<std::size_t> (which);
        return switchFacts[index < switchFacts.size() ? index : 0];
    }
} // namespace

bool TimelineWaveformLodSwitches::get (TimelineWaveformLodSwitch which) const noexcept
{
    return this->*factsOf (which).field;
}

void TimelineWaveformLodSwitches::set (TimelineWaveformLodSwitch which, bool on) noexcept
{
    this->*factsOf (which).field = on;
}

const char* timelineWaveformLodKey (TimelineWaveformLodSwitch which) noexcept
{
    return factsOf (which).key;
}

const char* timelineWaveformLodStepEnding (TimelineWaveformLodSwitch which) noexcept
{
    return factsOf (which).stepEnding;
}

TimelineWaveformLodSwitches readTimelineWaveformLodSwitches (const juce::PropertiesFile* settings)
{
    TimelineWaveformLodSwitches switches;

    if (settings == nullptr)
        return switches;

    // The fallback is the value the fresh struct already holds, so the defaults are written only
    // in the struct's initialisers.
    for (const auto which : allTimelineWaveformLodSwitches)
        switches.set (which, settings->getBoolValue (timelineWaveformLodKey (which), switches.get (which)));

    return switches;
}

} // namespace qo::desktop
