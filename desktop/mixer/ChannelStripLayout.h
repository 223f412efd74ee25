#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace qo::desktop
{

/** Channel kinds of a strip: pads, groups and audio tracks have sends and solo. */
enum class ChannelStripKind : int
{
    pad = 0,
    group = 1,
    audioTrack = 2,
    send = 3,
    master = 4,
};

bool stripKindHasSends (ChannelStripKind kind) noexcept;

/** Where each part of a strip lies, in strip coordinates; an empty rectangle is not drawn and
    never hit. */
struct ChannelStripLayout
{
    bool compact = false;
    juce::Rectangle<int> insertSection, insertHeader, addButton, insertList;
    juce::Rectangle<int> sendA, sendB, pan;
    juce::Rectangle<int> faderSection, valueBox, meter, fader;
    juce::Rectangle<int> mute, solo, name;
};

/** Lays out a strip of those bounds; `insertsEditable` decides whether the add button exists.
    Strips narrower or lower than 5 pixels lay out nothing. */
ChannelStripLayout layoutChannelStrip (juce::Rectangle<int> bounds, ChannelStripKind kind, bool insertsEditable);

/** 0 at the top of the fader travel (+12 dB) to 1 at the bottom (-96 dB); the upper 80 % covers
    +12..-50 dB linearly, the rest -50..-96 dB. */
float faderPositionForDecibels (float decibels) noexcept;
float decibelsForFaderPosition (float position) noexcept;

/** "C" near the centre, else "L35" or "R100". */
juce::String panKnobText (float pan);

/** "0dB" near 0, else "-6.0dB". */
juce::String levelValueText (float decibels);

/** The typed level entry's starting text: "0" near 0, else the level with one decimal. */
juce::String levelEntryText (float decibels);

/** A typed level in dB, clamped to -96..12: "," reads as "."; nothing for an empty text, "-",
    ".", "-.", or one holding anything but digits, at most one "." and a leading "-". */
std::optional<float> parseTypedLevel (const juce::String& text);

/** Row metrics of the insert list: height 15|18, pitch 17|21 (compact|normal). */
int insertRowHeight (bool compact) noexcept;
int insertRowPitch (bool compact) noexcept;

} // namespace qo::desktop
