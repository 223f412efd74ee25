#pragma once

#include "audio/engine/ThreeSlotExchange.h"
#include "audio/voices/PadPlaybackSettings.h"
#include "domain/ThreadContract.h"

#include <array>
#include <cstdint>
#include <memory>

/*
    The per-pad playback settings of all 128 pads on their way from the
    message thread to the audio side: the message thread's own table, and
    three published copies handed over through a `ThreeSlotExchange`.

    Message thread:

        exchange.store (index, settings);   // or reset (index)
        exchange.publish();                 // copies the whole table into a free slot

    Audio side, once per block:

        if (const auto* table = exchange.adopt())
            play ((*table)[index]);         // read only; copy a sample reference at most
        exchange.release();                 // at the end of the block

    Every write of a slot happens on the message thread, so the references to
    decoded samples that a republished slot drops are dropped there; the
    audio side only reads the slot it adopted and never waits.
*/
namespace qo::audio
{

class PadPlaybackSettingsExchange
{
public:
    static constexpr int padCount = 128;
    using Table = std::array<PadPlaybackSettings, padCount>;

    PadPlaybackSettingsExchange();
    ~PadPlaybackSettingsExchange();

    PadPlaybackSettingsExchange (const PadPlaybackSettingsExchange&) = delete;
    PadPlaybackSettingsExchange& operator= (const PadPlaybackSettingsExchange&) = delete;

    //==============================================================================
    /** Message thread: the table the next publication hands over. */
    const Table& getMessageThreadTable() const noexcept { return *messageTable; }

    /** Message thread: replaces a pad's record; false (nothing changed) for an index outside 0..127. */
    bool store (int globalPadIndex, const PadPlaybackSettings& settings);

    /** Message thread: puts the default (not valid, silent) record at the index; false outside 0..127. */
    bool reset (int globalPadIndex);

    /** Message thread: copies the whole table into the slot that is neither
        published nor adopted and publishes it, then clears the slot that is
        left over (its references to samples are dropped here).
    */
    void publish();

    /** Any thread: publications so far. */
    std::uint64_t getPublicationCount() const noexcept { return exchange->getPublicationCount(); }

    //==============================================================================
    /** Audio side, at the start of a block: the newest published table, or null
        before the first publication. Never waits, never allocates.
    */
    const Table* adopt() noexcept;

    /** Audio side: the publication counter of the adopted table; 0 when none. */
    std::uint64_t getAdoptedPublication() const noexcept { return adoptedPublication; }

    /** Audio side, at the end of the block: the adopted slot may be rewritten again. */
    void release() noexcept;

private:
    domain::OwnerThread ownerThread;
    std::unique_ptr<Table> messageTable;
    std::unique_ptr<ThreeSlotExchange<Table>> exchange;
    std::uint64_t adoptedPublication = 0;
};

} // namespace qo::audio
