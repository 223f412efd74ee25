/*
 * Turns the preview panel's bounds, file facts and peaks into rectangles, texts and waveform
 * lines, without drawing anything. The layout cuts the panel from the top down: text, waveform, a
 * gap, then a row with the buttons on the left and the volume parts on the right. Waveform columns
 * are made just for the pixels asked for, but their gain comes from all the peaks, so a partial
 * repaint matches a full one.
 */
#include "desktop/browser/BrowserSamplePreviewLayout.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

SamplePreviewLayout computeSamplePreviewLayout (juce::Rectangle<int> bounds)
{
    SamplePreviewLayout layout;
    auto inner = bounds.reduced (2);
    inner.setSize (std::max (0, inner.getWidth()), std::max (0, inner.getHeight()));

    layout.text = inner.removeFromTop (std::min (inner.getHeight(), 58));
    const auto rest = inner.getHeight();
    // Keeps 50 px for a gap of 8 and a control row of 42. Below 113 px the waveform holds on to
    // its 62 and the row shrinks first: 150 gives 100 + 8 + 42, 80 gives 62 + 8 + 10, and 50 all
    // goes to the waveform.
    const auto waveHeight = rest < 113 ? std::min (rest, 62) : rest - 50;
    layout.waveform = inner.removeFromTop (waveHeight);
    inner.removeFromTop (std::min (rest - waveHeight, 8));

    const auto row = inner;
    const auto r = row.getHeight();
    const auto column = row.withTrimmedLeft (std::max (0, row.getWidth() - std::min (row.getWidth(), 94)));
    // The knob stays 40 x 40: in a narrower column or a lower row it is centred and sticks out on
    // both sides. A row 10 px high puts it 15 px above the row's top.
    const auto knobX = column.getWidth() >= 40 ? column.getRight() - 40 : column.getCentreX() - 20;
    const auto knobY = r < 40 ? row.getY() - (40 - r) / 2 : row.getY();
    layout.knob = {knobX, knobY, 40, 40};
    layout.volumeLabel = {column.getX(), row.getY() + 7, std::max (column.getWidth() - 40, 0),
                          r < 40 ? std::max (r - 14, 0) : 26};

    const auto buttonsWidth = std::min (row.getWidth(), 124);
    const auto playWidth = std::min (buttonsWidth, 58);
    // Space runs out for the stop button first, then the gap, then the play button: 100 px give 58
    // + 8 + 34, 60 px give 58 + 2 + 0.
    const auto gap = std::min (buttonsWidth - playWidth, 8);
    layout.playButton = {row.getX(), row.getY() + 7, playWidth, 24};
    layout.stopButton = {row.getX() + playWidth + gap, row.getY() + 7, std::min (buttonsWidth - playWidth - gap, 58),
                         24};
    return layout;
}

juce::String formatAudioInfo (const project::AudioFileInfo& info)
{
    const auto kiloHertz = info.sampleRate > 0.0 ? info.sampleRate / 1000.0 : 0.0;
    const auto channels = info.numChannels == 1   ? juce::String ("MONO")
                          : info.numChannels == 2 ? juce::String ("STEREO")
                                                  : juce::String (info.numChannels) + " CH";
    juce::String duration ("0:00");

    if (info.durationSeconds > 0.0)
    {
        // Rounded before the split, so 59.6 s becomes 60 and reads 1:00, not 0:60. Minutes are not
        // carried into hours: 3600 s reads 60:00.
        const auto seconds = static_cast<std::int64_t> (std::llround (info.durationSeconds));
        duration = juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
    }

    return juce::String (kiloHertz, 1) + " KHZ, " + channels + ", " + duration;
}

juce::String formatFileSizeLine (std::int64_t bytes, juce::Time modified)
{
    return juce::String (static_cast<double> (bytes) / 1048576.0, 1) + " MB, " +
           modified.formatted ("%d.%m.%Y %H:%M:%S");
}

juce::String waveformStatusText (audio::WaveformPreviewModel::Status status, const juce::String& failure)
{
    using Status = audio::WaveformPreviewModel::Status;

    switch (status)
    {
    case Status::Ready:
        return {};
    case Status::Loading:
        return "LOADING...";
    case Status::Failed:
        return failure;
    case Status::Empty:
    case Status::Missing:
    default:
        return "NO WAVEFORM";
    }
}

float waveformDisplayGain (const audio::WaveformPeakLevel& peaks)
{
    auto largest = 0.0f;

    for (const auto& peak : peaks)
        largest = std::max ({largest, std::abs (peak.min), std::abs (peak.max)});

    // The gain never shrinks the waveform: a peak of 0.5 gives 1.92, 0.2 would give 4.8 and is
    // held at 3, and 1.0 stays at 1.
    return largest <= 0.0001f ? 1.0f : std::clamp (0.96f / largest, 1.0f, 3.0f);
}

std::vector<WaveformColumn> waveformColumns (const audio::WaveformPeakLevel& peaks, juce::Rectangle<int> box,
                                             int firstX, int lastX)
{
    std::vector<WaveformColumn> columns;
    const auto count = static_cast<std::int64_t> (peaks.size());

    if (count == 0 || box.isEmpty())
        return columns;

    const auto gain = waveformDisplayGain (peaks);
    const auto h = static_cast<float> (box.getHeight());
    const auto centre = static_cast<float> (box.getY()) + 0.5f + (h - 1.0f) / 2.0f;
    const auto half = 0.46f * (h - 1.0f);
    const auto top = static_cast<float> (box.getY()) + 0.5f;
    const auto bottom = top + (h - 1.0f);
    const auto w = static_cast<std::int64_t> (box.getWidth() < 2 ? 1 : box.getWidth());

    const auto shape = [gain] (float v)
    {
        const auto scaled = std::clamp (v * gain, -1.0f, 1.0f);
        // The sign is put back by hand because a negative base with a fractional exponent gives
        // NaN. The power lifts quiet parts: 0.1 becomes about 0.24.
        return (v < 0.0f ? -1.0f : 1.0f) * std::pow (std::abs (scaled), 0.62f);
    };

    for (int i = firstX; i <= lastX; ++i)
    {
        const auto k = static_cast<std::int64_t> (i - box.getX());

        if (k < 0 || k >= box.getWidth())
            continue;

        // Both ends are inclusive: with 1000 peaks over 100 px, column 5 reads peaks 50 to 60 and
        // column 6 starts at 60 again. The clamp keeps the last column from reading past the end.
        const auto first = std::clamp (count * k / w, std::int64_t{0}, count - 1);
        const auto last = std::clamp (count * (k + 1) / w, first, count - 1);
        auto hi = -1.0f;
        auto lo = 1.0f;

        for (auto p = first; p <= last; ++p)
        {
            hi = std::max (hi, peaks[static_cast<std::size_t> (p)].max);
            lo = std::min (lo, peaks[static_cast<std::size_t> (p)].min);
        }

        if (hi < lo)
            continue;

        auto yHi = std::clamp (centre - shape (hi) * half, top, bottom);
        auto yLo = std::clamp (centre - shape (lo) * half, top, bottom);

        // Tested on the raw peaks, so silence keeps its zero height while a quiet sound stays
        // visible: a column collapsed at 60.5 becomes 59.5 to 61.5.
        if ((std::abs (hi) > 0.0004f || std::abs (lo) > 0.0004f) && std::abs (yLo - yHi) < 2.0f)
        {
            const auto middle = (yHi + yLo) / 2.0f;
            yHi = std::clamp (middle - 1.0f, top, bottom);
            yLo = std::clamp (middle + 1.0f, top, bottom);
        }

        columns.push_back ({i, std::min (yHi, yLo), std::max (yHi, yLo)});
    }

    return columns;
}

} // namespace qo::desktop
