#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectCatalogue.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/*
    One insert of a mixer channel's chain, and the rules for whole chains: their
    validity, their count of active inserts (the project allows 32 in all) and
    the parameter setter every owner of a chain uses.

    Plain values on the message thread. An insert is either an internal effect
    (`type` and `params` matter) or a hosted plug-in (`plugin` matters). Its id
    is embedded in automation and MIDI-mapping parameter ids, so it must stay
    the same for the life of the insert; new inserts take `makeInsertEffectId`.
*/
namespace qo::domain
{

/** The values are stored in project files. */
enum class InsertEffectKind : std::uint8_t
{
    internalEffect = 0,
    externalPlugin = 1,
};

/** The most active (not bypassed) inserts a project may hold over all its chains. */
inline constexpr int maxActiveInsertEffects = 32;

struct InsertEffectState
{
    std::string id;
    InsertEffectKind kind = InsertEffectKind::internalEffect;
    InsertEffectType type = InsertEffectType::filterLowPass;
    bool bypassed = false;
    std::array<float, insertEffectParameterSlots> params{};
    ExternalPluginInsertState plugin;

    /** A non-empty id, and either an offered internal type with all five params in
        0..1, or a hosted plug-in whose description is complete. */
    bool isValid() const noexcept;

    bool isInternalEffect() const noexcept { return kind == InsertEffectKind::internalEffect; }
    bool isExternalPlugin() const noexcept { return kind == InsertEffectKind::externalPlugin; }
    bool isActive() const noexcept { return ! bypassed; }

    bool operator== (const InsertEffectState&) const = default;
};

/** An ordered chain; the order is the processing order. */
using InsertChain = std::vector<InsertEffectState>;

/** A new random id: a version-4 UUID written as 32 lower-case hexadecimal digits. */
std::string makeInsertEffectId();

/** A new, active internal insert of the type with a fresh id and the type's defaults. */
InsertEffectState makeInternalInsertEffect (InsertEffectType type);

/** A new, active insert hosting the plug-in, with a fresh id. */
InsertEffectState makeExternalPluginInsertEffect (ExternalPluginInsertState plugin);

/** Every entry is valid; an empty chain is valid. Ids are not checked for uniqueness. */
bool isValidInsertChain (const InsertChain& chain) noexcept;

/** The entries that are not bypassed, whatever their kind or validity. */
std::int32_t countActiveInserts (const InsertChain& chain) noexcept;

/**
    Whether replacing `currentChain` by `newChain` keeps a project whose active
    count is `projectActiveCount` within `maxActiveInsertEffects`. Every caller
    that replaces a chain asks this first; the chain setters do not.
*/
bool fitsActiveInsertLimit (std::int32_t projectActiveCount, const InsertChain& currentChain,
                            const InsertChain& newChain) noexcept;

/** The first entry whose id equals `insertId` byte for byte, or null. */
const InsertEffectState* findInsertEffect (const InsertChain& chain, std::string_view insertId) noexcept;
InsertEffectState* findInsertEffect (InsertChain& chain, std::string_view insertId) noexcept;

/**
    Stores `value`, clamped into 0..1, as parameter `parameterIndex` (0..4) of the
    first insert with the id. False, storing nothing, for an index outside 0..4,
    an unknown id, a NaN value, or a value within 0.0001 of the stored one. The
    insert's kind and its type's parameter count are not consulted.
*/
bool setInsertParameter (InsertChain& chain, std::string_view insertId, std::int32_t parameterIndex,
                         float value) noexcept;

} // namespace qo::domain
