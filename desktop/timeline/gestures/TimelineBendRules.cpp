/*
 * Turns a pointer drag into bend numbers without touching the clip: a target tick is limited, and
 * the preview length and step name follow from ticks. Separately, a timeline position is converted
 * to a source sample, which can then be tested against the clip's source range. Everything works
 * on its arguments alone.
 */
#include "desktop/timeline/gestures/TimelineBendRules.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

sequencer::Tick bendPreviewLength (const TimelineBendState& state) noexcept
{
    if (! state.active)
        return 0;

    return sequencer::saturatingAddTicks (std::max<sequencer::Tick> (state.targetTick - state.clipStart, 0),
                                          state.ticksAfterAnchor);
}

sequencer::Tick limitBendTarget (sequencer::Tick pointerTick, sequencer::Tick clipStart,
                                 sequencer::Tick ticksAfterAnchor, sequencer::Tick timelineLength) noexcept
{
    // With clip start 100, tail 950 and timeline 1000 the room is 50; raising it to 100 keeps
    // std::clamp's bounds in order and pins the target to the start.
    const auto upper = std::max (clipStart, timelineLength - ticksAfterAnchor);
    return std::clamp (pointerTick, clipStart, upper);
}

juce::String bendStepName (std::uint64_t audioClipId, sequencer::Tick anchorTick, sequencer::Tick targetTick)
{
    return "Bend AUDIO CLIP " + juce::String (audioClipId) + " from tick " + juce::String (anchorTick) + " to " +
           juce::String (targetTick);
}

std::optional<std::int64_t> audioClipSourceSampleAt (const sequencer::AudioClip& clip, double tick) noexcept
{
    if (clip.timelineLengthTicks <= 0 || clip.sourceLengthSamples <= 0 || ! std::isfinite (tick))
        return std::nullopt;

    const auto along = (tick - static_cast<double> (clip.timelineStartTick)) /
                       static_cast<double> (clip.timelineLengthTicks) * static_cast<double> (clip.sourceLengthSamples);
    // Clamping before the cast keeps a far-off tick within integer range. The spare sample on
    // either side lets positions outside the clip land outside the source range, where
    // isStrictlyInsideSource rejects them.
    const auto offset = static_cast<std::int64_t> (
        std::floor (std::clamp (along, -1.0, static_cast<double> (clip.sourceLengthSamples) + 1.0)));

    // Reversed, offset 30 in a 100-sample source starting at 1000 gives 1070 instead of 1030.
    if (clip.reverse)
        return clip.sourceStartSample + clip.sourceLengthSamples - offset;

    return clip.sourceStartSample + offset;
}

bool isStrictlyInsideSource (const sequencer::AudioClip& clip, std::int64_t sample) noexcept
{
    return sample > clip.sourceStartSample && sample < clip.sourceStartSample + clip.sourceLengthSamples;
}

} // namespace qo::desktop
