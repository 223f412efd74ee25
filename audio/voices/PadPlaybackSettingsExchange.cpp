#include "audio/voices/PadPlaybackSettingsExchange.h"

namespace qo::audio
{
namespace
{
    bool isPadIndex (int globalPadIndex) noexcept
    {
        return globalPadIndex >= 0 && globalPadIndex < PadPlaybackSettingsExchange::padCount;
    }
} // namespace

PadPlaybackSettingsExchange::PadPlaybackSettingsExchange()
    : messageTable (std::make_unique<Table>())
    , exchange (std::make_unique<ThreeSlotExchange<Table>>())
{
}

PadPlaybackSettingsExchange::~PadPlaybackSettingsExchange() = default;

bool PadPlaybackSettingsExchange::store (int globalPadIndex, const PadPlaybackSettings& settings)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isPadIndex (globalPadIndex))
        return false;

    (*messageTable)[static_cast<std::size_t> (globalPadIndex)] = settings;
    return true;
}

bool PadPlaybackSettingsExchange::reset (int globalPadIndex)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return store (globalPadIndex, PadPlaybackSettings{});
}

void PadPlaybackSettingsExchange::publish()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto index = exchange->beginWrite();
    auto& slot = exchange->slot (index);

    // Record by record: copy assignment reuses the slot's text storage where it
    // fits, and the sample references the slot held are dropped here, on the
    // message thread.
    for (std::size_t pad = 0; pad < slot.size(); ++pad)
        slot[pad] = (*messageTable)[pad];

    exchange->publish (index);

    // The slot that is now neither published nor adopted can only be adopted
    // again after being rewritten here, so its records are dead: clear them now,
    // so the samples they named are not kept alive until that rewrite.
    const auto stale = exchange->beginWrite();

    if (stale != index)
        for (auto& record : exchange->slot (stale))
            record = PadPlaybackSettings{};
}

const PadPlaybackSettingsExchange::Table* PadPlaybackSettingsExchange::adopt() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    const auto claim = exchange->claim();
    adoptedPublication = claim.publication;
    return claim.value;
}

void PadPlaybackSettingsExchange::release() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    exchange->release();
}

} // namespace qo::audio
