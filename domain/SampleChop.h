#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/*
    The chop cues of a pad's sample: up to 64 slice start points, the first
    always at 0, each at least one sample after the one before.

    Plain values; the functions hold no state and may run on any thread on
    copies. Build a chop from arbitrary positions with
    `normalizeChopCuePositions`, edit it with `withAppendedCue` and
    `withMovedCue`, and store it on a pad with `PadTrack::setSampleChop`,
    which refuses a chop that is not valid.
*/
namespace qo::domain
{

/** The values are stored in project files. */
enum class ChopCreationMode : std::int32_t
{
    manual = 0,
    split = 1,
    detect = 2,
};

inline constexpr int maxChopCues = 64;

struct SampleChop
{
    /** Slots at and after `cueCount` carry no meaning; the functions here leave them 0. */
    std::array<double, maxChopCues> cuePositionsNormalized{};
    std::int32_t cueCount = 0;
    ChopCreationMode creationMode = ChopCreationMode::manual;

    /** Mode 0..2, 0..64 cues, and when there are cues: the first exactly 0, each
        in [0, 1) and greater than the one before. */
    bool isValid() const noexcept;

    /**
        The chop with one more cue at `position`, or nothing unless it holds
        1..63 cues and the position lies at least one cue spacing after the
        last cue and at least one spacing before the end.
    */
    static std::optional<SampleChop> withAppendedCue (const SampleChop& chop, double position,
                                                      std::int64_t lengthInSamples) noexcept;

    /**
        The chop with cue `index` moved to `position`, kept at least one cue
        spacing from its neighbours (the sample end standing in for the
        neighbour after the last cue). The first cue never moves: index 0, an
        index outside the cues and a NaN position return the chop unchanged.
    */
    static SampleChop withMovedCue (const SampleChop& chop, std::int32_t index, double position,
                                    std::int64_t lengthInSamples) noexcept;

    bool operator== (const SampleChop&) const noexcept = default;
};

/** One sample as a fraction of the sample length: 1 / length, or 0.0001 below 2 samples. */
double chopMinimumCueSpacing (std::int64_t lengthInSamples) noexcept;

/**
    A manual chop from arbitrary positions: positions outside [0, 1) are
    dropped, the rest sorted, positions closer than one cue spacing to the
    previous kept one dropped, a cue at 0 added in front when missing, and
    only the first 64 kept.
*/
SampleChop normalizeChopCuePositions (const std::vector<double>& positions, std::int64_t lengthInSamples);

} // namespace qo::domain
