#pragma once

#include <cstdint>
#include <string>

namespace qo::domain
{

/**
    Identifier of one pad: the text "pad-track-<group>-<pad>" plus the two
    1-based numbers read from it.

    The text is the identity. Two ids with the same numbers but different texts
    ("pad-track-2-7" and "pad-track-02-07") name different pads; compare ids
    with `==`, which compares texts byte for byte. A text that does not follow
    the pattern keeps 0 and 0 as its numbers, so `toGlobalPadIndex` answers -1
    for it.
*/
class PadTrackId
{
public:
    PadTrackId() = default;

    /** Keeps the text as given and parses the numbers from it. */
    explicit PadTrackId (std::string text);

    /** The canonical text for the two numbers, stored as given without checks. */
    static PadTrackId fromGroupAndPad (std::uint16_t group, std::uint16_t pad);

    const std::string& text() const noexcept { return text_; }
    std::uint16_t group() const noexcept { return group_; }
    std::uint16_t pad() const noexcept { return pad_; }

    /** group x 16 + pad for groups 1..8 and pads 1..16 (both 1-based), else -1. */
    int toGlobalPadIndex() const noexcept;

    bool operator== (const PadTrackId& other) const noexcept { return text_ == other.text_; }

private:
    std::string text_;
    std::uint16_t group_ = 0;
    std::uint16_t pad_ = 0;
};

} // namespace qo::domain
