#pragma once

#include <cstdint>

namespace qo::domain
{

/**
    An optional custom colour of a pad, group or audio track.

    When `custom` is false the track follows its theme colour and the three
    components carry no meaning; they are still compared, so two colours are
    equal only when all four bytes are.
*/
struct TrackColour
{
    bool custom = false;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator== (const TrackColour&) const noexcept = default;
};

} // namespace qo::domain
