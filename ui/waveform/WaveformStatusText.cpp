/*
 * Turns a load status and a raw message into a title, a one-line detail and the rectangles for
 * both, where the detail has to be cleaned before the layout because an empty one gets no space.
 */
#include "ui/waveform/WaveformStatusText.h"

namespace qo::ui
{
namespace
{
    constexpr int maxDetailLength = 150;
    // With the three dots this makes 150 again, so a shortened detail stays within the limit.
    constexpr int shortenedDetailLength = 147;
    constexpr int minimumTwoLineHeight = 44;
} // namespace

juce::String waveformStatusTitle (audio::WaveformPreviewModel::Status status)
{
    using Status = audio::WaveformPreviewModel::Status;

    switch (status)
    {
    case Status::Empty:
        return "NO AUDIO SAMPLE";
    case Status::Loading:
        return "LOADING WAVEFORM";
    case Status::Failed:
        return "WAVEFORM UNAVAILABLE";
    case Status::Missing:
        return "AUDIO ASSET MISSING";
    case Status::Ready:
        break;
    }

    return {};
}

juce::String waveformStatusDetail (const juce::String& message)
{
    // Characters are replaced one for one, so a CR LF pair inside the message leaves two spaces.
    const auto oneLine = message.replaceCharacters ("\r\n", "  ").trim();

    if (oneLine.length() > maxDetailLength)
        return oneLine.substring (0, shortenedDetailLength) + "...";

    return oneLine;
}

WaveformStatusTextLayout layoutWaveformStatusText (juce::Rectangle<int> localBounds,
                                                   audio::WaveformPreviewModel::Status status,
                                                   const juce::String& detail)
{
    using Status = audio::WaveformPreviewModel::Status;

    const auto area = localBounds.reduced (10, 0);
    const auto withDetail = (status == Status::Failed || status == Status::Missing) && detail.isNotEmpty() &&
                            area.getHeight() >= minimumTwoLineHeight;

    if (! withDetail)
        return {area, std::nullopt};

    // For a height of 60 the title covers 5 to 35 and the detail 27 to 60, so the two areas
    // overlap by 8 px.
    const auto half = area.getHeight() / 2;
    const auto titleArea = area.withHeight (half).translated (0, 5);
    const auto detailArea = area.withTrimmedTop (half - 3);
    return {titleArea, detailArea};
}

} // namespace qo::ui
