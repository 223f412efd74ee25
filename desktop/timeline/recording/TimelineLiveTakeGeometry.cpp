/*
 * Turns a recording in progress into shapes to paint, in steps a caller can chain. The recorder's
 * frame count becomes a tick span, pixel edges made from such a span become a clipped box, and
 * each pixel column of a take is reduced to one peak pair and then one vertical line. Nothing is
 * kept between calls, so every repaint works from the values passed in.
 */
#include "desktop/timeline/recording/TimelineLiveTakeGeometry.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    constexpr double framesPerPeak = 1024.0;
} // namespace

std::optional<TimelineRecordingRange> timelineRecordingRange (const TimelineLiveTakes& takes, double tempoBpm)
{
    const auto rate = takes.getRecordingSampleRate();

    if (! takes.isRecording() || rate <= 0.0 || tempoBpm <= 0.0)
        return std::nullopt;

    // Frames / rate is seconds, x tempo / 60 is quarter notes, x ticks per quarter is ticks: 48000
    // frames at 48 kHz and 120 BPM give 192 ticks at 96 per quarter.
    const auto length =
        static_cast<sequencer::Tick> (static_cast<double> (takes.getRecordedFrames()) * tempoBpm *
                                      static_cast<double> (sequencer::ticksPerQuarterNote) / (rate * 60.0));

    if (length <= 0)
        return std::nullopt;

    return TimelineRecordingRange{static_cast<sequencer::Tick> (takes.getRecordingStartTick()), length};
}

juce::Rectangle<int> liveTakeBox (int startX, int endX, juce::Rectangle<int> row, juce::Rectangle<int> lanes)
{
    const auto box =
        juce::Rectangle<int> (startX, row.getY() + 2, std::max (2, endX - startX), std::max (row.getHeight() - 5, 4));
    return box.getIntersection (lanes);
}

std::optional<TimelineLivePeak> liveTakeColumnPeak (const std::vector<TimelineLivePeak>& peaks,
                                                    std::int64_t recordedFrames, int innerWidth, int column)
{
    if (peaks.empty() || recordedFrames <= 0 || innerWidth <= 0 || column < 0 || column >= innerWidth)
        return std::nullopt;

    const auto framesPerColumn = static_cast<double> (recordedFrames) / innerWidth;
    const auto first = static_cast<std::size_t> (std::floor (column * framesPerColumn / framesPerPeak));
    // The end is exclusive and rounded up, so a pair straddling two columns counts in both. With
    // 102400 frames on 40 px a column holds 2560 frames, and column 1 reads pairs 2, 3 and 4. When
    // zoomed in, first + 1 still guarantees one pair.
    const auto end =
        std::max (first + 1, static_cast<std::size_t> (std::ceil ((column + 1) * framesPerColumn / framesPerPeak)));

    if (first >= peaks.size())
        return std::nullopt;

    TimelineLivePeak result = peaks[first];

    for (auto index = first + 1; index < std::min (end, peaks.size()); ++index)
    {
        result.min = std::min (result.min, peaks[index].min);
        result.max = std::max (result.max, peaks[index].max);
    }

    return result;
}

juce::Line<float> liveTakePeakLine (const TimelineLivePeak& peak, juce::Rectangle<int> inner, int x)
{
    const auto centre = static_cast<float> (inner.getY()) + static_cast<float> (inner.getHeight()) * 0.5f;
    const auto scale = 0.46f * static_cast<float> (inner.getHeight());
    const auto top = centre - scale * std::clamp (peak.max, -1.0f, 1.0f);
    auto bottom = centre - scale * std::clamp (peak.min, -1.0f, 1.0f);

    // A silent column has equal extremes and would give a line of no length.
    if (bottom - top < 1.0f)
        bottom = top + 1.0f;

    const auto column = static_cast<float> (x) + 0.5f;
    return {column, top, column, bottom};
}

} // namespace qo::desktop
