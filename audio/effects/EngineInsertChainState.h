#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectCatalogue.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

/*
    The engine form of one mixer channel's insert chain: the active (not
    bypassed) inserts in processing order, each with the global insert index
    that selects its effect unit and its plug-in host slot.

    Filled on the message thread by the session's builder, carried inside the
    engine's mix state and read (never written) by the rendering thread. The
    records are copied by assignment, so a slot's texts keep their capacity
    across publications.
*/
namespace qo::audio
{

/** The most active inserts one chain, and the whole mix, may hold. */
inline constexpr int engineInsertChainCapacity = 32;

struct EngineInsertSlot
{
    /** 1 for every slot the builder filled. */
    std::uint8_t used = 0;
    /** 1 for a hosted plug-in, 0 for an internal effect. */
    std::uint8_t isPlugin = 0;
    std::string insertId;
    domain::InsertEffectType effectType = domain::InsertEffectType::filterLowPass;
    /** The five parameters of an internal effect, each 0..1. */
    std::array<float, domain::insertEffectParameterSlots> parameters{};
    domain::ExternalPluginInsertState plugin;
    /** 0..31: the insert's place among all active inserts of the mix; -1 = none. */
    std::int32_t globalIndex = -1;
    /** Never 0 for a filled slot; equal keys mean the same insert. */
    std::uint64_t identityKey = 0;
};

struct EngineInsertChainState
{
    std::array<EngineInsertSlot, engineInsertChainCapacity> slots{};
    /** Number of used slots, 0..32. */
    std::int32_t count = 0;
};

/** 64-bit FNV-1a of the bytes of `text`. */
std::uint64_t fnv1aHash64 (std::string_view text) noexcept;

/** The identity of an internal insert: FNV-1a of its id, 0 becoming 1. */
std::uint64_t internalInsertIdentityKey (std::string_view insertId) noexcept;

/** The identity of a plug-in insert: h = FNV-1a of the id, then for each of the
    plug-in's `identifier`, `formatName` and `fileOrIdentifier` in turn
    h ^= hash + 0x9e3779b97f4a7c15 + (h << 6) + (h >> 2); 0 becomes 1. */
std::uint64_t pluginInsertIdentityKey (std::string_view insertId,
                                       const domain::ExternalPluginInsertState& plugin) noexcept;

} // namespace qo::audio
