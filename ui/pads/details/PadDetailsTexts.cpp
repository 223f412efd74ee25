/*
 * Turns pad values into the short texts of the details panel, maps the PAN stepper's positions to
 * channel modes and back, and reads the number at the start of a typed entry. Each function works
 * from its arguments alone. Out-of-range steps and notes are clamped, and missing values get a
 * fixed text, so callers need no checks of their own for those.
 */
#include "ui/pads/details/PadDetailsTexts.h"

#include "ui/pads/PadCellTables.h"

#include <algorithm>
#include <cmath>

namespace qo::ui
{

juce::String formatBpm (double bpm)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also gives
    // "UNKNOWN".
    if (! (bpm > 0.0))
        return "UNKNOWN";

    const auto whole = std::round (bpm);

    // For 128.04 the distance to 128 is 0.04, giving "128"; 127.5 rounds to 128 but lies 0.5 away
    // and keeps its decimal.
    if (std::abs (bpm - whole) <= 0.05)
        return juce::String (static_cast<juce::int64> (whole));

    return juce::String (bpm, 1);
}

juce::String padKeyText (const domain::AudioSampleAnalysis& analysis)
{
    if (! analysis.hasKey())
        return "   KEY UNKNOWN";

    return "   KEY " + pitchClassName (analysis.keyRoot) +
           (analysis.keyMode == domain::KeyMode::minor ? " MIN" : " MAJ");
}

juce::String midiNoteName (int note)
{
    // Clamping first keeps the division on non-negative numbers: 127 / 12 is 10, so the highest
    // octave is 8.
    note = std::clamp (note, 0, 127);
    return pitchClassName (note) + juce::String (note / 12 - 2);
}

juce::String instrumentDisplayName (const domain::ExternalPluginInsertState& plugin)
{
    for (const auto* text : {&plugin.descriptiveName, &plugin.name, &plugin.identifier})
    {
        // Trimming before the test makes a name of only spaces fall through to the next candidate.
        const auto trimmed = juce::String (*text).trim();

        if (trimmed.isNotEmpty())
            return trimmed;
    }

    return "INSTRUMENT";
}

// Must stay the inverse of channelModeForStepIndex, or the stepper would set a different mode from
// the one it shows.
int channelModeStepIndex (domain::SampleChannelMode mode) noexcept
{
    switch (mode)
    {
    case domain::SampleChannelMode::monoLeft:
        return 0;
    case domain::SampleChannelMode::monoRight:
        return 1;
    case domain::SampleChannelMode::mono:
        return 2;
    case domain::SampleChannelMode::stereo:
        break;
    }

    return 3;
}

domain::SampleChannelMode channelModeForStepIndex (int index) noexcept
{
    switch (std::clamp (index, 0, 3))
    {
    case 0:
        return domain::SampleChannelMode::monoLeft;
    case 1:
        return domain::SampleChannelMode::monoRight;
    case 2:
        return domain::SampleChannelMode::mono;
    default:
        return domain::SampleChannelMode::stereo;
    }
}

juce::String channelModeText (domain::SampleChannelMode mode, std::optional<int> sampleChannels)
{
    if (! sampleChannels.has_value() || *sampleChannels <= 1)
        return "MONO";

    // Indexed by channelModeStepIndex, so the texts must keep that function's order.
    static const char* const texts[]{"LEFT", "RIGHT", "MONO", "STEREO"};
    return texts[channelModeStepIndex (mode)];
}

juce::String padParameterOwnerName (const domain::PadTrackId& padTrackId)
{
    const int group = padTrackId.group();
    // Group 3 gives 'A' + 2, which is "C"; group 27 has no letter and stays "27".
    const auto groupText = group >= 1 && group <= 26
                               ? juce::String::charToString (static_cast<juce::juce_wchar> ('A' + group - 1))
                               : juce::String (group);
    return "GROUP " + groupText + " PAD " + juce::String (padTrackId.pad());
}

int leadingDigitsValue (const juce::String& text)
{
    // Low enough that the next step cannot overflow: 1000000 * 10 + 9 fits an int. "12x" gives 12,
    // and "-5" gives 0 because the sign ends the run.
    constexpr int saturation = 1000000;
    int value = 0;

    for (auto character : text)
    {
        if (character < '0' || character > '9')
            break;

        value = std::min (saturation, value * 10 + static_cast<int> (character - '0'));
    }

    return value;
}

} // namespace qo::ui
