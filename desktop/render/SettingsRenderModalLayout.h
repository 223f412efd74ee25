#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/*
    Where the RENDER dialog puts its parts, and what its texts say, as pure
    functions of its bounds and its request: the component only applies them.
*/
namespace qo::desktop
{

struct SettingsRenderModalLayout
{
    juce::Rectangle<int> closeButton, title, range, type;
    /** Empty for MASTER. */
    juce::Rectangle<int> stemsCaption, stemList;
    juce::Rectangle<int> destination, nameEditor, fileType, sampleRate, bitRate, cancel, render;
};

/**
    For bounds (x, y, w, h): inside (x + 50, y + 44, max(0, w - 100), max(0, h - 88)) from the
    top: the header row (up to 40; the close button up to 40 wide at its right end, the title
    the rest), a gap of 10, RANGE and TYPE side by side (60 high, TYPE (W - 10) / 2 wide at the
    right, 10 between), a gap of 12. STEMS: the lower block is the bottom min(rest, 250); above
    it, less a gap of 12, the STEMS caption (up to 22), a gap of 6 and the stem list. MASTER:
    the lower block is all the rest. The lower block: DESTINATION (60), 10, the name editor
    ((B - 10) / 2 wide, 1 px lower and 2 px shorter than its 60 px row) and FILE TYPE, 10,
    SAMPLE RATE and BIT RATE (60), 12, the buttons (38): RENDER up to 118 wide at the right,
    CANCEL up to 118 wide ending 10 px left of it. Every gap and height is cut to what is left.
    Pure.
*/
SettingsRenderModalLayout computeSettingsRenderModalLayout (juce::Rectangle<int> bounds, bool stems);

/** The width of a dropdown's menu: max(120, w - min(max(38, w / 5), h)). Pure. */
int settingsRenderMenuWidth (int buttonWidth, int buttonHeight) noexcept;

/** The stem list's rows: at x 6, (list width - 12) wide, from y 8, each `rowHeights` entry
    high with 2 px between; the list width is max(320, visible width). Pure. */
struct SettingsRenderStemRowsLayout
{
    std::vector<juce::Rectangle<int>> rows;
    juce::Rectangle<int> content;
};

SettingsRenderStemRowsLayout computeSettingsRenderStemRows (const std::vector<int>& rowHeights, int visibleWidth,
                                                            int visibleHeight);

/** The dropdowns' values of a request: "LOOP"/"ALL", "MASTER"/"STEMS", "WAV"/"MP3",
    "44100 HZ"/"48000 HZ"; the bit rate caption and value ("BIT RATE", "24 BIT"; for MP3
    "KB/S", "320 KB/S"), empty for an index out of range. Pure. */
juce::String renderRangeText (int range);
juce::String renderTypeText (int type);
juce::String renderFileTypeText (int fileType);
juce::String renderSampleRateText (int sampleRateIndex);
juce::String renderBitRateCaption (int fileType);
juce::String renderBitRateText (int fileType, int bitDepthIndex, int mp3BitRateIndex);

/** A stem row's texts. Group: its name in upper case, or "GROUP <n>"; "<count> PADS". Pad:
    "PAD 03", and two spaces and the name when it has one; "MUTE <m>" for a mute group of 1 or
    more. Track: its name in upper case, or "AUDIO TRACK <id>"; "AUDIO". Pure. */
juce::String renderGroupRowLabel (const juce::String& name, int groupNumber);
juce::String renderPadRowLabel (int padNumber, const juce::String& name);
juce::String renderPadRowDetail (int muteGroup);
juce::String renderTrackRowLabel (const juce::String& name, std::uint64_t trackId);

} // namespace qo::desktop
