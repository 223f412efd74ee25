#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

/*
    The catalogue of the internal insert effects: their ids, labels, parameter
    names and defaults, the 16 types offered for new inserts and the neutral
    value of each type's first parameter.

    Pure functions over constant tables, safe on any thread (the audio thread
    calls `isInsertEffectAtNeutral` to skip idle inserts). A type value outside
    0..19 reads as a one-parameter "delay" that is never offered, so a damaged
    value never indexes past the tables.
*/
namespace qo::domain
{

/** The internal effect types. The values are stored in project files and engine records. */
enum class InsertEffectType : std::uint8_t
{
    pitch = 0,
    reverb = 1,
    delay = 2,
    filterLowPass = 3,
    filterBandPass = 4,
    ringMod = 5,
    comp = 6,
    limit = 7,
    eqLow = 8,
    eqMid = 9,
    eqHigh = 10,
    pitchFree = 11,
    timeStretch = 12,
    filterHighPass = 13,
    flanger = 14,
    phaser = 15,
    tapeDelay = 16,
    vinylSim = 17,
    stutter = 18,
    drumCompressor = 19,
};

inline constexpr int insertEffectTypeCount = 20;
inline constexpr int availableInsertEffectTypeCount = 16;
inline constexpr int insertEffectParameterSlots = 5;

struct InsertEffectParameterInfo
{
    std::string_view name;
    float defaultValue = 0.0f;
};

/** One type's parameters: the first `parameterCount` (1..5) entries are named,
    the rest have an empty name and a default of 0. */
struct InsertEffectParameterSpec
{
    std::int32_t parameterCount = 1;
    std::array<InsertEffectParameterInfo, insertEffectParameterSlots> parameters{};
};

/** The 16 types offered for new inserts, in the order menus list them. */
const std::array<InsertEffectType, availableInsertEffectTypeCount>& availableInsertEffectTypes() noexcept;

/** True for the 16 offered types; pitch, pitch-free, time-stretch and stutter are not. */
bool isAvailableInsertEffectType (InsertEffectType type) noexcept;

/** The stored id text ("filter-low-pass"). */
std::string_view insertEffectTypeId (InsertEffectType type) noexcept;

/** The label shown to the user ("Filter Low Pass"). */
std::string_view insertEffectTypeLabel (InsertEffectType type) noexcept;

/** The type whose id equals the text exactly (case and length included). */
std::optional<InsertEffectType> parseInsertEffectTypeId (std::string_view text) noexcept;

InsertEffectParameterSpec insertEffectParameterSpec (InsertEffectType type) noexcept;

/** The defaults of a new insert: the named parameters' defaults clamped into 0..1, the rest 0. */
std::array<float, insertEffectParameterSlots> defaultInsertEffectParameters (InsertEffectType type) noexcept;

/** The value of parameter 0 at which the effect leaves the signal alone. */
float insertEffectNeutralAmount (InsertEffectType type) noexcept;

/** Whether parameter 0, clamped into 0..1, sits at the type's neutral value (within 0.0001,
    or anywhere beyond it when the neutral value is an end of the range). */
bool isInsertEffectAtNeutral (InsertEffectType type, float value) noexcept;

} // namespace qo::domain
