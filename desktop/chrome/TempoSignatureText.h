#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/** A typed tempo: the BPM held in 30..320, valid or not. */
struct TempoText
{
    double bpm = 0.0;
    bool valid = false;
};

/** A typed time signature, valid only when the engine accepts the pair. */
struct SignatureText
{
    int numerator = 0;
    int denominator = 0;
    bool valid = false;
};

/** Digits with at most one point, surrounding white space ignored; the value held in
    30..320 BPM. Anything else is invalid. Pure; any thread. */
TempoText parseTempoText (const juce::String& text);

/** "numerator/denominator", spaces anywhere ignored; both sides digits only and the pair one
    of 3/4, 4/4, 5/4, 6/8 and 7/8. Pure; any thread. */
SignatureText parseSignatureText (const juce::String& text);

/** "7/8". */
juce::String formatSignature (int numerator, int denominator);

/** Two decimals, trailing zeros and then a trailing point removed: 120, 96.5. */
juce::String formatTempo (double bpm);

/** The header's signature cycle 4/4, 3/4, 5/4, 6/8, 7/8 moved by `delta` from the given
    signature (the first when it is not in the cycle), wrapping at both ends. */
std::pair<int, int> stepHeaderSignature (int numerator, int denominator, int delta) noexcept;

} // namespace qo::desktop
