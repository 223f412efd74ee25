#pragma once

#include "audio/voices/PadPlaybackStatus.h"

#include <array>
#include <atomic>
#include <cstdint>

/*
    The 128 published pad statuses, each behind its own sequence counter
    (even = stable, odd = being written). One writer, the rendering thread,
    never waits; any number of readers retry up to three times when they meet
    a write and then give up with `valid` false.
*/
namespace qo::audio
{

class PadPlaybackStatusBoard
{
public:
    static constexpr int padCount = 128;
    static constexpr int readAttempts = 3;

    /** Rendering thread, or while no block renders (device start and stop): writes one record
        (non-finite values replaced). Index outside 0..127 does nothing.
    */
    void write (int padIndex, const PadPlaybackStatus& status) noexcept;

    /** Any thread: a consistent copy of one record, or `valid` false after three colliding attempts.
        An index outside 0..127 gives the idle record with `valid` true.
    */
    PadPlaybackStatus read (int padIndex) const noexcept;

    /** The idle record (inactive, note 60, velocity 127, loop 0..1). */
    static PadPlaybackStatus idle (double timestampSeconds = 0.0, double windowSeconds = 0.0) noexcept;

private:
    struct Record
    {
        std::atomic<std::uint64_t> sequence{0};
        std::atomic<bool> active{false};
        std::atomic<double> positionNormalized{0.0};
        std::atomic<double> positionRatePerSecond{0.0};
        std::atomic<double> timestampSeconds{0.0};
        std::atomic<double> extrapolationWindowSeconds{0.0};
        std::atomic<bool> looping{false};
        std::atomic<double> loopStartNormalized{0.0};
        std::atomic<double> loopEndNormalized{1.0};
        std::atomic<std::uint32_t> voiceSerial{0};
        std::atomic<std::int32_t> note{60};
        std::atomic<std::int32_t> velocity{127};
        std::atomic<std::int32_t> slice{0};
        std::atomic<std::int32_t> voiceKey{0};
    };

    std::array<Record, padCount> records;
};

} // namespace qo::audio
