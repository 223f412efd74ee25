#pragma once

#include "sequencer/TickRules.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace qo::audio
{

/** Peak levels of one channel's two sides; a mono channel writes both. */
struct EngineMeterPair
{
    float left = 0.0f;
    float right = 0.0f;
};

/** Peak levels of one audio track, with the track they belong to (0 = none). */
struct EngineTrackMeter
{
    std::uint64_t trackId = 0;
    float left = 0.0f;
    float right = 0.0f;
};

/**
    The levels of one rendered block: for every channel the largest absolute
    sample of its contribution, after fader and pan; for the master, the
    peaks of the finished output. No hold, decay or averaging: meter
    ballistics belong to the display.

    A plain value, all zero when default-constructed. The engine fills one per
    block on the rendering thread; readers get a copy in which the track
    entries are compacted (entries without a track dropped, order kept) and
    counted in `audioTrackCount`.
*/
struct EngineMeterSnapshot
{
    static constexpr int audioTrackCapacity = 64;
    static constexpr int sendCount = 2;

    std::array<EngineMeterPair, sequencer::padCount> pads{};
    std::array<EngineMeterPair, sequencer::groupCount> groups{};
    std::array<EngineTrackMeter, audioTrackCapacity> audioTracks{};
    /** Send A, then send B. */
    std::array<EngineMeterPair, sendCount> sends{};
    EngineMeterPair master{};
    std::int32_t audioTrackCount = 0;
};

/**
    The engine's published meter record: the rendering thread stores the peaks
    of each block, any thread reads the newest ones. Every level is a relaxed
    atomic, so a reader may mix values of two neighbouring blocks (harmless for
    a meter) but never reads a torn or undefined value. Nothing locks or
    allocates.
*/
class PublishedEngineMeters
{
public:
    PublishedEngineMeters() = default;
    PublishedEngineMeters (const PublishedEngineMeters&) = delete;
    PublishedEngineMeters& operator= (const PublishedEngineMeters&) = delete;

    /** Rendering thread: the peaks of one block. Track entries from the block's
        `audioTrackCount` on are published as zero, track id included.
    */
    void publish (const EngineMeterSnapshot& block) noexcept
    {
        store (pads, block.pads);
        store (groups, block.groups);
        store (sends, block.sends);
        store (master, block.master);

        const auto trackCount =
            std::clamp<std::int32_t> (block.audioTrackCount, 0, EngineMeterSnapshot::audioTrackCapacity);

        for (std::size_t i = 0; i < audioTracks.size(); ++i)
        {
            const auto inUse = static_cast<std::int32_t> (i) < trackCount;
            const auto& entry = block.audioTracks[i];
            audioTracks[i].trackId.store (inUse ? entry.trackId : 0, std::memory_order_relaxed);
            audioTracks[i].level.left.store (inUse ? entry.left : 0.0f, std::memory_order_relaxed);
            audioTracks[i].level.right.store (inUse ? entry.right : 0.0f, std::memory_order_relaxed);
        }
    }

    /** Rendering thread: every level and track id zero (silent or skipped blocks, a stopped device). */
    void publishSilence() noexcept { publish (EngineMeterSnapshot{}); }

    /** Any thread. Fills `out` from zero: pads, groups, sends and master, then every
        published track entry with a track id, in order, counted in `audioTrackCount`.
    */
    void read (EngineMeterSnapshot& out) const noexcept
    {
        out = EngineMeterSnapshot{};
        load (pads, out.pads);
        load (groups, out.groups);
        load (sends, out.sends);
        load (master, out.master);

        for (const auto& entry : audioTracks)
        {
            const auto trackId = entry.trackId.load (std::memory_order_relaxed);

            if (trackId == 0)
                continue;

            auto& target = out.audioTracks[static_cast<std::size_t> (out.audioTrackCount++)];
            target.trackId = trackId;
            target.left = entry.level.left.load (std::memory_order_relaxed);
            target.right = entry.level.right.load (std::memory_order_relaxed);
        }
    }

private:
    struct AtomicPair
    {
        std::atomic<float> left{0.0f};
        std::atomic<float> right{0.0f};
    };

    struct AtomicTrackMeter
    {
        std::atomic<std::uint64_t> trackId{0};
        AtomicPair level;
    };

    static void store (AtomicPair& target, const EngineMeterPair& source) noexcept
    {
        target.left.store (source.left, std::memory_order_relaxed);
        target.right.store (source.right, std::memory_order_relaxed);
    }

    static void load (const AtomicPair& source, EngineMeterPair& target) noexcept
    {
        target.left = source.left.load (std::memory_order_relaxed);
        target.right = source.right.load (std::memory_order_relaxed);
    }

    template <std::size_t N>
    static void store (std::array<AtomicPair, N>& target, const std::array<EngineMeterPair, N>& source) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
            store (target[i], source[i]);
    }

    template <std::size_t N>
    static void load (const std::array<AtomicPair, N>& source, std::array<EngineMeterPair, N>& target) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
            load (source[i], target[i]);
    }

    std::array<AtomicPair, sequencer::padCount> pads;
    std::array<AtomicPair, sequencer::groupCount> groups;
    std::array<AtomicTrackMeter, EngineMeterSnapshot::audioTrackCapacity> audioTracks;
    std::array<AtomicPair, EngineMeterSnapshot::sendCount> sends;
    AtomicPair master;

    static_assert (std::atomic<float>::is_always_lock_free);
};

} // namespace qo::audio
