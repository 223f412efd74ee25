/*
 * Creates inserts, validates them and answers questions about whole chains. The two factory
 * functions give each insert a fresh random id, and the lookups and the parameter setter later
 * find the insert by that id. Validation and the active-insert limit are separate questions for
 * the caller: neither the factories nor the setter ask them. The id generator is the only state
 * kept between calls, one per thread.
 */
#include "domain/InsertEffectState.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace qo::domain
{
namespace
{
    constexpr float unchangedParameterTolerance = 0.0001f;

    std::mt19937_64 makeIdGenerator() noexcept
    {
        // std::random_device may throw where the platform has no entropy source; a
        // clock seed then still gives ids that differ between runs.
        try
        {
            std::random_device device;
            // Eight draws are mixed into the seed, so the generator's starting state does not hang
            // on a single 32-bit value.
            std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
            return std::mt19937_64 (seed);
        }
        catch (...)
        {
            const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
            return std::mt19937_64 (static_cast<std::uint64_t> (now));
        }
    }
} // namespace

bool InsertEffectState::isValid() const noexcept
{
    if (id.empty())
        return false;

    switch (kind)
    {
    case InsertEffectKind::internalEffect:
        // A type known to the catalogue but not offered, such as stutter, makes the insert
        // invalid. A NaN parameter fails too, since both comparisons with it are false.
        return isAvailableInsertEffectType (type) &&
               std::all_of (params.begin(), params.end(), [] (float p) { return p >= 0.0f && p <= 1.0f; });
    case InsertEffectKind::externalPlugin:
        return plugin.isValid();
    }
    // Reached only when `kind` holds a value outside the enum, as a damaged record might.
    return false;
}

std::string makeInsertEffectId()
{
    // One generator per thread: ids are made on the message thread, but a second
    // thread must not race on the generator's state.
    thread_local auto generator = makeIdGenerator();

    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t index = 0; index < bytes.size(); index += 8)
    {
        // Each draw supplies 64 bits, so two draws fill the 16 bytes, lowest byte of the word
        // first.
        auto word = generator();
        for (std::size_t offset = 0; offset < 8; ++offset, word >>= 8)
            bytes[index + offset] = static_cast<std::uint8_t> (word & 0xffu);
    }
    // The masks keep the random low bits: 0xb7 becomes 0x47 in byte 6 and 0xff becomes 0xbf in
    // byte 8. The 13th digit of the text is thus always 4 and the 17th one of 8, 9, a or b.
    bytes[6] = static_cast<std::uint8_t> ((bytes[6] & 0x0fu) | 0x40u); // version 4: random
    bytes[8] = static_cast<std::uint8_t> ((bytes[8] & 0x3fu) | 0x80u); // RFC 4122 variant

    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    text.reserve (32);
    for (auto byte : bytes)
    {
        text.push_back (digits[byte >> 4]);
        text.push_back (digits[byte & 0x0fu]);
    }
    return text;
}

InsertEffectState makeInternalInsertEffect (InsertEffectType type)
{
    // The type is not checked here; one that is not offered gives an insert that `isValid`
    // rejects.
    InsertEffectState insert;
    insert.id = makeInsertEffectId();
    insert.kind = InsertEffectKind::internalEffect;
    insert.type = type;
    insert.params = defaultInsertEffectParameters (type);
    return insert;
}

InsertEffectState makeExternalPluginInsertEffect (ExternalPluginInsertState plugin)
{
    InsertEffectState insert;
    insert.id = makeInsertEffectId();
    insert.kind = InsertEffectKind::externalPlugin;
    insert.plugin = std::move (plugin);
    return insert;
}

bool isValidInsertChain (const InsertChain& chain) noexcept
{
    return std::all_of (chain.begin(), chain.end(), [] (const InsertEffectState& insert) { return insert.isValid(); });
}

std::int32_t countActiveInserts (const InsertChain& chain) noexcept
{
    return static_cast<std::int32_t> (
        std::count_if (chain.begin(), chain.end(), [] (const InsertEffectState& insert) { return insert.isActive(); }));
}

bool fitsActiveInsertLimit (std::int32_t projectActiveCount, const InsertChain& currentChain,
                            const InsertChain& newChain) noexcept
{
    // `projectActiveCount` must already include `currentChain`, whose share is taken out before
    // the new one is added. With 31 active, swapping a chain of 2 for one of 3 gives 32 and fits;
    // one of 4 gives 33 and does not. The 64-bit sum cannot overflow.
    const auto count = static_cast<std::int64_t> (projectActiveCount) - countActiveInserts (currentChain) +
                       countActiveInserts (newChain);
    return count <= maxActiveInsertEffects;
}

const InsertEffectState* findInsertEffect (const InsertChain& chain, std::string_view insertId) noexcept
{
    // The pointer returned refers into the vector, so adding or removing inserts can leave it
    // dangling.
    for (const auto& insert : chain)
        if (insert.id == insertId)
            return &insert;
    return nullptr;
}

InsertEffectState* findInsertEffect (InsertChain& chain, std::string_view insertId) noexcept
{
    for (auto& insert : chain)
        if (insert.id == insertId)
            return &insert;
    return nullptr;
}

bool setInsertParameter (InsertChain& chain, std::string_view insertId, std::int32_t parameterIndex,
                         float value) noexcept
{
    // NaN has to be stopped here: it would fail the tolerance comparison below and be stored.
    if (parameterIndex < 0 || parameterIndex >= insertEffectParameterSlots || std::isnan (value))
        return false;

    auto* insert = findInsertEffect (chain, insertId);
    if (insert == nullptr)
        return false;

    auto& stored = insert->params[static_cast<std::size_t> (parameterIndex)];
    const auto clamped = std::clamp (value, 0.0f, 1.0f);
    // Compared after clamping and against the stored value, so 1.4 on a stored 1.0 changes
    // nothing. Small steps are not lost: from 0.5, a move to 0.50005 is skipped, but a following
    // 0.5002 is stored.
    if (std::abs (stored - clamped) <= unchangedParameterTolerance)
        return false;

    stored = clamped;
    return true;
}

} // namespace qo::domain
