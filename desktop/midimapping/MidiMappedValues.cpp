/*
 * Translates between MIDI mapping parameters and what they stand for: a readable description, a
 * field of the mix state, or the insert id and index packed into a parameter id. The functions
 * keep no state, and ids they don't recognise come back as false or an empty optional, so a caller
 * can try one after another.
 */
#include "desktop/midimapping/MidiMappedValues.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    constexpr std::string_view insertPrefix = "insert:";
    constexpr std::string_view parameterSeparator = ":param:";
    constexpr std::string_view bypassSuffix = ":bypass";
} // namespace

// A label " Cutoff " on target "Bass" gives "CUTOFF for BASS". A blank parameter label falls back
// on the id, which keeps its case.
juce::String describeMidiMappingTarget (const domain::MidiMappedParameter& parameter)
{
    auto parameterText = juce::String (parameter.parameterLabel).trim().toUpperCase();

    if (parameterText.isEmpty())
        parameterText = juce::String (parameter.parameterId);

    auto targetText = juce::String (parameter.targetLabel).trim().toUpperCase();

    if (targetText.isEmpty())
        targetText = "TARGET";

    return parameterText + " for " + targetText;
}

// Maps 0..1 onto each field's range: level runs from -96 to +12 dB, so 0.5 gives -42, and pan from
// -1 to 1, so 0.25 gives -0.5. Mute and solo switch on from 0.5. An unknown id leaves the state
// untouched.
bool applyMixParameterValue (domain::MixState& state, const std::string& parameterId, double value)
{
    const auto clamped = std::clamp (value, 0.0, 1.0);

    if (parameterId == "mix.levelDecibels")
        state.levelDecibels = clamped * 108.0 - 96.0;
    else if (parameterId == "mix.pan")
        state.pan = clamped * 2.0 - 1.0;
    else if (parameterId == "mix.sendA")
        state.sendALevel = clamped;
    else if (parameterId == "mix.sendB")
        state.sendBLevel = clamped;
    else if (parameterId == "mix.mute")
        state.muted = value >= 0.5;
    else if (parameterId == "mix.solo")
        state.soloed = value >= 0.5;
    else
        return false;

    return true;
}

std::optional<std::pair<std::string, int>> parseInsertParameterKey (const std::string& parameterId)
{
    // 14 is the length of the prefix and separator together, so anything shorter cannot hold both.
    if (parameterId.size() < 14 || ! parameterId.starts_with (insertPrefix) || parameterId.ends_with (bypassSuffix))
        return std::nullopt;

    // For "insert:ab:param:3" the search starts at 7 and finds 9, giving the id "ab" and the index
    // text "3".
    const auto separator = parameterId.find (parameterSeparator, insertPrefix.size());

    if (separator == std::string::npos)
        return std::nullopt;

    auto insertId = parameterId.substr (insertPrefix.size(), separator - insertPrefix.size());
    const auto indexText = parameterId.substr (separator + parameterSeparator.size());

    if (insertId.empty() || indexText.empty() ||
        ! std::all_of (indexText.begin(), indexText.end(), [] (char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;

    // Read digit by digit, stopping once above 4, so no text of digits can overflow.
    int index = 0;

    // Accepts 0 to 4, leading zeros included: "004" gives 4, while "12" is refused at its second
    // digit.
    for (const auto digit : indexText)
        if ((index = index * 10 + (digit - '0')) > 4)
            return std::nullopt;

    return std::make_pair (std::move (insertId), index);
}

std::optional<std::string> parseInsertBypassKey (const std::string& parameterId)
{
    // The length check also catches "insert:bypass", where prefix and suffix share one colon: its
    // 13 characters less 14 would wrap around in the unsigned subtraction below.
    if (! parameterId.starts_with (insertPrefix) || ! parameterId.ends_with (bypassSuffix) ||
        parameterId.size() <= insertPrefix.size() + bypassSuffix.size())
        return std::nullopt;

    return parameterId.substr (insertPrefix.size(), parameterId.size() - insertPrefix.size() - bypassSuffix.size());
}

} // namespace qo::desktop
