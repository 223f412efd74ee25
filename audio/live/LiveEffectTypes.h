#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

/*
    Shared vocabulary of the live effect rack and its units.

    The rack (`LiveEffectRack`) runs eight slots in series; each slot runs the
    unit of its active kind once per sub-block over a copy of the signal. A unit
    is called on the rendering thread with:
        - the `wet` buffer (2 channels, the first `numChannels` hold the signal)
          and the sub-block length,
        - a `LiveEffectParameterRamp` (the slot's two smoothed parameters at the
          first and after the last sample of the sub-block),
        - the `LiveEffectPositionInfo` of the sub-block's first sample,
        - for the tempo-synced kinds, the slot's `LiveEffectSlotSync` and its
          enabled flag.
    Units keep their memory from sub-block to sub-block until the rack resets
    the slot. Nothing here allocates.
*/
namespace qo::audio::live
{

/** The kinds a rack slot can hold. The numbers are stored by the live page. */
enum class LiveEffectType : std::int32_t
{
    none = 0,
    tapeStop = 1,
    filter = 2,
    compressor = 3,
    beatRepeat = 4,
    isolator = 5,
    grainScatter = 6,
    vinylWarp = 7,
    crusher = 8,
    dubDelay = 9,
    spaceFreeze = 10,
    tranceGate = 11,
    phaser = 12,
    resonator = 13,
    ringMod = 14,
    pitchDive = 15,
    stereoSpin = 16
};

inline constexpr int liveEffectTypeCount = 17;
inline constexpr int liveEffectSlotCount = 8;

/** A stored kind number as a kind: anything outside 0..16 (negatives too) is `none`. */
constexpr LiveEffectType toLiveEffectType (std::int64_t value) noexcept
{
    return (value >= 0 && value < liveEffectTypeCount) ? static_cast<LiveEffectType> (value) : LiveEffectType::none;
}

constexpr int toLiveEffectKind (LiveEffectType type) noexcept
{
    return static_cast<int> (toLiveEffectType (static_cast<std::int64_t> (type)));
}

/** The live page's texts for a kind: its name and the labels of its two parameters. */
struct LiveEffectTypeLabels
{
    const char* name;
    const char* parameterA;
    const char* parameterB;
};

constexpr LiveEffectTypeLabels liveEffectTypeLabels (LiveEffectType type) noexcept
{
    constexpr std::array<LiveEffectTypeLabels, liveEffectTypeCount> labels{{
        {"NO EFFECT", "-", "-"},
        {"TAPE STOP", "TIME", "DEPTH"},
        {"FILTER", "CUTOFF", "RESONANCE"},
        {"COMPRESSOR", "AMOUNT", "PUNCH"},
        {"BEAT REPEAT", "SIZE", "MIX"},
        {"ISOLATOR", "TONE", "DRIVE"},
        {"GRAIN SCATTER", "SIZE", "SCATTER"},
        {"VINYL WARP", "RATE", "DEPTH"},
        {"CRUSHER", "BITS", "RATE"},
        {"DUB DELAY", "TIME", "FEEDBACK"},
        {"SPACE FREEZE", "SIZE", "FREEZE"},
        {"TRANCE GATE", "RATE", "WIDTH"},
        {"PHASER", "RATE", "FEEDBACK"},
        {"RESONATOR", "PITCH", "DECAY"},
        {"RING MOD", "FREQUENCY", "MIX"},
        {"PITCH DIVE", "PITCH", "GLIDE"},
        {"STEREO SPIN", "WIDTH", "SPEED"},
    }};
    return labels[static_cast<std::size_t> (toLiveEffectKind (type))];
}

/** What callers read and pass around: the settings of the eight slots and the mix. */
struct LiveEffectRackState
{
    struct Slot
    {
        LiveEffectType type = LiveEffectType::none;
        float parameterA = 0.5f;
        float parameterB = 0.5f;
        bool enabled = false;

        bool operator== (const Slot&) const = default;
    };

    std::array<Slot, liveEffectSlotCount> slots{};
    float mix = 1.0f; // share of the processed signal; 1 is fully processed

    bool operator== (const LiveEffectRackState&) const = default;
};

/** Musical time of one block (or sub-block) as the caller reports it. */
struct LiveEffectPositionInfo
{
    double bpm = 120.0;       // never 0: callers substitute 120
    double ppqPosition = 0.0; // quarter notes at the first sample
    bool isPlaying = false;
    bool isAdvancing = false; // playing at a positive, finite rate; only set with isPlaying
};

/** The slot's two smoothed parameters at the start and the end of a sub-block. */
struct LiveEffectParameterRamp
{
    float aStart = 0.5f;
    float aEnd = 0.5f;
    float bStart = 0.5f;
    float bEnd = 0.5f;
    int numSamples = 1; // at least 1

    /** The end values clamped to 0..1, the values units map once per sub-block. */
    float a() const noexcept { return std::clamp (aEnd, 0.0f, 1.0f); }
    float b() const noexcept { return std::clamp (bEnd, 0.0f, 1.0f); }

    /** 0 at the first sample, 1 at the last: min(j, n - 1) / max(n - 1, 1). */
    float fraction (int j) const noexcept
    {
        const int n = std::max (numSamples, 1);
        return static_cast<float> (std::min (j, n - 1)) / static_cast<float> (std::max (n - 1, 1));
    }

    /** u + t_j (v - u): a value interpolated across the sub-block. */
    float interpolate (float u, float v, int j) const noexcept { return u + fraction (j) * (v - u); }
};

/** Start/stop state of a tempo-synced kind in one slot; the rack clears it whenever
    the slot is inactive, disabled and silent, or reset.
*/
struct LiveEffectSlotSync
{
    bool armed = false;    // switched on, and the unit has taken note
    bool running = false;  // the effect sounds
    bool stopping = false; // switched off while running; the unit lets it end

    void clear() noexcept { *this = {}; }
};

/** Tempo used by the units' beat arithmetic: max(bpm, 40) / 60 / sampleRate. */
inline double liveEffectBeatsPerSample (double bpm, double sampleRate) noexcept
{
    return std::max (bpm, 40.0) / 60.0 / sampleRate;
}

/** With p(m) = ppq + m * beatsPerSample and grid interval I (at least 1e-6):
    for n = 0, whether p(0) lies on a grid line (within half a sample); for n > 0,
    whether a grid line falls between samples n - 1 and n.
*/
inline bool crossesBeatGrid (double ppq, int n, double beatsPerSample, double interval) noexcept
{
    const double gridInterval = std::max (interval, 0.000001);

    if (n <= 0)
    {
        const double distance = std::abs (ppq - std::round (ppq / gridInterval) * gridInterval);
        return distance < std::max (0.5 * beatsPerSample, 0.000001);
    }

    const auto before = static_cast<std::int64_t> (std::floor ((ppq + (n - 1) * beatsPerSample) / gridInterval));
    const auto at = static_cast<std::int64_t> (std::floor ((ppq + n * beatsPerSample) / gridInterval));
    return before != at;
}

} // namespace qo::audio::live
