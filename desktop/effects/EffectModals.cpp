/*
 * Pairs each effect family with the function that turns its knob values into text. Each
 * `configure` hands the type, the values and that function to the base panel's `configureKnobs`,
 * and each `handlesType` tells whether a type belongs to the modal's family. The text functions
 * share the signature of `formatInsertParameterValue`, so either kind can be passed.
 */
#include "desktop/effects/EffectModals.h"

#include "desktop/effects/EffectParameterText.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop::effects
{

namespace
{
    using Type = domain::InsertEffectType;

    float clamped (float v)
    {
        return std::clamp (v, 0.0f, 1.0f);
    }

    // Type and index are unnamed because they play no part; they keep the signature the other text
    // functions have. A value of 1.2 is clamped and shows "100%".
    juce::String percentText (Type, int, float v)
    {
        return formatParameterValue (100.0 * clamped (v), "%");
    }

    // Only knob 0 is a frequency whose range depends on the filter type, so it goes to the shared
    // table.
    juce::String filterText (Type type, int index, float v)
    {
        return index == 0 ? formatInsertParameterValue (type, 0, v) : percentText (type, index, v);
    }

    // Knob 1 is a time of up to one second: 0.25 shows "250.0 ms", while the same value on another
    // knob shows "25%".
    juce::String delayText (Type type, int index, float v)
    {
        return index == 1 ? formatParameterValue (1000.0 * clamped (v), "ms") : percentText (type, index, v);
    }

    bool isOneOf (Type type, std::initializer_list<Type> family) noexcept
    {
        return std::find (family.begin(), family.end(), type) != family.end();
    }
} // namespace

void FilterEffectModal::configure (Type type, const std::array<float, knobCount>& values)
{
    configureKnobs (type, values, filterText);
}

bool FilterEffectModal::handlesType (Type type) noexcept
{
    return isOneOf (type, {Type::filterLowPass, Type::filterBandPass, Type::filterHighPass});
}

void EqualizerEffectModal::configure (Type type, const std::array<float, knobCount>& values)
{
    configureKnobs (type, values, formatInsertParameterValue);
}

bool EqualizerEffectModal::handlesType (Type type) noexcept
{
    return isOneOf (type, {Type::eqLow, Type::eqMid, Type::eqHigh});
}

// The shared table is needed because one index differs by type: knob 1 is a ratio for `comp` and
// `drumCompressor` but milliseconds for `limit`.
void CompressorEffectModal::configure (Type type, const std::array<float, knobCount>& values)
{
    configureKnobs (type, values, formatInsertParameterValue);
}

bool CompressorEffectModal::handlesType (Type type) noexcept
{
    return isOneOf (type, {Type::comp, Type::limit, Type::drumCompressor});
}

void DelayEffectModal::configure (Type type, const std::array<float, knobCount>& values)
{
    configureKnobs (type, values, delayText);
}

bool DelayEffectModal::handlesType (Type type) noexcept
{
    return isOneOf (type, {Type::delay, Type::tapeDelay});
}

void VinylSimEffectModal::configure (Type type, const std::array<float, knobCount>& values)
{
    configureKnobs (type, values, percentText);
}

bool VinylSimEffectModal::handlesType (Type type) noexcept
{
    return type == Type::vinylSim;
}

void ReverbEffectModal::configure (Type type, const std::array<float, knobCount>& values)
{
    configureKnobs (type, values, percentText);
}

bool ReverbEffectModal::handlesType (Type type) noexcept
{
    return type == Type::reverb;
}

// For `ringMod` the table shows knob 0 in hertz; the other knobs, and those of `flanger` and
// `phaser`, are percentages.
void ModulationEffectModal::configure (Type type, const std::array<float, knobCount>& values)
{
    configureKnobs (type, values, formatInsertParameterValue);
}

bool ModulationEffectModal::handlesType (Type type) noexcept
{
    return isOneOf (type, {Type::ringMod, Type::flanger, Type::phaser});
}

} // namespace qo::desktop::effects
