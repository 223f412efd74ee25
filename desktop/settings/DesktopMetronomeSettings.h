#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace qo::desktop
{

/**
    The metronome's seven settings as the controller holds them: the click
    grid, when it sounds, the count-in before recording and four accent
    levels. A plain value; the text forms below are what the settings file,
    the metronome window and undo step names show.
*/
struct DesktopMetronomeSettings
{
    /** Clicks per whole note: 4, 8 or 16. */
    std::uint8_t division = 4;
    /** 0 REC, 1 PLAY, 2 PLAY + REC, 3 NO METRONOME. */
    int type = 0;
    /** Beats before recording: 0, 4 or 8. */
    int countIn = 4;
    float barAccent = 1.0f;
    float quarterAccent = 0.82f;
    float eighthAccent = 0.64f;
    float sixteenthAccent = 0.5f;
};

/** Equal division, type and count-in, and every accent within 0.0001 once both are clamped to 0..1. */
bool metronomeSettingsEqual (const DesktopMetronomeSettings& a, const DesktopMetronomeSettings& b) noexcept;

/** The four levels clamped to 0..1 (a level that is not a number becomes 0); the rest as given. */
DesktopMetronomeSettings clampMetronomeLevels (DesktopMetronomeSettings settings) noexcept;

/** 8: "1/8"; 16: "1/16"; anything else: "1/4". */
juce::String metronomeDivisionText (int division);
/** 1: "PLAY"; 2: "PLAY + REC"; 3: "NO METRONOME"; anything else: "REC". */
juce::String metronomeTypeText (int type);
/** 0: "NO COUNT IN"; 8: "8 BEATS"; anything else: "4 BEATS". */
juce::String metronomeCountInText (int countIn);
/** An accent level as the metronome window shows it: clamped to 0..1, in percent to the
    nearest integer, then "%" ("82%"). */
juce::String metronomeAccentText (float level);

/** "1/8", "eighth", "eighth_note" … in any case and with outer spaces; none when not recognised. */
std::optional<std::uint8_t> parseMetronomeDivision (const juce::String& text);
/** "rec", "PLAY + REC", "play_record", "off" …; spaces, "_" and "-" are ignored; none when not recognised. */
std::optional<int> parseMetronomeType (const juce::String& text);
/** "4", "8 BEATS", "2 bars", "NO COUNT IN" …, prepared as the type; none when not recognised. */
std::optional<int> parseMetronomeCountIn (const juce::String& text);

} // namespace qo::desktop
