/*
 * Passes pad status records from one writing thread to its readers without a lock, through a
 * sequence counter in each record. A write makes the counter odd, stores the fields and makes it
 * even again. A read copies the fields between two looks at the counter and keeps the copy only
 * when both show the same even value. The fields are relaxed atomics, so an overlapping read is no
 * data race, and the fences supply the order.
 */
#include "audio/voices/PadPlaybackStatusBoard.h"

#include <cmath>

namespace qo::audio
{
namespace
{
    double finiteOr (double value, double fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }

    constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

PadPlaybackStatus PadPlaybackStatusBoard::idle (double timestampSeconds, double windowSeconds) noexcept
{
    PadPlaybackStatus status;
    status.timestampSeconds = timestampSeconds;
    status.extrapolationWindowSeconds = windowSeconds;
    status.valid = true;
    return status;
}

void PadPlaybackStatusBoard::write (int padIndex, const PadPlaybackStatus& status) noexcept
{
    if (padIndex < 0 || padIndex >= padCount)
        return;

    auto& record = records[static_cast<std::size_t> (padIndex)];

    auto counter = record.sequence.load (relaxed);
    // Rounds an odd counter up to even, so the value published during the write is odd: 4 stays 4
    // and shows 5, then 6.
    counter += counter & 1u;

    // Odd while the fields change: a reader that overlaps sees it and retries.
    record.sequence.store (counter + 1, relaxed);
    // Keeps the field stores from becoming visible ahead of the odd counter; a release on the
    // counter store itself would order only what comes before it.
    std::atomic_thread_fence (std::memory_order_release);

    record.active.store (status.active, relaxed);
    record.positionNormalized.store (finiteOr (status.positionNormalized, 0.0), relaxed);
    record.positionRatePerSecond.store (finiteOr (status.positionRatePerSecond, 0.0), relaxed);
    record.timestampSeconds.store (finiteOr (status.timestampSeconds, 0.0), relaxed);
    record.extrapolationWindowSeconds.store (finiteOr (status.extrapolationWindowSeconds, 0.1), relaxed);
    record.looping.store (status.looping, relaxed);
    record.loopStartNormalized.store (finiteOr (status.loopStartNormalized, 0.0), relaxed);
    record.loopEndNormalized.store (finiteOr (status.loopEndNormalized, 1.0), relaxed);
    record.voiceSerial.store (status.voiceSerial, relaxed);
    record.note.store (status.note, relaxed);
    record.velocity.store (status.velocity, relaxed);
    record.slice.store (status.slice, relaxed);
    record.voiceKey.store (status.voiceKey, relaxed);

    // The release pairs with the reader's acquire load: whoever sees this even value also sees the
    // fields stored above.
    record.sequence.store (counter + 2, std::memory_order_release);
}

PadPlaybackStatus PadPlaybackStatusBoard::read (int padIndex) const noexcept
{
    if (padIndex < 0 || padIndex >= padCount)
        return idle();

    const auto& record = records[static_cast<std::size_t> (padIndex)];
    PadPlaybackStatus status;

    for (int attempt = 0; attempt < readAttempts; ++attempt)
    {
        const auto before = record.sequence.load (std::memory_order_acquire);

        // A write in progress uses up one attempt without waiting, which bounds the time a read
        // can take.
        if ((before & 1u) != 0)
            continue;

        status.active = record.active.load (relaxed);
        status.positionNormalized = record.positionNormalized.load (relaxed);
        status.positionRatePerSecond = record.positionRatePerSecond.load (relaxed);
        status.timestampSeconds = record.timestampSeconds.load (relaxed);
        status.extrapolationWindowSeconds = record.extrapolationWindowSeconds.load (relaxed);
        status.looping = record.looping.load (relaxed);
        status.loopStartNormalized = record.loopStartNormalized.load (relaxed);
        status.loopEndNormalized = record.loopEndNormalized.load (relaxed);
        status.voiceSerial = record.voiceSerial.load (relaxed);
        status.note = record.note.load (relaxed);
        status.velocity = record.velocity.load (relaxed);
        status.slice = record.slice.load (relaxed);
        status.voiceKey = record.voiceKey.load (relaxed);

        // Holds the field loads before the second counter load; without it the check could pass on
        // fields read later.
        std::atomic_thread_fence (std::memory_order_acquire);

        if (record.sequence.load (relaxed) == before)
        {
            status.sequence = before;
            status.valid = true;
            return status;
        }
    }

    // The fields may now mix two writes or still be defaults.
    status.valid = false;
    return status;
}

} // namespace qo::audio
