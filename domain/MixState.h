#pragma once

#include <cstdint>

/*
    The mix values of a mixer channel: a group, an audio track, the master
    (`MixState`) or a pad (`PadTrackMixState`, which adds the output route).

    Plain values held by the project document on the message thread. A
    default-constructed state is the zero mix of a new channel: 0 dB, centre,
    no sends, neither muted nor soloed. The owners' setters store a state only
    when `isValid` holds, so the engine can rely on the ranges.
*/
namespace qo::domain
{

inline constexpr double minMixLevelDecibels = -96.0;
inline constexpr double maxMixLevelDecibels = 12.0;

struct MixState
{
    double levelDecibels = 0.0;
    double pan = 0.0;
    double sendALevel = 0.0;
    double sendBLevel = 0.0;
    bool muted = false;
    bool soloed = false;

    /** Level in -96..12 dB, pan in -1..1, both sends in 0..1; NaN is never valid. */
    bool isValid() const noexcept;

    bool operator== (const MixState&) const noexcept = default;
};

/** Where a pad's signal goes. The value is stored in project files. */
enum class PadTrackOutputRoute : std::int32_t
{
    parentGroup = 0,
};

struct PadTrackMixState
{
    double levelDecibels = 0.0;
    double pan = 0.0;
    double sendALevel = 0.0;
    double sendBLevel = 0.0;
    bool muted = false;
    bool soloed = false;
    PadTrackOutputRoute outputRoute = PadTrackOutputRoute::parentGroup;

    /** The six mix values with the route parentGroup. */
    static PadTrackMixState fromMixState (const MixState& mix) noexcept;

    /** The six mix values without the route. */
    MixState mixState() const noexcept;

    /** The mix values are valid and the route is parentGroup, the only route a pad has. */
    bool isValid() const noexcept;

    bool operator== (const PadTrackMixState&) const noexcept = default;
};

} // namespace qo::domain
