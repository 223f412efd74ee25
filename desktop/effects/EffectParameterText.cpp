/*
 * Turns normalised insert parameters into the texts shown for them. `formatInsertParameterValue`
 * clamps the value and picks the effect's range by type and index, handing dynamics and equalizer
 * types to helpers of their own. The ranges end in `formatParameterValue`, which alone decides
 * rounding, sign and unit spelling. No state is kept between calls.
 */
#include "desktop/effects/EffectParameterText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace qo::desktop
{

namespace
{
    using Type = domain::InsertEffectType;

    // Rounds halves away from zero before the digits are written: 0.25 becomes "0.3", and -0.04
    // becomes "0.0".
    juce::String oneDecimal (double number)
    {
        // "-0.0" reads as a sign without a value.
        const auto rounded = std::round (number * 10.0) / 10.0;
        // The text juce::String (value, 1) gives (its stream's fixed form), without the stream:
        // a chain's answer writes one for every parameter of every insert.
        char digits[64];
        // `std::to_chars` writes no terminating zero, so the text's length is taken from the
        // returned end pointer.
        const auto written = std::to_chars (std::begin (digits), std::end (digits), rounded == 0.0 ? 0.0 : rounded,
                                            std::chars_format::fixed, 1);
        return written.ec == std::errc() ? juce::String (digits, static_cast<size_t> (written.ptr - digits))
                                         : juce::String (rounded == 0.0 ? 0.0 : rounded, 1);
    }

    // `std::nearbyint` follows the current rounding mode, by default ties to even: 2.5 gives "2"
    // and 3.5 gives "4".
    juce::String roundedInteger (double number)
    {
        return juce::String (static_cast<long long> (std::nearbyint (number)));
    }

    juce::String hertz (double number)
    {
        return formatParameterValue (number, "Hz");
    }

    juce::String percent (double v)
    {
        return formatParameterValue (100.0 * v, "%");
    }

    juce::String plain (double v)
    {
        return formatParameterValue (v, {});
    }

    // An index without a case leaves its switch and shows the normalised value itself with one
    // decimal.
    juce::String dynamicsText (Type type, int index, double v)
    {
        if (type == Type::comp)
        {
            switch (index)
            {
            case 0:
                // Runs downward from 0 dB: 0.25 shows "-10.0 dB". At 0 the product is a negative
                // zero, which `oneDecimal` shows without its sign.
                return formatParameterValue (-40.0 * v, "dB");
            case 1:
                // The ratio runs from 1.5 to 10: the middle, 5.75, shows "5.8:1".
                return formatParameterValue (1.5 + 8.5 * v, ":1");
            case 2:
                return formatParameterValue (1.0 + 79.0 * v, "ms");
            case 3:
                return formatParameterValue (30.0 + 470.0 * v, "ms");
            case 4:
                return formatParameterValue (12.0 * v, "dB");
            default:
                break;
            }
        }
        else if (type == Type::limit)
        {
            switch (index)
            {
            case 0:
                return formatParameterValue (-20.0 * v, "dB");
            case 1:
                return formatParameterValue (10.0 + 190.0 * v, "ms");
            case 2:
                return formatParameterValue (20.0 * v, "dB");
            default:
                break;
            }
        }
        else if (type == Type::drumCompressor)
        {
            switch (index)
            {
            case 0:
                // Runs the opposite way to index 0 of `comp`: 0 shows "-40.0 dB" and 1 shows "0.0
                // dB".
                return formatParameterValue (40.0 * v - 40.0, "dB");
            case 1:
                return formatParameterValue (1.5 + 6.5 * v, ":1");
            case 2:
                return formatParameterValue (0.5 + 39.5 * v, "ms");
            case 3:
                return formatParameterValue (40.0 + 260.0 * v, "ms");
            case 4:
                return formatParameterValue (12.0 * v, "dB");
            default:
                break;
            }
        }

        return plain (v);
    }

    juce::String equalizerText (Type type, int index, double v)
    {
        // The middle of the knob is no change: 0.5 shows "0.0 dB", 0.75 shows "+7.5 dB" and 0
        // shows "-15.0 dB".
        if (index == 0)
            return formatParameterValue (30.0 * v - 15.0, "dB");

        if (index == 2)
            return plain (0.3 + 1.7 * v);

        // Each band has its own range: 40 to 200 Hz, 400 to 2000 Hz and 4 to 9 kHz. The upper part
        // of the middle band therefore switches to kHz text.
        if (index == 1)
        {
            if (type == Type::eqLow)
                return hertz (40.0 + 160.0 * v);
            if (type == Type::eqMid)
                return hertz (400.0 + 1600.0 * v);
            if (type == Type::eqHigh)
                return hertz (4000.0 + 5000.0 * v);
        }

        return plain (v);
    }
} // namespace

juce::String formatParameterValue (double number, const juce::String& unit)
{
    if (unit == ":1")
        return oneDecimal (number) + ":1";

    // The 0.05 limit keeps a plus sign off a value that rounds to zero: 0.04 shows "0.0 dB" and
    // 0.06 shows "+0.1 dB".
    if (unit == "dB")
        return (number > 0.05 ? "+" : "") + oneDecimal (number) + " dB";

    if (unit == "ms")
        return oneDecimal (number) + " ms";

    // The unit is chosen from the number before rounding: 809.4 shows "809 Hz" and 1234 shows "1.2
    // kHz".
    if (unit == "Hz")
        return number >= 1000.0 ? oneDecimal (number / 1000.0) + " kHz" : roundedInteger (number) + " Hz";

    if (unit == "%")
        return roundedInteger (number) + "%";

    return oneDecimal (number);
}

juce::String formatInsertParameterValue (domain::InsertEffectType type, int index, float value)
{
    const auto v = static_cast<double> (std::clamp (value, 0.0f, 1.0f));

    switch (type)
    {
    case Type::delay:
    case Type::tapeDelay:
        return index == 1 ? formatParameterValue (1000.0 * v, "ms") : percent (v);
    case Type::filterLowPass:
        // The exponent gives the low frequencies more of the knob's travel: 0.5 is about 2572 Hz,
        // shown as "2.6 kHz", where a straight line would give 4610 Hz.
        return index == 0 ? hertz (220.0 + 8780.0 * std::pow (v, 1.9)) : percent (v);
    case Type::filterBandPass:
        return index == 0 ? hertz (180.0 + 4320.0 * v) : percent (v);
    case Type::filterHighPass:
        // Curved in the same way with a smaller exponent: 0.5 is about 2540 Hz, shown as "2.5
        // kHz".
        return index == 0 ? hertz (24.0 + 8176.0 * std::pow (v, 1.7)) : percent (v);
    case Type::reverb:
    case Type::flanger:
    case Type::phaser:
    case Type::vinylSim:
        return percent (v);
    case Type::ringMod:
        return index == 0 ? hertz (18.0 + 1582.0 * v) : percent (v);
    case Type::comp:
    case Type::limit:
    case Type::drumCompressor:
        return dynamicsText (type, index, v);
    case Type::eqLow:
    case Type::eqMid:
    case Type::eqHigh:
        return equalizerText (type, index, v);
    // Listed by name rather than under a default, so a compiler that warns about unhandled
    // enumerators points here when a type is added.
    case Type::pitch:
    case Type::pitchFree:
    case Type::timeStretch:
    case Type::stutter:
        break;
    }

    // Uses the value as given, not the clamped `v`: 1.5 shows "1.50".
    return juce::String (static_cast<double> (value), 2);
}

} // namespace qo::desktop
