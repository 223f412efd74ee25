/*
 * Pins down the texts that effect parameters show. formatParameterValue() turns a number and its
 * unit into text; formatInsertParameterValue() starts from an effect type, a parameter index and
 * the stored knob value, and gives the text in that parameter's own unit. The first two tests
 * cover rounding and units, the last one the ranges behind the knobs.
 */
#include "desktop/effects/EffectParameterText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qo::desktop
{
namespace
{
    using Type = domain::InsertEffectType;

    TEST (EffectParameterText, UnitsFollowTheirRules)
    {
        struct Case
        {
            double number;
            const char* unit;
            const char* expected;
        };

        // Only dB puts a plus sign before positive values, and what rounds to zero has no sign.
        // From 1000 Hz on the text changes to kHz with one decimal. Whole-number texts round a
        // half to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. An unknown unit leaves just
        // the number with one decimal.
        const Case cases[] = {
            {4.0, ":1", "4.0:1"},      {6.0, "dB", "+6.0 dB"},  {0.04, "dB", "0.0 dB"},  {-0.0, "dB", "0.0 dB"},
            {-12.5, "dB", "-12.5 dB"}, {16.8, "ms", "16.8 ms"}, {999.4, "Hz", "999 Hz"}, {1000.0, "Hz", "1.0 kHz"},
            {1200.0, "Hz", "1.2 kHz"}, {2.5, "Hz", "2 Hz"},     {3.5, "%", "4%"},        {2.5, "%", "2%"},
            {0.87, "unknown", "0.9"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (formatParameterValue (c.number, c.unit), c.expected) << c.number << " " << c.unit;
    }

    TEST (EffectParameterText, OneDecimalTextsAreJuceStringsOfTheRoundedValue)
    {
        // Ties, negative zero and values across the knob ranges: the text of juce::String with
        // one decimal of the value rounded to a tenth, as the readouts always showed it.
        for (int step = -200000; step <= 200000; step += 7)
        {
            const auto number = step / 97.0;
            const auto rounded = std::round (number * 10.0) / 10.0;
            // The comparison with 0.0 also holds for negative zero and replaces it: step -3 is
            // -0.031, which rounds to -0.0 but must read "0.0 ms".
            EXPECT_EQ (formatParameterValue (number, "ms"), juce::String (rounded == 0.0 ? 0.0 : rounded, 1) + " ms")
                << number;
        }
    }

    TEST (EffectParameterText, InsertParametersReadInTheirEffectsUnits)
    {
        struct Case
        {
            Type type;
            int index;
            float value;
            const char* expected;
        };

        // Most values are knob positions from 0 to 1 that each parameter maps to its own range:
        // the comp's ratio at 1.0 is 1.5 + 8.5 = 10.0, and the mid EQ's gain has 0 dB at 0.5.
        // Index 0 has a different range in each filter type. The reverb's 2.0 lies past the end
        // and reads as 100%, while pitch shows its 1.25 as it is.
        const Case cases[] = {
            {Type::comp, 0, 0.0f, "0.0 dB"},          {Type::comp, 1, 1.0f, "10.0:1"},
            {Type::comp, 2, 0.2f, "16.8 ms"},         {Type::comp, 3, 0.3f, "171.0 ms"},
            {Type::comp, 4, 0.0f, "0.0 dB"},          {Type::drumCompressor, 0, 0.55f, "-18.0 dB"},
            {Type::limit, 0, 1.0f, "-20.0 dB"},       {Type::filterLowPass, 0, 1.0f, "9.0 kHz"},
            {Type::filterLowPass, 0, 0.0f, "220 Hz"}, {Type::filterLowPass, 1, 0.5f, "50%"},
            {Type::filterHighPass, 0, 0.0f, "24 Hz"}, {Type::filterBandPass, 0, 1.0f, "4.5 kHz"},
            {Type::eqMid, 0, 0.5f, "0.0 dB"},         {Type::eqMid, 0, 1.0f, "+15.0 dB"},
            {Type::eqMid, 1, 0.5f, "1.2 kHz"},        {Type::eqLow, 2, 0.0f, "0.3"},
            {Type::delay, 1, 0.5f, "500.0 ms"},       {Type::tapeDelay, 4, 0.35f, "35%"},
            {Type::ringMod, 0, 0.0f, "18 Hz"},        {Type::reverb, 3, 2.0f, "100%"},
            {Type::pitch, 0, 1.25f, "1.25"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (formatInsertParameterValue (c.type, c.index, c.value), c.expected)
                << static_cast<int> (c.type) << " " << c.index << " " << c.value;
    }
} // namespace
} // namespace qo::desktop
