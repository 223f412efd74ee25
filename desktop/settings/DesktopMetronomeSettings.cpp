/*
 * Converts the metronome's values to display texts and back, and compares and clamps its accent
 * levels. The functions are pure and share no state. Comparing, clamping and showing a level go
 * through clampLevel, so the three treat an out-of-range level alike. The text functions fall back
 * to a default for a value they don't know, while the parsers return none, so a caller can tell
 * unrecognised text from a real choice.
 */
#include "desktop/settings/DesktopMetronomeSettings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace qo::desktop
{
namespace
{
    float clampLevel (float level) noexcept
    {
        // Written as a negated test so that NaN, for which each comparison is false, ends here as
        // 0; `level <= 0.0f` would let it pass on to std::min.
        if (! (level > 0.0f))
            return 0.0f;

        return std::min (level, 1.0f);
    }

    bool levelsMatch (float a, float b) noexcept
    {
        // Clamping both sides first makes 1.2 match 1.0 and -3 match 0. The tolerance then takes
        // 0.82 and 0.82005 as equal.
        return std::abs (clampLevel (a) - clampLevel (b)) <= 0.0001f;
    }

    /** Trimmed, lower-case, without spaces, "_" and "-": the form the type and count-in texts are matched in. */
    juce::String compactWord (const juce::String& text)
    {
        return text.trim().toLowerCase().removeCharacters (" _-");
    }

    bool isOneOf (const juce::String& word, std::initializer_list<const char*> choices)
    {
        return std::any_of (choices.begin(), choices.end(), [&word] (const char* choice) { return word == choice; });
    }
} // namespace

bool metronomeSettingsEqual (const DesktopMetronomeSettings& a, const DesktopMetronomeSettings& b) noexcept
{
    return a.division == b.division && a.type == b.type && a.countIn == b.countIn &&
           levelsMatch (a.barAccent, b.barAccent) && levelsMatch (a.quarterAccent, b.quarterAccent) &&
           levelsMatch (a.eighthAccent, b.eighthAccent) && levelsMatch (a.sixteenthAccent, b.sixteenthAccent);
}

DesktopMetronomeSettings clampMetronomeLevels (DesktopMetronomeSettings settings) noexcept
{
    settings.barAccent = clampLevel (settings.barAccent);
    settings.quarterAccent = clampLevel (settings.quarterAccent);
    settings.eighthAccent = clampLevel (settings.eighthAccent);
    settings.sixteenthAccent = clampLevel (settings.sixteenthAccent);
    return settings;
}

juce::String metronomeDivisionText (int division)
{
    if (division == 8)
        return "1/8";
    if (division == 16)
        return "1/16";
    return "1/4";
}

juce::String metronomeTypeText (int type)
{
    switch (type)
    {
    case 1:
        return "PLAY";
    case 2:
        return "PLAY + REC";
    case 3:
        return "NO METRONOME";
    default:
        return "REC";
    }
}

juce::String metronomeCountInText (int countIn)
{
    if (countIn == 0)
        return "NO COUNT IN";
    if (countIn == 8)
        return "8 BEATS";
    return "4 BEATS";
}

juce::String metronomeAccentText (float level)
{
    // Rounded before the cast, which would cut the fraction: 0.646 gives 64.6 and shows as "65%",
    // not "64%".
    return juce::String (static_cast<int> (std::lround (clampLevel (level) * 100.0f))) + "%";
}

std::optional<std::uint8_t> parseMetronomeDivision (const juce::String& text)
{
    // Not compacted like the other two parsers' input: the choices keep their "_", so
    // "quarter_note" matches and "quarter note" does not.
    const auto word = text.trim().toLowerCase();

    if (isOneOf (word, {"1/4", "quarter", "quarter_note"}))
        return std::uint8_t{4};
    if (isOneOf (word, {"1/8", "eighth", "eighth_note"}))
        return std::uint8_t{8};
    if (isOneOf (word, {"1/16", "sixteenth", "sixteenth_note"}))
        return std::uint8_t{16};
    return std::nullopt;
}

std::optional<int> parseMetronomeType (const juce::String& text)
{
    // "PLAY + REC" becomes "play+rec" and "play_record" becomes "playrecord". The choices below
    // must be written in that compact form; one with a space, "_" or "-" in it could not match.
    const auto word = compactWord (text);

    if (isOneOf (word, {"rec", "record", "recording"}))
        return 0;
    if (isOneOf (word, {"play", "playback"}))
        return 1;
    if (isOneOf (word, {"play+rec", "playrec", "playrecord", "playrecording"}))
        return 2;
    if (isOneOf (word, {"nometronome", "off", "none"}))
        return 3;
    return std::nullopt;
}

std::optional<int> parseMetronomeCountIn (const juce::String& text)
{
    const auto word = compactWord (text);

    if (isOneOf (word, {"4", "4beats", "1bar", "onebar"}))
        return 4;
    // A bar counts as four beats: "2 bars" compacts to "2bars" and gives 8.
    if (isOneOf (word, {"8", "8beats", "2bar", "2bars", "twobar", "twobars"}))
        return 8;
    // "off" and "none" mean 0 here but 3 in parseMetronomeType, so the caller must know which
    // setting a text belongs to.
    if (isOneOf (word, {"nocountin", "off", "none"}))
        return 0;
    return std::nullopt;
}

} // namespace qo::desktop
