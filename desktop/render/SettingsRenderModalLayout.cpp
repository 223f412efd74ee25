/*
 * Cuts the dialog's bounds into rectangles and turns request values into the texts its controls
 * and stem rows show. The layout works by slicing: each step takes a strip off a shrinking
 * rectangle, so a strip gets only what the earlier cuts left and the order of the cuts matters.
 * Nothing is kept between calls apart from two constant text lists, so equal arguments give equal
 * results.
 */
#include "desktop/render/SettingsRenderModalLayout.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    /** The top `height` of what is left of `area`, cut to what is left. */
    juce::Rectangle<int> takeRenderRow (juce::Rectangle<int>& area, int height)
    {
        // A negative height counts as 0; asking for 60 with 25 left returns 25 and leaves the area
        // empty.
        return area.removeFromTop (std::min (std::max (0, height), area.getHeight()));
    }

    void skipRenderGap (juce::Rectangle<int>& area, int gap)
    {
        takeRenderRow (area, gap);
    }
} // namespace

SettingsRenderModalLayout computeSettingsRenderModalLayout (juce::Rectangle<int> bounds, bool stems)
{
    SettingsRenderModalLayout layout;
    // Bounds of 800 x 700 at the origin give 700 x 612 at (50, 44); the examples below continue
    // from there.
    auto inner = juce::Rectangle<int> (bounds.getX() + 50, bounds.getY() + 44, std::max (0, bounds.getWidth() - 100),
                                       std::max (0, bounds.getHeight() - 88));
    const auto width = inner.getWidth();

    auto header = takeRenderRow (inner, 40);
    layout.closeButton = header.removeFromRight (std::min (width, 40));
    layout.title = header;

    skipRenderGap (inner, 10);
    auto choices = takeRenderRow (inner, 60);
    // Of 700, TYPE takes 345 and leaves 355, from which RANGE gives up 10 for the gap and ends up
    // 345 wide too.
    layout.type = choices.removeFromRight (std::min ((width - 10) / 2, width));
    layout.range = choices.withTrimmedRight (std::min (10, choices.getWidth()));
    skipRenderGap (inner, 12);

    auto lower = inner;

    if (stems)
    {
        // 250 is the sum of the lower block's rows and gaps: 60 + 10 + 60 + 10 + 60 + 12 + 38.
        // Cutting it off first lets the stem list absorb the varying height: of the 490 left here
        // it gets 490 - 250 - 12 - 22 - 6 = 200.
        lower = inner.removeFromBottom (std::min (inner.getHeight(), 250));
        auto above = inner.withTrimmedBottom (std::min (12, inner.getHeight()));
        layout.stemsCaption = takeRenderRow (above, 22);
        skipRenderGap (above, 6);
        layout.stemList = above;
    }

    const auto blockWidth = lower.getWidth();
    // Without the lower bound of 0, a block 4 wide would give -3.
    const auto editorWidth = std::max (0, std::min ((blockWidth - 10) / 2, blockWidth));

    layout.destination = takeRenderRow (lower, 60);
    skipRenderGap (lower, 10);
    auto nameRow = takeRenderRow (lower, 60);
    const auto editorColumn = nameRow.removeFromLeft (editorWidth);
    layout.nameEditor = editorColumn.withTrimmedTop (std::min (1, editorColumn.getHeight()))
                            .withHeight (std::max (0, editorColumn.getHeight() - 2));
    layout.fileType = nameRow.withTrimmedLeft (std::min (10, nameRow.getWidth()));
    skipRenderGap (lower, 10);
    auto rateRow = takeRenderRow (lower, 60);
    layout.bitRate = rateRow.removeFromRight (editorWidth);
    // Taking FILE TYPE's width keeps the 10 px gap at odd widths: in a block of 701, BIT RATE
    // takes 345, 356 remain and SAMPLE RATE uses 346 of them.
    layout.sampleRate = rateRow.withWidth (layout.fileType.getWidth());
    skipRenderGap (lower, 12);
    auto buttons = takeRenderRow (lower, 38);
    layout.render = buttons.removeFromRight (std::min (blockWidth, 118));
    buttons.removeFromRight (std::min (10, buttons.getWidth()));
    layout.cancel = buttons.removeFromRight (std::min (118, buttons.getWidth()));
    return layout;
}

int settingsRenderMenuWidth (int buttonWidth, int buttonHeight) noexcept
{
    // A 345 x 60 button loses min(69, 60) = 60, so its menu is 285 wide; a 150 x 60 one loses 38
    // and is raised from 112 to 120.
    return std::max (120, buttonWidth - std::min (std::max (38, buttonWidth / 5), buttonHeight));
}

SettingsRenderStemRowsLayout computeSettingsRenderStemRows (const std::vector<int>& rowHeights, int visibleWidth,
                                                            int visibleHeight)
{
    SettingsRenderStemRowsLayout layout;
    const auto listWidth = std::max (320, visibleWidth);
    auto y = 8;

    for (const auto height : rowHeights)
    {
        layout.rows.emplace_back (6, y, listWidth - 12, height);
        y += height + 2;
    }

    // Heights 30 and 30 give rows at y 8 and 40, so the bottom is 70 + 8 = 78. It is measured from
    // the last row because y already includes the gap after it.
    const auto bottom = layout.rows.empty() ? 0 : layout.rows.back().getBottom() + 8;
    layout.content = {0, 0, listWidth, std::max (visibleHeight, bottom)};
    return layout;
}

juce::String renderRangeText (int range)
{
    return range == 0 ? "LOOP" : "ALL";
}

juce::String renderTypeText (int type)
{
    return type == 0 ? "MASTER" : "STEMS";
}

juce::String renderFileTypeText (int fileType)
{
    return fileType == 0 ? "WAV" : "MP3";
}

juce::String renderSampleRateText (int sampleRateIndex)
{
    return sampleRateIndex == 0 ? "44100 HZ" : "48000 HZ";
}

juce::String renderBitRateCaption (int fileType)
{
    return fileType == 0 ? "BIT RATE" : "KB/S";
}

juce::String renderBitRateText (int fileType, int bitDepthIndex, int mp3BitRateIndex)
{
    static const juce::StringArray depths{"16 BIT", "24 BIT", "32 BIT FLOAT"};
    static const juce::StringArray rates{"128 KB/S", "192 KB/S", "256 KB/S", "320 KB/S"};
    // StringArray yields an empty string for an index out of range, and the index of the file type
    // not chosen is ignored.
    return fileType == 0 ? depths[bitDepthIndex] : rates[mp3BitRateIndex];
}

juce::String renderGroupRowLabel (const juce::String& name, int groupNumber)
{
    return name.isEmpty() ? "GROUP " + juce::String (groupNumber) : name.toUpperCase();
}

juce::String renderPadRowLabel (int padNumber, const juce::String& name)
{
    // The padding is a minimum length: 3 becomes 03, while 128 stays as it is.
    auto label = "PAD " + juce::String (padNumber).paddedLeft ('0', 2);

    if (name.isNotEmpty())
        label << "  " << name;

    return label;
}

juce::String renderPadRowDetail (int muteGroup)
{
    return muteGroup >= 1 ? "MUTE " + juce::String (muteGroup) : juce::String();
}

juce::String renderTrackRowLabel (const juce::String& name, std::uint64_t trackId)
{
    return name.isEmpty() ? "AUDIO TRACK " + juce::String (trackId) : name.toUpperCase();
}

} // namespace qo::desktop
