/*
 * Converts between typed or displayed text and tempo or time signature values, and steps through
 * the header's signatures. Both parsers check the characters before converting, and report failure
 * through a default result whose valid flag is false. The formatters produce text that the parsers
 * can read back for values in the accepted ranges, with tempo rounded to two decimals.
 */
#include "desktop/chrome/TempoSignatureText.h"

#include "audio/engine/EngineTransport.h"
#include "sequencer/TickRules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qo::desktop
{

namespace
{
    constexpr std::array<std::pair<int, int>, 5> headerSignatureCycle{{{4, 4}, {3, 4}, {5, 4}, {6, 8}, {7, 8}}};
} // namespace

TempoText parseTempoText (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Signs and exponents fail the character test, a lone point fails the digit test, and 1.2.3
    // fails because its first and last points differ.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || ! trimmed.containsAnyOf ("0123456789") ||
        trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.'))
        return {};

    const auto value = trimmed.getDoubleValue();

    if (! std::isfinite (value))
        return {};

    // A number out of range is held at the limit and still counts as valid: 500 becomes 320.
    return {std::clamp (value, audio::EngineTransport::minTempoBpm, audio::EngineTransport::maxTempoBpm), true};
}

SignatureText parseSignatureText (const juce::String& text)
{
    const auto compact = text.trim().removeCharacters (" ");
    const auto slash = compact.indexOfChar ('/');

    // Catches a missing slash (index -1), an empty numerator and an empty denominator. A second
    // slash lands in the denominator text and fails the digit test below.
    if (slash <= 0 || slash + 1 >= compact.length())
        return {};

    const auto numeratorText = compact.substring (0, slash);
    const auto denominatorText = compact.substring (slash + 1);

    if (! numeratorText.containsOnly ("0123456789") || ! denominatorText.containsOnly ("0123456789"))
        return {};

    // More digits than any signature has cannot be a signature (and must not overflow).
    if (numeratorText.length() > 3 || denominatorText.length() > 3)
        return {};

    const auto numerator = numeratorText.getIntValue();
    const auto denominator = denominatorText.getIntValue();

    if (! sequencer::isValidTimeSignature (numerator, denominator))
        return {};

    return {numerator, denominator, true};
}

juce::String formatSignature (int numerator, int denominator)
{
    return juce::String (numerator) + "/" + juce::String (denominator);
}

juce::String formatTempo (double bpm)
{
    auto text = juce::String (bpm, 2);

    // Zeros may go only after a point, or 120 would shrink to 12. The order matters too: 120.00
    // becomes "120." and then 120.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text;
}

std::pair<int, int> stepHeaderSignature (int numerator, int denominator, int delta) noexcept
{
    const auto count = static_cast<int> (headerSignatureCycle.size());
    const auto found = std::find (headerSignatureCycle.begin(), headerSignatureCycle.end(),
                                  std::pair<int, int>{numerator, denominator});
    const auto current = found == headerSignatureCycle.end()
                             ? 0
                             : static_cast<int> (std::distance (headerSignatureCycle.begin(), found));
    // The remainder keeps the sign of a negative step: from 4/4, a delta of -1 gives -1, and
    // adding 5 selects index 4, 7/8.
    auto next = (current + delta) % count;

    if (next < 0)
        next += count;

    return headerSignatureCycle[static_cast<std::size_t> (next)];
}

} // namespace qo::desktop
