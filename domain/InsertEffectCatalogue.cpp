/*
 * Answers questions about the internal insert effects from two constant tables: one row of id,
 * label and parameter defaults per type, and a shorter list of the types offered for new inserts.
 * Id, label, default and neutral-value lookups go through `entryFor`, which takes the type's value
 * as the row number and substitutes a fallback row past the end. Parsing goes the other way and
 * turns the row where an id is found back into a type. The rows therefore have to stay in the
 * order of the enum values.
 */
#include "domain/InsertEffectCatalogue.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace qo::domain
{
namespace
{
    // The views point at string literals, so an id or label handed out from a row stays valid for
    // the whole run.
    struct CatalogueEntry
    {
        std::string_view id;
        std::string_view label;
        InsertEffectParameterSpec parameterSpec;
    };

    using T = InsertEffectType;

    // The count follows from the list, so a table row cannot disagree with itself.
    constexpr InsertEffectParameterSpec parameterSpec (std::initializer_list<InsertEffectParameterInfo> parameters)
    {
        InsertEffectParameterSpec result;
        result.parameterCount = static_cast<std::int32_t> (parameters.size());
        // Nothing compares the index with the five slots, but the tables are constexpr: a row with
        // a sixth parameter fails to compile instead of writing past the array.
        std::size_t index = 0;
        for (const auto& parameter : parameters)
            result.parameters[index++] = parameter;
        return result;
    }

    // Indexed by the type's value. The neutral value of every type is its parameter 0 default.
    constexpr std::array<CatalogueEntry, insertEffectTypeCount> catalogue{{
        {"pitch", "Pitch", parameterSpec ({{"Amount", 0.5f}})},
        {"reverb", "Reverb", parameterSpec ({{"Mix", 0.0f}, {"Size", 0.5f}, {"Damping", 0.45f}, {"Width", 1.0f}})},
        {"delay", "Delay", parameterSpec ({{"Mix", 0.0f}, {"Time", 0.5f}, {"Feedback", 0.4f}})},
        {"filter-low-pass", "Filter Low Pass",
         parameterSpec ({{"Cutoff", 1.0f}, {"Resonance", 0.0f}, {"Drive", 0.0f}})},
        {"filter-band-pass", "Filter Band Pass", parameterSpec ({{"Cutoff", 0.0f}, {"Resonance", 0.0f}})},
        {"ring-mod", "Ring Mod", parameterSpec ({{"Freq", 0.0f}, {"Mix", 0.5f}})},
        {"comp", "Comp",
         parameterSpec ({{"Threshold", 0.0f}, {"Ratio", 0.3f}, {"Attack", 0.2f}, {"Release", 0.3f}, {"Gain", 0.0f}})},
        {"limit", "Limit", parameterSpec ({{"Ceiling", 0.0f}, {"Release", 0.32f}, {"Gain", 0.0f}})},
        {"eq-low", "EQ L", parameterSpec ({{"Gain", 0.5f}, {"Freq", 0.5f}, {"Q", 0.24f}})},
        {"eq-mid", "EQ M", parameterSpec ({{"Gain", 0.5f}, {"Freq", 0.5f}, {"Q", 0.29f}})},
        {"eq-high", "EQ H", parameterSpec ({{"Gain", 0.5f}, {"Freq", 0.5f}, {"Q", 0.24f}})},
        {"pitch-free", "Pitch Free", parameterSpec ({{"Amount", 0.5f}})},
        {"time-stretch", "TimeStretch", parameterSpec ({{"Amount", 0.5f}})},
        {"filter-high-pass", "Filter High Pass", parameterSpec ({{"Cutoff", 0.0f}, {"Resonance", 0.0f}})},
        {"flanger", "Flanger", parameterSpec ({{"Amount", 0.0f}, {"Mix", 0.5f}})},
        {"phaser", "Phaser", parameterSpec ({{"Amount", 0.0f}, {"Mix", 0.5f}})},
        {"tape-delay", "Tape Delay",
         parameterSpec ({{"Mix", 0.0f}, {"Time", 0.45f}, {"Feedback", 0.45f}, {"Tone", 0.5f}, {"Flutter", 0.35f}})},
        {"vinyl-sim", "Vinyl Sim", parameterSpec ({{"Amount", 0.0f}, {"Noise", 0.5f}, {"Wow", 0.4f}, {"Tone", 0.5f}})},
        {"stutter", "Stutter", parameterSpec ({{"Amount", 0.0f}})},
        {"drum-compressor", "Drum Compressor",
         parameterSpec (
             {{"Threshold", 0.55f}, {"Ratio", 0.1f}, {"Attack", 0.22f}, {"Release", 0.42f}, {"Gain", 0.35f}})},
    }};

    // What a type value outside the table reads as.
    constexpr CatalogueEntry unknownTypeEntry{"delay", "Delay", parameterSpec ({{"Amount", 0.0f}})};

    // The size comes from a separate constant. Dropping a type here without lowering it would
    // leave a trailing zero entry, which is `pitch`, and pitch would then count as offered.
    constexpr std::array<InsertEffectType, availableInsertEffectTypeCount> offeredTypes{
        T::filterLowPass, T::filterHighPass, T::filterBandPass, T::eqLow,    T::eqMid,     T::eqHigh,
        T::comp,          T::drumCompressor, T::limit,          T::delay,    T::tapeDelay, T::flanger,
        T::phaser,        T::reverb,         T::ringMod,        T::vinylSim,
    };

    const CatalogueEntry& entryFor (InsertEffectType type) noexcept
    {
        // The enum's underlying type is unsigned, so one upper bound covers every bad value: 19
        // reads the last row, 20 and above the fallback.
        const auto index = static_cast<std::size_t> (type);
        return index < catalogue.size() ? catalogue[index] : unknownTypeEntry;
    }

    constexpr float neutralTolerance = 0.0001f;
} // namespace

const std::array<InsertEffectType, availableInsertEffectTypeCount>& availableInsertEffectTypes() noexcept
{
    return offeredTypes;
}

bool isAvailableInsertEffectType (InsertEffectType type) noexcept
{
    return std::find (offeredTypes.begin(), offeredTypes.end(), type) != offeredTypes.end();
}

std::string_view insertEffectTypeId (InsertEffectType type) noexcept
{
    return entryFor (type).id;
}

std::string_view insertEffectTypeLabel (InsertEffectType type) noexcept
{
    return entryFor (type).label;
}

std::optional<InsertEffectType> parseInsertEffectTypeId (std::string_view text) noexcept
{
    // The fallback row is not searched. A damaged type 25, written out by its id "delay",
    // therefore parses as the real delay, value 2.
    for (std::size_t index = 0; index < catalogue.size(); ++index)
        if (catalogue[index].id == text)
            return static_cast<InsertEffectType> (index);
    return std::nullopt;
}

InsertEffectParameterSpec insertEffectParameterSpec (InsertEffectType type) noexcept
{
    return entryFor (type).parameterSpec;
}

std::array<float, insertEffectParameterSlots> defaultInsertEffectParameters (InsertEffectType type) noexcept
{
    const auto& typeSpec = entryFor (type).parameterSpec;
    // Zeroed first so that slots past the type's count stay 0: reverb, with four parameters, gives
    // 0, 0.5, 0.45, 1 and 0.
    std::array<float, insertEffectParameterSlots> values{};
    const auto count = static_cast<std::size_t> (std::clamp (typeSpec.parameterCount, 0, insertEffectParameterSlots));
    for (std::size_t index = 0; index < count; ++index)
        values[index] = std::clamp (typeSpec.parameters[index].defaultValue, 0.0f, 1.0f);
    return values;
}

float insertEffectNeutralAmount (InsertEffectType type) noexcept
{
    // Editing a type's first default in the table also moves the point at which
    // `isInsertEffectAtNeutral` reports it idle.
    return entryFor (type).parameterSpec.parameters[0].defaultValue;
}

bool isInsertEffectAtNeutral (InsertEffectType type, float value) noexcept
{
    // Out-of-range input counts as the nearest end: 1.3 on the low-pass filter becomes 1.0, its
    // neutral cutoff.
    const auto clamped = std::clamp (value, 0.0f, 1.0f);
    const auto neutral = insertEffectNeutralAmount (type);
    if (neutral <= neutralTolerance)
        return clamped <= neutralTolerance;
    if (neutral >= 1.0f - neutralTolerance)
        return clamped >= 1.0f - neutralTolerance;
    // Inside the range the test is two-sided: for the drum compressor's 0.55, a value of 0.55005
    // is neutral, while 0.54 and 0.56 are not.
    return std::abs (clamped - neutral) <= neutralTolerance;
}

} // namespace qo::domain
